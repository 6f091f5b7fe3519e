// The RTF reader's document routine: RTF in, the intermediate format out.
#pragma once

namespace pvx {

// ConverterArgs: element 1 the source document, options from element 2 on. Returns only
// when the format check refuses the document; otherwise the run ends through ExitConverter.
int RtfToIntermediate(int argc, char** argv);

}  // namespace pvx
