/*
 * Puts keygen, sign and verify on a CLI11 command line and runs the one that was parsed.
 * AddSigningCommands binds the options to fields of a SigningCommands, parsing fills them, and
 * RunSigningCommand passes them to the matching handler, whose return value is the exit status.
 * The same object must therefore live from registration through parsing to the run. Messages about
 * failures go to stderr, results to stdout.
 */
#include "tools/krnh/signing_commands.h"

#include <cstdio>

#include "tools/krnh/input.h"
#include "tools/krnh/signing.h"
#include "tools/krnh/system.h"

namespace krnh {
namespace {

// Every failure is status 1, be it an existing file, a refused size or a write error. On success
// only the file names are printed, not the key.
int Keygen(const SigningCommands& c) {
  std::string error;
  if (!GenerateKeyPair(c.prefix, c.bits, &error)) {
    fprintf(stderr, "krnh keygen: %s\n", error.c_str());
    return 1;
  }
  printf(
      "krnh keygen: %s.key (private: keep it on the sign-up server only) and %s.pub "
      "(for KRNH_SIGNUP_PUBLIC_KEY)\n",
      c.prefix.c_str(), c.prefix.c_str());
  return 0;
}

// Status 1 is kept for files that SignRefusal turns down; unreadable input, a bad key and failed
// output are 2. All checks and the signing come before the first output byte, which is what lets
// the messages say that nothing was written.
int SignFile(const SigningCommands& c) {
  Input in = ReadInput(c.file);
  if (!in.ok) {
    fprintf(stderr, "krnh sign: %s\n", in.error.c_str());
    return 2;
  }
  // Sign itself tests neither for an existing signature line nor for the last line end, so this
  // has to run before it.
  std::string why = SignRefusal(in.bytes);
  if (!why.empty()) {
    fprintf(stderr, "krnh sign: refused: %s; nothing written\n", why.c_str());
    return 1;
  }
  std::string signedBytes, error;
  if (!Sign(c.key, in.bytes, &signedBytes, &error)) {
    fprintf(stderr, "krnh sign: %s; nothing written\n", error.c_str());
    return 2;
  }
  if (c.output.empty() || c.output == "-") {
    // The signature covers exact bytes: a line end translated on the way out would make it fail.
    BinaryStream(stdout);
    fwrite(signedBytes.data(), 1, signedBytes.size(), stdout);
    // Output is buffered, so a write error may show only at the flush.
    return fflush(stdout) == 0 ? 0 : 2;
  }
  if (!WriteFileWhole(c.output, signedBytes, &error)) {
    fprintf(stderr, "krnh sign: cannot write %s: %s\n", c.output.c_str(), error.c_str());
    return 2;
  }
  return 0;
}

int VerifyFile(const SigningCommands& c) {
  // A key given with --pub replaces the build's key entirely; there is no falling back from one to
  // the other.
  PublicKey key = c.pub.empty() ? BuildPublicKey() : ReadPublicKeyFile(c.pub);
  // Two cases end here: ok is false when the key file could not be used, while ok with an empty
  // blob means a build without a key. Stopping now gives status 2; CheckBytes with an empty blob
  // would lead to status 1.
  if (!key.ok || key.blob.empty()) {
    fprintf(stderr, "krnh verify: %s\n",
            key.ok ? "this build has no key (KRNH_SIGNUP_PUBLIC_KEY); give --pub PUB" : key.error.c_str());
    return 2;
  }
  Input in = ReadInput(c.file);
  if (!in.ok) {
    fprintf(stderr, "krnh verify: %s\n", in.error.c_str());
    return 2;
  }
  SignatureVerdict verdict = CheckBytes(in.bytes, key);
  const std::string name = c.file == "-" ? "standard input" : c.file;
  printf("%s: %s\n", name.c_str(), VerdictText(verdict));
  // Any verdict but good is 1, a missing signature line and an unavailable CryptoAPI included.
  return verdict == kSignatureGood ? 0 : 1;
}

}  // namespace

void AddSigningCommands(CLI::App& app, SigningCommands& c) {
  // Where signing is not available, keygen and sign keep their null pointers, which Parsed and
  // RunSigningCommand test before use.
  if (CanSign()) {
    c.keygen = app.add_subcommand("keygen", "make a key pair for signed sign-up files");
    c.keygen->add_option("--out", c.prefix, "PREFIX: writes PREFIX.key and PREFIX.pub")->required();
    // CLI11 turns sizes outside the range away while parsing; GenerateKeyPair checks the same
    // limits again for other callers.
    c.keygen->add_option("--bits", c.bits, "the RSA key's size (default 3072)")->check(CLI::Range(2048, 4096));
    c.keygen->footer(
        "PREFIX.key is the private key, mode 0600: it stays on the sign-up server. PREFIX.pub\n"
        "goes into the provider file (KRNH_SIGNUP_PUBLIC_KEY). Neither file is ever overwritten.\n"
        "Exit status: 0 made, 1 not made.");

    c.sign = app.add_subcommand("sign", "add the provider's signature line to a sign-up file");
    c.sign->add_option("--key", c.key, "the private key (PEM, as krnh keygen makes it)")->required();
    c.sign->add_option("FILE", c.file, "the sign-up file; - for standard input")->required();
    c.sign->add_option("-o,--output", c.output, "the file to write; standard output without it");
    c.sign->footer(
        "Writes FILE with a last line SIGNATURE= and the RSA SHA-256 signature of every byte\n"
        "before it (docs/signup-file.md). Refuses a file that holds a signature line already or\n"
        "whose last line has no line end. Exit status: 0 signed, 1 refused, 2 bad key or input.");
  }
  c.verify = app.add_subcommand("verify", "check a sign-up file's signature as the module does");
  // sign and verify store FILE in the same field, c.file.
  c.verify->add_option("FILE", c.file, "the sign-up file; - for standard input")->required();
  c.verify->add_option("--pub", c.pub, "the public key (PEM) instead of this build's");
  c.verify->footer(
      "Checks the signature line with the module's own code and CryptoAPI (krnh --version\n"
      "shows the build's key). Exit status: 0 the signature is good, 1 it is not, 2 no key\n"
      "or the file cannot be read.");
}

// verify is the fallthrough, without a test of its own, so call this only after Parsed() has
// returned true.
int RunSigningCommand(const SigningCommands& c) {
  if (c.keygen && c.keygen->parsed()) return Keygen(c);
  if (c.sign && c.sign->parsed()) return SignFile(c);
  return VerifyFile(c);
}

}  // namespace krnh
