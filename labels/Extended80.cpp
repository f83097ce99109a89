/*
 * Converts between the layout files' 80-bit numbers and double by taking apart or building the
 * mantissa and exponent fields with ldexp and frexp. Infinities, NaNs and values too large for a
 * double become 0.
 */
#include "labels/Extended80.h"

#include <cmath>
#include <limits>

#include "platform/Coding.h"

namespace zenolt::labels {

double DecodeExtended80(const uint8_t* p) {
    const uint64_t mantissa = DecodeLE64(p);
    const uint16_t se = DecodeLE16(p + 8);
    const bool negative = (se & 0x8000) != 0;
    const int exponent = se & 0x7FFF;
    double value;
    if (exponent == 0x7FFF) {
        // Infinities and NaNs mean nothing as a measurement; read them as 0.
        value = 0.0;
    } else if (mantissa == 0) {
        // A zero mantissa reads as 0 whatever the exponent, keeping its sign.
        value = 0.0;
    } else {
        // mantissa * 2^(exponent - 16383 - 63); ldexp saturates instead of overflowing.
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
        if (!std::isfinite(value)) value = 0.0;
    }
    return negative ? -value : value;
}

void EncodeExtended80(uint8_t* p, double value) {
    uint64_t mantissa = 0;
    uint16_t se = 0;
    if (!std::isfinite(value)) value = 0.0;
    if (std::signbit(value)) {
        se = 0x8000;
        value = -value;
    }
    if (value != 0.0) {
        int exp2 = 0;
        const double fraction = std::frexp(value, &exp2);  // value = fraction * 2^exp2, [0.5, 1)
        // fraction lies in [0.5, 1), so the mantissa lands in [2^63, 2^64) with its integer bit
        // set: 1.0 gives fraction 0.5, exp2 1, mantissa 2^63 and biased exponent 16383, which
        // DecodeExtended80 turns back into 2^63 * 2^(16383 - 16383 - 63) = 1.
        mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        se = uint16_t(se | uint16_t((exp2 - 1 + 16383) & 0x7FFF));
    }
    EncodeLE64(p, mantissa);
    EncodeLE16(p + 8, se);
}

}  // namespace zenolt::labels
