/*
 * Turns the raw results of a sign-up run into one readable report. DialEntryFromRecords decodes
 * phone book records into the DialEntry form that RunOutcome carries, and ReadAutodial picks the
 * autodial values out of the registry snapshot taken after the run. SignupReport prints the
 * changes first, then dial entries, autodial, messages and the run's end state. It works from the
 * states and outcome passed in and reads nothing from the machine itself.
 */
#include "report/signup_report.h"

#include <cstring>
#include <sstream>

#include "platform/ras95.h"
#include "report/cp1252.h"
#include "report/mask.h"

namespace krnh {

namespace {

// Stops at the first NUL or at size, so a field filled to its last byte is not read past its end.
std::string Field(const unsigned char* base, size_t size) {
  size_t n = 0;
  while (n < size && base[n]) ++n;
  return std::string(reinterpret_cast<const char*>(base), n);
}

std::string Quad(const RASIPADDR& a) {
  return std::to_string(a.a) + "." + std::to_string(a.b) + "." + std::to_string(a.c) + "." + std::to_string(a.d);
}

// An absent value and an empty one both return "", so found is what tells them apart. Just one
// trailing NUL is dropped.
std::string TextOf(const KeyValues& values, const char* name, bool* found) {
  auto it = values.find(name);
  *found = it != values.end();
  if (!*found) return "";
  std::string s = it->second.bytes;
  if (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

}  // namespace

DialEntry DialEntryFromRecords(const std::string& name, const std::vector<unsigned char>& entry,
                               const std::vector<unsigned char>& dialParams) {
  DialEntry d;
  d.name = name;
  // A record shorter than the structure leaves these fields empty; of a longer one, the bytes past
  // the structure are ignored. Copying into a local avoids reading the structure through a byte
  // buffer.
  if (entry.size() >= sizeof(RASENTRY)) {
    RASENTRY e;
    memcpy(&e, entry.data(), sizeof e);
    d.deviceType = Field(reinterpret_cast<const unsigned char*>(e.szDeviceType), sizeof e.szDeviceType);
    d.deviceName = Field(reinterpret_cast<const unsigned char*>(e.szDeviceName), sizeof e.szDeviceName);
    d.areaCode = Field(reinterpret_cast<const unsigned char*>(e.szAreaCode), sizeof e.szAreaCode);
    d.localNumber = Field(reinterpret_cast<const unsigned char*>(e.szLocalPhoneNumber), sizeof e.szLocalPhoneNumber);
    d.dns = Quad(e.ipaddrDns);
    d.dnsAlt = Quad(e.ipaddrDnsAlt);
    d.options = e.dwfOptions;
  }
  if (dialParams.size() >= sizeof(RASDIALPARAMS)) {
    RASDIALPARAMS p;
    memcpy(&p, dialParams.data(), sizeof p);
    // Set even when both strings are empty, so the report can tell an empty saved login from none
    // stored.
    d.hasDialParams = true;
    d.userName = Field(reinterpret_cast<const unsigned char*>(p.szUserName), sizeof p.szUserName);
    d.password = Field(reinterpret_cast<const unsigned char*>(p.szPassword), sizeof p.szPassword);
  }
  return d;
}

AutodialState ReadAutodial(const MachineState& after) {
  AutodialState a;
  auto settings =
      after.registry.find("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
  if (settings != after.registry.end()) {
    auto v = settings->second.find("EnableAutodial");
    if (v != settings->second.end()) {
      a.enableSet = true;
      unsigned value = 0;
      // Builds the number low byte first from at most four bytes, whatever the value's type: 01 00
      // 00 00 gives 1, and 00 01 gives 256, both on. No bytes give 0, which is off.
      for (size_t i = 0; i < v->second.bytes.size() && i < 4; ++i)
        value |= (unsigned)(unsigned char)v->second.bytes[i] << (8 * i);
      a.enabled = value != 0;
    }
  }
  auto profile = after.registry.find("HKEY_CURRENT_USER\\RemoteAccess");
  if (profile != after.registry.end()) {
    // Set before the value is looked up, so a key without InternetProfile reads as "not set"
    // instead of dropping the line.
    a.profileKey = true;
    a.profile = TextOf(profile->second, "InternetProfile", &a.profileSet);
  }
  return a;
}

std::string SignupReport(const Watch& watch, const MachineState& before, const MachineState& after,
                         const RunOutcome& outcome, const ReportOptions& options) {
  std::ostringstream out;
  std::string changes = DescribeChanges(watch, before, after, options);
  out << (changes.empty() ? "No file, INI key or registry value changed.\n\n" : changes);

  out << "Dial-up networking\n";
  if (outcome.dialEntries.empty()) out << "  no entry in the phone book\n";
  for (const DialEntry& d : outcome.dialEntries) {
    out << "  entry \"" << Readable(d.name) << "\": device \"" << Readable(d.deviceName) << "\" ("
        << Readable(d.deviceType) << "), number (" << Readable(d.areaCode) << ") " << Readable(d.localNumber)
        << ", name servers " << d.dns << " and " << d.dnsAlt << "\n";
    // Unless secrets are shown, the password is masked for what it is, but the user name just when
    // HoldsSecretText says so for its text.
    if (d.hasDialParams)
      out << "    saved user name "
          << (!options.showSecrets && HoldsSecretText(options, d.userName) ? Mask(d.userName)
                                                                           : "\"" + Readable(d.userName) + "\"")
          << ", password " << (options.showSecrets ? "\"" + Readable(d.password) + "\"" : Mask(d.password)) << "\n";
    else out << "    no saved user name or password\n";
  }
  out << "\n";

  AutodialState autodial = ReadAutodial(after);
  out << "Autodial\n";
  out << "  EnableAutodial: " << (autodial.enableSet ? (autodial.enabled ? "on" : "off") : "not set") << "\n";
  if (autodial.profileKey)
    out << "  Internet profile: "
        << (autodial.profileSet ? (autodial.profile.empty() ? "(none)" : "\"" + autodial.profile + "\"") : "not set")
        << "\n";
  out << "\n";

  out << "Messages shown: ";
  if (outcome.messageBoxes.empty()) out << "none\n";
  for (size_t i = 0; i < outcome.messageBoxes.size(); ++i) {
    // A box shows no trailing line break; the text is given as shown.
    std::string text = outcome.messageBoxes[i];
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The indent is as wide as "Messages shown: ", 16 characters, so the quotes of later messages
    // line up under the first.
    out << (i ? "                " : "") << "\"" << text << "\"\n";
  }
  out << "Delivered file: " << (outcome.deliveredFileGone ? "deleted" : "still there") << "\n";
  out << "Browser window: " << (outcome.browserWindowClosed ? "closed (WM_CLOSE)" : "left open") << "\n";
  return out.str();
}

}  // namespace krnh
