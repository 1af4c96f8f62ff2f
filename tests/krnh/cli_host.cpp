// The krnh command line, run as a provider's engineer runs it (host build).
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/provider_listing.h"
#include "config/provider_values.h"
#include "plugin/origin.h"
#include "tests/support/command.h"

namespace fs = std::filesystem;

namespace {

using Result = krnhtest::CommandResult;

// The text in out holds standard output and standard error together unless the command line itself
// redirects one of them, and status is the exit status of the last command of a pipe.
Result Shell(const std::string& command) { return krnhtest::RunCommand(command); }

// Runs krnh through the shell; prefix comes before it (a pipe or an environment variable).
Result Krnh(const std::string& args, const std::string& prefix = "") {
  // The prefix is joined to the tool's path with nothing between, so it has to bring its own
  // separator: "cat x | ", "TMPDIR=/y " or "umask 022; ". The arguments are shell text as well, so
  // a caller quotes blanks, & and $ itself.
  return Shell(prefix + std::string(KRNH_TOOL) + " " + args);
}

// Standard output alone, standard error dropped.
Result KrnhOut(const std::string& args, const std::string& prefix = "") {
  // The redirection stands last and so applies to krnh alone, not to a command that feeds it
  // through a pipe. Tests that compare whole output or save it as JSON need this form, since a
  // message on standard error would otherwise be mixed in.
  return Shell(prefix + std::string(KRNH_TOOL) + " " + args + " 2>/dev/null");
}

std::string Examples() { return KRNH_EXAMPLES_DIR; }

// One shell word, whatever the text holds (a scrambled form may hold a quote).
std::string Word(const std::string& text) {
  // Inside single quotes the shell leaves every character as it is but the single quote itself.
  // That one is written as four characters that close the quotes, add an escaped quote and open
  // them again: it's becomes 'it'\''s'. An empty text becomes '', which still counts as an
  // argument.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Binary mode keeps \r\n as two bytes, which the tests on written files compare. A file that can't
// be opened gives an empty string, not an exception, so the comparison that follows is what fails.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch folder of this test program, gone afterwards.
struct TempDir {
  fs::path path;
  // The process number keeps test programs running side by side apart. Within one process only the
  // name tells folders apart, so two that live at the same time need different names: the second
  // would empty the first.
  explicit TempDir(const std::string& name)
      : path(fs::temp_directory_path() / ("krnh-cli-" + name + "-" + std::to_string(getpid()))) {
    // A folder left by an earlier process that had the same number is cleared first, so a test
    // starts from an empty one.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  // An ASSERT that fails leaves the test by a plain return, so the folder goes on that path too.
  ~TempDir() { fs::remove_all(path); }
};

// An empty needle is found in every text, so a check with an empty value passes whatever the
// output is.
bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(KrnhCli, LintExitStatusTellsReadStrictAndUnreadable) {
  // The same file with odd key case gives 0 here and 1 under --strict below; the clean file gives
  // 0 both ways. Status 1 therefore comes from the warning together with the option, not from the
  // option alone.
  EXPECT_EQ(0, Krnh("lint " + Examples() + "/lint/clean.acf").status);
  EXPECT_EQ(0, Krnh("lint " + Examples() + "/lint/key-case.acf").status);
  EXPECT_EQ(0, Krnh("lint --strict " + Examples() + "/lint/clean.acf").status);
  Result warned = Krnh("lint --strict " + Examples() + "/lint/key-case.acf");
  EXPECT_EQ(1, warned.status) << warned.out;
  struct {
    std::string args;
    const char* says;
  } unreadable[] = {{"lint " + Examples() + "/lint/none.acf", "cannot read"},
                    {"lint " + Examples(), "is a directory"},
                    {"lint /dev/zero", "is a device"},
                    {"preview /dev/zero", "is a device"},
                    {"preview /nonexistent/x.acf", "cannot read"}};
  // Status 2 is kept for input that could not be read, apart from the 1 of a strict warning.
  // /dev/zero has no end, so a command that read it before looking at what it is would not finish
  // normally.
  for (const auto& c : unreadable) {
    Result r = Krnh(c.args);
    EXPECT_EQ(2, r.status) << c.args;
    EXPECT_TRUE(Contains(r.out, c.says)) << c.args << "\n" << r.out;
  }
}

TEST(KrnhCli, InputsLargerThanASignUpFileAreRefused) {
  TempDir dir("big");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before krnh opens it. The other tests that write their input in one statement rely on the
  // same thing.
  std::ofstream(dir.path / "big.acf") << std::string(2 * 1024 * 1024, 'x');
  Result r = Krnh("lint " + (dir.path / "big.acf").string());
  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(Contains(r.out, "larger than")) << r.out;
  // A pipe has no size to ask for beforehand, so this takes the limit through another path than
  // the file above: it can only be noticed while reading.
  r = Krnh("lint -", "head -c 2000000 /dev/zero | ");
  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(Contains(r.out, "standard input is larger than")) << r.out;
}

TEST(KrnhCli, StandardInputForDashAndDashDashEndsOptions) {
  // The status checked next is krnh's, as the last command of the pipe. In the output "standard
  // input" stands where the file's name would be.
  Result piped = KrnhOut("lint -", "cat " + Examples() + "/lint/ctrl-z.acf | ");
  EXPECT_EQ(0, piped.status);
  EXPECT_TRUE(Contains(piped.out, "standard input: 2 lines")) << piped.out;
  EXPECT_TRUE(Contains(piped.out, "LOGIN= -> loginName = \"before\"")) << piped.out;
  Result preview = KrnhOut("preview -", "cat " + Examples() + "/signup.acf | ");
  EXPECT_EQ(0, preview.status) << preview.out;
  EXPECT_TRUE(Contains(preview.out, "Sign-up file standard input")) << preview.out;

  TempDir dir("dash");
  fs::copy_file(Examples() + "/lint/clean.acf", dir.path / "-x.acf");
  // The shell changes folder first so that the argument itself begins with a dash; with a path
  // before it, the name could not be mistaken for an option. KRNH_TOOL has to be an absolute path
  // for this, as a relative one would be looked up from the scratch folder.
  Result ended = Shell("cd " + dir.path.string() + " && " + KRNH_TOOL + " lint -- -x.acf");
  EXPECT_EQ(0, ended.status) << ended.out;
  EXPECT_TRUE(Contains(ended.out, "-x.acf: 10 lines")) << ended.out;
}

// One line naming the fault, one pointing to the help: never the whole help.
TEST(KrnhCli, UsageErrorsAreOneLineAndAPointerToTheHelp) {
  // Each case gives the arguments, a text the first line must hold, and the command both lines
  // must name. A fault found before any command is known is reported by plain krnh, one inside a
  // command by that command, such as "krnh lint".
  struct {
    const char* args;
    const char* says;
    const char* help;  // the command whose help the second line names
  } cases[] = {{"frobnicate", "krnh: unknown command frobnicate", "krnh"},
               {"--nosuch", "krnh: unknown option --nosuch", "krnh"},
               {"", "krnh: a command is required: lint, preview, make", "krnh"},
               {"lint --fast x.acf", "krnh lint: unknown option --fast", "krnh lint"},
               {"preview --fast x.acf", "krnh preview: unknown option --fast", "krnh preview"},
               {"lint a.acf b.acf", "krnh lint: unexpected argument b.acf", "krnh lint"},
               {"preview", "krnh preview: FILE is required", "krnh preview"},
               {"machine", "krnh machine: a command is required: init", "krnh machine"},
               {"preview x.acf --save", "--save requires --machine", "krnh preview"},
               {"preview x.acf --from", "--from", "krnh preview"},
               {"--version extra", "krnh: --version takes nothing after it", "krnh"},
               {"preview --machine --save x.acf", "an option given where a value is expected: --save", "krnh preview"},
               {"make --mode -- --login x", "an option given where a value is expected: --", "krnh make"},
               {"make --login --strict", "an option given where a value is expected: --strict", "krnh make"},
               {"scramble --index 20 pw", "--index", "krnh scramble"},
               {"help frobnicate", "krnh help: no command frobnicate", "krnh help"},
               {"help machine frobnicate", "krnh help: no command machine frobnicate", "krnh help"}};
  for (const auto& c : cases) {
    Result r = Krnh(c.args);
    EXPECT_EQ(2, r.status) << c.args << "\n" << r.out;
    // The second part is everything after the first line break, not just one line, so the equality
    // below also proves that nothing follows it. With no line break at all, the start position
    // lies past the end and substr throws, which fails the test.
    std::string first = r.out.substr(0, r.out.find('\n')), second = r.out.substr(first.size() + 1);
    // Position 0 makes this a test of how the line begins: "krnh: " does not match a line that
    // begins "krnh lint: ".
    EXPECT_EQ(0u, first.find(std::string(c.help) + ": ")) << c.args << "\n" << r.out;
    EXPECT_TRUE(Contains(first, c.says)) << c.args << "\n" << r.out;
    // For lint the whole expected line is "Run 'krnh lint --help' for its options."; only plain
    // krnh points to "the commands" instead.
    EXPECT_EQ(std::string("Run '") + c.help + " --help' for " +
                  (std::string(c.help) == "krnh" ? "the commands" : "its options") + ".\n",
              second)
        << c.args << "\n"
        << r.out;
  }
}

// A value may start with a dash, given after "=" or as the next argument; only the name
// of an option of the command is taken for a mistake.
TEST(KrnhCli, OptionValuesMayStartWithADash) {
  // The third form gives --strict, which is an option of make, as a value after "=". The same word
  // as a separate argument is refused in the usage test above, so "=" is the way to pass such a
  // value.
  for (const char* args : {"make --mode Cancel --login=-jdoe", "make --mode Cancel --login -jdoe",
                           "make --mode=Cancel --login=--strict"}) {
    Result r = KrnhOut(args);
    EXPECT_EQ(0, r.status) << args << "\n" << r.out;
    // The leading \r\n ties the match to the start of a line after MODE=, so a dash elsewhere in
    // the output can't satisfy it.
    EXPECT_TRUE(Contains(r.out, "\r\nLOGIN=-")) << args << "\n" << r.out;
  }
  Result folder = KrnhOut("make --mode Cancel --folder -Links --link http://x/,-Home");
  EXPECT_EQ(0, folder.status) << folder.out;
  EXPECT_TRUE(Contains(folder.out, "FOLDER=-Links\r\nBOOK=http://x/, -Home\r\n")) << folder.out;
}

TEST(KrnhCli, HelpForEachCommandAndVersion) {
  // "machine init" reaches the shell as two words, so this also covers help for a command within a
  // command, in both forms.
  for (const char* command : {"lint", "preview", "make", "scramble", "unscramble", "machine", "machine init", "help"}) {
    Result flag = KrnhOut(std::string(command) + " --help");
    Result help = KrnhOut(std::string("help ") + command);
    EXPECT_EQ(0, flag.status) << command;
    EXPECT_EQ(0, help.status) << command;
    // Both ways of asking must give the same bytes, so a change to the text of one has to reach
    // the other.
    EXPECT_EQ(flag.out, help.out) << command;
    EXPECT_TRUE(Contains(flag.out, std::string("Usage: krnh ") + command)) << flag.out;
  }
  Result all = KrnhOut("--help");
  EXPECT_EQ(0, all.status);
  EXPECT_EQ(all.out, KrnhOut("help").out);
  // Every exit status a command gives, named.
  for (const char* status :
       {"  0  done", "  1  lint --strict warned", "  2  bad options", "  3  preview: the module refused"})
    EXPECT_TRUE(Contains(all.out, status)) << status << "\n" << all.out;
}

// Every value of the provider file, the table only as a fingerprint.
TEST(KrnhCli, VersionListsTheProviderValues) {
  Result r = KrnhOut("--version");
  ASSERT_EQ(0, r.status) << r.out;
  // The name and version have to be the very first line, with nothing after them on it.
  EXPECT_EQ(0u, r.out.find(std::string("krnh ") + KrnhVersion + "\n")) << r.out;
  for (const char* value : {ProviderMailDomain, ProviderPop3Host, ProviderDialUpEntry, ProviderHostSoftwareSection,
                            ProviderSenderOrganization, ProviderIeViewingSecurity, ProviderMimeType,
                            ProviderFileExtension, ProviderFileOpenName, ProviderFileDescription, ProviderProductName,
                            ProviderCompanyName, ProviderLegalCopyright})
    EXPECT_TRUE(Contains(r.out, value)) << value << "\n" << r.out;
  // The list ends with a null pointer. When its first entry is null the loop does nothing, which
  // is the case of a provider that takes files from any origin.
  for (const char* const* o = kSignupOrigins; *o; ++o) {
    EXPECT_TRUE(Contains(r.out, *o)) << *o;
    // Five characters are compared without regard to case, so "HTTP:" counts as plain, while
    // "https" differs at the fifth character. The equality below works both ways: the note must
    // stand beside a plain origin and must be absent beside another.
    const bool plain = strncasecmp(*o, "http:", 5) == 0;
    EXPECT_EQ(plain, Contains(r.out, std::string(*o) + " (plain http: ")) << *o << "\n" << r.out;
  }
  EXPECT_TRUE(Contains(r.out, "KRNH_SCRAMBLE_TABLE          fingerprint ")) << r.out;
  // The provider file by its path in the source tree (one outside it by its name alone):
  // no folder of the builder's.
  const fs::path top = fs::path(KRNH_DOCS_DIR).parent_path();
  // 15 is the length of the searched text, its line break included, so file begins right at the
  // path. The next line cuts it at the end of that line.
  std::string file = r.out.substr(r.out.find("\nprovider file ") + 15);
  file = file.substr(0, file.find('\n'));
  // The absolute path of the source tree must not appear anywhere in the output, not only in the
  // line about the provider file.
  EXPECT_FALSE(Contains(r.out, top.string())) << r.out;
  EXPECT_TRUE(fs::path(file).is_relative()) << file;
  // A name without a slash is accepted as it stands, because a file outside the tree is shown that
  // way. One with a slash must lead to a real file when joined to the top of the tree.
  EXPECT_TRUE(file.find('/') == std::string::npos || fs::is_regular_file(top / file)) << file;
  // The table is written out in two likely forms, as unbroken hex and as a list of C literals, so
  // that either can be searched for in the output.
  std::string hex, literals;
  // Taking each byte as unsigned char keeps values from 80 hex up at two digits; a negative char
  // would be widened and print as ffffff80.
  for (unsigned char b : kScrambleTable) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
    literals += std::string("0x") + buf + ", ";
  }
  // The first 8 hex digits are four table bytes, and the first 12 characters of the list are two
  // entries such as "0x1f, 0x2e, ". Finding the start of either form is enough to show that the
  // table was printed.
  EXPECT_FALSE(Contains(r.out, hex.substr(0, 8))) << r.out;
  EXPECT_FALSE(Contains(r.out, literals.substr(0, 12))) << r.out;
}

TEST(KrnhCli, ScrambleFromStandardInputEscapedAndBack) {
  // The two texts differ where unscramble makes its output printable: a backslash is doubled, and
  // the single byte E9 comes out as the two UTF-8 bytes C3 A9.
  struct {
    const char* password;
    const char* shown;  // as unscramble prints it
  } cases[] = {{"s3cret", "s3cret"},
               {"a", "a"},
               {"Pass word_79", "Pass word_79"},
               {"it's", "it's"},
               {"back\\slash", "back\\\\slash"},
               {"caf\xE9", "caf\xC3\xA9"}};
  for (const auto& c : cases) {
    const char* password = c.password;
    // 0 and 19 try the ends of the index, and the usage test has 20 refused.
    for (int index : {0, 7, 19}) {
      // The password is an argument of printf and not part of its format, so a backslash in it
      // passes unchanged. printf adds a line break, which scramble must not take as part of the
      // password.
      Result s =
          KrnhOut("scramble --index " + std::to_string(index) + " -", "printf '%s\\n' " + Word(password) + " | ");
      ASSERT_EQ(0, s.status) << s.out;
      // The line break that ends the output is cut off, as it would otherwise fail the control
      // byte check and become part of the argument to unscramble.
      std::string value = s.out.substr(0, s.out.find('\n'));
      // The escaped form prints: no control byte reaches the terminal.
      for (unsigned char c : value) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << password;
      // The same index gives the same form.
      EXPECT_EQ(s.out, KrnhOut("scramble --index " + std::to_string(index) + " " + Word(password)).out);
      // The raw form is the password's length plus one byte, and the output ends in a line break.
      // For s3cret that makes 6 + 2 = 8 bytes.
      Result raw = KrnhOut("scramble --raw --index " + std::to_string(index) + " " + Word(password));
      ASSERT_EQ(strlen(password) + 2, raw.out.size()) << password;
      Result u = KrnhOut("unscramble " + Word(value));
      ASSERT_EQ(0, u.status) << u.out;
      EXPECT_EQ(std::string(c.shown) + "\n", u.out);
      // The last byte of the raw output, its line break, is dropped and printf adds one again.
      // With --raw both ways the password returns byte for byte, so the backslash stays single and
      // E9 stays one byte.
      Result uraw =
          KrnhOut("unscramble --raw -", "printf '%s\\n' " + Word(raw.out.substr(0, raw.out.size() - 1)) + " | ");
      EXPECT_EQ(std::string(password) + "\n", uraw.out) << password;
    }
  }
  // An empty value, one that starts with a blank and one with the escape \q are refused with
  // status 2, where a guess would give a wrong password.
  EXPECT_EQ(2, Krnh("unscramble ''").status);
  EXPECT_EQ(2, Krnh("unscramble ' x'").status);
  EXPECT_EQ(2, Krnh("unscramble '!\\q'").status);
}

TEST(KrnhCli, LintMasksThePasswordAsPreviewDoes) {
  Result lint = KrnhOut("lint " + Examples() + "/signup.acf");
  EXPECT_TRUE(Contains(lint.out, "PASSWORD= -> password = ********")) << lint.out;
  EXPECT_FALSE(Contains(lint.out, "Tr1al-only")) << lint.out;
  // This shows that the password is in the file and can reach the output. Without it, the checks
  // for its absence would also pass on a sample that held no such text.
  EXPECT_TRUE(Contains(KrnhOut("lint --show-secrets " + Examples() + "/signup.acf").out, "\"Tr1al-only\""));
  EXPECT_FALSE(Contains(KrnhOut("lint --json " + Examples() + "/signup.acf").out, "Tr1al-only"));
}

// Wherever "PASSWORD=" stands in its line, and whichever key decides the line, lint's and
// preview's text and JSON (change report and sign-up report included) show nothing of what
// follows it: not even as the login another key takes from it.
TEST(KrnhCli, PreviewMasksThePasswordWhereverItStands) {
  TempDir dir("mask");
  for (const char* line :
       {" PASSWORD=Zq7hidden", "XPASSWORD=Zq7hidden", "PASSWORD=Zq7hiddenNAME=b", "PASSWORD=Tr6SRHA=Ln4djixfa"}) {
    fs::path file = dir.path / "mask.acf";
    // The file is opened afresh for each line, which empties it, so one form is tested at a time.
    // Binary mode keeps the line ends exactly as written.
    std::ofstream(file, std::ios::binary) << "MODE=Configuration\r\nLOGIN=user\r\n" << line << "\r\nPOP3=pop\r\n";
    for (const char* args : {"preview ", "preview --json ", "lint ", "lint --json "}) {
      Result r = KrnhOut(args + file.string());
      // Either status will do because the lines are odd on purpose and only the output matters
      // here. It still has to be a completed run, since an early failure would print no password
      // either.
      EXPECT_TRUE(r.status == 0 || r.status == 1) << line << "\n" << r.out;
      EXPECT_FALSE(Contains(r.out, "Zq7hidden")) << line << "\n" << r.out;
    }
    // With secrets shown the text must appear, which proves that the masked runs above had
    // something to hide.
    EXPECT_TRUE(Contains(KrnhOut("preview --json --show-secrets " + file.string()).out, "Zq7hidden")) << line;
  }
}

TEST(KrnhCli, JsonOutputValidatesAgainstTheSchema) {
  TempDir dir("json");
  std::vector<std::string> docs;
  int n = 0;
  // An ASSERT inside a lambda returns only from the lambda, so a command that fails is recorded
  // while the loop goes on, and its output is not added to docs. ASSERT also requires that the
  // lambda return nothing.
  auto save = [&](const std::string& args) {
    Result r = KrnhOut(args);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << args << "\n" << r.out;
    // The counter gives each document its own name. The order of a folder listing is not fixed, so
    // a number does not tell which example it came from.
    fs::path p = dir.path / ("doc" + std::to_string(n++) + ".json");
    std::ofstream(p, std::ios::binary) << r.out;
    docs.push_back(p.string());
  };
  for (const auto& e : fs::directory_iterator(Examples() + "/lint")) {
    if (e.path().extension() != ".acf") continue;
    save("lint --json " + e.path().string());
    save("preview --json " + e.path().string());
  }
  save("lint --json --show-secrets " + Examples() + "/signup.acf");
  save("preview --json --show-secrets --no-phone-book " + Examples() + "/signup.acf");
  std::string all;
  // Each path gets a blank before it, so the list can follow the schema's path directly and one
  // run of the checker covers all documents.
  for (const std::string& d : docs) all += " " + d;
  Result check = Shell(std::string(KRNH_PYTHON) + " " + KRNH_SCHEMA_CHECK + " " + KRNH_DOCS_DIR +
                       "/krnh-output.schema.json" + all);
  EXPECT_EQ(0, check.status) << check.out;

  // And a document that breaks it is caught: the check itself can fail.
  std::ofstream(dir.path / "bad.json") << "{\"krnh\": \"lint\", \"lines\": 3}";
  Result bad = Shell(std::string(KRNH_PYTHON) + " " + KRNH_SCHEMA_CHECK + " " + KRNH_DOCS_DIR +
                     "/krnh-output.schema.json " + (dir.path / "bad.json").string());
  // Exactly 1 is expected, so a shell that can't find the interpreter, which ends with 127, does
  // not pass for a document found faulty.
  EXPECT_EQ(1, bad.status) << bad.out;
}

TEST(KrnhCli, PreviewJsonHoldsLinesChangesAndOutcome) {
  Result r = KrnhOut("preview --json " + Examples() + "/lint/ctrl-z.acf");
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(Contains(r.out, "\"text-after-ctrl-z\"")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\"name\": \"REGUSERID\"")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\"new\": \"before\"")) << r.out;
  // The quotes matter: the name "text-after-ctrl-z" checked above holds the word after, but not as
  // a whole quoted value. The login is taken from before the Ctrl-Z, and what follows it must not
  // show up as a value.
  EXPECT_FALSE(Contains(r.out, "\"after\"")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\"browserWindowClosed\": true")) << r.out;
}

TEST(KrnhCli, PreviewOfTheSampleShowsEveryChangeWithSecretsMasked) {
  Result r = KrnhOut("preview " + Examples() + "/signup.acf");
  ASSERT_EQ(0, r.status) << r.out;
  // The dial-up entry's name is joined to the text around it while compiling, which works only as
  // long as ProviderDialUpEntry is a macro for a string literal.
  for (const char* text : {"Host INI file C:\\Kestrune\\hostcfg.ini", "REGISTERED = ", "ENCRYPT_REGPASSWORD = ********",
                           "Registry", "Start Page", "\"POP Password\" = REG_SZ ********", "InternetProfile",
                           "EnableAutodial", "Dial-up networking", "entry \"" ProviderDialUpEntry "\"",
                           "password ********", "Delivered file: deleted", "Browser window: closed (WM_CLOSE)"})
    EXPECT_TRUE(Contains(r.out, text)) << text << "\n" << r.out;
  // Without --machine the preview runs on a sample machine, which has to hold every part the steps
  // look for. A part missing there would hide some of the changes checked above.
  EXPECT_FALSE(Contains(r.out, "not found on this machine")) << r.out;
  // No secret's length either.
  EXPECT_FALSE(Contains(r.out, "characters")) << r.out;
  // The sample's password never shows in the clear, unless asked for.
  EXPECT_FALSE(Contains(r.out, "Tr1al-only")) << r.out;
  EXPECT_TRUE(Contains(KrnhOut("preview --show-secrets " + Examples() + "/signup.acf").out, "\"Tr1al-only\""));
  // The user's file is only copied, never deleted.
  EXPECT_TRUE(fs::exists(Examples() + "/signup.acf"));
}

// The engineer sees what a subscriber would: the file refused, and nothing else.
TEST(KrnhCli, PreviewFromAnotherOriginShowsTheRefusal) {
  // A list that starts with null lets every origin through, so there is no refusal to show. The
  // check must also come first because the lines below build strings from this entry.
  if (!kSignupOrigins[0]) GTEST_SKIP() << "this provider file lets files from any origin through";
  Result r = KrnhOut("preview " + Examples() + "/signup.acf");
  ASSERT_EQ(0, r.status) << r.out;
  // Without --from the file is taken to come from the first allowed origin, and so is let through.
  EXPECT_EQ(0u, r.out.find("Sign-up file " + Examples() + "/signup.acf from " + kSignupOrigins[0] + "/")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Messages shown: none")) << r.out;

  // In the second address the text before the @ is user information and the host is evil.example,
  // so comparing only the beginning with an allowed origin would let it in. The third is an empty
  // address, which must be refused as well.
  for (const std::string& from : {std::string("http://evil.example/KRNH0001.acf"),
                                  std::string(kSignupOrigins[0]) + "@evil.example/KRNH0001.acf", std::string()}) {
    // Quoting keeps the empty address as an argument of its own; unquoted it would vanish and
    // --from would have no value.
    r = KrnhOut("preview " + Examples() + "/signup.acf --from " + Word(from));
    ASSERT_EQ(3, r.status) << r.out;  // refused by the module
    for (const char* text : {"No file, INI key or registry value changed.", "no entry in the phone book",
                             "Messages shown: \"" KRNH_FOREIGN_FILE_MESSAGE "\"", "Delivered file: still there",
                             "Browser window: left open"})
      EXPECT_TRUE(Contains(r.out, text)) << from << ": " << text << "\n" << r.out;
  }
  Result json = KrnhOut("preview --json " + Examples() + "/signup.acf --from http://evil.example/KRNH0001.acf");
  EXPECT_TRUE(Contains(json.out, "\"from\": \"http://evil.example/KRNH0001.acf\"")) << json.out;
  EXPECT_TRUE(Contains(json.out, "\"changes\": []")) << json.out;
}

TEST(KrnhCli, PreviewShowsTextsAsCodePage1252) {
  Result r = KrnhOut("preview " + Examples() + "/lint/utf8-names.acf");
  ASSERT_EQ(0, r.status) << r.out;
  // The file holds UTF-8, where é is the two bytes C3 A9. Read as code page 1252 these are two
  // characters, and the preview must show both, as the bookmark file, the folder and the .url file
  // would.
  EXPECT_TRUE(Contains(r.out, "<DT><H3>CafÃ©</H3>")) << r.out;
  EXPECT_TRUE(Contains(r.out, "+ CafÃ©\\   (directory)")) << r.out;
  EXPECT_TRUE(Contains(r.out, "MenÃ¼.url")) << r.out;
}

TEST(KrnhCli, PreviewScratchFolderGoesOnEveryPathAndFollowsTmpdir) {
  TempDir tmp("tmpdir");
  // The blank at the end separates the assignment from the tool's path, so the shell sets TMPDIR
  // for that one run only.
  std::string env = "TMPDIR=" + tmp.path.string() + " ";
  TempDir bad("badmachine");
  // The file lacks the REGEDIT4 heading of a registry export, so loading this machine fails, and
  // the message checked below names what was expected.
  std::ofstream(bad.path / "registry.reg") << "not a registry file\n";
  fs::create_directories(bad.path / "c");
  // A run, a run with --json, and a machine that fails after the scratch folder is made.
  EXPECT_EQ(0, Krnh("preview " + Examples() + "/signup.acf", env).status);
  EXPECT_EQ(0, Krnh("preview --json " + Examples() + "/signup.acf", env).status);
  Result failed = Krnh("preview " + Examples() + "/signup.acf --machine " + bad.path.string(), env);
  EXPECT_EQ(2, failed.status);
  EXPECT_TRUE(Contains(failed.out, "REGEDIT4")) << failed.out;
  EXPECT_EQ(0, Krnh("lint " + Examples() + "/signup.acf", env).status);
  // One check at the end covers all four runs, since whatever any of them left would still be
  // there. The folder's first entry is read only when the check fails: on an empty folder there
  // would be none to read.
  EXPECT_TRUE(fs::is_empty(tmp.path)) << fs::directory_iterator(tmp.path)->path();
}

// krnh stopped by Ctrl-C (twice, as an impatient engineer presses it), SIGTERM or SIGHUP
// while its copies of a big file are on disk: it still leaves nothing in TMPDIR, and ends
// by the signal, as the shell expects.
TEST(KrnhCli, ASignalMidRunLeavesNothingInTheTemporaryFolder) {
  TempDir dir("signal");
  const fs::path file = dir.path / "big.acf";
  {
    // As big as krnh reads: a password and a long run of bookmarks.
    std::ofstream out(file, std::ios::binary);
    out << "MODE=Configuration\r\nLOGIN=jdoe\r\nPASSWORD=Zq7hidden\r\nFOLDER=Big\r\n";
    // Lines are added until the size reaches 1,000,000 bytes, so the file passes that mark by less
    // than one line before BOOKEND= is added. The size makes the run last long enough to be caught
    // in the middle.
    for (int i = 0; out.tellp() < 1000 * 1000; ++i) out << "BOOK=http://x/" << i << ", Link " << i << "\r\n";
    out << "BOOKEND=\r\n";
  }
  struct {
    const char* command;
    int signal;
    int times;
  } cases[] = {{"lint", SIGINT, 2},    {"lint", SIGTERM, 1},    {"lint", SIGHUP, 1},
               {"preview", SIGINT, 2}, {"preview", SIGTERM, 1}, {"preview", SIGHUP, 1}};
  for (const auto& c : cases) {
    // Each case has its own temporary folder, so leftovers are laid to the right command and
    // signal, and the wait below can't see a copy from an earlier case.
    TempDir tmp("signal-tmp");
    // krnh is started directly and not through the shell, so pid is its own: the signal goes to
    // it, and waitpid reports how it ended. A shell in between would have its own end reported
    // instead.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TMPDIR", tmp.path.c_str(), 1);
      // Failures in the child leave by _exit, which runs no destructors. A normal exit path
      // through the test would delete the parent's scratch folders and report test results a
      // second time. 126 and 127 can't be taken for an end by signal.
      if (!freopen("/dev/null", "w", stdout)) _exit(126);
      execl(KRNH_TOOL, KRNH_TOOL, c.command, file.c_str(), (char*)nullptr);
      _exit(127);
    }
    // Mid-run: once its scratch folder holds the copy.
    bool seen = false;
    // Up to 20,000 looks with 100 microseconds between them give krnh at least two seconds to
    // write its copy, and the wait ends as soon as one is seen.
    for (int i = 0; i < 20000 && !seen; ++i) {
      std::error_code ec;
      // krnh creates and removes entries while the folder is being read, so the forms that return
      // an error code are used; the others would throw when an entry vanishes. The search goes
      // into subfolders as well.
      for (fs::recursive_directory_iterator it(tmp.path, ec), end; !ec && it != end; it.increment(ec))
        seen |= it->is_regular_file(ec);
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // A child that has already ended keeps its number until waitpid collects it, so kill can't hit
    // another process here.
    for (int i = 0; i < c.times; ++i) kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // If no copy was seen, an empty folder proves nothing about cleaning up, so that is reported
    // as a failure of its own.
    EXPECT_TRUE(seen) << c.command << ": no scratch copy was seen";
    // The process has to be ended by the signal itself. Catching it and leaving with an ordinary
    // status such as 130 would fail this check.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.command << " " << c.signal << ": " << status;
    EXPECT_TRUE(fs::is_empty(tmp.path)) << c.command << " " << c.signal << ": "
                                        << fs::directory_iterator(tmp.path)->path();
  }
}

TEST(KrnhCli, PreviewRefusesBadMachinesAndSaysWhichPartsAreMissing) {
  TempDir empty("empty");
  Result r = Krnh("preview " + Examples() + "/signup.acf --machine " + empty.path.string());
  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(Contains(r.out, "bad machine directory")) << r.out;
  // The refusal also names the command that makes a proper machine folder.
  EXPECT_TRUE(Contains(r.out, "krnh machine init")) << r.out;

  // A machine with only the drive and an empty registry lacks all four parts.
  TempDir bare("bare");
  std::ofstream(bare.path / "no-pop3.acf", std::ios::binary) << "MODE=Configuration\r\nLOGIN=jdoe\r\n";
  std::ofstream(bare.path / "registry.reg") << "REGEDIT4\n\n";
  fs::create_directories(bare.path / "c" / "WINDOWS");
  // A file without POP3= runs the account steps on any machine, and so looks for the phone book.
  r = KrnhOut("preview --no-phone-book " + (bare.path / "no-pop3.acf").string() + " --machine " + bare.path.string());
  // Missing parts are no error: the run ends with 0 and each one is told in the output.
  ASSERT_EQ(0, r.status) << r.out;
  for (const char* part :
       {"not found on this machine: host software", "not found on this machine: bookmark file",
        "not found on this machine: Favorites", "not found on this machine: phone book", "Can't find Phone Book APIs"})
    EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out;
}

// Without Dial-Up Networking the real module does not load at all (it imports
// rasapi32.dll): the preview says so beside what the module's code would do.
TEST(KrnhCli, PreviewWithoutThePhoneBookSaysTheModuleWouldNotLoad) {
  const std::string note = "the real NPKRNH.DLL does not load on this machine";
  // Both forms of output are checked, and the same command without --no-phone-book is the
  // counterpart, so the note must depend on that option and not stand there always.
  for (const char* json : {"", "--json "}) {
    Result without = KrnhOut(std::string("preview ") + json + "--no-phone-book " + Examples() + "/signup.acf");
    ASSERT_EQ(0, without.status) << without.out;
    EXPECT_TRUE(Contains(without.out, note)) << without.out;
    Result with = KrnhOut(std::string("preview ") + json + Examples() + "/signup.acf");
    ASSERT_EQ(0, with.status) << with.out;
    EXPECT_FALSE(Contains(with.out, note)) << with.out;
  }
}

TEST(KrnhCli, MachineInitThenPreviewSavesTheResultBack) {
  TempDir parent("kept");
  // The machine goes into a folder that does not exist yet, inside the scratch folder, because
  // machine init refuses one that already holds a machine.
  fs::path dir = parent.path / "machine";
  Result made = KrnhOut("machine init " + dir.string());
  ASSERT_EQ(0, made.status) << made.out;
  EXPECT_TRUE(fs::is_regular_file(dir / "registry.reg"));
  EXPECT_EQ(2, Krnh("machine init " + dir.string()).status);  // never over a machine

  Result first = KrnhOut("preview " + Examples() + "/signup.acf --machine " + dir.string() + " --save");
  ASSERT_EQ(0, first.status) << first.out;
  EXPECT_FALSE(Contains(first.out, "not found on this machine")) << first.out;
  EXPECT_TRUE(Contains(first.out, "Machine saved to")) << first.out;
  EXPECT_TRUE(Contains(Slurp(dir / "registry.reg"), ProviderDialUpEntry));
  // The folder c stands for drive C:, so this is the file the preview calls
  // C:\Kestrune\hostcfg.ini.
  std::string ini = Slurp(dir / "c" / "Kestrune" / "hostcfg.ini");
  EXPECT_TRUE(Contains(ini, "REGUSERID=")) << ini;
  EXPECT_TRUE(Contains(ini, "[Host]")) << ini;  // other sections kept

  // The second run starts from what the first saved: its bookmarks are found again.
  Result second = KrnhOut("preview " + Examples() + "/signup.acf --machine " + dir.string());
  ASSERT_EQ(0, second.status) << second.out;
  // The first run was saved, so the bookmarks of the same sign-up file are already present and no
  // lines are added. Without --save above, this run would append them again.
  EXPECT_FALSE(Contains(second.out, "lines appended")) << second.out;
}

TEST(KrnhCli, MakeWritesTheFileOrNothing) {
  TempDir dir("make");
  fs::path out = dir.path / "signup.acf";
  // The password comes through the pipe with \r\n at its end, which must not become part of it.
  // The first --dns becomes PRIMARY= and the second SECONDARY=, so their order counts.
  Result made = Krnh(
      "make --mode Configuration --login jdoe --password-stdin --dns 192.0.2.53 --dns 192.0.2.54 "
      "--home http://www.kestrune.net/ --domain kestrune.net --smtp mail.kestrune.net "
      "--pop3 pop.kestrune.net --nntp news.kestrune.net --folder Kestrune "
      "--link 'http://www.kestrune.net/,Kestrune Home' -o " +
          out.string(),
      "printf 's3cret\\r\\n' | ");
  ASSERT_EQ(0, made.status) << made.out;
  std::string file = Slurp(out);
  // The whole file is compared, which fixes the order of the keys, the \r\n line ends, the blank
  // added after the link's comma and the BOOKEND= that closes the folder.
  EXPECT_EQ(
      "MODE=Configuration\r\nLOGIN=jdoe\r\nPASSWORD=s3cret\r\nPRIMARY=192.0.2.53\r\nSECONDARY=192.0.2.54\r\n"
      "HOME=http://www.kestrune.net/\r\nDOMAIN=kestrune.net\r\nSMTP=mail.kestrune.net\r\nPOP3=pop.kestrune.net\r\n"
      "NNTP=news.kestrune.net\r\nFOLDER=Kestrune\r\n"
      "BOOK=http://www.kestrune.net/, Kestrune Home\r\nBOOKEND=\r\n",
      file);
  EXPECT_EQ(0, Krnh("lint --strict " + out.string()).status);

  // A refusal names the field and leaves the file it would have replaced as it was.
  Result refused = Krnh("make --mode Configuration --login 'jd MODE=x' --folder K --link 'http://x/a,b' -o " +
                        out.string() + " --home 'http://x/?NAME=y'");
  EXPECT_EQ(1, refused.status);
  EXPECT_TRUE(Contains(refused.out, "refused: loginName: holds MODE=")) << refused.out;
  EXPECT_TRUE(Contains(refused.out, "refused: homePage: holds NAME=")) << refused.out;
  EXPECT_TRUE(Contains(refused.out, "nothing written")) << refused.out;
  EXPECT_EQ(file, Slurp(out));
  // Only signup.acf may be in the folder, so a refused run must not leave a half-written or
  // temporary file beside it either.
  EXPECT_EQ(1u, (size_t)std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()));

  // A link needs its folder; a note for what lint still sees, and --strict refuses on it.
  EXPECT_EQ(2, Krnh("make --mode Cancel --link http://x/,A").status);
  Result noted = Krnh("make --mode Cancel --folder K --link 'http://x/?a=1&b=2,Search'");
  EXPECT_EQ(0, noted.status);
  EXPECT_TRUE(Contains(noted.out, "note: line 3: the URL holds \"&\"")) << noted.out;
  EXPECT_EQ(1, Krnh("make --strict --mode Cancel --folder K --link 'http://x/?a=1&b=2,Search'").status);
}

// Two folders, the first ending in a bookmark the sample machine has: each keeps its own
// header and end.
TEST(KrnhCli, MadeFileWithAPresentLastBookmarkKeepsBothFolders) {
  TempDir dir("folders");
  fs::path out = dir.path / "folders.acf";
  ASSERT_EQ(0, KrnhOut("make --mode Cancel --folder Zq9 --link 'http://home.netscape.com/,Netscape' --folder Yy8 "
                       "--link 'http://x/yy,Qq7' -o " +
                       out.string())
                   .status);
  Result shown = KrnhOut("preview " + out.string());
  ASSERT_EQ(0, shown.status) << shown.out;
  // The bookmark that is already present is left out, so the header of Zq9 is followed at once by
  // its end. Were that end lost with the bookmark, Yy8 would land inside Zq9.
  EXPECT_TRUE(Contains(shown.out,
                       "  | <DL><p>\n  | <DT><H3>Zq9</H3><DL><P>\n  |   </DL><P>\n  | <DT><H3>Yy8</H3><DL><P>\n"
                       "  |     <DT><A HREF=\"http://x/yy\">Qq7</A>\n  |   </DL><P>\n  | <DL><p>\n"))
      << shown.out;
}

// A folder whose header the subscriber's file has already: its new bookmarks go to the
// file's end. lint says so against a given bookmark file, and preview on such a machine.
TEST(KrnhCli, BookmarksOutsideTheirFolderAreShown) {
  TempDir dir("outside");
  const fs::path signup = dir.path / "s.acf", bookmarks = dir.path / "bookmark.htm";
  std::ofstream(signup, std::ios::binary)
      << "MODE=Cancel\r\nFOLDER=Old Folder\r\nBOOK=http://a/, Alpha\r\nBOOKEND=\r\n";
  // The header carries an ADD_DATE attribute, so the folder has to be recognised by its name and
  // not by comparing the whole line with one krnh would write.
  std::ofstream(bookmarks, std::ios::binary) << "<DL><p>\r\n<DT><H3 ADD_DATE=\"915148800\">Old Folder</H3>\r\n"
                                                "<DL><p>\r\n</DL><p>\r\n</DL><p>\r\n";
  EXPECT_EQ(0, Krnh("lint --strict " + signup.string()).status) << "the sample machine has no such folder";
  // The same sign-up file passed just above; only the given bookmark file differs, so the warning
  // must come from comparing the two.
  Result warned = Krnh("lint --strict --bookmarks " + bookmarks.string() + " " + signup.string());
  EXPECT_EQ(1, warned.status);
  EXPECT_TRUE(Contains(warned.out, "already has the folder \"Old Folder\"")) << warned.out;
  EXPECT_EQ(2, Krnh("lint --bookmarks " + (dir.path / "none.htm").string() + " " + signup.string()).status);

  const fs::path machine = dir.path / "machine";
  ASSERT_EQ(0, KrnhOut("machine init " + machine.string()).status);
  // machine init has already put a bookmark file there, and copy_file throws on an existing target
  // unless told to overwrite.
  fs::copy_file(bookmarks, machine / "c" / "Program Files" / "Netscape" / "Navigator" / "bookmark.htm",
                fs::copy_options::overwrite_existing);
  Result shown = KrnhOut("preview " + signup.string() + " --machine " + machine.string());
  ASSERT_EQ(0, shown.status) << shown.out;
  EXPECT_TRUE(Contains(shown.out, "  note: line 3: the subscriber's bookmark file already has the folder"))
      << shown.out;
}

TEST(KrnhCli, MakeFromJsonWithOptionsOverriding) {
  TempDir dir("makejson");
  std::ofstream(dir.path / "r.json") << R"({"configMode": "Add User", "loginName": "J\u00fcrgen", "pop3Server": "",
      "bookmarks": [{"folder": "Kestrune", "links": [{"url": "http://www.kestrune.net/", "name": "Home"}]}]})";
  // The record leaves the account's other values out on purpose: each named, in either form.
  const std::string allowed =
      " --allow-empty HOME --allow-empty PASSWORD= --allow-empty primaryDns --allow-empty "
      "SECONDARY --allow-empty DOMAIN= --allow-empty smtpServer --allow-empty POP3 "
      "--allow-empty NNTP=";
  // The option wins over the record: the login is jdoe and not the one from the file. Without -o
  // the file goes to standard output.
  Result made = KrnhOut("make --json " + (dir.path / "r.json").string() + " --login jdoe" + allowed);
  ASSERT_EQ(0, made.status) << made.out;
  // An empty value in the record still writes its line, POP3=, while values the record leaves out
  // write no line at all.
  EXPECT_EQ(
      "MODE=Add User\r\nLOGIN=jdoe\r\nPOP3=\r\nFOLDER=Kestrune\r\nBOOK=http://www.kestrune.net/, Home\r\n"
      "BOOKEND=\r\n",
      made.out);
  Result piped = KrnhOut("make --json -" + allowed, "cat " + (dir.path / "r.json").string() + " | ");
  ASSERT_EQ(0, piped.status);
  // The ü becomes the single byte FC, not the two bytes it has in UTF-8.
  EXPECT_TRUE(Contains(piped.out, "LOGIN=J\xFCrgen\r\n")) << piped.out;  // code page 1252
  // The record and the password can't both be read from standard input, so the pair counts as bad
  // options.
  EXPECT_EQ(2, Krnh("make --json - --password-stdin", "echo '{}' | ").status);
  Result broken = Krnh("make --json -", "echo '{\"user\": 1}' | ");
  EXPECT_EQ(2, broken.status);
  EXPECT_TRUE(Contains(broken.out, "user: no such field")) << broken.out;
}

// A file whose account steps would write a value empty over the subscriber's is written
// only when --allow-empty names each such key; values the host INI reader would read
// otherwise than the other settings are refused.
TEST(KrnhCli, MakeRefusesWhatWouldSilentlyEmptyOrChangeASetting) {
  TempDir dir("makeempty");
  const std::string out = (dir.path / "s.acf").string();
  const std::string links = " --folder K --link http://x/,A -o " + out;
  // With no account value given, one run must name each of the nine keys, so the engineer need not
  // find them one at a time.
  Result bare = Krnh("make --mode Configuration" + links);
  EXPECT_EQ(1, bare.status) << bare.out;
  for (const char* key :
       {"HOME=", "LOGIN=", "PASSWORD=", "PRIMARY=", "SECONDARY=", "DOMAIN=", "SMTP=", "POP3=", "NNTP="})
    EXPECT_TRUE(Contains(bare.out, std::string("refused: ") + key)) << key << "\n" << bare.out;
  EXPECT_TRUE(Contains(bare.out, "--allow-empty HOME=")) << bare.out;
  EXPECT_FALSE(fs::exists(out));
  // An empty value is as good as a missing one to the account steps.
  Result empty = Krnh(
      "make --mode 'Add User' --home '' --allow-empty LOGIN --allow-empty PASSWORD --allow-empty PRIMARY "
      "--allow-empty SECONDARY --allow-empty DOMAIN --allow-empty SMTP --allow-empty POP3 "
      "--allow-empty NNTP" +
      links);
  EXPECT_EQ(1, empty.status) << empty.out;
  EXPECT_TRUE(Contains(empty.out, "refused: HOME= is empty")) << empty.out;
  EXPECT_EQ(0, Krnh("make --mode Cancel" + links).status) << "a Cancel file runs no account step";

  // Status 2 marks options that can't be used as given, such as a link before its folder, and
  // status 1 a value that was understood but refused.
  struct {
    const char* args;
    int status;
    const char* says;
  } refused[] = {{"make --mode Cancel --link 'http://x/, Home' --folder K", 2, "give the --folder it stands in first"},
                 {"make --mode Cancel --folder K --link 'http://x/, Home'", 1, "starts with a blank"},
                 {"make --mode Cancel --login '\"jdoe\"'", 1, "loginName: stands in quotes"},
                 {"make --mode Cancel --home \"'http://x/'\"", 1, "homePage: stands in quotes"},
                 {"make --mode Cancel --allow-empty HOMEPAGE", 2, "--allow-empty HOMEPAGE: no key"},
                 {"make --mode Cancel --password-stdin", 2, "empty password"}};
  for (const auto& c : refused) {
    // The input is a bare line end for every case. Only --password-stdin asks for it, and once the
    // line end is removed the password is empty.
    Result r = Krnh(std::string(c.args) + " -o " + out, "printf '\\r\\n' | ");
    EXPECT_EQ(c.status, r.status) << c.args << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, c.says)) << c.args << "\n" << r.out;
  }
}

// The written file holds a password: its owner's alone, and an existing file's mode is
// never loosened.
TEST(KrnhCli, MakeWritesTheFileForItsOwnerOnly) {
  TempDir dir("makemode");
  const fs::path out = dir.path / "s.acf";
  const std::string args = "make --mode Cancel --login jdoe -o " + out.string();
  ASSERT_EQ(0, Krnh(args, "umask 022; ").status);
  // Under umask 022 an ordinary new file could be read by everyone, so owner read and write alone
  // shows that krnh narrows the mode itself.
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(out).permissions());
  for (fs::perms before :
       {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
        fs::perms::owner_read}) {
    // The mode is set on the file from the run before, so this run replaces an existing one. The
    // second mode has no write permission, even for the owner, and replacing the file must still
    // succeed.
    fs::permissions(out, before);
    ASSERT_EQ(0, Krnh(args, "umask 022; ").status);
    // The result is the old mode cut down to the owner's bits: 0644 becomes 0600, and 0400 stays
    // 0400 and does not gain write permission.
    EXPECT_EQ(before & (fs::perms::owner_read | fs::perms::owner_write), fs::status(out).permissions());
  }
}

// Standard output that cannot be written is a failure, for every command that prints.
TEST(KrnhCli, AFailedWriteToStandardOutputExitsOne) {
  // The argument '$Tb' stands in single quotes so that the shell passes the dollar sign on and
  // does not look for a variable.
  for (const std::string& args : {std::string("make --mode Cancel"), "lint " + Examples() + "/signup.acf",
                                  "lint --json " + Examples() + "/signup.acf", "preview " + Examples() + "/signup.acf",
                                  std::string("scramble --index 3 pw"), std::string("unscramble '$Tb'"),
                                  std::string("--help"), std::string("--version"), std::string("help make")}) {
    // Every write to /dev/full fails as if the disk were full. The order of the redirections
    // matters: standard error is first joined to the captured output, then standard output alone
    // goes to the device. The other way round, the message would be lost too.
    Result r = Shell(std::string("(") + KRNH_TOOL + " " + args + " 2>&1 >/dev/full)");
    EXPECT_EQ(1, r.status) << args << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "krnh: cannot write standard output")) << args << "\n" << r.out;
  }
}

}  // namespace
