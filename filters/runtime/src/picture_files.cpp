// Temporary picture files and the block copies of the picture routines.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "document_files.h"
#include "picture_internal.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/siblings.h"

namespace pvx::detail {

std::string IdText(int32_t id) {
    if (id >= 0 && id <= 9) return std::string(1, static_cast<char>('0' + id));
    return std::to_string(id);
}

// Closes the handle but leaves the file on disk; removing or keeping it takes a call to Delete,
// Keep or Dispose.
TempFile::~TempFile() {
    Close();
}

bool TempFile::Create() {
    handle_ = TempCreate(Options().intermediate_name.c_str(), name_);
    return handle_ != kNoFile;
}

// FileWrite takes a 32-bit count and may accept only part of it, so the loop resumes behind the
// bytes already taken. An empty span succeeds without a write, which the block copies rely on for
// their last, possibly empty, block.
bool TempFile::Write(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        auto count = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, INT32_MAX));
        int32_t wrote = FileWrite(handle_, bytes.data() + done, count);
        // A count of 0 is reported as a full disk; a negative count, or one above what was asked
        // for, as a write error.
        if (wrote <= 0 || wrote > count) {
            write_error_ = wrote == 0 ? kExitDiskFull : kExitWriteError;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

void TempFile::Close() {
    if (handle_ != kNoFile) FileClose(handle_);
    // Resetting the handle makes a second Close harmless, so Delete and the destructor can both
    // call it.
    handle_ = kNoFile;
}

void TempFile::Delete() {
    Close();
    if (!name_.empty()) FileDelete(name_.c_str());
    // With the name cleared, a later Delete or Keep does nothing.
    name_.clear();
}

void TempFile::Keep() {
    if (!name_.empty()) KeepPastRun(name_);
}

void TempFile::Dispose() {
    if (KeepPictureTemps())
        Keep();
    else
        Delete();
}

bool WriteAll(FileHandle file, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        auto count = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, INT32_MAX));
        int32_t wrote = FileWrite(file, bytes.data() + done, count);
        if (wrote <= 0 || wrote > count) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

void CopyFileToSink(const char* name, const ByteSink& sink) {
    FileHandle in = FileOpenMode(name, 1);
    // A failed open or read ends the run, since callers may already have begun the record that
    // these bytes belong to.
    if (in == kNoFile) AbortConverter(kExitReadError);
    std::vector<uint8_t> block(kPictureBlock);
    for (;;) {
        int32_t got = FileRead(in, block.data(), kPictureBlock);
        if (got == 0) break;
        if (got < 0 || got > kPictureBlock) AbortConverter(kExitReadError);
        for (int32_t i = 0; i < got; ++i)
            sink(block[static_cast<size_t>(i)]);
    }
    FileClose(in);
}

void CopyFileAsHex(const char* name) {
    CopyFileToSink(name, [](int byte) { PutHexByte(byte); });
}

bool CopyHexParameterToFile(TempFile& file) {
    std::vector<uint8_t> block;
    block.reserve(kPictureBlock);
    for (int byte; (byte = ParamHexRead2()) >= 0;) {
        block.push_back(static_cast<uint8_t>(byte));
        if (block.size() == kPictureBlock) {
            if (!file.Write(block)) return false;
            block.clear();
        }
    }
    return file.Write(block);
}

// The report gives height first, then width. With 200 and 300 reported, a picture of width 600 and
// no height gets 200 * 600 / 300 = 400; with neither size it becomes 300 wide and 200 high. Two
// positive sizes stay as they are, and a zero in the report changes nothing, which also keeps the
// divisions valid.
void FillSizesFromReport(int32_t& width, int32_t& height, int32_t first, int32_t second) {
    if (first == 0 || second == 0) return;
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    if (width <= 0 && height <= 0) {
        width = second;
        height = first;
    } else if (height <= 0) {
        // The product is formed in 64 bits and clamped, as two 32-bit sizes can overflow.
        height = clamp(int64_t{first} * width / second);
    } else if (width <= 0) {
        width = clamp(int64_t{height} * second / first);
    }
}

void FillPictureSizes(PictureInfo& info) {
    ReportedSizes r = ReportedSizesGet();
    FillSizesFromReport(info.width, info.height, r.first, r.second);
    FillSizesFromReport(info.goal_width, info.goal_height, r.first, r.second);
}

void EmitPictureFileReference(const std::string& name) {
    CodeBegin(codes::PictureFile);
    ParamPlainText(name.c_str());
    CodeEnd();
}

}  // namespace pvx::detail
