// krnh: a provider engineer's view of what a sign-up file will do, with the module's own code.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/host_ini.h"
#include "config/provider_listing.h"
#include "config/provider_values.h"
#include "tools/krnh/input.h"
#include "tools/krnh/json_output.h"
#include "tools/krnh/lint.h"
#include "tools/krnh/make.h"
#include "tools/krnh/preview.h"
#include "tools/krnh/signing.h"
#include "tools/krnh/signing_commands.h"
#include "tools/krnh/system.h"
#include "report/cp1252.h"

namespace {

const char kExitStatus[] = "Exit status: 0 done, 1 ";

// "--machine --save" must not take "--save" for the machine.
const CLI::Validator kNotAnOption(
    [](std::string& value) -> std::string {
      if (value.size() > 1 && value[0] == '-')
        return "an option given where a value is expected: " + value + " (write ./" + value +
               " for a name that starts with a dash)";
      return "";
    },
    "", "not an option");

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
  CStringArray bookmarkLines;
  if (!a.bookmarks.empty()) {
    krnh::Input in = krnh::ReadInput(a.bookmarks);
    if (!in.ok || !krnh::ReadBookmarkLines(in.bytes, bookmarkLines)) {
      fprintf(stderr, "krnh lint: --bookmarks %s: %s\n", a.bookmarks.c_str(),
              in.ok ? "cannot make a scratch copy" : in.error.c_str());
      return 2;
    }
    options.bookmarkLines = &bookmarkLines;
  }
  krnh::LintResult r = krnh::LintFile(a.file, options);
  if (!r.readable) {
    fputs(r.report.c_str(), stderr);
    return 2;
  }
  Out(a.json ? krnh::DumpJson(krnh::LintJson(r, a.showSecrets)) : r.report);
  return a.strict && r.warnings ? 1 : 0;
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
  CLI::Option* folderOption = nullptr;
  CLI::Option* linkOption = nullptr;
  CLI::App* app = nullptr;
  std::string signKey;
};

std::string FirstLine(const std::string& text) {
  size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

int RunMake(MakeArgs& a) {
  krnh::SignupRecord record;
  if (!a.json.empty()) {
    if (a.json == "-" && a.passwordStdin) {
      fputs("krnh make: --json - and --password-stdin both want standard input\n", stderr);
      return 2;
    }
    krnh::Input in = krnh::ReadInput(a.json);
    std::string error;
    if (!in.ok || !krnh::RecordFromJson(in.bytes, &record, &error)) {
      fprintf(stderr, "krnh make: %s\n", in.ok ? error.c_str() : in.error.c_str());
      return 2;
    }
  }
  // Options override the JSON record field by field.
  for (const auto& v : a.values) record.values[v.first] = v.second;
  if (a.dns.size() > 2) {
    fputs("krnh make: --dns at most twice: the first and the second name server\n", stderr);
    return 2;
  }
  if (a.dns.size() > 0) record.values[kKeyPrimary] = a.dns[0];
  if (a.dns.size() > 1) record.values[kKeySecondary] = a.dns[1];
  if (a.passwordStdin) {
    krnh::Input in = krnh::ReadInput("-");
    if (!in.ok) {
      fprintf(stderr, "krnh make: %s\n", in.error.c_str());
      return 2;
    }
    record.values[kKeyPassword] = FirstLine(in.bytes);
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
          return 2;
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
    return 1;
  }
  // What lint still says about a file the module reads as meant: notes for the engineer.
  krnh::LintResult lint = krnh::LintText(made.bytes, a.output.empty() ? "standard output" : a.output);
  for (const krnh::LintLine& line : lint.lines)
    for (const krnh::LintWarning& w : line.warnings)
      fprintf(stderr, "krnh make: note: line %d: %s\n", line.number, w.message.c_str());
  for (const krnh::LintWarning& w : lint.fileWarnings) fprintf(stderr, "krnh make: note: %s\n", w.message.c_str());
  if (a.strict && lint.warnings) {
    fputs("krnh make: --strict: nothing written\n", stderr);
    return 1;
  }
  std::string error;
  if (!a.signKey.empty() && !krnh::Sign(a.signKey, made.bytes, &made.bytes, &error)) {
    fprintf(stderr, "krnh make: %s; nothing written\n", error.c_str());
    return 2;
  }
  if (a.output.empty() || a.output == "-") {
    krnh::BinaryStream(stdout);
    Out(made.bytes);
    return 0;
  }
  if (!krnh::WriteFileWhole(a.output, made.bytes, &error)) {
    fprintf(stderr, "krnh make: cannot write %s: %s\n", a.output.c_str(), error.c_str());
    return 2;
  }
  return 0;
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
  if (!TextArgument("scramble", a.text, &password)) return 2;
  const size_t keep = sizeof(AccountFields::password) - 1;
  if (password.size() > keep) {
    fprintf(stderr, "krnh scramble: the module keeps at most %zu characters of a password\n", keep);
    return 2;
  }
  if (password.find('\0') != std::string::npos) {
    fputs("krnh scramble: a password ends at a NUL byte\n", stderr);
    return 2;
  }
  char out[sizeof(AccountFields::scrambledPassword) + 1] = "";
  // The module's index is the time in seconds modulo 20; --index takes one of them.
  int n = a.index >= 0 ? ScramblePasswordAt(password.c_str(), out, a.index) : ScramblePassword(password.c_str(), out);
  if (n == 0 && !password.empty()) {
    fputs("krnh scramble: no start index gives this password a form that an INI file keeps\n", stderr);
    return 1;
  }
  std::string form(out, strlen(out));
  Out((a.raw ? form : krnh::Readable(form, true)) + "\n");
  return 0;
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
  if (!TextArgument("unscramble", a.text, &value)) return 2;
  if (!a.raw && !Unescape(value, &value)) {
    fputs("krnh unscramble: a backslash starts \\xHH or \\\\ (give --raw for the bytes as they are)\n", stderr);
    return 2;
  }
  if (value.empty() || value[0] < 33 || value[0] > 52) {
    fputs("krnh unscramble: a scrambled value starts with a character from '!' to '4'\n", stderr);
    return 2;
  }
  std::string clear(value.size() - 1, '\0');
  ScrambleBytes(reinterpret_cast<const unsigned char*>(value.data()) + 1, reinterpret_cast<unsigned char*>(&clear[0]),
                value[0] - 33, (int)clear.size());
  Out((a.raw ? clear : krnh::Readable(clear, true)) + "\n");
  return 0;
}

// A command's help as "krnh COMMAND --help" gives it, its usage line naming the whole command.
std::string HelpOf(const CLI::App* command) {
  std::string prefix;
  for (const CLI::App* up = command->get_parent(); up; up = up->get_parent())
    prefix = up->get_name() + (prefix.empty() ? "" : " " + prefix);
  return command->help(prefix);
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

int main(int argc, char** argv) {
  CLI::App app("krnh: what a sign-up file will do to a subscriber's machine, read and run with the module's own "
               "code.",
               "krnh");
  app.require_subcommand(1);
  app.set_version_flag("--version", Version, "print the version and every provider value of this build");
  app.footer("'krnh help COMMAND' tells more about one command.");

  LintArgs lintArgs;
  CLI::App* lint = app.add_subcommand("lint", "show how the module reads each line, with warnings");
  lint->add_option("FILE", lintArgs.file, "the sign-up file; - for standard input")->required();
  lint->add_flag("--json", lintArgs.json, "one JSON document (docs/krnh-output.schema.json)");
  lint->add_flag("--strict", lintArgs.strict, "exit 1 on any warning (for a sign-up server's test suite)");
  lint->add_flag("--show-secrets", lintArgs.showSecrets, "show the password instead of masking it");
  lint->add_option("--bookmarks", lintArgs.bookmarks,
                   "a subscriber's bookmark file to check the folders against; default: the sample machine's")
      ->check(kNotAnOption);
  lint->footer(std::string("Reads FILE as the module will and prints, line by line, the key that decides the line\n"
                           "and the value it takes, with a warning and what to write instead wherever that differs\n"
                           "from what the line seems to say. ") +
               "Exit status: 0 read, 1 warnings with --strict, 2 the file cannot be read.");

  krnh::PreviewOptions previewArgs;
  CLI::App* preview = app.add_subcommand("preview", "run the sign-up on a simulated machine and report every change");
  preview->add_option("FILE", previewArgs.file, "the sign-up file; - for standard input")->required();
  CLI::Option* from = preview->add_option("--from", previewArgs.from,
                      "the URL the file is streamed from; the module applies only files from the provider's "
                      "sign-up origins. Default: a file on the first of them")
      ->check(kNotAnOption);
  CLI::Option* machine = preview->add_option("--machine", previewArgs.machine,
                                             "the machine kept in DIR: DIR/registry.reg (REGEDIT4) and one folder "
                                             "per drive (DIR/c for C:); krnh machine init DIR makes one")
                             ->check(kNotAnOption);
  preview->add_flag("--save", previewArgs.save, "write the machine back to DIR after the run")->needs(machine);
  preview->add_flag("--no-phone-book", previewArgs.noPhoneBook, "a machine without dial-up networking");
  preview->add_flag("--json", previewArgs.json, "one JSON document (docs/krnh-output.schema.json)");
  preview->add_flag("--show-secrets", previewArgs.showSecrets, "show passwords instead of masking them");
  preview->footer("Runs the module's configuration run on a copy of FILE and prints every change it makes: host\n"
                  "INI keys, registry values, bookmark lines, shortcuts, the dial-up entry, autodial and the\n"
                  "browser window. Without --machine, the sample machine of the demo. The simulated phone book\n"
                  "has one modem, \"Standard Modem\"; it is not kept in DIR.");

  MakeArgs makeArgs;
  CLI::App* make = app.add_subcommand("make", "write a sign-up file from a subscriber record");
  makeArgs.app = make;
  struct Named {
    const char* option;
    int key;
  };
  const Named named[] = {{"--mode", kKeyMode},     {"--login", kKeyLogin},   {"--home", kKeyHome},
                         {"--domain", kKeyDomain}, {"--smtp", kKeySmtp},     {"--pop3", kKeyPop3},
                         {"--nntp", kKeyNntp},     {"--next-url", kKeyNextUrl}};
  for (const Named& n : named) {
    make->add_option_function<std::string>(
            n.option, [&makeArgs, n](const std::string& v) { makeArgs.values[n.key] = v; },
            std::string("the record's ") + kConfigKeys[n.key].text + " value")
        ->check(kNotAnOption);
  }
  make->add_flag("--password-stdin", makeArgs.passwordStdin, "read the password from the first line of standard input");
  make->add_option("--dns", makeArgs.dns, "a name server; twice for the first and the second")->check(kNotAnOption);
  makeArgs.folderOption =
      make->add_option("--folder", makeArgs.folders, "a bookmark folder; the --link options after it are its links")
          ->check(kNotAnOption);
  makeArgs.linkOption = make->add_option("--link", makeArgs.links, "URL,NAME: a link of the --folder before it")
                            ->check(kNotAnOption);
  make->add_option("--json", makeArgs.json, "the record as JSON, from FILE or - for standard input")
      ->check(kNotAnOption);
  make->add_option("-o,--output", makeArgs.output, "the file to write; standard output without it")->check(kNotAnOption);
  make->add_flag("--strict", makeArgs.strict, "write nothing when lint still warns about the file");
  if (krnh::CanSign())
    make->add_option("--sign-key", makeArgs.signKey, "sign the file with this private key (krnh sign)")
        ->check(kNotAnOption);
  make->footer(std::string("Writes the file only when the module's own reader gives back every field and bookmark\n"
                           "of the record; otherwise it names each field it cannot write and why, and writes nothing.\n"
                           "Texts are UTF-8 and become code page 1252; lines end in CR LF. JSON record:\n"
                           "  {\"configMode\": \"Configuration\", \"loginName\": \"jdoe\", \"password\": \"...\",\n"
                           "   \"primaryDns\": \"192.0.2.53\", ..., \"bookmarks\": [{\"folder\": \"Kestrune\",\n"
                           "   \"links\": [{\"url\": \"http://www.kestrune.net/\", \"name\": \"Home\"}]}]}\n") +
               kExitStatus + "refused, 2 bad options or an unreadable record.");

  ScrambleArgs scrambleArgs;
  CLI::App* scramble = app.add_subcommand("scramble", "the host INI form of a password");
  scramble->add_option("PASSWORD", scrambleArgs.text, "the password; - reads it from standard input")->required();
  scramble->add_option("--index", scrambleArgs.index, "start index 0-19 instead of the time's (a repeatable result)")
      ->check(CLI::Range(0, 19));
  scramble->add_flag("--raw", scrambleArgs.raw, "print the bytes themselves, not escaped");
  scramble->footer("Prints the form the module stores in \"ENCRYPT_REGPASSWORD\", with this build's scramble\n"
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

  krnh::SigningCommands signing;
  krnh::AddSigningCommands(app, signing);

  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "the help of one command, as COMMAND --help gives it");
  help->add_option("COMMAND", helpTopic, "lint, preview, make, scramble, unscramble, machine, keygen, sign or verify");

  if (argc > 2 && std::string(argv[1]) == "--version") {
    fprintf(stderr, "krnh: --version takes nothing after it\n%s", app.help().c_str());
    return 2;
  }
  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    for (const CLI::App* sub : app.get_subcommands({})) known |= sub->get_name() == argv[1];
    if (!known) {
      fprintf(stderr, "krnh: unknown command %s\n%s", argv[1], app.help().c_str());
      return 2;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    fprintf(stderr, "krnh: %s\n", e.what());
    const CLI::App* failed = &app;
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (const CLI::App* sub : failed->get_subcommands()) {
        failed = sub;
        deeper = true;
      }
    }
    fprintf(stderr, "%s", HelpOf(failed).c_str());
    return 2;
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
    if (helpTopic.empty()) {
      // help() would give the help command's own help, the command being the one parsed.
      Out(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
      return 0;
    }
    CLI::App* topic = nullptr;
    try {
      topic = app.get_subcommand(helpTopic);
    } catch (const CLI::OptionNotFound&) {
    }
    if (!topic || topic == help) {
      fprintf(stderr, "krnh help: no command %s\n%s", helpTopic.c_str(), app.help().c_str());
      return 2;
    }
    Out(HelpOf(topic));
    return 0;
  }
  return 2;
}
