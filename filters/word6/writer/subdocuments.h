// Headers, footers, footnotes, endnotes and annotations. The intermediate file has them in
// place, between their begin and end codes; a Word document keeps them after the main text,
// tied to it by tables. While the main text is read their text is captured unconverted (a
// reference character stays in the main text for notes and annotations); at the end every
// captured story goes through the dispatcher again into texts of its own, which follow the
// main text in the order footnotes, headers, annotations, endnotes.
#pragma once

#include <cstdint>

namespace word6::writer {

// A header, footer, note, annotation (hidden text) or story end code of the main text, its
// code read: 1 after a header or footer (the section changes), else 0.
int CaptureSubdocument(int code);
// Whether any story was captured.
bool SubdocumentsPresent();

// At the end of the main text: every story converted, the counts of the information block
// set.
void DispatchSubdocuments();
// The stories' texts into the stream, in their order.
void WriteSubdocumentTexts();
// The note and annotation tables, and the header story table.
void WriteNotePlexes();
void WriteHeaderPlex();
// The queues and texts of the stories, freed; safe to repeat.
void CloseSubdocuments();

}  // namespace word6::writer
