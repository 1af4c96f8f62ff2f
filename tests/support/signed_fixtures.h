// The signature fixtures of tests/plugin/signed (krnh_signed_fixtures in CMake): their
// bytes, read past any simulated machine, and their keys as CryptoAPI blobs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "signed_keys.h"

namespace krnhtest {

inline std::string SignedFixturePath(const std::string& name) { return std::string(KRNH_SIGNED_DIR) + "/" + name; }

// The bytes of a fixture; empty when there is no such file.
inline std::string SignedFixture(const std::string& name) {
  std::ifstream in(SignedFixturePath(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace krnhtest
