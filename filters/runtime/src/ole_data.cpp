// The data of an object: native data and presentation, to and from byte routines and files.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "document_files.h"
#include "ole_internal.h"
#include "picture_internal.h"
#include "pvx/byte_order.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/queue.h"

namespace pvx {
namespace {

constexpr int32_t kObjectBlock = 1024;
constexpr uint32_t kMetafilePictHeader = 8;  // mapping mode, extents, handle
constexpr uint32_t kBitmapFileHeader = 14;

// Writes bytes into a new file a block at a time. The first block is held back until it is
// full, so that the picture file header ("/GVRH", "/GER") can be made from it.
class DataFile {
  public:
    DataFile(const char* name, const OlePlacement* placement)
        : name_(name != nullptr ? name : ""), placement_(placement) {
        block_.reserve(kObjectBlock);
    }
    ~DataFile() {
        if (handle_ != kNoFile) FileClose(handle_);
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    bool Open() {
        handle_ = FileOpenTracked(name_.c_str(), 2, kTagTemporary);
        return handle_ != kNoFile;
    }

    void Put(int byte) {
        block_.push_back(static_cast<uint8_t>(byte));
        if (block_.size() == kObjectBlock) Flush();
    }

    // The copy failed on the reading side: the file is not to be kept.
    void Fail() { good_ = false; }

    // 0 when everything was written; else the file is deleted and -1 returned.
    int Finish() {
        Flush();
        FileClose(handle_);
        handle_ = kNoFile;
        if (good_) return 0;
        FileDelete(name_.c_str());
        return -1;
    }

  private:
    void Flush() {
        if (!good_) return;
        if (first_ && detail::GraphicsFlag(0x400)) {
            PictureInfo info;
            info.kind = kPictureUnknown;
            if (placement_ != nullptr) {
                info.goal_width = placement_->values[3];
                info.goal_height = placement_->values[4];
            }
            good_ = detail::WritePictureFileHeaderChecked(handle_, block_.data(),
                                                          static_cast<int32_t>(block_.size()), info)
                        .written;
        }
        first_ = false;
        good_ = good_ && detail::WriteAll(handle_, block_);
        block_.clear();
    }

    std::string name_;
    const OlePlacement* placement_;
    FileHandle handle_ = kNoFile;
    std::vector<uint8_t> block_;
    bool first_ = true;
    bool good_ = true;
};

bool ClassIs(const OleObject& node, const char* name) {
    return std::strcmp(node.class_name.c_str(), name) == 0;
}

// The 14-byte file header that makes a device-independent bitmap a bitmap file: "BM", the
// file size, 0, and where the bits start behind the bitmap header and its colour table.
std::vector<uint8_t> BitmapFileHeader(const std::vector<uint8_t>& head, uint32_t size) {
    uint64_t info_size = head.size() >= 4 ? static_cast<uint32_t>(GetInt32(head.data(), 0)) : 0;
    uint64_t colours = 0;
    uint64_t entry = 4;
    uint64_t masks = 0;
    if (info_size == 12 && head.size() >= 12) {  // the old core header
        entry = 3;
        unsigned bits = GetUInt16(head.data() + 10, 0);
        if (bits <= 8) colours = uint64_t{1} << bits;
    } else if (info_size >= 40 && head.size() >= 36) {
        unsigned bits = GetUInt16(head.data() + 14, 0);
        uint32_t compression = static_cast<uint32_t>(GetInt32(head.data() + 16, 0));
        colours = static_cast<uint32_t>(GetInt32(head.data() + 32, 0));
        if (colours == 0 && bits <= 8) colours = uint64_t{1} << bits;
        if (info_size == 40 && compression == 3) masks = 12;  // the three bit-field masks
    }
    uint64_t offset = kBitmapFileHeader + info_size + colours * entry + masks;
    uint64_t file_size = uint64_t{kBitmapFileHeader} + size;
    if (offset > file_size) offset = file_size;
    std::vector<uint8_t> header(kBitmapFileHeader, 0);
    header[0] = 'B';
    header[1] = 'M';
    PutInt32(static_cast<int32_t>(file_size), header.data() + 2, 0);
    PutInt32(static_cast<int32_t>(offset), header.data() + 10, 0);
    return header;
}

// The presentation bytes of a kind 3 or 5 part as a picture file.
int PresentationPartToFile(const OleObject& part, const char* file, const OlePlacement* placement) {
    if (part.presentation_queue < 0) return -1;
    DataFile out(file, placement);
    if (!out.Open()) return -1;
    uint32_t skip = ClassIs(part, "METAFILEPICT") ? kMetafilePictHeader : 0;
    bool dib = ClassIs(part, "DIB");
    std::vector<uint8_t> head;  // a bitmap's first bytes, until its file header is known
    constexpr size_t kDibHead = 52;
    uint32_t index = 0;
    detail::ForEachQueueByte(part.presentation_queue, part.presentation_size, [&](int byte) {
        if (index++ < skip) return;
        if (!dib) {
            out.Put(byte);
            return;
        }
        if (head.size() < kDibHead) {
            head.push_back(static_cast<uint8_t>(byte));
            if (head.size() < kDibHead) return;
            for (uint8_t b : BitmapFileHeader(head, part.presentation_size))
                out.Put(b);
            for (uint8_t b : head)
                out.Put(b);
            return;
        }
        out.Put(byte);
    });
    if (dib && head.size() < kDibHead) {
        for (uint8_t b : BitmapFileHeader(head, part.presentation_size))
            out.Put(b);
        for (uint8_t b : head)
            out.Put(b);
    }
    return out.Finish();
}

// What a file holds, as a byte source: -1 at its end, and on a read error, which it keeps.
class FileSource {
  public:
    explicit FileSource(FileHandle handle) : handle_(handle), block_(kObjectBlock) {}
    int operator()() {
        if (at_ == got_) {
            got_ = FileRead(handle_, block_.data(), kObjectBlock);
            at_ = 0;
            if (got_ <= 0 || got_ > kObjectBlock) {
                failed_ = got_ != 0;
                got_ = 0;
                return -1;
            }
        }
        return block_[static_cast<size_t>(at_++)];
    }
    bool failed() const { return failed_; }

  private:
    FileHandle handle_;
    std::vector<uint8_t> block_;
    int32_t got_ = 0;
    int32_t at_ = 0;
    bool failed_ = false;
};

// A linked object's file, copied from where the document may name files.
int LinkedFileToFile(const OleObject& node, const char* file, const OlePlacement* placement) {
    std::optional<std::string> linked = detail::FindDocumentNamedFile(node.topic.c_str());
    if (!linked) return -1;
    FileHandle in = FileOpenMode(linked->c_str(), 1);
    if (in == kNoFile) return -1;
    DataFile out(file, placement);
    if (!out.Open()) {
        FileClose(in);
        return -1;
    }
    FileSource source(in);
    for (int byte; (byte = source()) >= 0;)
        out.Put(byte);
    FileClose(in);
    if (source.failed()) out.Fail();
    return out.Finish();
}

// The data of a queue replaced by a file's bytes; a file that cannot be read whole leaves it
// as it was.
int ReplaceFromFile(int* queue, uint32_t* size, const char* file) {
    FileHandle in = FileOpenMode(file, 1);
    if (in == kNoFile) return -1;
    FileSource source(in);
    uint32_t count = 0;
    int fresh = detail::QueueFromSource(std::ref(source), count);
    FileClose(in);
    if (fresh < 0) return kExitNoMemory;
    if (source.failed()) {
        QueueFree(fresh);
        return -1;
    }
    detail::ReplaceQueue(queue, size, fresh, count);
    return 0;
}

int ReplaceFromSource(int* queue, uint32_t* size, const ByteSource& source) {
    uint32_t count = 0;
    int fresh = detail::QueueFromSource(source, count);
    if (fresh < 0) return kExitNoMemory;
    detail::ReplaceQueue(queue, size, fresh, count);
    return 0;
}

}  // namespace

uint32_t OleNativeSize(const OleObject* node) {
    return node != nullptr && node->kind == kOleEmbedded ? node->native_size : 0;
}

void OleNativeWrite(const OleObject* node, const ByteSink& put) {
    if (node == nullptr || node->kind != kOleEmbedded || node->native_queue < 0) return;
    detail::ForEachQueueByte(node->native_queue, node->native_size, put);
}

int OleNativeRead(OleObject* node, const ByteSource& source) {
    if (node == nullptr || node->kind != kOleEmbedded) return -1;
    return ReplaceFromSource(&node->native_queue, &node->native_size, source);
}

uint32_t OlePresentationSize(const OleObject* node) {
    const OleObject* part = detail::PresentationPart(node);
    return part != nullptr ? part->presentation_size : 0;
}

void OlePresentationWrite(const OleObject* node, const ByteSink& put) {
    const OleObject* part = detail::PresentationPart(node);
    if (part == nullptr || part->presentation_queue < 0) return;
    detail::ForEachQueueByte(part->presentation_queue, part->presentation_size, put);
}

int OlePresentationRead(OleObject* node, const ByteSource& source) {
    OleObject* part = detail::PresentationPart(node);
    if (part == nullptr) return -1;
    return ReplaceFromSource(&part->presentation_queue, &part->presentation_size, source);
}

int OleNativeToFile(const OleObject* node, const char* file, const OlePlacement* placement) {
    if (node == nullptr || file == nullptr) return -1;
    if (node->kind == kOleLinked) return LinkedFileToFile(*node, file, placement);
    if (node->kind != kOleEmbedded || node->native_queue < 0) return -1;
    DataFile out(file, placement);
    if (!out.Open()) return -1;
    detail::ForEachQueueByte(node->native_queue, node->native_size,
                             [&out](int byte) { out.Put(byte); });
    return out.Finish();
}

int OlePresentationToFile(const OleObject* node, const char* file, const OlePlacement* placement) {
    const OleObject* part = detail::PresentationPart(node);
    if (part == nullptr || file == nullptr) return -1;
    return PresentationPartToFile(*part, file, placement);
}

int OleNativeFromFile(OleObject* node, const char* file) {
    // A linked object's file is a path the document chose: it is never written.
    if (node == nullptr || node->kind != kOleEmbedded || file == nullptr) return -1;
    return ReplaceFromFile(&node->native_queue, &node->native_size, file);
}

int OlePresentationFromFile(OleObject* node, const char* file) {
    OleObject* part = detail::PresentationPart(node);
    if (part == nullptr || file == nullptr) return -1;
    return ReplaceFromFile(&part->presentation_queue, &part->presentation_size, file);
}

}  // namespace pvx
