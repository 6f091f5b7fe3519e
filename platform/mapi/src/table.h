// A table over rows of property values, read in batches from a cursor.
#pragma once

#include <vector>

#include "objects.h"

namespace mapistub {

// One row: a MAPIAllocateBuffer array of values.
struct OwnedRow {
    SPropValue* values = nullptr;
    ULONG count = 0;
};
// A copy of count values into one block.
HRESULT CopyRow(const SPropValue* values, ULONG count, OwnedRow* row);

// Takes the rows over; each QueryRows that gives rows waits delay_ms first.
HRESULT NewRowTable(std::vector<OwnedRow> rows, IMAPITable** table, ULONG delay_ms = 0);

}  // namespace mapistub
