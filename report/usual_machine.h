// A subscriber's machine as Windows usually lays it out: the demo's sample machine has
// this layout, and krnh measures a sign-up file's paths against it.
#pragma once

namespace krnh {

const char kUsualFavorites[] = "C:\\WINDOWS\\Favorites";

}  // namespace krnh
