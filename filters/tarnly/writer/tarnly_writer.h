// The Tarnly Pro writer's document routine: the intermediate format in, a Tarnly Pro document
// out.
#pragma once

namespace pvx {

// ConverterArgs: element 1 the document to write, options from element 2 on (the
// intermediate file's name among them). The run ends through ExitConverterTo with its
// result: 0, a warning (5 or 12) after a complete document, 1 when the document cannot be
// created, 3 when the intermediate file cannot be opened, 8 when memory runs short.
int TarnlyWriterMain(int argc, char** argv);

}  // namespace pvx
