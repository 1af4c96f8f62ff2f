// Keys and signatures with OpenSSL's library; the check itself is the module's.
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/krnh/signing.h"

namespace krnh {
namespace {

// ERR_get_error takes the oldest entry of OpenSSL's queue, usually the cause. The rest is cleared
// so that a later message cannot report an error from this failure.
std::string OpenSslError() {
  unsigned long e = ERR_get_error();
  char text[256] = "";
  if (e) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  return e ? text : "unknown error";
}

// One deleter with an overload for each OpenSSL type, so Owned frees the right way on every early
// return.
struct Closer {
  void operator()(BIO* b) const { BIO_free(b); }
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
template <typename T>
using Owned = std::unique_ptr<T, Closer>;

// Shared by reading a public key and signing with a private one, so both take the same sizes. Both
// limits are included: 2048 and 4096 pass, 1024 does not.
bool SizeTaken(const EVP_PKEY* key, const std::string& path, std::string* error) {
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
    *error = path + " is not an RSA key";
    return false;
  }
  int bits = EVP_PKEY_get_bits(key);
  if (bits < 2048 || bits > 4096) {
    *error = path + " is a " + std::to_string(bits) + "-bit key, not one of 2048 to 4096 bits";
    return false;
  }
  return true;
}

// Creates path or fails: with O_EXCL an existing file, or even a dangling symbolic link, is an
// error. After a failed write the partial file is removed, so false leaves nothing new behind.
bool WriteNew(const std::string& path, mode_t mode, const std::string& text, std::string* error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = "cannot make " + path + ": " + strerror(errno);
    return false;
  }
  // The umask may have taken bits from the mode given to open: under 077, 0644 would become 0600.
  // This sets the mode exactly.
  fchmod(fd, mode);
  // One write call must take everything; a short count is treated as failure and not continued.
  bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  // close stands first in the condition so that it runs even when the write has failed.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    *error = "cannot write " + path;
    unlink(path.c_str());
  }
  return ok;
}

// Copies by length, not up to a NUL, as ReadPublicKeyFile also uses it for a binary blob.
std::string Pem(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, n > 0 ? (size_t)n : 0);
}

}  // namespace

bool CanSign() { return true; }

// Turns the PEM key into a PUBLICKEYBLOB, the form BuildPublicKey delivers, so CheckBytes can take
// either. ok is set last: every early return leaves it false with an error.
PublicKey ReadPublicKeyFile(const std::string& path) {
  PublicKey key;
  Owned<BIO> in(BIO_new_file(path.c_str(), "r"));
  // A file that cannot be opened leaves in null and so ends in the same message as bad PEM.
  Owned<EVP_PKEY> pkey(in ? PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!pkey) {
    key.error = path + " is not a public key in PEM form: " + OpenSslError();
    return key;
  }
  if (!SizeTaken(pkey.get(), path, &key.error)) return key;
  Owned<BIO> out(BIO_new(BIO_s_mem()));
  if (!out || i2b_PublicKey_bio(out.get(), pkey.get()) <= 0) {
    key.error = path + ": " + OpenSslError();
    return key;
  }
  std::string blob = Pem(out.get());
  key.blob.assign(blob.begin(), blob.end());
  key.ok = true;
  return key;
}

// Expects bytes that SignRefusal has passed. The signature is made over all of them, and its line
// is then appended; *signedBytes is set only on success.
bool Sign(const std::string& keyPath, const std::string& bytes, std::string* signedBytes, std::string* error) {
  Owned<BIO> in(BIO_new_file(keyPath.c_str(), "r"));
  Owned<EVP_PKEY> pkey(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!pkey) {
    *error = keyPath + " is not a private key in PEM form (a key with a pass phrase is not taken): " + OpenSslError();
    return false;
  }
  if (!SizeTaken(pkey.get(), keyPath, error)) return false;
  Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
  size_t length = 0;
  // The first EVP_DigestSign, without a buffer, only asks how much room the signature needs.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, (const unsigned char*)bytes.data(), bytes.size()) != 1) {
    *error = "cannot sign with " + keyPath + ": " + OpenSslError();
    return false;
  }
  std::vector<unsigned char> signature(length);
  // This call signs and sets length to the bytes really written, which the loop below uses.
  if (EVP_DigestSign(ctx.get(), signature.data(), &length, (const unsigned char*)bytes.data(), bytes.size()) != 1) {
    *error = "cannot sign with " + keyPath + ": " + OpenSslError();
    return false;
  }
  // Two lowercase digits a byte, high half first: 0xA7 becomes "a7". A 2048-bit key gives 256
  // bytes and so 512 digits.
  static const char kDigits[] = "0123456789abcdef";
  std::string line = "SIGNATURE=";
  for (size_t i = 0; i < length; ++i) {
    line += kDigits[signature[i] >> 4];
    line += kDigits[signature[i] & 15];
  }
  // The signature line ends as the file's lines do.
  const bool crlf = bytes.size() > 1 && bytes[bytes.size() - 2] == '\r';
  *signedBytes = bytes + line + (crlf ? "\r\n" : "\n");
  return true;
}

// Makes both PEM texts in memory first and touches the disk only when both are complete.
bool GenerateKeyPair(const std::string& prefix, int bits, std::string* error) {
  const std::string keyPath = prefix + ".key", pubPath = prefix + ".pub";
  struct stat st;
  // Both names are tested before the slow key generation, and lstat also notices a dangling link.
  // WriteNew's O_EXCL still catches a file that appears in between.
  for (const std::string& p : {keyPath, pubPath}) {
    if (lstat(p.c_str(), &st) == 0) {
      *error = p + " is there already: it is never overwritten";
      return false;
    }
  }
  if (bits < 2048 || bits > 4096) {
    *error = "--bits " + std::to_string(bits) + ": 2048 to 4096 bits are taken";
    return false;
  }
  Owned<EVP_PKEY> pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", (size_t)bits));
  Owned<BIO> priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
  // No cipher is given, so the private key's PEM is unencrypted; the file mode is what restricts
  // it.
  if (!pkey || !priv || !pub ||
      PEM_write_bio_PrivateKey(priv.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), pkey.get()) != 1) {
    *error = "cannot make the key: " + OpenSslError();
    return false;
  }
  if (!WriteNew(keyPath, 0600, Pem(priv.get()), error)) return false;
  if (!WriteNew(pubPath, 0644, Pem(pub.get()), error)) {
    // Half a pair is of no use, and a .key left behind would block the next try with the same
    // prefix.
    unlink(keyPath.c_str());
    return false;
  }
  return true;
}

}  // namespace krnh
