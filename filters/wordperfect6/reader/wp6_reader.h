// The WordPerfect 6 reader of PVX48F: WordPerfect 6.0 and 6.1 documents to the intermediate
// format.
#pragma once

namespace pvx {

// The document routine: argument 1 is the document's path, the options follow. Ends the run
// through the runtime's exit.
int ConvertWp6Document(int argc, char** argv);

}  // namespace pvx
