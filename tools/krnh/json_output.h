// The machine-readable forms of lint and preview: one JSON document each, described by
// docs/krnh-output.schema.json. Texts are the module's code page 1252 bytes as Unicode.
#pragma once

#include <nlohmann/json.hpp>

#include "tools/krnh/lint.h"

namespace krnh {

nlohmann::ordered_json LintJson(const LintResult& lint, bool showSecrets);
// The document as text. Every text in it is converted already; a byte that is still no
// UTF-8 (in a path given on the command line, say) is replaced rather than ending the run.
std::string DumpJson(const nlohmann::ordered_json& doc);

}  // namespace krnh
