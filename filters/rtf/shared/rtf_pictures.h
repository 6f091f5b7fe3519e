// The picture formats an RTF "\pict" group holds, by the number of the graphics filter that
// reads each (the kinds the picture routines are handed).
//
// RTF began with Windows metafiles and Macintosh pictures; bitmaps, enhanced metafiles, PNG
// and JPEG pictures came later and are named by control words of their own. Both filters
// carry such a picture through the intermediate stream under its graphics filter number, so
// that it can come back into RTF as it was.
#pragma once

namespace pvx {

inline constexpr int kBitmapFilter = 513;  // a device-independent bitmap (\dibitmap)
inline constexpr int kPngFilter = 620;     // \pngblip
inline constexpr int kJpegFilter = 621;    // \jpegblip

}  // namespace pvx
