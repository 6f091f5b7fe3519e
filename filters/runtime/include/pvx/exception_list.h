// The exception list: what a "to" side does with records it has no handler for.
//
// By the options, an unhandled record is skipped silently (neither option), reported in a
// text file ("/PE" or "/PE=" and a file name; the default name is "except.lst"), or marked in
// the converted document as its code in angle brackets ("/PC"). Codes of the ignore set are
// never reported. The file grows across runs, each run that meets an unhandled record
// appending one block: a header naming the document, then a line per record.
#pragma once

#include "pvx/files.h"

namespace pvx {

// Writes one byte of a mark into the converted document.
using MarkWriterFn = int (*)(int byte);

// The mark writer that writes with OutByte. Returns 0.
int ExceptionListPutByte(int byte);
// OutByte, and the byte counted in the progress total (ProgressTotalAdd). Returns 0.
int PutOutputByteCounted(int byte);

// At the start of a run whose list bit is set: opens the list file for appending (unless
// marks are written instead). mark_writer writes the marks; null is ExceptionListPutByte.
// 0, or 6 when the file cannot be opened.
int ExceptionListOpen(const char* name, MarkWriterFn mark_writer = nullptr);
// At the end of the run. Returns 0.
int ExceptionListClose();
// For a record whose ESC, GS and three code letters have just been read: reports or marks it
// as the options say, skips the rest of the record with its nested records, and stores RS in
// letters[0] (the record is consumed). in and out are not used. 0; 7 when the list file
// cannot be written (the record is skipped all the same).
int ExceptionListNote(FileHandle in, FileHandle out, char* letters);

}  // namespace pvx
