// The change report of one sign-up run, the same for the demo under Wine and for
// krnh preview on a simulated machine.
#pragma once

#include <string>
#include <vector>

#include "report/changes.h"

namespace krnh {

struct DialEntry {
  std::string name;
  std::string deviceType;
  std::string deviceName;
  std::string areaCode;
  std::string localNumber;
  std::string dns;
  std::string dnsAlt;
  unsigned long options = 0;
  bool hasDialParams = false;
  std::string userName;
  std::string password;  // shown masked
};

// From the Windows 95 records a phone book received (empty dial bytes: none stored).
DialEntry DialEntryFromRecords(const std::string& name, const std::vector<unsigned char>& entry,
                               const std::vector<unsigned char>& dialParams);

struct RunOutcome {
  bool deliveredFileGone = false;
  bool browserWindowClosed = false;  // WM_CLOSE reached the "Netscape - " window
  std::vector<std::string> messageBoxes;
  std::vector<DialEntry> dialEntries;  // the phone book after the run
};

// Autodial as Windows reads it from the values a run wrote.
struct AutodialState {
  bool enableSet = false;  // "EnableAutodial" under Internet Settings
  bool enabled = false;
  bool profileKey = false;  // HKEY_CURRENT_USER\RemoteAccess exists
  bool profileSet = false;  // its "InternetProfile"
  std::string profile;
};
AutodialState ReadAutodial(const MachineState& after);

std::string SignupReport(const Watch& watch, const MachineState& before, const MachineState& after,
                         const RunOutcome& outcome, const ReportOptions& options = ReportOptions());

}  // namespace krnh
