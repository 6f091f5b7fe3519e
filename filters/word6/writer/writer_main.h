// The document routine of PVX49T: the intermediate file in, a Word 6 document out (one
// compound file holding the stream "WordDocument").
#pragma once

namespace word6::writer {

int WriteWord6Document(int argc, char** argv);
// Closes every table cache and ends the run with the code: 0 (or the warning the run
// recorded) for a document written whole. Also the error exit of memory.
[[noreturn]] void Word6ExportAbort(int code);
// The filter's end-of-run hook: closes the table caches still open. 0.
int Word6ExportCleanup();

}  // namespace word6::writer
