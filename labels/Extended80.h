#pragma once
// The 80-bit extended-precision numbers of layout files: bytes 0..7 the 64-bit mantissa with its
// explicit integer bit (little-endian), bytes 8..9 the sign bit (top) and the 15-bit exponent
// biased by 16383. Values are carried as double; a double written and read back is exact.

#include <cstdint>

namespace zenolt::labels {

double DecodeExtended80(const uint8_t* p);
void EncodeExtended80(uint8_t* p, double value);

}  // namespace zenolt::labels
