// Pictures: a PictureHeader and its PictureData become one picture character in a run of its
// own and a picture block in the stream (a 58-byte descriptor and the picture's bytes, a
// Windows metafile or, for the Macintosh variant, a Macintosh picture). Until the blocks are
// placed the run carries the picture's number; the character pages swap it for the block's
// offset.
#pragma once

#include <cstdint>

namespace word6::writer {

inline constexpr int32_t kFirstPictureNumber = 0x70000000;

void OpenPictureQueue();
// A picture code, its code read; the rest of the record is the dispatcher's to skip.
void HandlePictureCode(int code);
// Every picture block into the stream, at its position.
void WritePictureData();
// The stream offset of a picture's block, or -1 for a number no picture has.
int32_t PictureDataPosition(int32_t number);
void ClosePictureQueue();

}  // namespace word6::writer
