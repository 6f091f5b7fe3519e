// A stand-in recognition library (SNIF32W.so): SnifRecFile tells which filter reads a file,
// from its first bytes, or for a compound file from the stream a Word 6 document or an
// Excel 5 workbook keeps.
//
// The second value is the format variant the file is to be read as: always 0, the default
// variant of each filter.
#include <cstring>

#include "compound_probe.h"
#include "file_reader.h"
#include "formats.h"
#include "pvx/abi.h"

namespace {

constexpr uint32_t kProbeSize = 4096;

int CompoundFormat(standin::FileReader& file) {
    // A Word 6 or 7 document's stream begins with the identifier DC A5.
    if (auto word = standin::CompoundStreamStart(file, "WordDocument", 2);
        word && word->size() == 2 && (*word)[0] == 0xDC && (*word)[1] == 0xA5) {
        return standin::kWord6;
    }
    if (auto book = standin::CompoundStreamStart(file, "Book", 8);
        book && standin::DocumentFormat(*book) == standin::kExcel) {
        return standin::kExcel;
    }
    return standin::kNotKnown;
}

}  // namespace

extern "C" PVX_EXPORT int32_t SnifRecFile(const char* path, int32_t, int32_t* second,
                                          const PvxCallback* callbacks) {
    if (second != nullptr) *second = 0;
    standin::FileReader file(path, callbacks);
    if (!file.Open()) return standin::kNotKnown;
    std::vector<uint8_t> head = file.ReadAt(0, kProbeSize);
    if (head.size() >= 8 && std::memcmp(head.data(), standin::kCompoundSignature, 8) == 0) {
        return CompoundFormat(file);
    }
    if (int document = standin::DocumentFormat(head); document != standin::kNotKnown) {
        return document;
    }
    return standin::GraphicsFormat(head);
}
