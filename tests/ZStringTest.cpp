#include "ZString.h"

#include <gtest/gtest.h>

using brindle::ZString;

TEST(ZStringSplit, LimitOfOneCut) {
  ZString record("11111:22222:33333:44444");
  auto &sections = record.split(std::string(":"), 1);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].str(), "11111");
  EXPECT_EQ(sections[1].str(), "22222:33333:44444");
  EXPECT_EQ(record.getLength(), 23u);
}
