#include <gtest/gtest.h>

#include <string>

#include "ui/device/cp437.h"

namespace orvek {
namespace {

TEST(Cp437, AsciiStandIns) {
    EXPECT_EQ(std::string(1, cp437_to_ascii(0xC9)) + cp437_to_ascii(0xCD) + cp437_to_ascii(0xBA) +
                  cp437_to_ascii(0xB1) + cp437_to_ascii(0x82) + cp437_to_ascii('x'),
              "+-|#?x");
}

}  // namespace
}  // namespace orvek
