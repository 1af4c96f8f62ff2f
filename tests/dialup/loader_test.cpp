// Finding the phone-book functions: which library supplies them, and the one message box.
#include <cstring>

#include <memory>

#include "dialup/dialup.h"
#include "harness/system_library.h"
#include "tests/dialup/records.h"

namespace {

using dialtest::BookTest;
using krnhtest::Machine;
using krnhtest::PbCall;
using krnhtest::PbDll;
using krnhtest::PbFn;
using krnhtest::PbLayout;

const char* const kNames[7] = {"RasGetEntryProperties", "RasSetEntryProperties", "RasValidateEntryName",
                               "RasRenameEntry",        "RasDeleteEntry",        "RasGetCountryInfo",
                               "RasEnumDevices"};

FARPROC TableEntry(int i) {
  void* slots[7] = {
      reinterpret_cast<void*>(g_rasApi.RasGetEntryProperties), reinterpret_cast<void*>(g_rasApi.RasSetEntryProperties),
      reinterpret_cast<void*>(g_rasApi.RasValidateEntryName),  reinterpret_cast<void*>(g_rasApi.RasRenameEntry),
      reinterpret_cast<void*>(g_rasApi.RasDeleteEntry),        reinterpret_cast<void*>(g_rasApi.RasGetCountryInfo),
      reinterpret_cast<void*>(g_rasApi.RasEnumDevices)};
  return reinterpret_cast<FARPROC>(slots[i]);
}

void ClearTable() { memset(&g_rasApi, 0, sizeof g_rasApi); }

// All seven entries come from `library`, and none of them from `other` where it has the name.
void ExpectTableFrom(HMODULE library, HMODULE other) {
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(g_rasApi.library, library);
  for (int i = 0; i < 7; ++i) {
    FARPROC want = GetProcAddress(library, kNames[i]);
    EXPECT_NE(want, nullptr) << kNames[i];
    EXPECT_EQ(TableEntry(i), want) << kNames[i];
    if (other) {
      FARPROC elsewhere = GetProcAddress(other, kNames[i]);
      if (elsewhere) {
        EXPECT_NE(TableEntry(i), elsewhere) << kNames[i] << " taken from the other library";
      }
    }
  }
}

void ExpectPhoneBookBox(const krnhtest::BoxRecord& box) {
  EXPECT_EQ(box.text, "Can't find Phone Book APIs\n");
  EXPECT_EQ(box.style & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, "Error");  // the nameless application leaves the system's caption
}

// A layout whose rnaph.dll the module may need: in the system directory, where the
// module looks for it.
template <PbLayout L>
class SystemBookTest : public BookTest<L> {
 protected:
  void SetUp() override {
    BookTest<L>::SetUp();
    if (this->IsSkipped()) return;
    ASSERT_TRUE(systemRnaph_.ok()) << systemRnaph_.error();
  }
  krnhtest::SystemRnaph systemRnaph_;
};

// ---- rasapi32.dll has the probe -------------------------------------------------------

typedef BookTest<PbLayout::kFull> LoadRasApiTest;

TEST_F(LoadRasApiTest, TakesEveryEntryFromRasapi32AndNeverLoadsRnaph) {
  ClearTable();
  ASSERT_EQ(LoadRasApi(), 1);
  ExpectTableFrom(GetModuleHandleA("rasapi32.dll"), nullptr);
  EXPECT_FALSE(book().WasLoaded(PbDll::kRnaph));
  EXPECT_EQ(GetModuleHandleA("rnaph.dll"), nullptr);
  EXPECT_TRUE(machine_.MessageBoxes().empty());
  EXPECT_TRUE(book().Calls().empty()) << "the probe is looked up, never called";
}

TEST_F(LoadRasApiTest, SecondCallGivesTheSameTable) {
  ClearTable();
  const int before = Machine::LoadCount("rasapi32.dll");
  ASSERT_EQ(LoadRasApi(), 1);
  RasApiTable first = g_rasApi;
  ASSERT_EQ(LoadRasApi(), 1);
  EXPECT_EQ(memcmp(&first, &g_rasApi, sizeof first), 0);
  // Each call loads the library once more and never frees it (counted on the host only).
  if (krnhtest::OnHost()) {
    EXPECT_EQ(Machine::LoadCount("rasapi32.dll"), before + 2);
  }
  EXPECT_TRUE(machine_.MessageBoxes().empty());
}

// ---- only rnaph.dll has it --------------------------------------------------------------

typedef SystemBookTest<PbLayout::kRnaphOnly> RnaphOnlyTest;

TEST_F(RnaphOnlyTest, TakesAllSevenFromRnaph) {
  ClearTable();
  ASSERT_EQ(LoadRasApi(), 1);
  // rasapi32.dll has six of the names too: none of them may be used.
  HMODULE rasapi32 = LoadLibraryA("rasapi32.dll");
  ExpectTableFrom(GetModuleHandleA("rnaph.dll"), rasapi32);
  FreeLibrary(rasapi32);
  EXPECT_TRUE(book().WasLoaded(PbDll::kRnaph));
  EXPECT_TRUE(machine_.MessageBoxes().empty());
}

TEST_F(RnaphOnlyTest, RnaphIsTheSystemDirectorysCopy) {
  if (krnhtest::OnHost()) GTEST_SKIP() << "the simulated machine's libraries have no files";
  krnhtest::ReleaseLibrary("rnaph.dll");
  ClearTable();
  ASSERT_EQ(LoadRasApi(), 1);
  EXPECT_STRCASEEQ(krnhtest::SystemLibraryPath("rnaph.dll").c_str(), krnhtest::LoadedFrom(g_rasApi.library).c_str());
}

TEST_F(RnaphOnlyTest, TwoCallsLeaveRnaphLoadedTwice) {
  krnhtest::ReleaseLibrary("rnaph.dll");  // earlier cases left it loaded
  const int rasapi32 = Machine::LoadCount("rasapi32.dll");
  ASSERT_EQ(LoadRasApi(), 1);
  RasApiTable first = g_rasApi;
  ASSERT_EQ(LoadRasApi(), 1);
  EXPECT_EQ(memcmp(&first, &g_rasApi, sizeof first), 0);
  // rasapi32.dll, without the probe, is released each time (counted on the host only).
  if (krnhtest::OnHost()) {
    EXPECT_EQ(Machine::LoadCount("rasapi32.dll"), rasapi32);
  }
  EXPECT_EQ(krnhtest::ReleaseLibrary("rnaph.dll"), 2);
}

TEST_F(RnaphOnlyTest, EntryIsWrittenThroughRnaph) {
  book().SetDevices({{"modem", "M"}});
  EXPECT_EQ(dialtest::Create({"u", "p", "1", "2", "1.2.3.4", "5.6.7.8"}, "Kestrune Network"), 0u);
  std::vector<PbCall> calls = book().Calls();
  ASSERT_EQ(calls.size(), 6u);  // the device's name asked after, then written and renamed
  for (const PbCall& c : calls) {
    // The dial parameters go to the import from rasapi32.dll; everything else to rnaph.dll.
    PbDll want = c.fn == PbFn::kSetEntryDialParams ? PbDll::kRasapi32 : PbDll::kRnaph;
    EXPECT_EQ(c.dll, want) << krnhtest::FnName(c.fn);
  }
  EXPECT_TRUE(book().FindEntry("Kestrune Network", nullptr));
}

// ---- neither has it ---------------------------------------------------------------------

typedef SystemBookTest<PbLayout::kNeither> NoPhoneBookTest;

TEST_F(NoPhoneBookTest, EachCallShowsTheBoxOnceAndReturnsZero) {
  krnhtest::ReleaseLibrary("rnaph.dll");
  ClearTable();
  EXPECT_EQ(LoadRasApi(), 0);
  std::vector<krnhtest::BoxRecord> boxes = machine_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  ExpectPhoneBookBox(boxes[0]);
  // rnaph.dll was the last one tried: its handle stays, and so does the library.
  EXPECT_EQ(g_rasApi.library, GetModuleHandleA("rnaph.dll"));
  EXPECT_NE(g_rasApi.library, nullptr);
  EXPECT_EQ(g_rasApi.RasGetEntryProperties, nullptr);

  EXPECT_EQ(LoadRasApi(), 0);
  boxes = machine_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  ExpectPhoneBookBox(boxes[1]);
  EXPECT_EQ(krnhtest::ReleaseLibrary("rnaph.dll"), 2);
  EXPECT_TRUE(book().Calls().empty());
}

TEST_F(NoPhoneBookTest, EntryIsNotAttempted) {
  RASENTRY old;
  memset(&old, 0, sizeof old);
  old.dwSize = sizeof old;
  book().AddEntry("Kestrune Network", old);
  DWORD result = dialtest::Create({"u", "p", "1", "2", "1.2.3.4", "5.6.7.8"}, "Kestrune Network");
  EXPECT_NE(result, 0u);
  EXPECT_EQ(result, kDialUpNoPhoneBook);
  EXPECT_EQ(machine_.MessageBoxes().size(), 1u);
  EXPECT_TRUE(book().Calls().empty()) << "no phone-book call without the phone book";
  EXPECT_TRUE(book().FindEntry("Kestrune Network", nullptr)) << "the old entry is not touched";
}

// ---- rasapi32.dll has only suffixed names -------------------------------------------------

typedef SystemBookTest<PbLayout::kSuffixed> SuffixedOnlyTest;

TEST_F(SuffixedOnlyTest, ProbeFailsThereAndRnaphIsTried) {
  ClearTable();
  HMODULE rasapi32Module = LoadLibraryA("rasapi32.dll");
  EXPECT_NE(GetProcAddress(rasapi32Module, "RasGetEntryPropertiesA"), nullptr);
  EXPECT_EQ(GetProcAddress(rasapi32Module, "RasGetEntryProperties"), nullptr);
  FreeLibrary(rasapi32Module);
  const int rasapi32 = Machine::LoadCount("rasapi32.dll");
  ASSERT_EQ(LoadRasApi(), 1);
  ExpectTableFrom(GetModuleHandleA("rnaph.dll"), nullptr);
  EXPECT_TRUE(book().WasLoaded(PbDll::kRnaph));
  // rasapi32.dll, without the probe, is released again (counted on the host only).
  if (krnhtest::OnHost()) {
    EXPECT_EQ(Machine::LoadCount("rasapi32.dll"), rasapi32);
  }
  EXPECT_TRUE(machine_.MessageBoxes().empty());
}

// ---- rnaph.dll only where a planted copy sits -------------------------------------------

// A copy beside the program comes first in a search by bare name: the module never loads
// it, and finds no phone book.
class RnaphOnlyPlantedTest : public BookTest<PbLayout::kRnaphOnly> {
 protected:
  void SetUp() override {
    BookTest<PbLayout::kRnaphOnly>::SetUp();
    if (IsSkipped()) return;
    planted_.reset(new krnhtest::PlantedRnaph);
    ASSERT_TRUE(planted_->ok()) << planted_->error();
  }
  std::unique_ptr<krnhtest::PlantedRnaph> planted_;
};

TEST_F(RnaphOnlyPlantedTest, TheCopyBesideTheProgramIsNeverLoaded) {
  ClearTable();
  EXPECT_EQ(LoadRasApi(), 0);
  EXPECT_FALSE(planted_->Loaded());
  EXPECT_EQ(g_rasApi.RasGetEntryProperties, nullptr);
  std::vector<krnhtest::BoxRecord> boxes = machine_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  ExpectPhoneBookBox(boxes[0]);

  AccountFields account = {};
  strcpy(account.userName, "u");
  strcpy(account.password, "p");
  strcpy(account.areaCode, "1");
  strcpy(account.localNumber, "2");
  strcpy(account.primaryDns, "1.2.3.4");
  strcpy(account.secondaryDns, "5.6.7.8");
  EXPECT_EQ(CreateDialUpEntry("Kestrune Network", account), kDialUpNoPhoneBook);
  EXPECT_FALSE(planted_->Loaded());
  EXPECT_TRUE(book().Calls().empty());
}

}  // namespace
