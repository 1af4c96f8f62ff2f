// What both fault sweeps share, the host's against winsim (sweep_host.cpp) and the one
// under Wine against the built module file (import_sweep_win32.cpp): the sign-up files,
// the run's steps and the groups of effects a failure in each may change, and the check
// of one failing run against the clean one.
#pragma once

#include <map>
#include <set>
#include <string>

#include "harness/hardening.h"
#include "harness/phonebook.h"

namespace sweep {

// All fifteen keys, two folders, bookmarks in and out of folders, the provider's own POP3
// server (so its "Account" value is written too).
const char kRichFile[] =
    "MODE=Add User\n"
    "NAME=jsample\n"
    "LOGIN=jsample\n"
    "PASSWORD=Tr1al-only\n"
    "PRIMARY=192.0.2.53\n"
    "SECONDARY=192.0.2.54\n"
    "HOME=http://www.kestrune.net/welcome/\n"
    "DOMAIN=kestrune.net\n"
    "SMTP=mail.kestrune.net\n"
    "POP3=pop.kestrune.net\n"
    "NNTP=news.kestrune.net\n"
    "NextURL=http://signup.kestrune.net/done.html\n"
    "FOLDER=Kestrune/Network\n"
    "BOOK=http://www.kestrune.net/, Kestrune Home\n"
    "BOOK=http://support.kestrune.net/, Kestrune Support\n"
    "BOOKEND=\n"
    "FOLDER=Help\n"
    "BOOK=http://help.kestrune.net/, Help Desk\n"
    "BOOKEND=\n"
    "BOOK=http://status.kestrune.net/, Network Status\n";

const char kCancelFile[] =
    "MODE=Cancel\n"
    "LOGIN=jsample\n"
    "POP3=pop.kestrune.net\n"
    "FOLDER=Kestrune\n"
    "BOOK=http://www.kestrune.net/, Kestrune Home\n"
    "BOOKEND=\n";

// What failed: a platform call; an allocation (or a read error: anything that can cost
// the read any line of the file, the mode line included); a write or close of a stream the
// run writes; a phone-book call.
enum Kind { kCalls, kAllocs, kStreams, kPhoneBook };

// The effects of a run, by group: "bookmarks", "delivered" ("removed", "emptied" or
// "present"), "record", "choice", "windows-ini", "entry", "browser", "autodial", "close",
// "boxes", and whatever else a sweep watches.
using Groups = std::map<std::string, std::string>;

// "record" and "choice" from the host INI file's text: the record's keys with the
// password compared as what it unscrambles to (it is scrambled with the clock's second),
// the user choice apart ("<missing>" when there is none).
void RecordGroups(const std::string& hostIniText, Groups* groups);
// "browser" and "autodial": the keys of the browsers and the mail client, and those of
// dial-up networking and its switch, as the snapshot holds them.
void RegistryGroups(const hardening::Snapshot& snapshot, Groups* groups);
// "entry": the phone book's entries with their bytes.
std::string EntryGroup(const krnhtest::PhoneBook& book);

// The groups a failure of this kind in this step may change; every other group must come
// out as after the clean run.
std::set<std::string> MayChange(const std::string& step, Kind kind);

// One failing run's groups against the clean run's (and, for a file that was never read,
// against the machine's before the run). `opened`: the run read the delivered file, so it
// must not stay with the password in it.
void ExpectEffects(const Groups& run, const Groups& clean, const Groups& initial, const std::set<std::string>& may,
                   bool unread, bool opened, const std::string& what, const std::string& step);

}  // namespace sweep
