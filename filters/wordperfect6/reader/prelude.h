// The records every stream of the reader begins with, before the document's own text.
#pragma once

#include "reader/reader_state.h"

namespace pvx::wp6 {

// Filter number, document summary, font table, outline definition, styles, page defaults,
// tab stops and the first font.
void WriteWp6Prelude(Wp6Reader& r);

// The parts of the prelude that have a routine of their own.
void WriteDocumentSummary(Wp6Reader& r);
void WriteStyleDefinitions(Wp6Reader& r);
// The outline definition as one NumberingDefinition record.
void EmitOutlineDefinition(const Wp6Reader& r);
// The outline levels a run starts from.
void ResetOutlineLevels(Wp6Reader& r);

}  // namespace pvx::wp6
