/*
 * Checks that the caption joins title, version, ".0." and build number, keeping the space after
 * them when the last part is empty.
 */
#include <gtest/gtest.h>

#include "common/base/appinfo.h"

namespace tai {
namespace {

TEST(AppInfo, CaptionWithAndWithoutVersionInformation) {
  EXPECT_EQ(MainWindowCaption(kApplicationTitle, "1.4", kBuildNumber, ""), "Tavlora Aloha Import 1.4.0.2642 ");
  EXPECT_EQ(MainWindowCaption(kApplicationTitle, "", kBuildNumber, ""), "Tavlora Aloha Import .0.2642 ");
  EXPECT_EQ(MainWindowCaption("T", "2.10", 7, "Pro"), "T 2.10.0.7 Pro");
}

}  // namespace
}  // namespace tai
