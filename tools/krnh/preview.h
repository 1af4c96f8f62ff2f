// krnh preview: the real configuration run on a simulated machine.
#pragma once

#include <string>
#include <vector>

namespace krnh {

extern const char* kPreviewHelp;
int Preview(const std::vector<std::string>& args);

}  // namespace krnh
