// Page layouts, the layout switches and page breaks of the body, and the rough estimate of
// where on the page the text stands.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// Layout 0, which every document has: false when memory is short.
bool CreateFirstLayout(TarnlyWriter& w);
// Appends a layout made from layout 0 and the page set-up in force; its index, or -1 when 20
// layouts exist.
int NewLayout(TarnlyWriter& w);
// A new layout, switched to (forced: with its switch tag even before any body text).
void StartLayout(TarnlyWriter& w, bool forced);
// Selects a layout: after body text (or forced) with the switch tag <:p</@>n>, n its index
// ("Standard" for 0); before any, as the layout the document starts with.
void SwitchLayout(TarnlyWriter& w, int index, bool forced);
// The tab stops of the formatting state distributed over the layout's columns.
void LayoutTabs(TarnlyWriter& w, int index);
// The margins changed in the text taken into the layout.
void LayoutMargins(TarnlyWriter& w, int index);

// The page break that HardPageBreak left pending: the paragraph ends and <:p > (or a layout
// switch) begins the next one.
void WritePageBreak(TarnlyWriter& w);

// The position estimate.
int64_t LineHeight(const TarnlyWriter& w);
void AdvanceColumns(TarnlyWriter& w, int n);
void AdvanceLine(TarnlyWriter& w);
void NewPage(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
