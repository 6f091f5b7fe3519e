// The RTF writer's document routine: start-up, the text loop and the end of the document.
#pragma once

namespace pvx {

inline constexpr const char* kRtfFormatName = "Rich Text Format (RTF)";

// The conversion of one run: argument 1 is the RTF target, options follow from argument 2.
// 0, 12 when parts of the input were dropped, or the code of a failure to start.
int IntermediateToRtf(int argc, char** argv);

// Reads and converts to the end of the input; returns 0.
int RtfTextLoop();

// One byte of document text (32-255): the pending paragraph properties first, then the byte,
// escaped where RTF needs it, counted on the line.
void WriteTextByte(int byte);

// "}", and the queues the document held.
int EndRtfDocument();

}  // namespace pvx
