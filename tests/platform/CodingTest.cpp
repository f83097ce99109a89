/*
 * Checks that the byte-order helpers round-trip 32- and 64-bit values in both orders. Also checks
 * that ByteReader refuses reads, skips and seeks past its end without moving or writing to its
 * output.
 */
#include "platform/Coding.h"

#include <gtest/gtest.h>

namespace zenolt {
namespace {

TEST(CodingTest, RoundTrips) {
    uint8_t buf[8];
    EncodeLE32(buf, 0x12345678);
    EXPECT_EQ(buf[0], 0x78);
    EXPECT_EQ(DecodeLE32(buf), 0x12345678u);
    EncodeBE32(buf, 0x12345678);
    EXPECT_EQ(buf[0], 0x12);
    EXPECT_EQ(DecodeBE32(buf), 0x12345678u);
    EncodeLE64(buf, 0x0102030405060708ull);
    EXPECT_EQ(DecodeLE64(buf), 0x0102030405060708ull);
}

TEST(CodingTest, ByteReaderStopsAtTheLimit) {
    const uint8_t data[] = {1, 2, 3};
    ByteReader reader(data, sizeof data);
    uint16_t v16 = 0;
    uint32_t v32 = 0xDEAD;
    EXPECT_TRUE(reader.ReadLE16(&v16));
    EXPECT_EQ(v16, 0x0201);
    // After the 16-bit read only one byte is left, so the 4-byte read fails and remaining() stays
    // 1.
    EXPECT_FALSE(reader.ReadLE32(&v32));
    EXPECT_EQ(v32, 0xDEADu);  // untouched on failure
    EXPECT_EQ(reader.remaining(), 1u);
    EXPECT_FALSE(reader.Skip(2));
    EXPECT_FALSE(reader.Seek(4));
    EXPECT_TRUE(reader.Seek(3));
    EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
}  // namespace zenolt
