// The file reader: any bytes as the delivered file. The settings must be what the line
// rules give, the bookmark lines must reach the bookmark file as the bookmark rules say,
// the file must be gone, and nothing outside the run's targets may change.
#include <cstdint>
#include <memory>
#include <string>

#include "config/bookmarks.h"
#include "config/parser.h"
#include "fuzz/fuzz_machine.h"
#include "harness/sample_machine.h"

using fuzzmachine::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzzmachine::Fresh();
  const std::string bookmarkFile = krnh::Sample().bookmarkFile;
  std::string bookmarksBefore;
  fuzzmachine::GetFile(bookmarkFile, &bookmarksBefore);
  fuzzmachine::PutFile(fuzzmachine::DeliveredPath(), input);

  // The run holds the bookmark file open for its appends until its bookmarks end.
  std::unique_ptr<BookmarkState> bookmarks(new BookmarkState);
  LoadExistingBookmarks(*bookmarks);
  fuzzmachine::Start();

  ConfigSettings settings;
  Check(ReadAutoConfigFile(fuzzmachine::DeliveredPath(), settings, *bookmarks), "the file was not read", input);

  const hardening::ModelSettings want = hardening::ModelRead(input);
  const struct {
    const char* name;
    const CString& got;
    const std::string& want;
  } fields[] = {
      {"configMode", settings.configMode, want.configMode},
      {"loginName", settings.loginName, want.loginName},
      {"password", settings.password, want.password},
      {"primaryDns", settings.primaryDns, want.primaryDns},
      {"secondaryDns", settings.secondaryDns, want.secondaryDns},
      {"homePage", settings.homePage, want.homePage},
      {"mailDomain", settings.mailDomain, want.mailDomain},
      {"smtpServer", settings.smtpServer, want.smtpServer},
      {"pop3Server", settings.pop3Server, want.pop3Server},
      {"nntpServer", settings.nntpServer, want.nntpServer},
      {"nextUrl", settings.nextUrl, want.nextUrl},
  };
  for (const auto& f : fields) {
    const std::string got(f.got.c_str(), (size_t)f.got.GetLength());
    Check(got == f.want,
          std::string(f.name) + " is \"" + hardening::Printable(got) + "\", the line rules give \"" +
              hardening::Printable(f.want) + "\"",
          input);
  }
  Check(settings.pop3Given == want.pop3Given, "pop3Given differs from the line rules", input);
  Check(settings.anyLineApplied == want.anyLineApplied, "anyLineApplied differs from the line rules", input);
  Check(!fuzzmachine::Exists(fuzzmachine::DeliveredPath()), "the delivered file is still there", input);

  std::string bookmarksAfter;
  fuzzmachine::GetFile(bookmarkFile, &bookmarksAfter);
  const std::string expected = hardening::AppendedBytes(
      bookmarksBefore, hardening::ModelBookmarkAppends(bookmarksBefore, want.bookmarkLines, false));
  Check(bookmarksAfter == expected,
        "bookmark file holds \"" + hardening::Printable(bookmarksAfter, 2000) + "\", expected \"" +
            hardening::Printable(expected, 2000) + "\"",
        input);

  bookmarks.reset();
  fuzzmachine::CheckMachine(input);
  return 0;
}
