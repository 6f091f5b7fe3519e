// The document summary: the DocumentSummary record's texts become the document's associated
// strings, its counts go into the document properties.
#pragma once

namespace word6::writer {

// The DocumentSummary record, its code read; the last one in the input wins.
void HandleDocumentSummary();
// The associated strings (length 0 without a summary).
void WriteSummaryStrings();

}  // namespace word6::writer
