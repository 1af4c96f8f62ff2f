#include "tools/krnh/json_output.h"

#include <set>

#include "report/cp1252.h"
#include "report/mask.h"
#include "tools/krnh/fields.h"

namespace krnh {

namespace {

nlohmann::ordered_json Warnings(const std::vector<LintWarning>& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const LintWarning& w : list) out.push_back({{"code", w.code}, {"message", w.message}, {"instead", w.instead}});
  return out;
}

}  // namespace

std::string DumpJson(const nlohmann::ordered_json& doc) {
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

nlohmann::ordered_json LintJson(const LintResult& lint, bool showSecrets) {
  nlohmann::ordered_json doc;
  doc["krnh"] = "lint";
  doc["file"] = Utf8FromCp1252(lint.name);
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (const LintLine& l : lint.lines) {
    nlohmann::ordered_json line = {{"number", l.number}, {"text", Utf8FromCp1252(l.text)}, {"outcome", l.outcome}};
    if (l.outcome == "applied") {
      line["key"] = l.key;
      line["field"] = l.field;
      line["value"] = Utf8FromCp1252(l.value);
      line["secret"] = l.secret;
    }
    line["warnings"] = Warnings(l.warnings);
    lines.push_back(line);
  }
  doc["lines"] = lines;
  doc["fileWarnings"] = Warnings(lint.fileWarnings);
  doc["warningCount"] = lint.warnings;
  doc["signature"] = lint.signature;

  // What the run gets: every field of ConfigSettings after the whole file. A field whose
  // last line took its value from a line's secret text is masked as that line is.
  std::set<std::string> secretFields;
  for (const LintLine& l : lint.lines) {
    if (l.outcome != "applied" || l.field.empty()) continue;
    if (l.secret) secretFields.insert(l.field);
    else secretFields.erase(l.field);
  }
  nlohmann::ordered_json settings = nlohmann::ordered_json::object();
  const ConfigSettings& s = lint.reading.settings;
  for (int key = 0; key < kConfigKeyCount; ++key) {
    const FieldInfo& f = FieldOf(key);
    if (!f.member || settings.contains(f.name)) continue;
    std::string value = (s.*f.member).c_str();
    bool secret = f.kind == kSecretField || secretFields.count(f.name);
    settings[f.name] = Utf8FromCp1252(secret && !showSecrets ? Mask(value) : value);
  }
  settings["pop3Given"] = s.pop3Given;
  doc["settings"] = settings;
  nlohmann::ordered_json folders = nlohmann::ordered_json::array();
  for (const std::string& f : lint.reading.folders) folders.push_back(Utf8FromCp1252(f));
  doc["folders"] = folders;
  nlohmann::ordered_json bookmarks = nlohmann::ordered_json::array();
  for (const Bookmark& b : lint.reading.bookmarks)
    bookmarks.push_back(
        {{"folder", Utf8FromCp1252(b.folder)}, {"url", Utf8FromCp1252(b.url)}, {"name", Utf8FromCp1252(b.name)}});
  doc["bookmarks"] = bookmarks;
  return doc;
}

}  // namespace krnh
