#include "tests/faults/sweep_common.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "config/host_ini.h"
#include "harness/hardening.h"

namespace sweep {

void RecordGroups(const std::string& hostIniText, Groups* groups) {
  std::string record, choice = "<missing>";
  for (const hardening::IniEntry& e : hardening::IniEntries(hostIniText)) {
    if (e.section == "User Information" && e.key == "USERCHOICE") {
      choice = e.value;
    } else if (e.key == "ENCRYPT_REGPASSWORD" && !e.value.empty()) {
      std::string clear(e.value.size() - 1, '\0');
      ScrambleBytes((const unsigned char*)e.value.data() + 1, (unsigned char*)&clear[0], e.value[0] - 33,
                    (int)clear.size());
      record += "[" + e.section + "] " + e.key + " unscrambled=" + clear + "\n";
    } else {
      record += "[" + e.section + "] " + e.key + "=" + e.value + "\n";
    }
  }
  (*groups)["record"] = record;
  (*groups)["choice"] = choice;
}

namespace {

std::string Hex(const std::vector<unsigned char>& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

std::string KeysBelow(const hardening::Snapshot& s, const std::vector<std::string>& prefixes) {
  std::string out;
  for (const auto& k : s.keys) {
    bool in = false;
    for (const std::string& p : prefixes) in = in || k.first == p || k.first.compare(0, p.size() + 1, p + "\\") == 0;
    if (!in) continue;
    out += "[" + k.first + "]\n";
    for (const std::string& v : k.second) out += v + "\n";
  }
  return out;
}

}  // namespace

void RegistryGroups(const hardening::Snapshot& snapshot, Groups* groups) {
  (*groups)["browser"] = KeysBelow(snapshot, {"HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\INTERNET EXPLORER",
                                              "HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\INTERNET MAIL AND NEWS",
                                              "HKEY_CURRENT_USER\\SOFTWARE\\NETSCAPE", "HKEY_USERS\\SOFTWARE"});
  (*groups)["autodial"] =
      KeysBelow(snapshot, {"HKEY_CURRENT_USER\\REMOTEACCESS", "HKEY_USERS\\.DEFAULT\\REMOTEACCESS",
                           "HKEY_LOCAL_MACHINE\\SYSTEM\\CURRENTCONTROLSET\\SERVICES\\WINSOCK\\AUTODIAL",
                           "HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS"});
}

std::string EntryGroup(const krnhtest::PhoneBook& book) {
  std::string entries;
  for (const krnhtest::PbEntry& e : book.Entries())
    entries += e.name + " " + Hex(e.entry) + (e.hasDialParams ? " " + Hex(e.dialParams) : "") + "\n";
  return entries;
}

// A lost host directory makes the record the Windows directory's and, since that file
// holds no registration state, leaves the account steps out; so does a failed read of the
// registration state.
std::set<std::string> MayChange(const std::string& step, Kind kind) {
  // A stream writes bookmarks and shortcuts only; a phone-book call touches the entry.
  if (kind == kStreams) return {"bookmarks"};
  if (kind == kPhoneBook) return {"entry"};
  const std::set<std::string> account = {"record", "choice", "windows-ini", "entry", "browser"};
  if (step == "load-bookmarks" || step == "finish-bookmarks") return {"bookmarks"};
  if (step == "host-directory" || step == "host-ini-path") return account;
  if (step == "read") {
    // A line lost to an exhausted heap can be any line, the mode line included; the host
    // INI file stays where it is.
    if (kind == kAllocs)
      return {"bookmarks", "delivered", "record", "choice", "entry", "browser", "autodial", "close", "boxes"};
    return {"bookmarks", "delivered"};
  }
  if (step == "registered") return {"record", "entry", "browser"};
  // The access number is read here too, and goes into the dial-up entry.
  if (step == "record") return {"record", "entry"};
  if (step == "dialup") return {"entry", "boxes"};
  if (step == "browser") return {"browser"};
  if (step == "choice") return {"choice"};
  if (step == "autodial") return {"autodial"};
  if (step == "close") return {"close"};
  ADD_FAILURE() << "no such step " << step;
  return {};
}

void ExpectEffects(const Groups& run, const Groups& clean, const Groups& initial, const std::set<std::string>& may,
                   bool unread, bool opened, const std::string& what, const std::string& step) {
  if (opened) {
    EXPECT_NE(run.at("delivered"), "present") << what << ": the delivered file kept its text";
  }
  for (const auto& g : run) {
    // The delivered file that cannot be opened ends the run before anything is applied.
    if (unread) {
      EXPECT_EQ(g.second, initial.at(g.first)) << what << ": the unread file still changed " << g.first;
      continue;
    }
    if (may.count(g.first)) continue;
    EXPECT_EQ(g.second, clean.at(g.first))
        << what << " (in step " << step << ") changed the effects of another step: " << g.first;
  }
  // A record that lost its directory goes where the profile functions put a bare name.
  if (!unread && run.at("choice") != clean.at("choice") && may.count("windows-ini") &&
      run.at("windows-ini") != "<none>") {
    bool found = false;
    for (const hardening::IniEntry& e : hardening::IniEntries(run.at("windows-ini")))
      found = found || (e.key == "USERCHOICE" && e.value == clean.at("choice"));
    EXPECT_TRUE(found) << what << ": the user choice went nowhere";
  }
}

}  // namespace sweep
