/*
 * Finds the earliest place where a secret key's text ends in a line and puts stars in place of
 * everything after it.
 */
#include "report/mask.h"

#include "config/config_keys.h"

namespace krnh {

std::string Mask(const std::string& secret) { return secret.empty() ? "" : "********"; }

size_t SecretStart(const std::string& line) {
  size_t start = std::string::npos;
  for (const ConfigKey& key : kConfigKeys) {
    if (!key.secret) continue;
    size_t at = line.find(key.text);
    // The smallest end wins, so text after the first secret key is masked, later keys included.
    if (at != std::string::npos && at + (size_t)key.length < start) start = at + (size_t)key.length;
  }
  return start;
}

std::string MaskLine(const std::string& line) {
  size_t start = SecretStart(line);
  return start == std::string::npos ? line : line.substr(0, start) + Mask(line.substr(start));
}

}  // namespace krnh
