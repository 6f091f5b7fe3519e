// The body stream's modes: plain text appended to the draft's body, RTF imported from the
// file a staging stream collected, raw bytes collected in a temporary file, attachment data
// collected and attached at Commit, and a stream that takes every byte and keeps none.
#include "body_stream.h"

#include <cstring>

#include "vlcore/vlcore.h"

namespace xpp {

namespace {

// Implements one stream object whose mode and item kind decide where bytes go. Attachment and raw
// bytes collect in a temporary file, while text, RTF and CD data pass straight to MailWriteItem.
// BodyStreamCreate allocates the object and has Construct open an existing file or create a
// scratch draft. Commit attaches the collected file to the target draft, and the last Release does
// so too if written bytes were never committed, before it deletes the temporary file. A raw
// stream's file name can be handed to another stream, which then imports from that file.
const char* FormatOf(uint32_t mode, const AttachmentRecord* record) {
    switch (mode) {
        case kModeText:
            return "VMC_TEXT";
        case kModeRtf:
            return "VMC_RTF";
        case kModeRecord:
            return record != nullptr ? record->format : "";
        case kModeRaw:
            return "VMC_RAW";
        default:
            return "VMC_CD";
    }
}

}  // namespace

// The object lives in memory from the caller's allocators and ends through Release. The reference
// count is atomic, but the other fields have no lock.
class BodyStream final : public IStream {
  public:
    // Attachment mode is stored as RTF here; from then on item_kind_ marks an attachment, not
    // mode_.
    explicit BodyStream(const BodyStreamArgs& a)
        : write_(a.write),
          allocators_(a.allocators),
          mode_(a.mode == kModeAttachment ? kModeRtf : a.mode),
          item_kind_(a.item_kind),
          target_(a.target),
          session_(a.session) {}

    // For an attachment the record is copied, and the caller's own is remembered too, so that
    // later writes can update both. A temporary file named in the record is opened again instead
    // of a new one being made.
    HRESULT Construct(AttachmentRecord* record) {
        if (item_kind_ == kItemAttachment && record != nullptr) {
            item_ = *record;
            caller_ = record;
            if (write_ != 0) mode_ = kModeRaw;
            if (record->temp_name[0] != '\0') {
                CopyCut(temp_name_, sizeof temp_name_, record->temp_name);
                if (CoreFileOpen(temp_name_, CORE_FILE_READ_WRITE, &file_) != CORE_NOERROR)
                    return MAPI_E_NO_ACCESS;
            }
            return S_OK;
        }
        // Raw bytes go to a file of their own and need no scratch draft.
        if (mode_ == kModeCd) {
            if (MailDraftCreate(session_, "VMC_MAIL", &own_draft_) != MAIL_OK) {
                // Kept at 0 on failure, so that Release does not try to close a draft that was
                // never made.
                own_draft_ = 0;
                return MAPI_E_NO_ACCESS;
            }
        }
        // These are the two bytes that Read hands out in this mode.
        if (mode_ == kModeDiscard) size_ = 2;
        return S_OK;
    }

    // Each failure leaves *ppv null when ppv is given; success adds a reference, which the caller
    // must release.
    HRESULT QueryInterface(const IID* riid, void** ppv) override {
        if (ppv == nullptr || IsNullIid(riid)) {
            if (ppv != nullptr) *ppv = nullptr;
            error_.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
            return MAPI_E_INVALID_PARAMETER;
        }
        *ppv = nullptr;
        if (!IidEqual(*riid, IID_IUnknown) && !IidEqual(*riid, IID_IStream)) {
            error_.Record(MAPI_E_INTERFACE_NOT_SUPPORTED, kTextNotSupported);
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        }
        AddRef();
        *ppv = static_cast<IStream*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG current = refs_.load();
        // Takes one off only while the count is above 0, so an extra call cannot wrap it round to
        // 0xFFFFFFFF. Only the thread that moves it from 1 to 0 goes on to the teardown.
        do {
            if (current == 0) return 0;
        } while (!refs_.compare_exchange_weak(current, current - 1));
        if (current - 1 != 0) return current - 1;
        if (read_buffer_ != nullptr) allocators_.free(read_buffer_);
        // Attaches bytes that were written but never committed. Commit resets position_ and sets
        // written, so an attachment already committed is not added twice. This has to happen
        // before CloseTemp deletes the file.
        if (item_kind_ == kItemAttachment && position_ != 0 && caller_ != nullptr &&
            caller_->written == 0)
            Commit(0);
        if (own_draft_ != 0) MailMessageClose(own_draft_);
        own_draft_ = 0;
        CloseTemp(true);
        // Copied out first, because allocators_ is gone once the destructor has run.
        FREEBUFFER* free = allocators_.free;
        this->~BodyStream();
        free(this);
        return 0;
    }

    // The end of the data is no error: the result is S_OK with 0 bytes read, and position_ goes
    // back to 0.
    HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
        if (read != nullptr) *read = 0;
        if (size_ == 0 || position_ >= size_) {
            position_ = 0;
            return S_OK;
        }
        if (pv == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (mode_ == kModeDiscard) {
            // The content is a single 16-bit 1. A request for one byte gets the first byte of it,
            // and position_ then moves to the end, so the next call reports no data.
            const uint16_t one = 1;
            const ULONG n = cb < 2 ? cb : 2;
            std::memcpy(pv, &one, n);
            position_ = size_;
            if (read != nullptr) *read = n;
            return S_OK;
        }
        if (file_ == 0) return S_OK;
        ULONG done = 0;
        while (done < cb && position_ < size_) {
            ULONG want = cb - done;
            // The core's read takes a 16-bit count, so large requests are split: 70000 bytes are
            // read as 32767, 32767 and 4466.
            if (want > 0x7FFF) want = 0x7FFF;
            if (want > size_ - position_) want = size_ - position_;
            uint16_t got = 0;
            CoreStatus status = CoreFileRead(file_, static_cast<char*>(pv) + done,
                                             static_cast<uint16_t>(want), &got);
            if (status != CORE_NOERROR) {
                error_.Record(MAPI_E_EXTENDED_ERROR, MAIL_CORE(status, kTextReadFailed));
                return MAPI_E_EXTENDED_ERROR;
            }
            // Ends the loop when the file is shorter than size_, which would otherwise never
            // finish.
            if (got == 0) break;
            done += got;
            position_ += got;
        }
        if (read != nullptr) *read = done;
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
        if (written != nullptr) *written = 0;
        if (mode_ == kModeDiscard) {
            // All bytes are reported as written, so the caller carries on as with a real stream.
            if (written != nullptr) *written = cb;
            return S_OK;
        }
        // No temporary file is made for an empty write; an attachment without bytes gets its file
        // in Commit.
        if (cb == 0) return S_OK;
        // A null buffer is accepted here only when the data is to come from the handed-over file.
        if (pv == nullptr && take_from_file_ == 0) return MAPI_E_INVALID_PARAMETER;
        // The scratch draft, when there is one, takes the place of the caller's draft.
        const MailHandle target = own_draft_ != 0 ? own_draft_ : target_;
        if (item_kind_ == kItemAttachment) {
            // A write at position 0 drops the former temporary file and starts a new one. Its name
            // goes into both records, so a later stream built on the caller's record can open it.
            if (position_ == 0) {
                CloseTemp(true);
                HRESULT r = MakeTemp("~VMC", sizeof temp_name_);
                if (r != S_OK) return r;
                CopyCut(item_.temp_name, sizeof item_.temp_name, temp_name_);
                if (caller_ != nullptr)
                    CopyCut(caller_->temp_name, sizeof caller_->temp_name, temp_name_);
            }
            // Summed in 64 bits so that it cannot wrap. With size_ at 0x7FFFFFF0, a write of 15
            // bytes still fits and one of 16 is refused.
            if (pv == nullptr || size_ + uint64_t{cb} > 0x7FFFFFFFu)
                return MAPI_E_INVALID_PARAMETER;
            CoreStatus status = CoreFileWrite(file_, pv, cb);
            if (status != CORE_NOERROR) {
                error_.Record(MAPI_E_EXTENDED_ERROR, MAIL_CORE(status, kTextWriteFailed));
                // A failed write discards everything collected so far, not just the last piece.
                CloseTemp(true);
                return MAPI_E_EXTENDED_ERROR;
            }
            position_ += cb;
            size_ += cb;
            item_.total += cb;
            if (caller_ != nullptr) caller_->total += cb;
            if (written != nullptr) *written = cb;
            return S_OK;
        }
        if (mode_ == kModeRaw) {
            if (pv == nullptr || size_ + uint64_t{cb} > 0x7FFFFFFFu)
                return MAPI_E_INVALID_PARAMETER;
            // The file is made on the first write and its name is kept in handover_, where
            // BodyStreamHandOverName fetches it.
            if (position_ == 0 && file_ == 0) {
                HRESULT r = MakeTemp("CD", 255);
                if (r != S_OK) return r;
                CopyCut(handover_, sizeof handover_, temp_name_);
            }
            CoreStatus status = CoreFileWrite(file_, pv, cb);
            if (status != CORE_NOERROR) {
                error_.Record(MAPI_E_EXTENDED_ERROR, MAIL_CORE(status, kTextExtended));
                CloseTemp(true);
                return MAPI_E_EXTENDED_ERROR;
            }
            position_ += cb;
            size_ += cb;
            if (written != nullptr) *written = cb;
            return S_OK;
        }
        MailDataBlock block{};
        block.size = cb;
        // The data comes either from the caller's buffer or from the file named in handover_,
        // never from both; cb gives the size in either case.
        block.buffer = take_from_file_ != 0 ? nullptr : pv;
        block.position = position_ = size_;
        block.path = take_from_file_ != 0 ? handover_ : nullptr;
        MailResult m = MailWriteItem(target, item_kind_, FormatOf(mode_, &item_), 0, nullptr,
                                     &block, static_cast<int>(write_));
        if (m != MAIL_OK) {
            error_.Record(MAPI_E_EXTENDED_ERROR, m);
            if (own_draft_ != 0) MailMessageClose(own_draft_);
            // Cleared after the close, so that Release does not close the scratch draft again.
            own_draft_ = 0;
            return MAPI_E_EXTENDED_ERROR;
        }
        position_ += cb;
        if (written != nullptr) *written = cb;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, ULONG origin, ULARGE_INTEGER* new_position) override {
        // Only the low 32 bits are used, and unsigned wrap-around makes backward moves work: from
        // position 10, a move of -4 adds 0xFFFFFFFC and gives 6.
        const auto low = static_cast<uint32_t>(move.QuadPart & 0xFFFFFFFFu);
        uint32_t to = 0;
        if (origin == STREAM_SEEK_SET)
            to = low;
        else if (origin == STREAM_SEEK_CUR)
            to = position_ + low;
        else if (origin == STREAM_SEEK_END)
            to = size_ + low;
        else
            return MAPI_E_INVALID_PARAMETER;
        // The file moves first; if that fails, position_ keeps its old value.
        if (file_ != 0 && CoreFileSeek(file_, static_cast<int32_t>(to), 0) != CORE_NOERROR) {
            error_.Record(MAPI_E_EXTENDED_ERROR, kTextCorrupt);
            return MAPI_E_EXTENDED_ERROR;
        }
        position_ = to;
        if (new_position != nullptr) new_position->QuadPart = to;
        return S_OK;
    }
    // Changes only the size that Read, Seek and Stat go by; the temporary file keeps its length.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        size_ = static_cast<uint32_t>(size.QuadPart & 0xFFFFFFFFu);
        return S_OK;
    }
    // Moves the data in one block, from the current position. The caller's cb counts only when at
    // least one counter is passed and the stream is not for writing; otherwise size_ is used.
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        if (target == nullptr) return MAPI_E_INVALID_PARAMETER;
        uint64_t want =
            (read == nullptr && written == nullptr) || write_ != 0 ? size_ : cb.QuadPart;
        if (want > 0x7FFFFFFFu) want = 0x7FFFFFFFu;
        void* block = nullptr;
        if (allocators_.allocate(static_cast<ULONG>(want), &block) != S_OK) {
            error_.Record(MAPI_E_NOT_ENOUGH_MEMORY, kTextNoMemory);
            return MAPI_E_NOT_ENOUGH_MEMORY;
        }
        ULONG got = 0;
        HRESULT r = Read(block, static_cast<ULONG>(want), &got);
        if (r != S_OK) {
            error_.Record(r, kTextReadFailed);
            allocators_.free(block);
            return r;
        }
        ULONG done = 0;
        r = target->Write(block, got, &done);
        // Freed before the result is looked at, so a failed write does not leak the block. The
        // counters are filled in either way.
        allocators_.free(block);
        if (read != nullptr) read->QuadPart = got;
        if (written != nullptr) written->QuadPart = done;
        return r;
    }
    HRESULT Commit(ULONG flags) override;
    HRESULT Revert() override { return NotSupported(); }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, ULONG) override { return NotSupported(); }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, ULONG) override { return NotSupported(); }
    HRESULT Stat(STATSTG* stat, ULONG) override {
        if (stat == nullptr) return MAPI_E_INVALID_PARAMETER;
        // The whole structure is zeroed, and the size is the one field filled in.
        std::memset(stat, 0, sizeof *stat);
        stat->cbSize.QuadPart = size_;
        return S_OK;
    }
    HRESULT Clone(IStream** clone) override {
        if (clone != nullptr) *clone = nullptr;
        return NotSupported();
    }

    uint32_t take_from_file_ = 0;
    char handover_[256] = {};

  private:
    ~BodyStream() = default;
    HRESULT NotSupported() {
        error_.Record(MAPI_E_INTERFACE_NOT_SUPPORTED, kTextNotSupported);
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    // A failure clears the handle and the name, so a later CloseTemp has nothing to close or
    // delete. The size is the room offered for the name.
    HRESULT MakeTemp(const char* prefix, uint16_t size) {
        CoreStatus status = CoreTempFileCreate(nullptr, prefix, nullptr, temp_name_, size, &file_);
        if (status != CORE_NOERROR) {
            file_ = 0;
            temp_name_[0] = '\0';
            error_.Record(MAPI_E_EXTENDED_ERROR, MAIL_CORE(status, kTextExtended));
            return MAPI_E_EXTENDED_ERROR;
        }
        return S_OK;
    }
    // Closes before deleting and then clears both fields, so calling it again does nothing.
    void CloseTemp(bool remove) {
        if (file_ != 0) CoreFileClose(file_);
        file_ = 0;
        if (remove && temp_name_[0] != '\0') CoreFileDelete(temp_name_);
        temp_name_[0] = '\0';
    }

    // Starts at 1, the reference that BodyStreamCreate passes to its caller.
    std::atomic<ULONG> refs_{1};
    ErrorRecord error_;
    uint32_t write_;
    Allocators allocators_;
    uint32_t mode_;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    void* read_buffer_ = nullptr;
    uint32_t item_kind_;
    CoreFile file_ = 0;
    char temp_name_[256] = {};
    AttachmentRecord item_{};
    // Not owned. The record has to outlive the stream, since even the last Release may write to it
    // through Commit.
    AttachmentRecord* caller_ = nullptr;
    MailHandle target_;
    MailHandle own_draft_ = 0;
    MailHandle session_;
};

// Does nothing for other kinds of item, whose bytes are already in the draft or in a file to hand
// over. For an attachment it settles the name, attaches the temporary file to the draft's note and
// deletes it.
HRESULT BodyStream::Commit(ULONG flags) {
    (void)flags;
    if (item_kind_ != kItemAttachment) return S_OK;
    // A repeated call ends here: the file is closed and written is already 1.
    if (file_ == 0) {
        // An attachment of no bytes is still an attachment: it gets an empty file.
        if (caller_ == nullptr || caller_->written != 0 || position_ != 0) return S_OK;
        HRESULT r = MakeTemp("~VMC", sizeof temp_name_);
        if (r != S_OK) return r;
    }
    if (temp_name_[0] == '\0') {
        error_.Record(MAPI_E_CORRUPT_DATA, kTextWriteFailed);
        return MAPI_E_CORRUPT_DATA;
    }
    MailDraft* draft = nullptr;
    MailResult m = MailDraftLock(target_, &draft);
    if (m != MAIL_OK) {
        error_.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    // The name is the file-name part only: a sender's folders never reach the recipients.
    const bool by_path = item_.path[0] != '\0';
    const char* source = by_path ? item_.path : item_.file_name;
    // A path with TMP after its first dot is a temporary name, so the record's own file name is
    // used instead, provided the core's name call succeeds.
    if (by_path && item_.file_name[0] != '\0') {
        const char* dot = std::strchr(item_.path, '.');
        if (dot != nullptr && CoreStrEqual(dot + 1, "TMP", 3, 0) != 0) {
            const char* name = CorePathFileName(item_.file_name, nullptr);
            if (name != nullptr && CoreAttachNameFix(item_.path, name, 1) == CORE_NOERROR)
                source = item_.file_name;
        }
    }
    const char* base = CorePathFileName(source, nullptr);
    char name[256];
    MailTranslateText(0, MAIL_TR_IN | MAIL_TR_SOURCE_NUL | MAIL_TR_TERMINATE,
                      base != nullptr ? base : "", 0xFFFF, name, sizeof name);
    // Closed first, because the core is given the file by name.
    CoreFileClose(file_);
    file_ = 0;
    CoreStatus status = CORE_NOERROR;
    // An empty name attaches nothing and is reported as an error further down.
    if (name[0] != '\0')
        status = CoreAttachFile(MailDraftNote(draft), "$FILE", 5, temp_name_, name, 1);
    // The copy has been taken into the note: it is not left behind.
    CoreFileDelete(temp_name_);
    temp_name_[0] = '\0';
    // Together with the written mark, this keeps Release from committing again. Both are set even
    // when attaching failed, as the file is gone by then.
    position_ = 0;
    if (caller_ != nullptr) caller_->written = 1;
    MailDraftUnlock(draft);
    handover_[0] = '\0';
    if (status != CORE_NOERROR || name[0] == '\0') {
        error_.Record(MAPI_E_EXTENDED_ERROR, MAIL_CORE(status, kTextCreateAttachment));
        return MAPI_E_EXTENDED_ERROR;
    }
    return S_OK;
}

// A null iid is accepted like IStream, and whatever makes Construct fail is reported as
// MAPI_E_NO_ACCESS.
HRESULT BodyStreamCreate(const BodyStreamArgs& args, IStream** stream) {
    if (stream == nullptr) return MAPI_E_INVALID_PARAMETER;
    *stream = nullptr;
    if (args.iid != nullptr && !IidEqual(*args.iid, IID_IStream) &&
        !IidEqual(*args.iid, IID_IUnknown))
        return MAPI_E_NO_ACCESS;
    BodyStream* s = NewObject<BodyStream>(args.allocators, args);
    if (s == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
    if (s->Construct(args.record) != S_OK) {
        // Drops the only reference, so the normal teardown releases whatever Construct had already
        // opened.
        s->Release();
        return MAPI_E_NO_ACCESS;
    }
    *stream = s;
    return S_OK;
}

// The cast is unchecked, here and in the two functions below, so the stream must come from
// BodyStreamCreate. Afterwards Write accepts a null buffer and reads from the handed-over file.
void BodyStreamTakeFromFile(IStream* stream) {
    static_cast<BodyStream*>(stream)->take_from_file_ = 1;
}

// The name is good only while the raw stream lives, because its last Release deletes the file. The
// import has to be finished before that.
void BodyStreamHandOverName(IStream* stream, char* name, size_t size) {
    CopyCut(name, size, static_cast<BodyStream*>(stream)->handover_);
}

// The 256 is the size of handover_ and must change along with it.
void BodyStreamSetHandOverName(IStream* stream, const char* name) {
    CopyCut(static_cast<BodyStream*>(stream)->handover_, 256, name);
}

}  // namespace xpp
