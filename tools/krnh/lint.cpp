#include "tools/krnh/lint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "config/bookmark_index.h"
#include "config/bookmarks.h"
#include "config/config_keys.h"
#include "config/provider_values.h"
#include "config/run.h"
#include "platform/codepage.h"
#include "report/cp1252.h"
#include "report/mask.h"
#include "report/usual_machine.h"
#include "tools/krnh/fields.h"
#include "tools/krnh/input.h"
#include "tools/krnh/signing.h"

namespace krnh {

namespace {

// A value in quotes, as the module holds it: code page 1252 characters, escapes for the rest.
std::string Quote(const std::string& s) { return "\"" + Readable(s, true) + "\""; }

// A value is secret when it stands in a line's secret text (report/mask.h).
bool SecretFrom(const std::string& line, size_t from) {
  size_t start = SecretStart(line);
  return start != std::string::npos && start <= from;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string Hex(unsigned char c) {
  char buf[8];
  snprintf(buf, sizeof buf, "%02X", c);
  return buf;
}

class Linter {
 public:
  Linter(const LintOptions& options, LintResult& result) : options_(options), r_(result) {
    bookmarkLines_ = options.bookmarkLines;
    if (!bookmarkLines_) {
      ReadBookmarkLines(kUsualBookmarkFile, sampleLines_);
      bookmarkLines_ = &sampleLines_;
    }
  }

  void Line(const ReadLineInfo& in, int number) {
    LintLine out;
    out.number = number;
    std::string text = in.text;
    bool terminated = !text.empty() && text.back() == '\n';
    if (terminated) text.pop_back();
    out.text = options_.showSecrets ? text : MaskLine(text);
    w_ = &out.warnings;
    switch (in.outcome) {
      case kLineRepeat:
        out.outcome = "repeated";
        out.reading = "repeats the line before it";
        Warn("repeated-line", "a line repeated directly after itself is applied once: this one is skipped",
             "if the line is meant twice, put another line between the two");
        break;
      case kLineUnfinished:
        out.outcome = "no line end";
        out.reading = "ignored";
        // The stream gives the NUL on; the line reader ends the line's text there.
        if (RawLine(number).find('\0') != std::string::npos)
          Warn("nul-in-line", "a NUL byte ends the line's text before its line end, so the line is not applied",
               "remove the NUL byte");
        else
          Warn("no-line-end", "the last line has no line end, so it is not applied",
               "end every line with CR LF, the last one too");
        break;
      case kLineEmpty:
        out.outcome = "empty";
        out.reading = "empty line";
        break;
      case kLineNoKey:
        out.outcome = "no key";
        out.reading = "ignored: no key";
        for (int k = 0; k < kConfigKeyCount; ++k) {
          if (codepage1252::Lower(text).find(codepage1252::Lower(kConfigKeys[k].text)) == std::string::npos) continue;
          Warn("key-case",
               std::string("keys are case-sensitive: this is not ") + kConfigKeys[k].text + " and the line is ignored",
               std::string("write the key as ") + kConfigKeys[k].text);
          break;
        }
        break;
      case kLineApplied:
        out.outcome = "applied";
        Applied(in, text, number, out);
        break;
    }
    r_.warnings += (int)out.warnings.size();
    r_.lines.push_back(out);
  }

  void End(const std::string& bytes) {
    w_ = &r_.fileWarnings;
    Encoding(bytes);
    if (applied_ && !modeSeen_)
      Warn("no-mode",
           "the file has no MODE= line: no choice is recorded, autodial is left alone and the browser "
           "stays open",
           "give MODE=Configuration, MODE=Add User or MODE=Cancel");
    if (openFolder_)
      Warn("folder-open-at-end",
           "the folder of line " + std::to_string(openFolder_) +
               " is never closed: the run ends it after the "
               "file's last line, so every bookmark after it falls into it",
           "end the folder with BOOKEND=");
    if (!applied_)
      Warn("nothing-applied", "no line of the file is applied: the run deletes it and changes nothing else",
           "give each setting as KEY=value on a line of its own, keys in capitals as the format names them");
    size_t ctrlZ = bytes.find('\x1A');
    if (ctrlZ != std::string::npos && r_.reading.text.find('\x1A') == std::string::npos && ctrlZ + 1 < bytes.size()) {
      size_t after = 0;
      for (size_t i = ctrlZ + 1; i < bytes.size(); ++i) after += bytes[i] == '\n';
      Warn("text-after-ctrl-z",
           "a Ctrl-Z (byte 1A) at offset " + std::to_string(ctrlZ) + " ends the text for the module: what follows it" +
               (after ? ", " + std::to_string(after) + " line" + (after == 1 ? "" : "s") + ", " : " ") +
               "is never read",
           "remove the Ctrl-Z; a text file needs no end mark");
    }
    EmptyAccountValues();
    r_.warnings += (int)r_.fileWarnings.size();
  }

 private:
  // A file saved in another encoding than the module's: the bytes it reads are not the text.
  void Encoding(const std::string& bytes) {
    const char* fix =
        "save the file as code page 1252 (\"ANSI\" or \"Western European (Windows)\" in an "
        "editor's save dialog), without a byte-order mark";
    auto starts = [&](const char* mark) { return bytes.compare(0, strlen(mark), mark) == 0; };
    const char* kind = nullptr;
    if (starts("\xFF\xFE")) kind = "UTF-16 little-endian (it starts with the byte-order mark FF FE)";
    else if (starts("\xFE\xFF")) kind = "UTF-16 big-endian (it starts with the byte-order mark FE FF)";
    if (!kind && bytes.size() >= 4) {
      // Text in UTF-16 without a mark: a NUL byte every other byte.
      size_t n = std::min<size_t>(bytes.size() & ~(size_t)1, 64), even = 0, odd = 0;
      for (size_t i = 0; i < n; i += 2) {
        even += bytes[i] == '\0';
        odd += bytes[i + 1] == '\0';
      }
      if (odd == n / 2 && even == 0) kind = "UTF-16 little-endian (a NUL byte after every character)";
      else if (even == n / 2 && odd == 0) kind = "UTF-16 big-endian (a NUL byte before every character)";
    }
    if (kind) {
      Warn("utf-16",
           std::string("the file is ") + kind +
               ": the module reads single bytes, so every key holds NUL bytes and no line reads as meant",
           fix);
    } else if (starts("\xEF\xBB\xBF")) {
      Warn("utf-8-bom",
           "the file starts with a UTF-8 byte-order mark (EF BB BF): the module reads it as three characters of the "
           "first line's text",
           fix);
    }
  }

  // What the account steps write: each value the file leaves missing or empty is written
  // empty all the same, over what the subscriber's machine held.
  void EmptyAccountValues() {
    const ConfigSettings& s = r_.reading.settings;
    if (!applied_ || s.configMode == kModeCancel) return;
    bool mail = !s.pop3Server.IsEmpty();
    struct Rule {
      int key;
      const char* writes;
      const char* mailWrites;  // added when the mail settings are written (a POP3 server given)
      const char* loses;
      const char* mailLoses = nullptr;  // what is lost instead when the mail settings are written
    };
    const Rule rules[] = {
        {kKeyHome,
         "Internet Explorer's Start Page, Navigator's Home Page and the host record's HOMEPAGE are set "
         "to the empty text",
         nullptr,
         "both browsers start on a blank page instead of the subscriber's "
         "home page"},
        {kKeyLogin, "the host record's REGUSERID and the dial-up entry's user name are written empty",
         ", and so is the mail account's name", "the subscriber cannot log on to the provider"},
        {kKeyPassword,
         "the host record's ENCRYPT_REGPASSWORD and the dial-up entry's saved password are written "
         "empty",
         ", and so is the mail client's POP password",
         "the subscriber must type the password at "
         "every connection"},
        {kKeyPrimary, "the host record's DNS1 is written empty and the dial-up entry's first name server is 0.0.0.0",
         nullptr, "the subscriber's names do not resolve"},
        {kKeySecondary,
         "the host record's DNS2 is written empty and the dial-up entry's second name server is "
         "0.0.0.0",
         nullptr, "no name server stands in when the first fails"},
        {kKeyDomain, "the host record's DOMAIN is written empty",
         ", and Internet Mail and News' sender address "
         "becomes the login with nothing after its @",
         "the host software has no mail domain for the "
         "subscriber",
         "mail the subscriber sends has no valid sender address"},
        {kKeySmtp, "the host record's SMTP is written empty", ", and so is the mail clients' outgoing server",
         "the host software has no outgoing mail server for the subscriber", "the subscriber cannot send mail"},
        {kKeyPop3, "the host record's POP3 is written empty and no mail client is set up", nullptr,
         "the subscriber gets no mail account"},
        {kKeyNntp, "the host record's NNTP is written empty", ", and so is the news reader's server",
         "the subscriber cannot read news"},
    };
    for (const Rule& rule : rules) {
      const FieldInfo& f = FieldOf(rule.key);
      if (!(s.*f.member).IsEmpty()) continue;
      bool given = set_.count(f.name) > 0;
      std::string key = rule.key == kKeyLogin ? "LOGIN= (or NAME=)" : kConfigKeys[rule.key].text;
      std::string message = key + (given ? " is empty" : " is missing") + ": " +
                            (s.pop3Given ? "where the account steps run (a host record that reads REGISTERED=NO or "
                                           "YES), "
                                         : "the account steps run, and ") +
                            rule.writes + (mail && rule.mailWrites ? rule.mailWrites : "") + ": " +
                            (mail && rule.mailLoses ? rule.mailLoses : rule.loses);
      Warn("empty-account-value", message,
           std::string("give ") + kConfigKeys[rule.key].text +
               " its value, or MODE=Cancel for a file that sets no "
               "account; krnh make --allow-empty " +
               kConfigKeys[rule.key].text + " writes such a file on purpose");
      w_->back().key = rule.key;
    }
  }

  // Line n (from 1) as the text-mode stream gave it, NUL bytes included.
  std::string RawLine(int n) const {
    const std::string& text = r_.reading.text;
    size_t start = 0;
    for (int i = 1; i < n && start != std::string::npos; ++i) {
      start = text.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || start > text.size()) return "";
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  void Warn(const std::string& code, const std::string& message, const std::string& instead) {
    w_->push_back({code, message, instead});
  }

  std::string Shown(const std::string& value, bool secret) const {
    return secret && !options_.showSecrets ? Mask(value) : Quote(value);
  }

  void Applied(const ReadLineInfo& in, const std::string& line, int number, LintLine& out) {
    applied_ = true;
    const ConfigKey& k = kConfigKeys[in.key];
    const FieldInfo& f = FieldOf(in.key);
    const std::string& value = in.value;
    size_t valueAt = (size_t)in.keyAt + (size_t)k.length;
    bool secret = f.kind == kSecretField || SecretFrom(line, valueAt);
    out.key = k.text;
    out.field = f.name;
    out.secret = secret;
    out.value = secret && !options_.showSecrets ? Mask(value) : value;
    out.reading = std::string(k.text) + " -> " + f.name;
    if (in.key != kKeyBookEnd) out.reading += " = " + Shown(value, secret);

    if (in.keyAt > 0)
      Warn("text-before-key",
           "the text before " + std::string(k.text) + " is ignored: " +
               Quote(options_.showSecrets ? line.substr(0, (size_t)in.keyAt)
                                          : MaskLine(line.substr(0, (size_t)in.keyAt))),
           std::string("start the line with ") + k.text);
    OtherKeys(in, line);
    if (secret && f.kind != kSecretField && !value.empty()) r_.secretTexts.push_back(value);
    if (secret && f.kind != kSecretField)
      Warn("password-read-as-other-key",
           "the line holds a password key, but the module reads it as " + std::string(k.text) +
               ": the text after the password key goes into " + f.name + " (shown masked), and no password is set",
           "give the password a line of its own that holds no other key");
    if (in.key != kKeyBookEnd && in.key != kKeyNextUrl) Bytes(value, secret, f);
    if (f.member) Repeated(in.key, value, secret, number);

    size_t limit = FieldLimit(in.key);
    if (limit && value.size() > limit) {
      std::string cut = std::string(f.where) + " keeps " + std::to_string(limit);
      std::string whole;
      if (f.widerSize && value.size() > f.widerSize - 1)
        cut += ", " + std::string(f.widerWhere) + " keeps " + std::to_string(f.widerSize - 1);
      else if (f.widerSize) whole = " (" + std::string(f.widerWhere) + " keeps all of it)";
      Warn("too-long",
           "the value has " + std::to_string(value.size()) + " characters; " + cut + " and the rest is cut" + whole,
           "shorten it to " + std::to_string(limit) + " characters");
    }
    bool blanks = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (blanks && (f.kind == kUserName || f.kind == kNameServer || f.kind == kServerName || f.kind == kWebAddress))
      Warn("blank-at-end",
           std::string("the value ") + (IsBlank(value.front()) ? "starts" : "ends") +
               " with a blank: the module keeps it, but the host INI file drops blanks at either end, so the host "
               "software reads another value than the browser, mail and dial-up settings hold",
           "write the value without blanks before or after it");

    bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (quoted && (f.kind == kUserName || f.kind == kNameServer || f.kind == kServerName || f.kind == kWebAddress))
      Warn("quoted-value",
           "the value stands in quotes: the module keeps them, but the host INI file's reader takes them off, so "
           "the host software reads another value than the browser, mail and dial-up settings hold",
           "write the value without quotes around it");

    switch (in.key) {
      case kKeyMode:
        modeSeen_ = true;
        if (!IsRunMode(value))
          Warn("unknown-mode",
               "the mode is none of \"Configuration\", \"Add User\", \"Cancel\": no choice is recorded, autodial is "
               "left alone and the browser stays open",
               "write MODE=Configuration, MODE=Add User or MODE=Cancel, in exactly this letter case");
        break;
      case kKeyPassword:
        if (PasswordHasNoStorableForm(value))
          Warn("password-not-storable",
               "no start index gives this password a scrambled form that the host INI file keeps: the module "
               "writes ENCRYPT_REGPASSWORD empty, and the host software finds no password (the dial-up entry "
               "still gets it)",
               "choose another password; krnh scramble tells whether one can be kept");
        break;
      case kKeyPrimary:
      case kKeySecondary:
        if (!IsDottedQuad(value))
          Warn("not-dotted-quad",
               "the value is not four decimal numbers 0-255 joined by dots: the dial-up entry gets the name server " +
                   DialUpAddress(value.substr(0, FieldLimit(in.key))),
               "write the address as four numbers 0-255 joined by dots, such as 192.0.2.53");
        break;
      case kKeyFolder: Folder(value, number); break;
      case kKeyBook: Book(value, out); break;
      case kKeyBookEnd:
        if (!openFolder_)
          Warn("folder-end-without-folder", "no folder is open: this BOOKEND= ends nothing and is passed over",
               "give each BOOKEND= one FOLDER= before it");
        openFolder_ = 0;
        folderPresent_ = false;
        break;
    }
  }

  // Another key standing earlier in the line, or inside the value.
  void OtherKeys(const ReadLineInfo& in, const std::string& line) {
    const ConfigKey& k = kConfigKeys[in.key];
    for (int o = 0; o < kConfigKeyCount; ++o) {
      if (o == in.key) continue;
      size_t pos = line.find(kConfigKeys[o].text);
      if (pos == std::string::npos) continue;
      // A key text inside the deciding key itself ("BOOK" in "BOOKEND=") is no key of its own.
      if ((int)pos >= in.keyAt && (int)pos < in.keyAt + k.length) continue;
      if ((int)pos < in.keyAt)
        Warn("earlier-key-loses",
             std::string(kConfigKeys[o].text) + " stands first but " + k.text +
                 " is tested before it, so the line is read as " + k.text,
             std::string("keep ") + k.text + " out of the " + kConfigKeys[o].text +
                 " value: the format has no way to quote it");
      else
        Warn("key-inside-value",
             std::string("the value holds ") + kConfigKeys[o].text + ", which is taken as part of the value",
             std::string("if ") + kConfigKeys[o].text + " was meant as a line of its own, put it on one");
    }
  }

  void Bytes(const std::string& value, bool secret, const FieldInfo& f) {
    size_t odd = 0;
    while (odd < value.size() && !IsControl((unsigned char)value[odd]) && (unsigned char)value[odd] < 0x80) ++odd;
    if (odd == value.size()) return;
    unsigned char c = (unsigned char)value[odd];
    if (IsControl(c)) {
      std::string what = c == '\r' ? "a CR (byte 0D) without its LF: the host INI record keeps the value only "
                                     "up to it, and no shortcut is written for a URL holding one"
                                   : "the control character \\x" + Hex(c) + ", which no setting shows as written";
      Warn("control-character", "the value holds " + what, "remove the control character from the value");
    } else if (LooksLikeUtf8(value)) {
      std::string meant = secret && !options_.showSecrets ? "" : " \"" + value + "\"";
      std::string shown = secret && !options_.showSecrets ? "" : " as \"" + Utf8FromCp1252(value) + "\"";
      Warn("looks-like-utf8",
           "the value looks like UTF-8 text" + meant + ": the module writes the bytes as code page 1252, so it " +
               "shows" + (shown.empty() ? " otherwise" : shown),
           "write the text in code page 1252 (for \"é\" the one byte E9), or in plain ASCII");
    } else {
      Warn("not-ascii",
           "the value holds the byte " + Hex(c) +
               (secret && !options_.showSecrets
                    ? ""
                    : " (\"" + Utf8FromCp1252(std::string(1, (char)c)) + "\" in code page 1252)") +
               ": the module writes it as it is, which reads so only where the ANSI code page is 1252",
           std::string("use plain ASCII where the ") + (f.kind == kBookmarkLine ? "name" : "value") +
               " must read the same on every machine");
    }
  }

  void Repeated(int key, const std::string& value, bool secret, int number) {
    const FieldInfo& f = FieldOf(key);
    auto it = set_.find(f.name);
    if (it != set_.end() && it->second.value != value)
      Warn("key-repeated",
           std::string(f.name) + " was set by line " + std::to_string(it->second.line) + " (" +
               kConfigKeys[it->second.key].text + "); this line replaces it" +
               (secret && !options_.showSecrets ? "" : " with " + Quote(value)) + ": the later line wins",
           std::string("give ") + f.name + " once");
    set_[f.name] = {number, key, value};
  }

  void Folder(const std::string& value, int number) {
    if (openFolder_)
      Warn("folder-not-closed",
           "the folder of line " + std::to_string(openFolder_) +
               " is not closed by BOOKEND= before this one: Navigator shows this folder inside it",
           "end each folder with BOOKEND= before the next FOLDER=");
    openFolder_ = number;
    folder_ = JoinedFolderName(value.c_str()).c_str();
    // The run's own search: a header of this name already in the subscriber's file.
    folderPresent_ = !value.empty() && FindInBookmarkText(*bookmarkLines_, FolderHeaderText(folder_.c_str()));
    outsideWarned_ = false;
    if (value.empty())
      Warn("folder-empty",
           "an empty folder name makes no folder: the bookmarks after it go straight into Favorites and to the "
           "end of the bookmark file",
           "give the folder a name");
    if (folder_ != value)
      Warn("folder-slash", "the first \"/\" is removed: the folder is " + Quote(folder_),
           "write the name without \"/\"");
    std::string directory = FolderDirectoryName(folder_.c_str()).c_str();
    if (!folder_.empty() && !IsPlainFolderName(folder_.c_str()))
      Warn("folder-not-plain",
           "the folder name " + Quote(folder_) +
               " cannot be a directory under Favorites: no directory and no shortcuts for its bookmarks (the "
               "bookmark lines are still written)",
           "use a name without \\ / : < > \" | ? * or control characters that names no device such as CON");
    else if (directory != folder_)
      Warn("folder-name-trimmed",
           "Windows drops a folder's trailing dots and blanks: the directory is " + Quote(directory) +
               ", the bookmark folder keeps " + Quote(folder_),
           "write the name without dots or blanks at its end");
    Html(folder_, "folder name");
  }

  void Book(const std::string& value, LintLine& out) {
    CString url, name;
    if (!SplitBookmark(value.c_str(), url, name)) {
      Warn("book-no-comma", "no comma: this bookmark adds nothing", "write BOOK=URL, NAME");
      return;
    }
    std::string u = url.c_str(), n = name.c_str();
    out.reading = "BOOK= -> bookmark " + Quote(n) + " for " + Quote(u);
    size_t comma = u.size();
    if (n.find(',') != std::string::npos)
      Warn("book-url-comma",
           "the URL ends at the first comma: " + Quote(u) + "; what follows the next character is the name",
           "write the comma in the URL as %2C");
    if (comma + 1 >= value.size() || value[comma + 1] != ' ')
      Warn("book-no-blank",
           "the comma is not followed by a blank: the character after it is dropped all the same, so the name "
           "is " +
               Quote(n),
           "write a comma and one blank between URL and name");
    if (n.empty())
      Warn("book-empty-name",
           "the name is empty: the shortcut is named \".url\", and the bookmark counts as present wherever the "
           "bookmark file has a line",
           "give the bookmark a name");
    bool folderOk = folder_.empty() || IsPlainFolderName(folder_.c_str());
    if (!IsPlainShortcutName(n.c_str()) || !folderOk)
      Warn("shortcut-not-plain",
           "no shortcut can be made for " + Quote(n) + (folderOk ? "" : " (its folder is not a plain name)"),
           "use a name without \\ / : < > \" | ? * or control characters that names no device");
    else if (!ShortcutPathFits(kUsualFavorites, folder_.c_str(), n.c_str()))
      Warn("shortcut-path-too-long",
           "the shortcut path is longer than Windows' 260-character buffer (with a Favorites folder of " +
               std::string(kUsualFavorites) + "): no shortcut",
           "shorten the folder or bookmark name");
    Html(n, "name");
    Html(u, "URL");
    if (folderPresent_ && !outsideWarned_ && !FindInBookmarkText(*bookmarkLines_, n.c_str())) {
      outsideWarned_ = true;
      Warn("bookmark-outside-folder",
           "the subscriber's bookmark file already has the folder " + Quote(folder_) +
               ", so the run writes no header for it: this bookmark, and the folder's others not yet in the file, "
               "are appended at the end of the file, outside that folder",
           "give the provider's links a folder name the subscriber's file does not have");
    }
  }

  // Names and URLs go into Navigator's HTML bookmark file as they are.
  void Html(const std::string& text, const std::string& what) {
    size_t at = text.find_first_of("<>\"&");
    if (at == std::string::npos) return;
    Warn("html-special",
         "the " + what + " holds \"" + text[at] +
             "\", which goes into Navigator's bookmark file unescaped, where "
             "HTML reads it as markup" +
             (what == "URL" && text[at] == '"' ? ": the link ends there" : ""),
         what == "URL" ? "write it percent-encoded (%3C, %3E, %22, %26)" : "leave < > \" & out of the " + what);
  }

  struct SetBy {
    int line;
    int key;
    std::string value;
  };

  const LintOptions& options_;
  LintResult& r_;
  std::vector<LintWarning>* w_ = nullptr;
  std::map<std::string, SetBy> set_;
  std::string folder_;
  int openFolder_ = 0;
  bool folderPresent_ = false;  // its header is in the subscriber's bookmark file
  bool outsideWarned_ = false;
  BookmarkIndex* bookmarkLines_ = nullptr;
  BookmarkIndex sampleLines_;
  bool modeSeen_ = false;
  bool applied_ = false;
};

void Render(LintResult& r) {
  std::ostringstream out;
  out << r.name << ": " << r.lines.size() << " line" << (r.lines.size() == 1 ? "" : "s") << ", " << r.warnings
      << " warning" << (r.warnings == 1 ? "" : "s") << "\n";
  // The file's encoding first: it explains every line after it.
  auto encoding = [](const LintWarning& w) { return w.code == "utf-16" || w.code == "utf-8-bom"; };
  auto warnings = [&](const std::vector<LintWarning>& list, int which) {
    for (const LintWarning& w : list) {
      if (which >= 0 && encoding(w) != (which == 1)) continue;
      out << "        warning: " << w.message << "\n";
      out << "          instead: " << w.instead << "\n";
    }
  };
  warnings(r.fileWarnings, 1);
  for (const LintLine& line : r.lines) {
    char num[16];
    snprintf(num, sizeof num, "%4d", line.number);
    out << num << "  " << line.reading << "\n";
    warnings(line.warnings, -1);
  }
  warnings(r.fileWarnings, 0);
  // Said when it matters: a build with a key, or a file with a signature line.
  if (r.signature != "none" || kSignupPublicKeySize)
    out << "signature: " << r.signature << ": " << r.signatureText << "\n";
  r.report = out.str();
}

}  // namespace

LintResult LintText(const std::string& bytes, const std::string& name, const LintOptions& options) {
  LintResult r;
  r.name = name;
  r.reading = ReadAsModule(bytes);
  if (!r.reading.ok) {
    r.error = "krnh lint: " + r.reading.error;
    r.report = r.error + "\n";
    return r;
  }
  r.readable = true;
  Linter linter(options, r);
  for (size_t i = 0; i < r.reading.lines.size(); ++i) linter.Line(r.reading.lines[i], (int)i + 1);
  linter.End(bytes);
  const PublicKey key = BuildPublicKey();
  r.signature = SignatureState(bytes, key);
  r.signatureText = VerdictText(CheckBytes(bytes, key));
  Render(r);
  return r;
}

LintResult LintFile(const std::string& path, const LintOptions& options) {
  Input in = ReadInput(path);
  if (!in.ok) {
    LintResult r;
    r.name = path;
    r.error = "krnh lint: " + in.error;
    r.report = r.error + "\n";
    return r;
  }
  return LintText(in.bytes, path == "-" ? "standard input" : path, options);
}

}  // namespace krnh
