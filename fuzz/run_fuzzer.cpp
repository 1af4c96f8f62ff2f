// The whole configuration run on the sample machine with the test phone book and a
// browser window, any bytes as the delivered file. Beyond the machine checks: the mode
// table's outcomes (user choice, registration state, window close, dial-up entry), the
// bookmark file as the bookmark rules say, and a host INI record that gained no key or
// section besides the record's own.
#include <cstdint>
#include <string>

#include "config/provider_values.h"
#include "config/run.h"
#include "fuzz/fuzz_machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "winsim/winsim.h"

using fuzzmachine::Check;

namespace {

HWND BrowserWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KrnhFuzzFrame";
    RegisterClassA(&wc);  // classes outlive a machine reset
    registered = true;
  }
  return CreateWindowExA(0, "KrnhFuzzFrame", "Netscape - [Kestrune Sign-up]", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                         nullptr, nullptr, nullptr, nullptr);
}

std::string Value(const std::vector<hardening::IniEntry>& ini, const char* key) {
  for (const auto& e : ini)
    if (e.section == "User Information" && e.key == key) return e.value;
  return "<missing>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzzmachine::Fresh();
  krnhtest::PhoneBook book;
  const HWND browser = BrowserWindow();
  const krnh::SampleMachine& sample = krnh::Sample();
  fuzzmachine::PutFile(fuzzmachine::DeliveredPath(), input);
  std::string iniBefore, bookmarksBefore;
  fuzzmachine::GetFile(sample.hostIni, &iniBefore);
  fuzzmachine::GetFile(sample.bookmarkFile, &bookmarksBefore);
  fuzzmachine::Start();

  NPP_t instance = {};
  ApplyAutoConfigFile(&instance, fuzzmachine::DeliveredPath());

  const hardening::ModelSettings want = hardening::ModelRead(input);
  // A file with no line taken for a key is deleted and changes nothing else.
  const bool applied = want.anyLineApplied;
  const bool cancel = applied && want.configMode == "Cancel";
  const bool closes = applied && (cancel || want.configMode == "Configuration" || want.configMode == "Add User");
  Check(!fuzzmachine::Exists(fuzzmachine::DeliveredPath()), "the delivered file is still there", input);
  if (!applied) {
    hardening::Targets deliveredOnly;
    deliveredOnly.files = {fuzzmachine::DeliveredPath()};
    const std::vector<std::string> changed = fuzzmachine::StrayChanges(deliveredOnly);
    Check(changed.empty(), "no line was applied, yet " + (changed.empty() ? std::string() : changed.front()), input);
  }

  const std::vector<winsim::PostedMessage> posted = winsim::PostedMessages();
  Check(posted.size() == (closes ? 1u : 0u), std::to_string(posted.size()) + " messages posted", input);
  if (closes) Check(posted[0].hwnd == browser && posted[0].message == WM_CLOSE, "WM_CLOSE not posted", input);
  Check(winsim::MessageBoxes().empty(), "a message box was shown", input);
  Check(book.FindEntry(ProviderDialUpEntry, nullptr) == (applied && !cancel),
        "the dial-up entry does not follow the mode", input);

  // The account: every record value held to its field and up to a line break, as the
  // profile functions read it back; the dial-up entry's user name and password likewise.
  std::string iniAfter;
  fuzzmachine::GetFile(sample.hostIni, &iniAfter);
  if (applied && !cancel) {
    const std::vector<hardening::IniEntry> now = hardening::IniEntries(iniAfter);
    for (const hardening::RecordValue& r : hardening::ExpectedRecord(want))
      Check(Value(now, r.key) == r.value,
            std::string(r.key) + " is \"" + hardening::Printable(Value(now, r.key)) + "\", expected \"" +
                hardening::Printable(r.value) + "\"",
            input);
    krnhtest::PbEntry entry;
    Check(book.FindEntry(ProviderDialUpEntry, &entry) && entry.hasDialParams, "no dial parameters", input);
    const auto field = [&](size_t offset, size_t size) {
      std::string f(entry.dialParams.begin() + (long)offset, entry.dialParams.begin() + (long)(offset + size));
      return f.substr(0, f.find('\0'));
    };
    Check(field(519, 257) == want.loginName.substr(0, 79), "dial-up user name", input);
    Check(field(776, 257) == want.password.substr(0, 79), "dial-up password", input);
  }
  const std::vector<hardening::IniEntry> was = hardening::IniEntries(iniBefore);
  const std::vector<hardening::IniEntry> is = hardening::IniEntries(iniAfter);
  const std::string registered = Value(is, "REGISTERED");
  const std::string wantRegistered = !applied || cancel ? "NO" : want.pop3Given ? "FULL" : "YES";
  Check(registered == wantRegistered, "REGISTERED is " + registered + ", expected " + wantRegistered, input);
  const std::string choice = Value(is, "USERCHOICE");
  const std::string wantChoice = !applied                                                ? "<missing>"
                                 : cancel                                                ? "reject"
                                 : want.configMode == "Configuration" && !want.pop3Given ? "accept"
                                 : want.configMode == "Add User"                         ? "acceptfull"
                                                                                         : "<missing>";
  Check(choice == wantChoice, "USERCHOICE is " + choice + ", expected " + wantChoice, input);
  // The record's own keys, once each; the host software's keys and sections as they were.
  std::vector<hardening::IniEntry> othersWas, othersIs;
  std::vector<std::string> seen;
  for (const auto& e : was)
    if (e.section != "User Information" || !hardening::IsRecordKey(e.key)) othersWas.push_back(e);
  for (const auto& e : is) {
    if (e.section != "User Information" || !hardening::IsRecordKey(e.key)) {
      othersIs.push_back(e);
      continue;
    }
    for (const std::string& k : seen) Check(k != e.key, "record key " + e.key + " stands twice", input);
    seen.push_back(e.key);
  }
  bool same = othersWas.size() == othersIs.size();
  for (size_t i = 0; same && i < othersIs.size(); ++i)
    same = othersWas[i].section == othersIs[i].section && othersWas[i].key == othersIs[i].key &&
           othersWas[i].value == othersIs[i].value;
  Check(same, "the host INI file gained or lost keys: \"" + hardening::Printable(iniAfter, 3000) + "\"", input);

  std::string bookmarksAfter;
  fuzzmachine::GetFile(sample.bookmarkFile, &bookmarksAfter);
  const std::string expected =
      hardening::AppendedBytes(bookmarksBefore, hardening::ModelBookmarkAppends(bookmarksBefore, want.bookmarkLines));
  Check(bookmarksAfter == expected,
        "bookmark file holds \"" + hardening::Printable(bookmarksAfter, 2000) + "\", expected \"" +
            hardening::Printable(expected, 2000) + "\"",
        input);

  DestroyWindow(browser);
  fuzzmachine::CheckMachine(input);
  return 0;
}
