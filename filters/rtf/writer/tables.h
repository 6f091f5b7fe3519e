// Tables: the column region of a ColumnDefinition with flag 0x08, its rows and cells.
#pragma once

namespace pvx {

// The rest of a table's ColumnDefinition after its flags and the count n: the cell edges.
void DefineTable(int n);
// "\par " when text stands in the cell: a ColumnsBegin inside a table.
void TableColumnsBegin();
// A cell break (ColumnBreak, SoftColumnBreak) or the end of a row (TableRowEnd).
void TableCellBreak(int code);
// The table's ColumnsEnd: the open row is finished and the table left.
void EndTable();
// At the document end: a table still open ends as its ColumnsEnd would end it.
void EndOpenTableAtDocumentEnd();

}  // namespace pvx
