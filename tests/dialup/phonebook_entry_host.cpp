// The dial-up entry with a library that has the probe but lacks an entry this module
// calls (or one it never calls): a registration only winsim can change after the build.
#include <gtest/gtest.h>

#include "tests/dialup/records.h"

namespace {

using dialtest::Create;
using dialtest::DialUpEntryTest;
using dialtest::kName;
using dialtest::OldEntry;
using krnhtest::PbDll;
using krnhtest::PbLayout;

class MissingEntryTest : public dialtest::BookTest<PbLayout::kFull>,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingEntryTest, StopsBeforeThePhoneBook) {
  book().AddEntry(kName, OldEntry());
  book().RemoveExport(PbDll::kRasapi32, GetParam());
  DWORD result = Create();
  EXPECT_EQ(result, kDialUpNoPhoneBook);
  EXPECT_TRUE(book().Calls().empty());
  EXPECT_TRUE(book().FindEntry(kName, nullptr)) << "the old entry is not touched";
  EXPECT_TRUE(machine_.MessageBoxes().empty()) << "only a missing probe is reported";
}
INSTANTIATE_TEST_SUITE_P(Entries, MissingEntryTest,
                         ::testing::Values("RasDeleteEntry", "RasEnumDevices", "RasSetEntryProperties",
                                           "RasRenameEntry"));

TEST_F(DialUpEntryTest, EntriesItDoesNotCallMayBeMissing) {
  book().RemoveExport(PbDll::kRasapi32, "RasValidateEntryName");
  book().RemoveExport(PbDll::kRasapi32, "RasGetCountryInfo");
  EXPECT_EQ(Create(), 0u);
  EXPECT_TRUE(book().FindEntry(kName, nullptr));
}

}  // namespace
