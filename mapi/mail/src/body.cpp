// Body content and typed items of a draft: plain text into the body builder, RTF through the
// RTF importer and a CD file, and named items of a given type.
#include <cstring>
#include <string>

#include "platform/modules.h"
#include "records.h"

using namespace vlmail;

namespace {

constexpr uint32_t kParagraphFlags = 0xa000001;
// With its NUL such a path fills the 256 bytes between MAIL_RTF_TARGET (270) and MAIL_RTF_WORD
// (526) exactly. Raising the limit would let a path run into the fields behind it.
constexpr uint16_t kMaxPath = 255;

// The once flag: a body that was already written takes no more content.
bool BodyClosed(const MailDraft* d, int once) {
    // Callers test this before their own check for a missing builder. With once set to 1 a missing
    // builder gives MAIL_FAILURE, otherwise MAIL_BAD_ARGUMENT.
    return once == 1 && d->builder == 0;
}

// Deletes a temporary file when it goes out of scope.
class TempFile {
  public:
    TempFile() = default;
    ~TempFile() {
        if (path_[0] != '\0') CoreFileDelete(path_);
    }
    // A copy would delete the same file a second time.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // On success the caller holds the open file and must close it; the object only deletes it by
    // name.
    CoreStatus Create(CoreFile* file) {
        CoreStatus status = CoreTempFileCreate(nullptr, "CD", nullptr, path_, sizeof path_, file);
        // An empty path tells the destructor that there is nothing to delete.
        if (status != CORE_NOERROR) path_[0] = '\0';
        return status;
    }
    const char* path() const { return path_; }

  private:
    char path_[256] = "";
};

// A caller's path in the core's set; false when it is too long to be taken whole.
bool CorePath(const MailSession* s, const char* path, char* out) {
    // The scan stops after 256 bytes, so 255 bytes pass and a longer path is refused. The out
    // buffer must hold kMaxPath + 1 bytes.
    if (path == nullptr || BoundedLength(path, kMaxPath + 1) > kMaxPath) return false;
    MailTranslateText(s->table, MAIL_TR_IN | MAIL_TR_SOURCE_NUL | MAIL_TR_TERMINATE, path, 0xFFFF,
                      out, kMaxPath + 1);
    return out[0] != '\0';
}

// Converts the RTF file into a temporary CD file and imports that into the body builder. The
// caller must have checked that the draft has a builder. The result is a core status or the
// converter's own nonzero answer.
uint32_t ConvertRtfFile(MailDraft* d, const char* source) {
    if (std::strlen(source) > kMaxPath) return CORE_ERR_BAD_ARGUMENT;
    MailRtfConvert convert = RtfConverter();
    if (convert == nullptr) return CORE_ERR_NO_SUCH_PROGRAM;
    // The zero fill also ends both paths, which are copied in without their NUL.
    uint8_t block[MAIL_RTF_BLOCK_SIZE] = {};
    std::memcpy(block + MAIL_RTF_SOURCE, source, std::strlen(source));
    TempFile cd;
    CoreFile file = 0;
    CoreStatus status = cd.Create(&file);
    if (status != CORE_NOERROR) return status;
    // Only the name is needed from here on: the converter and the import both get the file by its
    // path.
    CoreFileClose(file);
    std::memcpy(block + MAIL_RTF_TARGET, cd.path(), std::strlen(cd.path()));
    block[MAIL_RTF_WORD] = 1;
    block[MAIL_RTF_OPTIONS] = 3;
    uint32_t result = convert(block);
    if (result != 0) return result;
    // The import must run while cd is in scope, since its destructor deletes the file.
    return CoreImportCd(d->builder, cd.path(), 0);
}

// A buffer takes precedence over a path. Its content goes through a temporary file because the
// converter reads from files only.
MailResult ImportRtf(MailDraft* d, const MailDataBlock* data) {
    uint32_t status = 0;
    if (data->buffer != nullptr) {
        TempFile rtf;
        CoreFile file = 0;
        status = rtf.Create(&file);
        if (status == CORE_NOERROR) {
            CoreStatus write = CoreFileWrite(file, data->buffer, data->size);
            // The file is closed even after a failed write, and the write error is reported first.
            // A close error counts too, so that the converter does not run on a file that may be
            // incomplete.
            CoreStatus close = CoreFileClose(file);
            status = write != CORE_NOERROR ? write : close;
        }
        // Must stay inside this block, because the RTF file is deleted at its end.
        if (status == CORE_NOERROR) status = ConvertRtfFile(d, rtf.path());
    } else {
        char path[kMaxPath + 1];
        if (!CorePath(d->session_record, data->path, path)) return MAIL_BAD_ARGUMENT;
        status = ConvertRtfFile(d, path);
    }
    return status == 0 ? MAIL_OK : MAIL_CORE(status, MAIL_FAILURE);
}

}  // namespace

extern "C" MailResult MailAppendBodyText(MailHandle handle, const MailDataBlock* data, int once) {
    if (data == nullptr || (data->buffer == nullptr && data->path == nullptr))
        return MAIL_BAD_ARGUMENT;
    MailDraft* d = nullptr;
    if (MailDraftLock(handle, &d) != MAIL_OK) return MAIL_BAD_HANDLE;
    MailResult r = MAIL_OK;
    if (BodyClosed(d, once)) {
        r = MAIL_FAILURE;
    } else if (d->builder == 0) {
        r = MAIL_BAD_ARGUMENT;
    } else {
        MailSession* s = d->session_record;
        CoreStatus status = CORE_NOERROR;
        if (data->buffer != nullptr) {
            // The text goes in as the caller gave it, together with the session's table for the
            // core to use.
            status = CoreRichTextAddText(d->builder, d->style, kParagraphFlags,
                                         static_cast<const char*>(data->buffer), data->size, "\r\n",
                                         CORE_TEXT_IN_MEMORY, s->table);
        } else {
            char path[kMaxPath + 1];
            if (!CorePath(s, data->path, path)) {
                // This early return skips the common exit below, so it has to unlock the draft
                // itself.
                MailDraftUnlock(d);
                return MAIL_BAD_ARGUMENT;
            }
            // For a file, the pointer and length describe the path and not the text.
            status = CoreRichTextAddText(d->builder, d->style, kParagraphFlags, path,
                                         CoreStrLength(path), "\r\n", CORE_TEXT_IN_FILE, s->table);
        }
        if (status != CORE_NOERROR) r = MAIL_CORE(status, MAIL_FAILURE);
    }
    MailDraftUnlock(d);
    return r;
}

extern "C" MailResult MailImportRtf(MailHandle handle, const MailDataBlock* data, int once) {
    if (data == nullptr || (data->buffer == nullptr && data->path == nullptr))
        return MAIL_BAD_ARGUMENT;
    MailDraft* d = nullptr;
    if (MailDraftLock(handle, &d) != MAIL_OK) return MAIL_BAD_HANDLE;
    MailResult r = MAIL_OK;
    if (BodyClosed(d, once))
        r = MAIL_FAILURE;
    else if (d->builder == 0)
        r = MAIL_BAD_ARGUMENT;
    else
        r = ImportRtf(d, data);
    MailDraftUnlock(d);
    return r;
}

// Only data in memory is taken: a block that has just a path is refused, although MailWriteItem
// lets it through to here. The type name selects how the bytes are read.
extern "C" MailResult MailWriteTypedItem(MailHandle handle, const char* type_name,
                                         const char* item_name, const MailDataBlock* data) {
    if (type_name == nullptr || type_name[0] == '\0' || item_name == nullptr ||
        item_name[0] == '\0' || data == nullptr || data->buffer == nullptr)
        return MAIL_BAD_ARGUMENT;
    MailDraft* d = nullptr;
    if (MailDraftLock(handle, &d) != MAIL_OK) return MAIL_BAD_HANDLE;
    MailResult r = MAIL_OK;
    CoreStatus status = CORE_NOERROR;
    // Stops at 0xFFFE because WriteTextItem would take 0xFFFF as a request to measure the name.
    const uint16_t name_length = BoundedLength(item_name, 0xFFFE);
    if (CoreStrCompare(type_name, "VORLIN_TYPE_TEXT") == 0) {
        // Checked before the cast to 16 bits. A size of 0xFFFF would make WriteTextItem look for a
        // NUL, and 0x10000 would become 0.
        if (data->size > 0xFFFE)
            r = MAIL_BAD_ARGUMENT;
        else
            status = WriteTextItem(d->session_record->table, d->note, 4, item_name, name_length,
                                   static_cast<const char*>(data->buffer),
                                   static_cast<uint16_t>(data->size));
    } else if (CoreStrCompare(type_name, "VORLIN_TYPE_NUMBER") == 0) {
        if (data->size != 8) {
            r = MAIL_BAD_ARGUMENT;
        } else {
            NUMBER number;
            std::memcpy(&number, data->buffer, sizeof number);
            status = CoreNoteWriteNumber(d->note, item_name, &number);
        }
    } else if (CoreStrCompare(type_name, "VORLIN_TYPE_TIME") == 0) {
        MailDateRecord record;
        CoreTimeParts parts;
        // A time is given as the 12-byte MailDateRecord, not as the 8-byte TIMEDATE that selector
        // 133 takes.
        if (data->size != sizeof record) {
            r = MAIL_BAD_ARGUMENT;
        } else {
            std::memcpy(&record, data->buffer, sizeof record);
            if (MailDateRecordToTime(&record, &parts) == 0)
                r = MAIL_BAD_ARGUMENT;
            else
                status = CoreNoteWriteTime(d->note, item_name, &parts.time);
        }
    } else {
        r = MAIL_TYPE_UNSUPPORTED;
    }
    // A refusal made above keeps its own code; a core status is packed in only when the arguments
    // were accepted.
    if (r == MAIL_OK && status != CORE_NOERROR) r = MAIL_CORE(status, MAIL_FAILURE);
    MailDraftUnlock(d);
    return r;
}

extern "C" MailResult MailWriteItem(MailHandle handle, uint32_t kind, const char* format,
                                    uint32_t reserved, const char* item_name,
                                    const MailDataBlock* data, int once) {
    if (data == nullptr || (data->buffer == nullptr && data->path == nullptr))
        return MAIL_BAD_ARGUMENT;
    if (kind == MAIL_ITEM_TYPED) return MailWriteTypedItem(handle, format, item_name, data);
    // The reserved argument is checked for bodies only; typed items were passed on before this
    // line.
    if (kind != MAIL_ITEM_BODY || reserved != 0 || format == nullptr) return MAIL_BAD_ARGUMENT;
    if (CoreStrCompare(format, "VMC_TEXT") == 0 ||
        CoreStrCompare(format, "VMC_UNWRAPPED_TEXT") == 0)
        return MailAppendBodyText(handle, data, once);
    if (CoreStrCompare(format, "VMC_RTF") == 0) return MailImportRtf(handle, data, once);
    return MAIL_TYPE_UNSUPPORTED;
}

namespace vlmail {

MailRtfConvert RtfConverter() {
    // The initializer runs once, even with several threads, and its result is kept. A failed load
    // is remembered as null, so later calls do not try again.
    static MailRtfConvert convert = [] {
        // The importer lies beside the module that holds this library.
        std::string self = plat::ModuleFileName(reinterpret_cast<const void*>(&RtfConverter));
        // For "/opt/app/libx.so" this gives "/opt/app/". Without a slash, npos + 1 wraps to 0 and
        // the directory is empty, so the loader gets the bare file name.
        std::string dir = self.substr(0, self.find_last_of('/') + 1);
        // The module is not unloaded here, since the kept function pointer refers into it.
        plat::ModuleHandle module = plat::LoadLibrary((dir + "vlirtf.so").c_str());
        if (module == nullptr) return MailRtfConvert{nullptr};
        // The conversion entry stands for the library's ordinal 2.
        return reinterpret_cast<MailRtfConvert>(plat::GetProcAddress(module, "VlirtfOrdinal2"));
    }();
    return convert;
}

}  // namespace vlmail
