// How a secret shows in every report: the change report, the sign-up report, the demo's
// digest, krnh lint and krnh preview.
#pragma once

#include <string>

namespace krnh {

// Eight stars for a secret, whatever its length; nothing for an empty one.
std::string Mask(const std::string& secret);

// Where the secret text of a sign-up file's line starts: right after the first key the
// module's key table marks secret, wherever it stands in the line and whichever key
// decides the line; npos when the line holds no such key.
size_t SecretStart(const std::string& line);

// The line with its secret text masked.
std::string MaskLine(const std::string& line);

}  // namespace krnh
