// Finding the browser's window by a part of its title, among the top-level windows.
#include <gtest/gtest.h>

#include "config/browser_window.h"
#include "harness/machine.h"

using krnhtest::Machine;

namespace {

TEST(FindWindowByTitle, CaseSensitiveSubstringOfTopLevelTitles) {
  Machine machine;
  krnhtest::TopWindow lower("netscape - lower case");
  krnhtest::TopWindow dashless("Netscape-Page");
  EXPECT_EQ(nullptr, FindWindowByTitle("Netscape -"));
  krnhtest::TopWindow match("Kestrune Home - Netscape - Page");
  EXPECT_EQ(match.hwnd(), FindWindowByTitle("Netscape -"));
  EXPECT_EQ(lower.hwnd(), FindWindowByTitle("netscape - lower"));
  EXPECT_EQ(nullptr, FindWindowByTitle(nullptr));
}

}  // namespace
