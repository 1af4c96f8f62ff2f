// The sign-up files both fault sweeps run: the host's against winsim and the one under
// Wine against the built module file.
#pragma once

namespace sweepfiles {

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

}  // namespace sweepfiles
