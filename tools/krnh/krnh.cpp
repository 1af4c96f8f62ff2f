// krnh: a provider engineer's view of what a sign-up file will do, with the module's own code.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/host_ini.h"
#include "config/provider_listing.h"
#include "config/provider_values.h"
#include "report/cp1252.h"
#include "tools/krnh/exit_status.h"
#include "tools/krnh/input.h"
#include "tools/krnh/json_output.h"
#include "tools/krnh/lint.h"
#include "tools/krnh/make.h"
#include "tools/krnh/preview.h"
#include "tools/krnh/signing.h"
#include "tools/krnh/signing_commands.h"
#include "tools/krnh/system.h"

namespace {

// The values given as --option=VALUE: one of them may be anything, a dash first included.
std::set<std::string> g_attachedValues;

// "--machine --save" must not take "--save" for the machine; "--login -jdoe" is a login.
CLI::Validator NotAnOptionOf(const CLI::App* command) {
  return CLI::Validator(
      [command](std::string& value) -> std::string {
        if (value.empty() || value[0] != '-' || g_attachedValues.count(value)) return "";
        bool option = value == "--";
        for (const CLI::Option* o : command->get_options()) option |= o->check_name(value);
        if (!option) return "";
        return "an option given where a value is expected: " + value + " (write OPTION=" + value +
               " for a value that starts with a dash)";
      },
      "", "not an option");
}

void Out(const std::string& text) { fwrite(text.data(), 1, text.size(), stdout); }

// --- lint ---------------------------------------------------------------------------

struct LintArgs {
  std::string file;
  bool json = false;
  bool strict = false;
  bool showSecrets = false;
  std::string bookmarks;
};

int RunLint(const LintArgs& a) {
  krnh::LintOptions options;
  options.showSecrets = a.showSecrets;
  BookmarkIndex bookmarkLines;
  if (!a.bookmarks.empty()) {
    krnh::Input in = krnh::ReadInput(a.bookmarks);
    if (!in.ok || !krnh::ReadBookmarkLines(in.bytes, bookmarkLines)) {
      fprintf(stderr, "krnh lint: --bookmarks %s: %s\n", a.bookmarks.c_str(),
              in.ok ? "cannot make a scratch copy" : in.error.c_str());
      return krnh::kExitUsage;
    }
    options.bookmarkLines = &bookmarkLines;
  }
  krnh::LintResult r = krnh::LintFile(a.file, options);
  if (!r.readable) {
    fputs(r.report.c_str(), stderr);
    return krnh::kExitUsage;
  }
  Out(a.json ? krnh::DumpJson(krnh::LintJson(r, a.showSecrets)) : r.report);
  return a.strict && r.warnings ? krnh::kExitFailed : krnh::kExitDone;
}

// --- make ---------------------------------------------------------------------------

struct MakeArgs {
  std::string json;
  std::string output;
  bool passwordStdin = false;
  bool strict = false;
  std::map<int, std::string> values;
  std::vector<std::string> dns;
  std::vector<std::string> folders;
  std::vector<std::string> links;
  std::vector<std::string> allowEmpty;
  CLI::Option* folderOption = nullptr;
  CLI::Option* linkOption = nullptr;
  CLI::App* app = nullptr;
  std::string signKey;
};

std::string FirstLine(const std::string& text) {
  size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// --allow-empty takes a key as the file writes it ("HOME=", "HOME") or the record's name.
int AllowedKey(const std::string& text) {
  for (int key = 0; key < kConfigKeyCount; ++key) {
    std::string name = kConfigKeys[key].text;
    if (text == name || text + "=" == name) return key == kKeyName ? kKeyLogin : key;
  }
  int key = krnh::RecordKeyByName(text);
  return key;
}

int RunMake(MakeArgs& a) {
  krnh::SignupRecord record;
  if (!a.json.empty()) {
    if (a.json == "-" && a.passwordStdin) {
      fputs("krnh make: --json - and --password-stdin both want standard input\n", stderr);
      return krnh::kExitUsage;
    }
    krnh::Input in = krnh::ReadInput(a.json);
    std::string error;
    if (!in.ok || !krnh::RecordFromJson(in.bytes, &record, &error)) {
      fprintf(stderr, "krnh make: %s\n", in.ok ? error.c_str() : in.error.c_str());
      return krnh::kExitUsage;
    }
  }
  // Options override the JSON record field by field.
  for (const auto& v : a.values) record.values[v.first] = v.second;
  if (a.dns.size() > 2) {
    fputs("krnh make: --dns at most twice: the first and the second name server\n", stderr);
    return krnh::kExitUsage;
  }
  if (a.dns.size() > 0) record.values[kKeyPrimary] = a.dns[0];
  if (a.dns.size() > 1) record.values[kKeySecondary] = a.dns[1];
  if (a.passwordStdin) {
    krnh::Input in = krnh::ReadInput("-");
    if (!in.ok) {
      fprintf(stderr, "krnh make: %s\n", in.error.c_str());
      return krnh::kExitUsage;
    }
    record.values[kKeyPassword] = FirstLine(in.bytes);
    if (record.values[kKeyPassword].empty()) {
      fputs("krnh make: --password-stdin: standard input gives an empty password; nothing written\n", stderr);
      return krnh::kExitUsage;
    }
  }
  std::set<int> allowed;
  for (const std::string& text : a.allowEmpty) {
    int key = AllowedKey(text);
    if (key < 0) {
      fprintf(stderr, "krnh make: --allow-empty %s: no key of the file (HOME=, LOGIN=, ...)\n", text.c_str());
      return krnh::kExitUsage;
    }
    allowed.insert(key);
  }
  if (!a.folders.empty() || !a.links.empty()) {
    // Each --link belongs to the --folder before it.
    size_t folder = 0, link = 0;
    std::vector<krnh::FolderRecord> folders;
    for (CLI::Option* o : a.app->parse_order()) {
      if (o == a.folderOption) {
        folders.push_back({a.folders[folder++], {}});
      } else if (o == a.linkOption) {
        const std::string& text = a.links[link++];
        size_t comma = text.find(',');
        if (folders.empty() || comma == std::string::npos) {
          fprintf(stderr, "krnh make: --link %s: %s\n", text.c_str(),
                  folders.empty() ? "give the --folder it stands in first" : "write URL,NAME");
          return krnh::kExitUsage;
        }
        folders.back().links.push_back({text.substr(0, comma), text.substr(comma + 1)});
      }
    }
    record.folders.insert(record.folders.end(), folders.begin(), folders.end());
  }

  krnh::MakeResult made = krnh::MakeSignupFile(record);
  if (!made.ok) {
    for (const std::string& why : made.refusals) fprintf(stderr, "krnh make: refused: %s\n", why.c_str());
    fputs("krnh make: nothing written\n", stderr);
    return krnh::kExitFailed;
  }
  // What lint still says about a file the module reads as meant: notes for the engineer.
  krnh::LintResult lint = krnh::LintText(made.bytes, a.output.empty() ? "standard output" : a.output);
  for (const krnh::LintLine& line : lint.lines)
    for (const krnh::LintWarning& w : line.warnings)
      fprintf(stderr, "krnh make: note: line %d: %s\n", line.number, w.message.c_str());
  // A value the account steps would write empty over the subscriber's is refused unless named.
  std::vector<const krnh::LintWarning*> emptied;
  int warnings = lint.warnings;
  for (const krnh::LintWarning& w : lint.fileWarnings) {
    bool empty = w.code == "empty-account-value", refused = empty && !allowed.count(w.key);
    if (refused) emptied.push_back(&w);
    if (empty && !refused) {
      --warnings;  // asked for: neither a note nor a warning --strict counts
      continue;
    }
    fprintf(stderr, "krnh make: %s: %s\n", refused ? "refused" : "note", w.message.c_str());
  }
  if (!emptied.empty()) {
    std::string keys;
    for (const krnh::LintWarning* w : emptied) keys += std::string(" --allow-empty ") + kConfigKeys[w->key].text;
    fprintf(stderr, "krnh make: nothing written; give the values, or%s to write the file as it is\n", keys.c_str());
    return krnh::kExitFailed;
  }
  if (a.strict && warnings) {
    fputs("krnh make: --strict: nothing written\n", stderr);
    return krnh::kExitFailed;
  }
  std::string error;
  if (!a.signKey.empty() && !krnh::Sign(a.signKey, made.bytes, &made.bytes, &error)) {
    fprintf(stderr, "krnh make: %s; nothing written\n", error.c_str());
    return 2;
  }
  if (a.output.empty() || a.output == "-") {
    krnh::BinaryStream(stdout);
    Out(made.bytes);
    return krnh::kExitDone;
  }
  if (!krnh::WriteFileWhole(a.output, made.bytes, &error)) {
    fprintf(stderr, "krnh make: cannot write %s: %s\n", a.output.c_str(), error.c_str());
    return krnh::kExitFailed;
  }
  return krnh::kExitDone;
}

// --- scramble, unscramble -------------------------------------------------------------

struct ScrambleArgs {
  std::string text;
  bool raw = false;
  int index = -1;
};

// "-" reads the text from standard input, so a password stays out of the shell's history.
bool TextArgument(const char* command, const std::string& arg, std::string* text) {
  if (arg != "-") {
    *text = arg;
    return true;
  }
  krnh::Input in = krnh::ReadInput("-");
  if (!in.ok) {
    fprintf(stderr, "krnh %s: %s\n", command, in.error.c_str());
    return false;
  }
  *text = FirstLine(in.bytes);
  return true;
}

int RunScramble(const ScrambleArgs& a) {
  std::string password;
  if (!TextArgument("scramble", a.text, &password)) return krnh::kExitUsage;
  const size_t keep = sizeof(AccountFields::password) - 1;
  if (password.size() > keep) {
    fprintf(stderr, "krnh scramble: the module keeps at most %zu characters of a password\n", keep);
    return krnh::kExitUsage;
  }
  if (password.find('\0') != std::string::npos) {
    fputs("krnh scramble: a password ends at a NUL byte\n", stderr);
    return krnh::kExitUsage;
  }
  char out[sizeof(AccountFields::scrambledPassword) + 1] = "";
  // The module's index is the time in seconds modulo 20; --index takes one of them.
  int n = a.index >= 0 ? ScramblePasswordAt(password.c_str(), out, a.index) : ScramblePassword(password.c_str(), out);
  if (n == 0 && !password.empty()) {
    fputs("krnh scramble: no start index gives this password a form that an INI file keeps\n", stderr);
    return krnh::kExitFailed;
  }
  std::string form(out, strlen(out));
  Out((a.raw ? form : krnh::Readable(form, true)) + "\n");
  return krnh::kExitDone;
}

// The escaped form scramble prints: \xHH and \\ stand for their bytes; the text between
// them is code page 1252 characters in UTF-8 (or, when it is no UTF-8, bytes as they are).
bool Unescape(const std::string& text, std::string* bytes) {
  std::string out, run;
  auto flush = [&]() {
    std::string cp1252;
    out += krnh::Cp1252FromUtf8(run, &cp1252, nullptr) ? cp1252 : run;
    run.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      run += text[i];
      continue;
    }
    flush();
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && isxdigit((unsigned char)text[i + 2]) &&
               isxdigit((unsigned char)text[i + 3])) {
      out += (char)std::stoi(text.substr(i + 2, 2), nullptr, 16);
      i += 3;
    } else {
      return false;
    }
  }
  flush();
  *bytes = out;
  return true;
}

int RunUnscramble(const ScrambleArgs& a) {
  std::string value;
  if (!TextArgument("unscramble", a.text, &value)) return krnh::kExitUsage;
  if (!a.raw && !Unescape(value, &value)) {
    fputs("krnh unscramble: a backslash starts \\xHH or \\\\ (give --raw for the bytes as they are)\n", stderr);
    return krnh::kExitUsage;
  }
  if (value.empty() || value[0] < 33 || value[0] > 52) {
    fputs("krnh unscramble: a scrambled value starts with a character from '!' to '4'\n", stderr);
    return krnh::kExitUsage;
  }
  std::string clear(value.size() - 1, '\0');
  ScrambleBytes(reinterpret_cast<const unsigned char*>(value.data()) + 1, reinterpret_cast<unsigned char*>(&clear[0]),
                value[0] - 33, (int)clear.size());
  Out((a.raw ? clear : krnh::Readable(clear, true)) + "\n");
  return krnh::kExitDone;
}

// "krnh make", the command as people type it.
std::string CommandName(const CLI::App* command) {
  std::string name = command->get_name();
  for (const CLI::App* up = command->get_parent(); up; up = up->get_parent()) name = up->get_name() + " " + name;
  return name;
}

// A command's help as "krnh COMMAND --help" gives it, its usage line naming the whole command.
std::string HelpOf(const CLI::App* command) {
  const CLI::App* parent = command->get_parent();
  return command->help(parent ? CommandName(parent) : "");
}

// Every usage error: one line naming the fault, one pointing to the help.
int UsageError(const CLI::App* command, const std::string& what) {
  std::string name = CommandName(command);
  fprintf(stderr, "%s: %s\nRun '%s --help' for %s.\n", name.c_str(), what.c_str(), name.c_str(),
          command->get_parent() ? "its options" : "the commands");
  return krnh::kExitUsage;
}

// The command a parse stopped in: the deepest one given.
const CLI::App* DeepestParsed(const CLI::App* app) {
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const CLI::App* sub : app->get_subcommands()) {
      app = sub;
      deeper = true;
    }
  }
  return app;
}

// The commands this build runs, as help lists them.
std::string CommandList(const CLI::App* app) {
  std::string out;
  for (const CLI::App* sub : app->get_subcommands({}))
    if (!sub->get_group().empty()) out += (out.empty() ? "" : ", ") + sub->get_name();
  return out;
}

std::string Describe(const CLI::ParseError& e, const CLI::App* failed) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    std::vector<std::string> extra = failed->remaining();
    if (!extra.empty())
      return (extra[0].size() > 1 && extra[0][0] == '-' ? "unknown option " : "unexpected argument ") + extra[0];
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e) && failed->get_require_subcommand_min() > 0 &&
      failed->get_subcommands().empty())
    return "a command is required: " + CommandList(failed);
  return e.what();
}

// A write to standard output or standard error that failed is the command's failure.
int Finish(int status) {
  std::cout.flush();
  bool outFailed = fflush(stdout) != 0 || ferror(stdout) || !std::cout;
  int outErrno = errno;
  if (outFailed) fprintf(stderr, "krnh: cannot write standard output: %s\n", strerror(outErrno ? outErrno : EIO));
  bool errFailed = fflush(stderr) != 0 || ferror(stderr);
  if (outFailed || errFailed) return status == krnh::kExitDone ? krnh::kExitFailed : status;
  return status;
}

// Every provider value this build was made with; the table itself stays out: it is the
// host software's secret as much as ours.
std::string Version() {
  std::string out = std::string("krnh ") + KrnhVersion + "\nprovider file " + KrnhProviderFile;
  for (const ProviderValue& v : kProviderValues) {
    char line[512];
    snprintf(line, sizeof line, "\n  %-28s %s", v.name, v.value);
    out += line;
  }
  return out;
}

}  // namespace

namespace {

int Run(int argc, char** argv) {
  CLI::App app(
      "krnh: what a sign-up file will do to a subscriber's machine, read and run with the module's own "
      "code.",
      "krnh");
  app.require_subcommand(1);
  app.set_version_flag("--version", Version, "print the version and every provider value of this build");
  app.footer(std::string("'krnh help COMMAND' tells more about one command.\n") + krnh::kExitStatusHelp);

  LintArgs lintArgs;
  CLI::App* lint = app.add_subcommand("lint", "show how the module reads each line, with warnings");
  lint->add_option("FILE", lintArgs.file, "the sign-up file; - for standard input")->required();
  lint->add_flag("--json", lintArgs.json, "one JSON document (docs/krnh-output.schema.json)");
  lint->add_flag("--strict", lintArgs.strict, "exit 1 on any warning (for a sign-up server's test suite)");
  lint->add_flag("--show-secrets", lintArgs.showSecrets, "show the password instead of masking it");
  lint->add_option("--bookmarks", lintArgs.bookmarks,
                   "a subscriber's bookmark file to check the folders against; default: the sample machine's")
      ->check(NotAnOptionOf(lint));
  lint->footer(
      "Reads FILE as the module will and prints, line by line, the key that decides the line\n"
      "and the value it takes, with a warning and what to write instead wherever that differs\n"
      "from what the line seems to say. Exit status: 0 read, 1 warnings with --strict, 2 the file\n"
      "cannot be read.");

  krnh::PreviewOptions previewArgs;
  CLI::App* preview = app.add_subcommand("preview", "run the sign-up on a simulated machine and report every change");
  preview->add_option("FILE", previewArgs.file, "the sign-up file; - for standard input")->required();
  CLI::Option* from =
      preview
          ->add_option("--from", previewArgs.from,
                       "the URL the file is streamed from; the module applies only files from the provider's "
                       "sign-up origins. Default: a file on the first of them")
          ->check(NotAnOptionOf(preview));
  CLI::Option* machine = preview
                             ->add_option("--machine", previewArgs.machine,
                                          "the machine kept in DIR: DIR/registry.reg (REGEDIT4) and one folder "
                                          "per drive (DIR/c for C:); krnh machine init DIR makes one")
                             ->check(NotAnOptionOf(preview));
  preview->add_flag("--save", previewArgs.save, "write the machine back to DIR after the run")->needs(machine);
  preview->add_flag("--no-phone-book", previewArgs.noPhoneBook, "a machine without dial-up networking");
  preview->add_flag("--json", previewArgs.json, "one JSON document (docs/krnh-output.schema.json)");
  preview->add_flag("--show-secrets", previewArgs.showSecrets, "show passwords instead of masking them");
  preview->footer(
      "Runs the module's configuration run on a copy of FILE and prints every change it makes: host\n"
      "INI keys, registry values, bookmark lines, shortcuts, the dial-up entry, autodial and the\n"
      "browser window. Without --machine, the sample machine of the demo. The simulated phone book\n"
      "has one modem, \"Standard Modem\"; it is not kept in DIR. Exit status: 0 run, 2 the file or\n"
      "the machine cannot be used, 3 the module refused the file (its origin or type).");

  MakeArgs makeArgs;
  CLI::App* make = app.add_subcommand("make", "write a sign-up file from a subscriber record");
  makeArgs.app = make;
  struct Named {
    const char* option;
    int key;
  };
  const Named named[] = {{"--mode", kKeyMode},     {"--login", kKeyLogin},     {"--home", kKeyHome},
                         {"--domain", kKeyDomain}, {"--smtp", kKeySmtp},       {"--pop3", kKeyPop3},
                         {"--nntp", kKeyNntp},     {"--next-url", kKeyNextUrl}};
  for (const Named& n : named) {
    make->add_option_function<std::string>(
            n.option, [&makeArgs, n](const std::string& v) { makeArgs.values[n.key] = v; },
            std::string("the record's ") + kConfigKeys[n.key].text + " value")
        ->check(NotAnOptionOf(make));
  }
  make->add_flag("--password-stdin", makeArgs.passwordStdin, "read the password from the first line of standard input");
  // One value each time, so that a value may start with a dash.
  auto each = [&](CLI::Option* o) {
    o->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->check(NotAnOptionOf(make));
    return o;
  };
  each(make->add_option("--dns", makeArgs.dns, "a name server; twice for the first and the second"));
  makeArgs.folderOption = each(
      make->add_option("--folder", makeArgs.folders, "a bookmark folder; the --link options after it are its links"));
  makeArgs.linkOption = each(make->add_option("--link", makeArgs.links, "URL,NAME: a link of the --folder before it"));
  each(make->add_option("--allow-empty", makeArgs.allowEmpty,
                        "KEY (such as HOME=, or the record's homePage): write the file although this value the "
                        "account steps write is missing or empty"));
  make->add_option("--json", makeArgs.json, "the record as JSON, from FILE or - for standard input")
      ->check(NotAnOptionOf(make));
  make->add_option("-o,--output", makeArgs.output, "the file to write (mode 0600); standard output without it")
      ->check(NotAnOptionOf(make));
  make->add_flag("--strict", makeArgs.strict, "write nothing when lint still warns about the file");
  if (krnh::CanSign())
    make->add_option("--sign-key", makeArgs.signKey, "sign the file with this private key (krnh sign)")
        ->check(NotAnOptionOf(make));
  make->footer(
      "Writes the file only when the module's own reader gives back every field and bookmark\n"
      "of the record; otherwise it names each field it cannot write and why, and writes nothing.\n"
      "Texts are UTF-8 and become code page 1252; lines end in CR LF. JSON record:\n"
      "  {\"configMode\": \"Configuration\", \"loginName\": \"jdoe\", \"password\": \"...\",\n"
      "   \"primaryDns\": \"192.0.2.53\", ..., \"bookmarks\": [{\"folder\": \"Home\",\n"
      "   \"links\": [{\"url\": \"http://www.example.net/\", \"name\": \"Home\"}]}]}\n"
      "Exit status: 0 written, 1 refused, 2 bad options or an unreadable record.");

  ScrambleArgs scrambleArgs;
  CLI::App* scramble = app.add_subcommand("scramble", "the host INI form of a password");
  scramble->add_option("PASSWORD", scrambleArgs.text, "the password; - reads it from standard input")->required();
  scramble->add_option("--index", scrambleArgs.index, "start index 0-19 instead of the time's (a repeatable result)")
      ->check(CLI::Range(0, 19));
  scramble->add_flag("--raw", scrambleArgs.raw, "print the bytes themselves, not escaped");
  scramble->footer(
      "Prints the form the module stores in \"ENCRYPT_REGPASSWORD\", with this build's scramble\n"
      "table. The first character names the start index, so the host software reads it back\n"
      "without a clock. Bytes that do not print are written \\xHH, a backslash \\\\.");

  ScrambleArgs unscrambleArgs;
  CLI::App* unscramble = app.add_subcommand("unscramble", "the password behind a host INI value");
  unscramble->add_option("VALUE", unscrambleArgs.text, "the value, escaped as scramble prints it; - for standard input")
      ->required();
  unscramble->add_flag("--raw", unscrambleArgs.raw, "take and print the bytes as they are");

  std::string machineDir;
  CLI::App* machines = app.add_subcommand("machine", "kept machines for krnh preview --machine");
  machines->require_subcommand(1);
  CLI::App* init = machines->add_subcommand("init", "make DIR a machine from the sample machine");
  init->add_option("DIR", machineDir, "a new or empty directory")->required();
  if (!krnh::kPreviewRuns) {
    // Not listed where they cannot run; given anyway, they say why.
    preview->group("");
    machines->group("");
  }

  krnh::SigningCommands signing;
  krnh::AddSigningCommands(app, signing);

  std::vector<std::string> helpTopic;
  CLI::App* help = app.add_subcommand("help", "the help of one command, as COMMAND --help gives it");
  help->add_option("COMMAND", helpTopic, "a command, and a subcommand of it: " + CommandList(&app));

  for (int i = 1; i < argc; ++i) {
    const char* eq = strchr(argv[i], '=');
    if (argv[i][0] == '-' && argv[i][1] == '-' && eq) g_attachedValues.insert(eq + 1);
  }
  if (argc > 2 && std::string(argv[1]) == "--version") return UsageError(&app, "--version takes nothing after it");
  if (argc > 1) {
    std::string first = argv[1];
    bool known = first == "-h" || first == "--help" || first == "--version";
    for (const CLI::App* sub : app.get_subcommands({})) known |= sub->get_name() == first;
    if (!known) return UsageError(&app, (first[0] == '-' ? "unknown option " : "unknown command ") + first);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const CLI::App* failed = DeepestParsed(&app);
    return UsageError(failed, Describe(e, failed));
  }

  if (lint->parsed()) return RunLint(lintArgs);
  if (preview->parsed()) {
    previewArgs.fromGiven = from->count() > 0;
    return krnh::Preview(previewArgs);
  }
  if (make->parsed()) return RunMake(makeArgs);
  if (scramble->parsed()) return RunScramble(scrambleArgs);
  if (unscramble->parsed()) return RunUnscramble(unscrambleArgs);
  if (init->parsed()) return krnh::MachineInit(machineDir);
  if (signing.Parsed()) return krnh::RunSigningCommand(signing);
  if (help->parsed()) {
    const CLI::App* topic = &app;
    for (const std::string& word : helpTopic) {
      const CLI::App* next = nullptr;
      for (const CLI::App* sub : topic->get_subcommands({}))
        if (sub->get_name() == word) next = sub;
      if (!next)
        return UsageError(help, "no command " + (topic == &app ? "" : CommandName(topic).substr(5) + " ") + word);
      topic = next;
    }
    // help() would give the help command's own help, the command being the one parsed.
    Out(topic == &app ? app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal)
                      : HelpOf(topic));
    return krnh::kExitDone;
  }
  return krnh::kExitUsage;
}

}  // namespace

namespace krnh {
const char kExitStatusHelp[] =
    "Exit status, the same for every command:\n"
    "  0  done\n"
    "  1  lint --strict warned, make refused the record, or an output could not be written\n"
    "  2  bad options, an unknown command, or an input that cannot be read\n"
    "  3  preview: the module refused the file (its origin, type or signature), so nothing was applied";
}  // namespace krnh

int main(int argc, char** argv) { return Finish(Run(argc, argv)); }
