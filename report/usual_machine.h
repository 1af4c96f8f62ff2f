// A subscriber's machine as Windows usually lays it out: the demo's sample machine has
// this layout, and krnh measures a sign-up file's paths against it.
#pragma once

namespace krnh {

const char kUsualFavorites[] = "C:\\WINDOWS\\Favorites";
// The bookmark file a fresh browser leaves, as its lines read.
const char kUsualBookmarkFile[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "<DL><p>\n"
    "    <DT><A HREF=\"http://home.netscape.com/\">Netscape</A>\n"
    "</DL><p>\n";

}  // namespace krnh
