// Bookmarks: their starts and limits as the text meets them, written at the end as Word's
// three bookmark tables (names, first positions, limits).
#pragma once

#include <cstdint>
#include <string>

namespace word6::writer {

// A bookmark's first position (a name already met is left as it is), its limit (for a
// bookmark still open), or both at one point. Names match without regard to ASCII case.
void BookmarkStart(const std::string& name, int32_t position);
void BookmarkEnd(const std::string& name, int32_t position);
void BookmarkPoint(const std::string& name, int32_t position);
// The tables, at the stream's position; nothing when there is no bookmark.
void WriteBookmarkTables();

}  // namespace word6::writer
