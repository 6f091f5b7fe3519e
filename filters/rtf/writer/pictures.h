// What the picture and object writers share.
#pragma once

#include <cstdint>
#include <span>

namespace pvx {

// A byte as two lower-case hexadecimal digits: the data of pictures and objects in the RTF
// text.
void OutHexByte(int byte);
// The pending paragraph properties, written before a picture or an object so that it stands
// in its paragraph.
void WritePendingParagraph();
// "{\field{\*\fldinst IMPORT path \\* mergeformat}{\fldrslt }}": the picture in the file.
void WriteImportField(const char* path);

}  // namespace pvx
