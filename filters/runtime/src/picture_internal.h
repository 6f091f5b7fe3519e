// What the picture and object routines share: temporary picture files, block copies and the
// graphics flags.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pvx/byte_callbacks.h"
#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/pictures.h"

namespace pvx::detail {

// Picture bytes move in blocks of this size.
inline constexpr int32_t kPictureBlock = 5000;

inline bool GraphicsFlag(uint32_t flag) {
    return (Options().graphics_flags & flag) == flag;
}
inline bool KeepPictureTemps() {
    return GraphicsFlag(kGfxGd);
}

// The format name a graphics filter is run with: the picture's id as one digit.
std::string IdText(int32_t id);

// A temporary file of the run beside the intermediate file: created exclusively and deleted
// at the end of the run unless it is kept.
class TempFile {
  public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Create();
    // Writes all of bytes; false when the file took fewer (the write error is kept).
    bool Write(std::span<const uint8_t> bytes);
    void Close();
    void Delete();
    // Leaves the file in place after the run (a record names it, or "/GD" keeps it).
    void Keep();
    // Delete, or Keep under "/GD".
    void Dispose();

    const std::string& name() const { return name_; }
    FileHandle handle() const { return handle_; }
    // The code a failed write ends a run with: 10 when nothing was stored, else 4.
    int WriteErrorCode() const { return write_error_; }

  private:
    std::string name_;
    FileHandle handle_ = kNoFile;
    int write_error_ = 0;
};

// Writes all of bytes to file; false when it took fewer.
bool WriteAll(FileHandle file, std::span<const uint8_t> bytes);
// Every byte of a file to sink, a block at a time. The records around the bytes are written
// already, so a file that cannot be opened or read ends the run with 2.
void CopyFileToSink(const char* name, const ByteSink& sink);
// The same as hexadecimal digits into the output stream.
void CopyFileAsHex(const char* name);
// The picture bytes of the current hex parameter into file; false when a write failed.
bool CopyHexParameterToFile(TempFile& file);

struct PictureHeaderOutcome {
    int filter;    // as WritePictureFileHeader answers
    bool written;  // false when the header could not be written
};
PictureHeaderOutcome WritePictureFileHeaderChecked(FileHandle file, const uint8_t* data,
                                                   int32_t count, const PictureInfo& info);

// The missing sizes of a pair taken from the two numbers a graphics filter reported (both
// non-zero): width with the second, height with the first.
void FillSizesFromReport(int32_t& width, int32_t& height, int32_t first, int32_t second);
// Both pairs of info, when the graphics filter reported both numbers.
void FillPictureSizes(PictureInfo& info);

// A PictureFile record naming a file the run wrote.
void EmitPictureFileReference(const std::string& name);

}  // namespace pvx::detail
