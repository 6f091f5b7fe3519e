// The paragraph's tab stops: the default stops, the paragraph's own list, and the ruler
// records, written only when the stops differ from those written last.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Stops at 0, d, 2d, ... (d the default tab width) up to the first one beyond the text width.
void ResetTabStops(RtfReader& r);
// Adds the default stops the paragraph needs beyond its own and writes TabStopScale and
// TabStopTable, unless the stops equal those written last.
void EmitTabTable(RtfReader& r);
// A left stop at position p (twips from the left margin) unless one stands there.
void InsertTabStop(RtfReader& r, int32_t p);
void ClearTabStops(RtfReader& r);
// TabStopScale and TabStopTable for a list, whatever was written before.
void WriteTabList(const RtfReader& r, const TabList& list);
// Writes a style's stops (at most 20 left stops) in place of the paragraph's, and leaves the
// paragraph's own in the table.
void EmitStyleTabs(RtfReader& r, const TabList& style_stops);

// Around headers, footers and footnotes.
void SaveTabState(RtfReader& r, TabSnapshot& into);
void RestoreTabState(RtfReader& r, const TabSnapshot& from);

// Handlers of \tqr \tqc \tqdec, \tldot \tlhyph \tlul \tlth, \tx, \deftab, and \tab and the
// tab byte (code 0: no delimiter follows).
int SetTabKind(RtfReader& r, int id, int code);
int SetTabLeader(RtfReader& r, int id, int code);
int AddTabPosition(RtfReader& r, int id, int code);
int SetDefaultTab(RtfReader& r, int id, int code);
int TabCharacter(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
