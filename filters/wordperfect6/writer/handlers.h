// The code handlers of the writer's dispatch table, by concern. Each is called with the packed
// code after its three letters were read and consumes its record.
#pragma once

namespace pvx::wp6::writer {

// Characters, line ends, attributes and sizes.
void HandleLineEnd(int code);
void HandleHardReturn(int code);
void HandleCodePageCharacter(int code);
void HandleExtendedCharacter(int code);
void HandleControlCharacter(int code);
void HandleAttributeOn(int code);
void HandleAttributeOff(int code);
void HandleUnderlineMode(int code);
void HandleSizeToggle(int code);
void WriteUnderlineMode(int mode);

// Tab sets.
void HandleTabStopTable(int code);
void HandleTabStopScale(int code);

// Summary, dates, capitals, the source filter.
void HandleDocumentSummary(int code);
void HandleDateTime(int code);
void HandleAllCaps(int code);
void HandleSourceFilterId(int code);
// Records the reader writes around text that carry nothing here: consumed silently.
void HandleConsumed(int code);

// Boxes, pictures and objects.
void HandleFrameBegin(int code);
void HandleFrameEnd(int code);
void HandlePicture(int code);
void HandlePictureFile(int code);
void HandleEmbeddedObject(int code);
// Ends a frame the stream left open, at the end of the document.
void EndOpenFrames();

}  // namespace pvx::wp6::writer
