// Positioned frames: their RTF properties, and the frames that began inside a line and wait
// for the paragraph end.
#pragma once

namespace pvx {

// The frame properties of the last FrameBegin ("\posx", "\absw", borders, ...); mode is
// always 0. Returns 0.
int WriteFrameProps(int mode);
// Puts the held frames back on the input and runs the look-ahead; nothing when none is held.
// Returns 0.
int ReplayFrameInput();
// At the document end: converts the frames still held.
void ReplayHeldFramesAtDocumentEnd();
// Closes the frame on top of the open groups as its end record would, its paragraph left
// as it stands.
void CloseTopFrame();
void FreeHeldFrameQueue();

}  // namespace pvx
