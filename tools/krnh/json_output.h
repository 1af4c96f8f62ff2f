// The machine-readable forms of lint and preview: one JSON document each, described by
// docs/krnh-output.schema.json. Texts are the module's code page 1252 bytes as Unicode.
#pragma once

#include <nlohmann/json.hpp>

#include "krnh/lint.h"

namespace krnh {

nlohmann::ordered_json LintJson(const LintResult& lint, bool showSecrets);

}  // namespace krnh
