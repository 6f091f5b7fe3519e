// Contents and index entries (<:X ...> with their quoted texts) and bookmarks (<:Z...>).
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// Entry kinds from this value on are index entries; contents entries are limited below it.
inline constexpr int kIndexKindLimit = 20;

// Closes an entry whose text followed its record: the copy of the text goes into the
// paragraph as the entry's quoted text.
void CloseQuotedRun(TarnlyWriter& w);
// At the end of the input: an entry still open is closed.
void CloseOpenEntry(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
