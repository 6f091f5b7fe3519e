// Pictures: from a "from" filter into the intermediate stream, and back out on the "to" side.
//
// A picture goes into the stream in the form the graphics options ask for: its bytes as
// hexadecimal data, a reference to a file that holds them, the bytes of a named file inline,
// or converted by a sibling graphics filter (filter numbers 500-699). On the "to" side the
// picture bytes of the stream go back into files, directly or through a graphics filter.
// Graphics flags ("/CDC", "/GD", "/GX", ...) are those of RunOptions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pvx/byte_callbacks.h"
#include "pvx/files.h"

namespace pvx {

// Picture kinds as format sides give them.
inline constexpr int kPictureConverted = 0;  // converted by a graphics filter
inline constexpr int kPictureMetafile = 1;   // Windows metafile
inline constexpr int kPictureMacintosh = 2;  // Macintosh picture
inline constexpr int kPictureWordPerfect = 606;
inline constexpr int kPictureUnknown = -1;

// Graphics filter numbers of the known kinds.
inline constexpr int kMetafileFilter = 610;
inline constexpr int kMacintoshFilter = 602;
inline constexpr int kWordPerfectFilter = 606;
inline constexpr int kWordPerfect2Filter = 615;

// One picture as a format side describes it. The seven values are those of the
// PictureHeader record; sizes in twips.
struct PictureInfo {
    int32_t kind = kPictureUnknown;  // or a graphics filter number; 0 once converted
    int32_t id = 0;  // its digit ('0' + id) is the format name given to the graphics filter
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    int32_t width = 0;        // value 4
    int32_t height = 0;       // value 5
    int32_t goal_width = 0;   // value 6
    int32_t goal_height = 0;  // value 7
};

// The graphics filter of a kind: 1 -> 610, 2 -> 602, 606 -> 606, -1 -> 0, others unchanged.
int PictureKindToFilter(int kind);

// --- "From" side: records into the output stream --------------------------------------------
//
// Mode 1 writes whole PictureHeader and PictureData records; any other mode writes only the
// hexadecimal data, inside a record the caller frames.

// Writes a picture whose bytes come from source. -1 when nothing or the raw data was
// written; otherwise the result of the conversion (0, or why the data went out unconverted).
int EmitPicture(PictureInfo& info, const ByteSource& source, int mode);
// 0 converted; -1 not converted and nothing taken from source; 9 written unconverted for want
// of a graphics filter; another code: the graphics filter's result (written unconverted).
int ConvertPictureViaSibling(PictureInfo& info, const ByteSource& source, int mode);
// A picture file the document names. 0 records written; -1 nothing written (no such file
// where the document may name one, no filter); else a filter result.
int EmitPictureFile(PictureInfo& info, const char* name, int mode);
// PictureHeader: the kind (699 when unknown) and the seven values.
int EmitPictureHeader(const PictureInfo& info);

// The picture file header a graphics filter expects in front of data of filter's format
// (data: the first bytes of the picture); empty when none is needed.
std::vector<uint8_t> PictureFileHeader(int filter, std::span<const uint8_t> data,
                                       const PictureInfo& info);
// Writes that header into file for the picture's kind (found with DetectFileKind from the data
// when the kind is -1). The filter number, or -1 when the kind is not known and cannot be
// found (nothing is written then).
int WritePictureFileHeader(FileHandle file, const uint8_t* data, int32_t count,
                           const PictureInfo& info);
// Called after the last block of a picture file; nothing needs fixing. 0.
int PictureFileFixup(FileHandle file, int filter);

// --- "To" side ------------------------------------------------------------------------------

// The picture bytes of the current PictureData parameter (hex pairs), converted by the
// graphics filter of the kind in the "to" direction; every byte of the result goes to
// writer. 0, a filter result, or -1 when nothing was done.
int ExportPictureViaSibling(PictureInfo& info, const ByteSink& writer);
// The same for a given filter number, the result left in a file beside reference with the
// extension, whose name goes to name. The filter result, or -1.
int ExportObjectViaSibling(PictureInfo& info, int filter, const char* reference,
                           const char* extension, std::string& name);
// Reads a PictureFileData record's parameters (file name, width, height, hex bytes) and
// writes the bytes into a new file beside reference, named for the picture; the name goes to
// name. The file stays after the run (the written document points at it). 0, or -1.
int ExportPictureToFile(PictureInfo& info, const char* reference, std::string& name);

// "GR" + six digits + "." + extension in the directory of reference: the first that does
// not exist. 0, or -1 when none is free.
int PictureTempName(const char* reference, const char* extension, std::string& out);
// The directory of reference and the picture's own base name when no such file exists and
// the name is fit for a file, else a "GR" name with the extension "GRX". 0, or -1.
int PictureOutputName(const char* file_name, const char* reference, std::string& out);

}  // namespace pvx
