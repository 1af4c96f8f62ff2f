// The sample subscriber machine of the demo and of krnh preview: a host-software
// directory named in win.ini, the browser's App Paths key, Navigator with a bookmark
// file, a Favorites folder. Made through Win32, so it is the same under Wine and on winsim.
#pragma once

#include <string>

#include "report/changes.h"
#include "report/usual_machine.h"

namespace krnh {

struct SampleMachine {
  std::string hostDir = "C:\\Kestrune\\";
  std::string hostIni = "C:\\Kestrune\\hostcfg.ini";
  std::string bookmarkFile = "C:\\Program Files\\Netscape\\Navigator\\bookmark.htm";
  std::string favorites = kUsualFavorites;
  std::string browserPath = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
};

const SampleMachine& Sample();
// The same machine with everything below one folder (a test's scratch folder).
SampleMachine SampleMachineUnder(const std::string& root);
// Sets a machine up with this layout; false when a part of it could not be made.
bool PrepareMachine(const SampleMachine& layout);
// The same with the demo's own layout.
bool PrepareSampleMachine();
// What a sign-up run is expected to touch on any machine: the keys of every program it
// configures, the host INI file, the bookmark file and the Favorites folder.
Watch SignupWatch(const std::string& hostIni, const std::string& bookmarkFile, const std::string& favorites);
Watch SampleWatch();

}  // namespace krnh

namespace krnh {
// The places a run would touch on the current machine, found where the module looks for
// them: the host INI file from win.ini, the bookmark file and Favorites from the registry.
Watch DiscoverWatch();
}  // namespace krnh
