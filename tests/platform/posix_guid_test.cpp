// GUIDs on POSIX: libuuid's bytes in the fields.

#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <uuid/uuid.h>

namespace {

// The fields carry libuuid's bytes in the standard order, so the text reads back as the same UUID.
TEST(GuidTest, FieldsMatchTheStandardByteOrder) {
    const platform::Guid guid = platform::newGuid();
    uuid_t parsed;
    ASSERT_EQ(uuid_parse(platform::guidToString(guid).c_str(), parsed), 0);
    EXPECT_EQ(uuid_type(parsed), UUID_TYPE_DCE_RANDOM);
    EXPECT_EQ(uuid_variant(parsed), UUID_VARIANT_DCE);
    EXPECT_EQ(parsed[0], guid.data1 >> 24);
    EXPECT_EQ(parsed[3], guid.data1 & 0xFF);
    EXPECT_EQ(parsed[4], guid.data2 >> 8);
    EXPECT_EQ(parsed[7], guid.data3 & 0xFF);
    for (std::size_t i = 0; i < guid.data4.size(); ++i) {
        EXPECT_EQ(parsed[8 + i], guid.data4[i]);
    }
}

} // namespace
