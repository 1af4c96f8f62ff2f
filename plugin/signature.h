// The provider's signature on a delivered file: its last line is "SIGNATURE=" and the
// lowercase hex of an RSA PKCS#1 v1.5 SHA-256 signature over every byte before that line.
// Checked through Windows' CryptoAPI, so the module carries no crypto of its own.
#pragma once

#include <cstdio>

#include "platform/win32.h"

enum SignatureVerdict {
  kSignatureGood,
  kSignatureNone,          // no signature line
  kSignatureContentAfter,  // a signature line, and lines after it
  kSignatureTwice,         // more than one signature line
  kSignatureBadHex,        // not lowercase hex as long as the key's modulus
  kSignatureWrong,         // the key does not verify it over the bytes before it
  kSignatureNoProvider,    // this Windows cannot check it: no AES provider, no SHA-256
  kSignatureUnreadable,    // the file cannot be opened held or read whole
};

// Where a file's signature line is: the signed part is bytes[0, signedLength).
struct SignatureLine {
  DWORD signedLength;
  const char* hex;
  DWORD hexLength;
};

// Finds the one signature line ending the bytes: kSignatureGood (line filled in, the
// signature itself not yet checked), kSignatureNone, kSignatureContentAfter or
// kSignatureTwice. A signature line is a line starting "SIGNATURE="; only its own line
// end (LF or CR LF) may follow it.
SignatureVerdict FindSignatureLine(const char* bytes, DWORD length, SignatureLine* line);

// The verdict on the bytes of a file, with the key as CryptoAPI's PUBLICKEYBLOB.
SignatureVerdict CheckSignature(const BYTE* key, DWORD keySize, const char* bytes, DWORD length);

// Opens the delivered file held (platform/files.h), reads it whole in binary and checks
// it. On kSignatureGood *stream is that same open file, back at its start as text, for
// the run to read: no other program can have changed it in between. Otherwise the file
// is closed and *stream is null.
SignatureVerdict OpenSignedFile(const char* path, const BYTE* key, DWORD keySize, FILE** stream);
