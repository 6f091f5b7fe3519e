// The Word 6 reader of PVX49F: Word for Windows 6.0 and 7.0 documents (the "WordDocument"
// stream of a compound file) into the intermediate format.
#pragma once

namespace word6::reader {

// The document routine: ConverterArgs, element 1 the document, options from element 2 on.
// It always ends the run through the runtime's error exit with the run's result.
int ConvertWord6Document(int argc, char** argv);
// The end-of-run hook: closes what a run left open. 0.
int Word6Cleanup();
// Reads the file information block and the document properties of the open document stream
// and loads every table; refuses what is not a Word 6/7 document (9) or is encrypted (15).
int ReadWord6Fib();

}  // namespace word6::reader
