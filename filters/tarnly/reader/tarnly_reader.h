// The Tarnly Pro reader's document routine: a Tarnly Pro document in, the intermediate
// format out.
#pragma once

namespace pvx {

// ConverterArgs: element 1 the source document, options from element 2 on. The run ends
// through ExitConverter with its result.
int TarnlyReaderMain(int argc, char** argv);

}  // namespace pvx
