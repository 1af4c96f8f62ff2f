#include "krnh/lint.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "config/bookmarks.h"
#include "config/config_keys.h"

namespace krnh {

namespace {

// Where each key's value goes and how many characters that place holds.
struct Destination {
  const char* field;
  int limit;  // characters the narrowest place keeps; 0 when any length is kept
  const char* where;
};
const Destination kDestinations[kConfigKeyCount] = {
    {"configMode", 0, ""},
    {"loginName", 79, "the host INI user name field"},
    {"loginName", 79, "the host INI user name field"},
    {"password", 79, "the password field"},
    {"primaryDns", 39, "the name-server field"},
    {"secondaryDns", 39, "the name-server field"},
    {"homePage", 499, "the host INI home page field"},
    {"mailDomain", 119, "the host INI domain field"},
    {"smtpServer", 119, "the host INI SMTP field"},
    {"pop3Server", 119, "the host INI POP3 field"},
    {"nntpServer", 119, "the host INI NNTP field"},
    {"nextUrl", 0, ""},
    {"bookmark folder", 0, ""},
    {"bookmark", 0, ""},
    {"end of folder", 0, ""},
};

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c < 32 || c == 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// Longest path Windows' shortcut buffer takes, with the sample Favorites folder in front.
const int kPathBuffer = 260;
const char* kSampleFavorites = "C:\\WINDOWS\\Favorites";

}  // namespace

LintResult LintText(const std::string& bytes, const std::string& name) {
  LintResult r;
  r.readable = true;
  std::ostringstream out;

  // Split as a text-mode read does: CR LF arrives as a newline; a piece keeps its newline,
  // unless a NUL byte ended its text before it.
  std::vector<std::string> pieces;
  std::vector<bool> nulCut;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    std::string piece = bytes.substr(start, nl == std::string::npos ? std::string::npos : nl + 1 - start);
    if (piece.size() >= 2 && piece[piece.size() - 2] == '\r' && piece.back() == '\n')
      piece.erase(piece.size() - 2, 1);
    size_t nul = piece.find('\0');
    if (nul != std::string::npos) piece.erase(nul);
    pieces.push_back(piece);
    nulCut.push_back(nul != std::string::npos);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }

  std::string previous;
  bool havePrevious = false;
  std::string folder;
  bool modeSeen = false;
  bool applied = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    std::vector<std::string> warnings;
    std::string reading;
    bool terminated = !piece.empty() && piece.back() == '\n';
    std::string line = terminated ? piece.substr(0, piece.size() - 1) : piece;

    if (havePrevious && piece == previous) {
      reading = "repeats the line before it";
      warnings.push_back("a line repeated directly after itself is applied once: this one is skipped");
    } else if (nulCut[i]) {
      reading = "ignored";
      warnings.push_back("a NUL byte ends the line's text before its line end, so the line is not applied");
    } else if (!terminated) {
      reading = "ignored";
      warnings.push_back("the last line has no line end, so it is not applied; end it with a newline");
    } else if (line.empty()) {
      reading = "empty line";
    } else {
      int at = 0;
      int key = FindDecidingKey(line.c_str(), &at);
      if (key < 0) {
        reading = "ignored: no key";
        for (int k = 0; k < kConfigKeyCount; ++k) {
          if (Lower(line).find(Lower(kConfigKeys[k].text)) != std::string::npos) {
            warnings.push_back(std::string("keys are case-sensitive: this is not ") + kConfigKeys[k].text +
                               " and the line is ignored");
            break;
          }
        }
      } else {
        applied = true;
        const ConfigKey& k = kConfigKeys[key];
        std::string value = line.substr(at + k.length);
        const Destination& d = kDestinations[key];
        reading = std::string(k.text) + " -> " + d.field;
        if (key != kKeyBookEnd) reading += " = " + Quote(value);
        if (at > 0)
          warnings.push_back("the text before " + std::string(k.text) + " is ignored: " + Quote(line.substr(0, at)));
        // Another key standing earlier in the line, or inside the value.
        for (int o = 0; o < kConfigKeyCount; ++o) {
          if (o == key) continue;
          size_t pos = line.find(kConfigKeys[o].text);
          if (pos == std::string::npos) continue;
          // "BOOKEND=" holds no other key, but a key text inside another one is no key of its own.
          bool insideDeciding = (int)pos >= at && (int)pos < at + k.length;
          if (insideDeciding) continue;
          if ((int)pos < at)
            warnings.push_back(std::string(kConfigKeys[o].text) + " stands first but " + k.text +
                               " is tested before it, so the line is read as " + k.text);
          else
            warnings.push_back(std::string("the value holds ") + kConfigKeys[o].text +
                               ", which is taken as part of the value");
        }
        if (d.limit && (int)value.size() > d.limit)
          warnings.push_back("the value has " + std::to_string(value.size()) + " characters; " + d.where +
                             " keeps " + std::to_string(d.limit) + " and the rest is cut");
        if (key == kKeyMode) {
          modeSeen = true;
          if (value != "Configuration" && value != "Add User" && value != "Cancel")
            warnings.push_back("the mode is none of \"Configuration\", \"Add User\", \"Cancel\": no choice is "
                               "recorded, autodial is left alone and the browser stays open");
        }
        if (key == kKeyFolder) {
          folder = value;
          size_t slash = folder.find('/');
          if (slash != std::string::npos) {
            folder.erase(slash, 1);
            warnings.push_back("the first \"/\" is removed: the folder is " + Quote(folder));
          }
          if (!folder.empty() && !IsPlainFolderName(folder.c_str()))
            warnings.push_back("the folder name " + Quote(folder) +
                               " cannot be a directory under Favorites: no directory and no shortcuts for its "
                               "bookmarks (the bookmark lines are still written)");
          else if (FolderDirectoryName(folder.c_str()).GetLength() != (int)folder.size())
            warnings.push_back("Windows drops a folder's trailing dots and blanks: the directory is " +
                               Quote(FolderDirectoryName(folder.c_str()).c_str()) +
                               ", the bookmark folder keeps " + Quote(folder));
        }
        if (key == kKeyBook) {
          size_t comma = value.find(',');
          if (comma == std::string::npos) {
            warnings.push_back("no comma: this bookmark adds nothing");
          } else {
            std::string url = value.substr(0, comma);
            std::string title = comma + 2 <= value.size() ? value.substr(comma + 2) : "";
            reading = "BOOK= -> bookmark " + Quote(title) + " for " + Quote(url);
            if (title.find(',') != std::string::npos)
              warnings.push_back("the URL ends at the first comma: " + Quote(url) +
                                 "; what follows the next character is the name");
            if (comma + 1 >= value.size() || value[comma + 1] != ' ')
              warnings.push_back("the comma is not followed by a blank: the character after it is dropped "
                                 "all the same, so the name is " + Quote(title));
            bool folderOk = folder.empty() || IsPlainFolderName(folder.c_str());
            if (!IsPlainShortcutName(title.c_str()) || !folderOk)
              warnings.push_back("no shortcut can be made for " + Quote(title) +
                                 (folderOk ? "" : " (its folder is not a plain name)"));
            else if ((int)(strlen(kSampleFavorites) + 1 + FolderDirectoryName(folder.c_str()).GetLength() + 1 +
                           title.size() + 4) >= kPathBuffer)
              warnings.push_back("the shortcut path is longer than Windows' 260-character buffer (with a "
                                 "Favorites folder of " + std::string(kSampleFavorites) + "): no shortcut");
          }
        }
      }
    }
    previous = piece;
    havePrevious = true;
    char num[24];
    snprintf(num, sizeof num, "%4zu", i + 1);
    out << num << "  " << reading << "\n";
    for (const std::string& w : warnings) out << "        warning: " << w << "\n";
    r.warnings += (int)warnings.size();
  }
  if (!applied) {
    out << "        warning: no line of the file is applied: the run deletes it and changes nothing else\n";
    ++r.warnings;
  } else if (!modeSeen) {
    out << "        warning: the file has no MODE= line: no choice is recorded, autodial is left alone and the "
           "browser stays open\n";
    ++r.warnings;
  }
  std::ostringstream head;
  head << name << ": " << pieces.size() << " line" << (pieces.size() == 1 ? "" : "s") << ", " << r.warnings
       << " warning" << (r.warnings == 1 ? "" : "s") << "\n";
  r.report = head.str() + out.str();
  return r;
}

LintResult LintFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    LintResult r;
    r.report = "krnh lint: cannot read " + hostPath + ": " + strerror(errno) + "\n";
    return r;
  }
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) {
    LintResult r;
    r.report = "krnh lint: cannot read " + hostPath + "\n";
    return r;
  }
  return LintText(data.str(), hostPath);
}

}  // namespace krnh
