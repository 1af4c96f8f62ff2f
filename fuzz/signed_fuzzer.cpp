// Signed files: any bytes as the delivered file of a build with a key (the published test
// key). The check's verdict must be what the format and OpenSSL say; an accepted file must
// reach the reader whole, from the file held since the check, and be gone after; a refused
// one must be left as it came, unread, with the box's text.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <string>

#include "config/bookmarks.h"
#include "config/parser.h"
#include "fuzz_machine.h"
#include "plugin/signature.h"
#include "plugin/signed_file.h"
#include "signed_keys.h"
#include "winsim/winsim.h"

using fuzzmachine::Check;

namespace {

// Reads the public key once per process, on the first call, and keeps it for every later input
// without freeing it. A file that cannot be opened or parsed leaves null for good, so the entry
// point checks for null before anything else uses the key.
EVP_PKEY* TestKey() {
  static EVP_PKEY* key = [] {
    FILE* f = fopen(KRNH_SIGNED_DIR "/test-a.pub", "r");
    EVP_PKEY* k = f ? PEM_read_PUBKEY(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) fclose(f);
    return k;
  }();
  return key;
}

// The format, read straight from its description.
SignatureVerdict Model(const std::string& in) {
  std::string body = in;
  // Takes one line ending off the end, LF first and then the CR before it. Only one goes: a
  // signature line followed by two LFs leaves an empty last line, which counts as content after
  // the signature.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  if (!body.empty() && body.back() == '\r') body.pop_back();
  // A newline at the very end gives a start equal to body.size(), which compare accepts and finds
  // unequal.
  std::vector<size_t> starts = {0};
  for (size_t i = 0; i < body.size(); ++i)
    if (body[i] == '\n') starts.push_back(i + 1);
  int signatures = 0;
  size_t lastSignature = 0;
  for (size_t s : starts)
    if (body.compare(s, 10, "SIGNATURE=") == 0) ++signatures, lastSignature = s;
  if (!signatures) return kSignatureNone;
  // This test comes before the count, so two signature lines followed by other text give
  // kSignatureContentAfter, not kSignatureTwice.
  if (lastSignature != starts.back()) return kSignatureContentAfter;
  if (signatures > 1) return kSignatureTwice;
  const std::string hex = body.substr(lastSignature + 10);
  // Exactly 512 lower-case digits are required, two for each of the 256 bytes, so std::stoi below
  // cannot throw.
  if (hex.size() != 512 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return kSignatureBadHex;
  unsigned char signature[256];
  for (size_t i = 0; i < 256; ++i) signature[i] = (unsigned char)std::stoi(hex.substr(2 * i, 2), nullptr, 16);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The signed bytes run from the start of the file up to the signature line, including the
  // newline before it. Trimming touched only the end of body, so the offset holds for the
  // untrimmed input too.
  const bool good =
      EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, TestKey()) == 1 &&
      EVP_DigestVerify(ctx, signature, sizeof signature, (const unsigned char*)in.data(), lastSignature) == 1;
  EVP_MD_CTX_free(ctx);
  return good ? kSignatureGood : kSignatureWrong;
}

// Both are set afresh for each input; g_settings must point at live settings before ReadingRun is
// called.
int g_runs;
ConfigSettings* g_settings;

void ReadingRun(const char* path, FILE* opened) {
  ++g_runs;
  BookmarkState bookmarks;
  LoadExistingBookmarks(bookmarks);
  ReadAutoConfigFile(path, *g_settings, bookmarks, opened);
  FinishBookmarks(bookmarks);
}

}  // namespace

// Puts the same bytes through the in-memory check and then through the file on disk. Only the
// model's verdict decides which outcome is demanded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Check(TestKey() != nullptr, "the test key cannot be read", input);
  fuzzmachine::Fresh();
  fuzzmachine::PutFile(fuzzmachine::DeliveredPath(), input);
  fuzzmachine::Start();

  const SignatureVerdict want = Model(input);
  const SignatureVerdict got = CheckSignature(kTestKeyA, sizeof kTestKeyA, input.data(), (DWORD)input.size());
  Check(got == want, "the check says " + std::to_string(got) + ", the format " + std::to_string(want), input);

  ConfigSettings settings;
  g_settings = &settings;
  g_runs = 0;
  const char* refusal = nullptr;
  // A null return skips the reader, so g_runs stays 0 for a refused file.
  if (FILE* checked = OpenCheckedFile(fuzzmachine::DeliveredPath(), kTestKeyA, sizeof kTestKeyA, &refusal))
    ReadingRun(fuzzmachine::DeliveredPath(), checked);
  Check(winsim::OpenCryptHandles() == 0, "CryptoAPI handles left open", input);
  if (want == kSignatureGood) {
    Check(g_runs == 1, "an accepted file did not reach the reader once", input);
    const hardening::ModelSettings read = hardening::ModelRead(input);
    Check(std::string(settings.loginName.c_str()) == read.loginName &&
              std::string(settings.password.c_str()) == read.password &&
              std::string(settings.configMode.c_str()) == read.configMode,
          "the reader did not get the file as it was checked", input);
    Check(!fuzzmachine::Exists(fuzzmachine::DeliveredPath()), "an accepted file is still there", input);

  } else {
    std::string after;
    Check(g_runs == 0, "a refused file was read", input);
    Check(fuzzmachine::GetFile(fuzzmachine::DeliveredPath(), &after) && after == input, "a refused file was changed",
          input);
    // Null is tested first because a std::string must not be built from a null pointer.
    Check(refusal && std::string(refusal) == KRNH_UNSIGNED_FILE_MESSAGE, "a refused file without its box's text",
          input);
  }
  fuzzmachine::CheckMachine(input);
  return 0;
}
