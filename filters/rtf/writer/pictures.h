// What the picture and object writers share.
#pragma once

#include <cstdint>
#include <span>

namespace pvx {

// "{\field{\*\fldinst IMPORT path \\* mergeformat}{\fldrslt }}": the picture in the file.
void WriteImportField(const char* path);

}  // namespace pvx
