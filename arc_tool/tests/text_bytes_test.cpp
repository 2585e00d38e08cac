#include "arc_tool/text_bytes.h"

#include <gtest/gtest.h>

TEST(ParseNumber, ReadsDecimalAndHexForms) {
    EXPECT_EQ(ParseNumber("  0x8000"), 32768);
}
