// Frames, tables, text columns and pictures: the "[frm]" sections of the document's head,
// the anchor tags in its text and the "[Embedded]" part after it.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// The section writers.
void WriteFrameSection(TarnlyWriter& w);
void WritePictureSection(TarnlyWriter& w, ObjectEntry& entry);
void WriteTableHead(TarnlyWriter& w);
void WriteColumnLine(TarnlyWriter& w);
void WriteCellLine(TarnlyWriter& w, int queue);
void WriteSpanLine(TarnlyWriter& w, int32_t row, int32_t cell, int32_t part, int32_t count,
                   int queue);
void ResetSpans(TarnlyWriter& w);
void AddSpan(TarnlyWriter& w, int32_t cell);
int32_t SpanIndex(TarnlyWriter& w, int32_t cell);
int32_t CellBorderFlags(int32_t word);
// The extension an entry is listed with ("[Embedded]", "[isd]").
const char* ObjectExtension(int32_t kind, const std::string& extension);
// Whether a picture of this kind keeps its data as it came (the hex bytes of its record).
bool KeptAsItCame(int32_t kind);

// <:A{n}> into the paragraph, after a pending layout switch or page break.
void WriteAnchorTag(TarnlyWriter& w);

bool InTable(const TarnlyWriter& w);
// Fresh body and paragraph queues for a frame's or table's text; false when none could be had.
bool DivertFrame(TarnlyWriter& w);
void EndFrameDiversion(TarnlyWriter& w);

void PlacePicture(TarnlyWriter& w, bool as_text_frame);
// The end of a table cell: its line, its text and its span lines.
void FinishCell(TarnlyWriter& w);
// A pending cell line goes in front of the cell's first text.
void WritePendingCellLine(TarnlyWriter& w);
// A waiting cell picture is given up once the cell gets text of its own.
void GiveUpCellPicture(TarnlyWriter& w);
void PlaceCellPicture(TarnlyWriter& w);
void TableColumnBreak(TarnlyWriter& w);

// The end of a table's collection: its format state and queues go, and the table or frame it
// stood in goes on (else the body).
void EndTableLevel(TarnlyWriter& w);
// The same for a table defined and never begun, whose text goes on in the text around it.
void EndUnbegunTable(TarnlyWriter& w);
// Frees what the tables and frames waiting for a table inside them still hold.
void FreeOuterLevels(TarnlyWriter& w);

// A table or frame the intermediate file leaves open ends with it, its text kept.
void CloseOpenFrames(TarnlyWriter& w);

// The object data and the "[Embedded]" list, at the end of the document.
void WriteEmbedded(TarnlyWriter& w);
// Frees the picture queues and what frames and tables still hold.
void FreeFrameWriting(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
