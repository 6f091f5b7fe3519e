// The status row of a logon and its status object.
#include <cstring>
#include <string>

#include "vlcore/vlcore.h"
#include "xpp.h"

namespace xpp {

namespace {

// Publishes a logon's state to MAPI, both as a row in the status table and as a status object that
// can be queried. StatusRowRegister builds the full row once, and StatusRowUpdate later sends only
// the code and its text, which StatusString derives from the logon's status bits.
// Logon::OpenStatusEntry hands out the one Status object linked to the logon, making it when there
// is none. Logon and status object point at each other without counting references, so both
// pointers are changed under g_links, and either side can go first.
constexpr ULONG kDefaultTags[11] = {
    PR_RESOURCE_METHODS, PR_PROVIDER_DISPLAY,    PR_DISPLAY_NAME, PR_IDENTITY_DISPLAY,
    PR_IDENTITY_ENTRYID, PR_IDENTITY_SEARCH_KEY, PR_STATUS_CODE,  PR_STATUS_STRING,
    PR_OBJECT_TYPE,      PR_OWN_STORE_ENTRYID,   PR_RESOURCE_PATH};
// The saved own store entry carries no length, so StatusRowRegister, which fills it, and
// Status::GetProps, which copies it, both rely on this size.
constexpr size_t kOwnStoreSize = 52;

// Links between logons and their status objects, taken by both sides.
std::mutex g_links;

// With a parent the copy is chained to that block and freed along with it. Without one it is a
// block of its own that the caller must free. On failure out is left as it was.
HRESULT CopyText(const Allocators& a, void* parent, const char* text, char** out) {
    void* copy = nullptr;
    const size_t n = std::strlen(text) + 1;
    HRESULT r = parent != nullptr ? a.more(static_cast<ULONG>(n), parent, &copy)
                                  : a.allocate(static_cast<ULONG>(n), &copy);
    if (r != S_OK) return r;
    std::memcpy(copy, text, n);
    *out = static_cast<char*>(copy);
    return S_OK;
}

HRESULT CopyBinary(const Allocators& a, void* parent, const BYTE* bytes, ULONG size, SBinary* out) {
    void* copy = nullptr;
    HRESULT r = a.more(size, parent, &copy);
    if (r != S_OK) return r;
    // An empty value still gets a block, but its source pointer may be null and is not passed to
    // memcpy.
    if (size > 0) std::memcpy(copy, bytes, size);
    out->cb = size;
    out->lpb = static_cast<BYTE*>(copy);
    return S_OK;
}

// The UTF-16 form of an 8-bit text (its bytes taken as Windows Latin 1 letters).
HRESULT CopyWide(const Allocators& a, void* parent, const char* text, char16_t** out) {
    const size_t n = std::strlen(text);
    void* copy = nullptr;
    // The size counts the closing zero: "abc" takes 4 units, or 8 bytes.
    HRESULT r = a.more(static_cast<ULONG>((n + 1) * sizeof(char16_t)), parent, &copy);
    if (r != S_OK) return r;
    auto* w = static_cast<char16_t*>(copy);
    // The cast to unsigned char keeps high letters positive: byte 0xE9 becomes 0x00E9, where a
    // signed char would give 0xFFE9.
    for (size_t i = 0; i < n; ++i)
        w[i] = static_cast<unsigned char>(text[i]);
    w[n] = 0;
    *out = w;
    return S_OK;
}

}  // namespace

// The first matching test wins, so a running transfer hides a requested flush, and a flush hides
// the idle states. With STATUS_AVAILABLE, STATUS_INBOUND_ENABLED and STATUS_OUTBOUND_FLUSH set,
// the text is the one for the outbound flush. A code with none of the tested bits reads as off
// line.
HRESULT StatusString(Logon* logon, void* parent, char** text) {
    // Loaded once, so that all the tests below see the same bits even if another thread changes
    // them.
    const ULONG code = logon->status_code.load();
    uint32_t id = kTextOffLine;
    if ((code & STATUS_INBOUND_ACTIVE) != 0)
        id = kTextDownloading;
    else if ((code & STATUS_OUTBOUND_ACTIVE) != 0)
        id = kTextUploading;
    else if ((code & STATUS_INBOUND_FLUSH) != 0)
        id = kTextInboundFlush;
    else if ((code & STATUS_OUTBOUND_FLUSH) != 0)
        id = kTextOutboundFlush;
    else if ((code & STATUS_AVAILABLE) != 0 &&
             (code & (STATUS_INBOUND_ENABLED | STATUS_OUTBOUND_ENABLED)) != 0)
        id = kTextOnLine;
    else if ((code & STATUS_AVAILABLE) != 0)
        id = kTextAvailable;
    char buffer[256];
    MailResult m = LoadText(logon->instance, logon->session, id, sizeof buffer, buffer);
    if (m != MAIL_OK) {
        logon->error.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    HRESULT r = CopyText(logon->allocators, parent, buffer, text);
    if (r != S_OK) logon->error.Record(r, kTextNoMemory);
    return r;
}

HRESULT StatusRowRegister(Logon* logon, ULONG flags) {
    const Allocators& a = logon->allocators;
    void* block = nullptr;
    // Room for the most the row can hold: eight fixed properties, the optional path and the own
    // store entry.
    if (a.allocate(sizeof(SPropValue) * 10, &block) != S_OK) {
        logon->error.Record(MAPI_E_NOT_ENOUGH_MEMORY, kTextNoMemory);
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    auto* row = static_cast<SPropValue*>(block);
    std::memset(row, 0, sizeof(SPropValue) * 10);
    // Used on the failures up to the call of ModifyStatusRow. Freeing row also frees the texts and
    // binaries chained to it. The own store entry is a block of its own and needs its own free.
    auto fail = [&](HRESULT r) {
        a.free(row);
        if (logon->own_store_entry != nullptr) a.free(logon->own_store_entry);
        logon->own_store_entry = nullptr;
        return r;
    };
    char text[160];
    MailResult m = LoadText(logon->instance, logon->session, kTextProviderName, sizeof text, text);
    if (m != MAIL_OK) {
        logon->error.Record(MAPI_E_EXTENDED_ERROR, m);
        return fail(MAPI_E_EXTENDED_ERROR);
    }
    row[0].ulPropTag = PR_PROVIDER_DISPLAY;
    if (CopyText(a, row, text, &row[0].Value.lpszA) != S_OK) {
        logon->error.Record(MAPI_E_NOT_ENOUGH_MEMORY, kTextNoMemory);
        return fail(MAPI_E_NOT_ENOUGH_MEMORY);
    }
    row[1].ulPropTag = PR_RESOURCE_METHODS;
    row[1].Value.ul = logon->resource_methods;
    const std::string display =
        std::string(logon->Profile(kDisplayName)) + " [" + logon->Profile(kEmailAddress) + "]";
    row[2].ulPropTag = PR_DISPLAY_NAME;
    if (CopyText(a, row, display.c_str(), &row[2].Value.lpszA) != S_OK) {
        logon->error.Record(MAPI_E_NOT_ENOUGH_MEMORY, kTextNoMemory);
        return fail(MAPI_E_NOT_ENOUGH_MEMORY);
    }
    // The structures are copied but the data they point to still belongs to the logon. It is not
    // chained to row, so freeing row leaves it alone. The logon's identity must be filled in
    // before this runs, in the order entry id, name, search key.
    row[3] = logon->identity[1];
    row[3].ulPropTag = PR_IDENTITY_DISPLAY;
    row[4] = logon->identity[0];
    row[4].ulPropTag = PR_IDENTITY_ENTRYID;
    row[5] = logon->identity[2];
    row[5].ulPropTag = PR_IDENTITY_SEARCH_KEY;
    row[6].ulPropTag = PR_STATUS_CODE;
    row[6].Value.ul = logon->status_code.load();
    row[7].ulPropTag = PR_STATUS_STRING;
    // A missing status text does not stop the registration. The property is sent as an error value
    // instead.
    if (StatusString(logon, row, &row[7].Value.lpszA) != S_OK) {
        row[7].ulPropTag = CHANGE_PROP_TYPE(PR_STATUS_STRING, PT_ERROR);
        row[7].Value.err = MAPI_E_NOT_FOUND;
    }
    ULONG count = 8;
    char path[260] = {};
    m = MailSessionMailFile(logon->session, path);
    if (m != MAIL_OK) {
        logon->error.Record(MAPI_E_EXTENDED_ERROR, m);
        return fail(MAPI_E_EXTENDED_ERROR);
    }
    // An empty path is left out, which moves the own store entry from index 9 to index 8.
    if (path[0] != '\0') {
        row[count].ulPropTag = PR_RESOURCE_PATH;
        if (CopyText(a, row, path, &row[count].Value.lpszA) != S_OK)
            return fail(MAPI_E_NOT_ENOUGH_MEMORY);
        ++count;
    }
    // The own store entry: flags, the mail file's replica id, then fixed words.
    MailContainer* record = nullptr;
    m = MailContainerLock(logon->container, &record);
    if (m != MAIL_OK) {
        logon->error.Record(MAPI_E_EXTENDED_ERROR, m);
        return fail(MAPI_E_EXTENDED_ERROR);
    }
    CoreDbId replica{};
    CoreStatus status = CoreDbReplicaId(MailContainerDatabase(record), &replica);
    // The container is unlocked before the status is examined, so the error path does not leave it
    // locked.
    MailContainerUnlock(record);
    if (status != CORE_NOERROR) {
        logon->error.Record(MAPI_E_EXTENDED_ERROR, MAIL_CORE(status, kTextGeneral));
        return fail(MAPI_E_EXTENDED_ERROR);
    }
    void* entry = nullptr;
    if (a.allocate(kOwnStoreSize, &entry) != S_OK) {
        logon->error.Record(MAPI_E_NOT_ENOUGH_MEMORY, kTextNoMemory);
        return fail(MAPI_E_NOT_ENOUGH_MEMORY);
    }
    auto* e = static_cast<BYTE*>(entry);
    // Bytes 0 to 3 stay 0, bytes 4 to 11 take the replica id, byte 20 becomes 3 and byte 24
    // becomes 1. All the others up to byte 51 stay 0.
    std::memset(e, 0, kOwnStoreSize);
    std::memcpy(e + 4, replica.bytes, 8);
    e[20] = 3;
    e[24] = 1;
    // Stored in the logon before the next call that can fail, so that fail frees it too.
    logon->own_store_entry = e;
    ULONG wrapped_size = 0;
    BYTE* wrapped = nullptr;
    HRESULT r = logon->support->WrapStoreEntryID(kOwnStoreSize, e, &wrapped_size, &wrapped);
    if (r != S_OK) return fail(r);
    row[count].ulPropTag = PR_OWN_STORE_ENTRYID;
    // The copy is chained to row, so the wrapped block can be freed at once, before the result is
    // tested, on both paths.
    r = CopyBinary(a, row, wrapped, wrapped_size, &row[count].Value.bin);
    // The wrapped identifier comes from MAPI's memory.
    MAPIFreeBuffer(wrapped);
    if (r != S_OK) return fail(r);
    ++count;
    r = logon->support->ModifyStatusRow(count, row, flags);
    a.free(row);
    // row is already gone here, so fail must not be used. The entry stays with the logon only if
    // the row was accepted.
    if (r != S_OK) {
        a.free(logon->own_store_entry);
        logon->own_store_entry = nullptr;
    }
    return r;
}

// The row lives on the stack and cannot be a parent for the text. The text is therefore allocated
// alone and freed after MAPI has been called, whatever the answer.
HRESULT StatusRowUpdate(Logon* logon) {
    SPropValue row[2] = {};
    row[0].ulPropTag = PR_STATUS_CODE;
    row[0].Value.ul = logon->status_code.load();
    char* text = nullptr;
    row[1].ulPropTag = PR_STATUS_STRING;
    if (StatusString(logon, nullptr, &text) == S_OK) {
        row[1].Value.lpszA = text;
    } else {
        row[1].ulPropTag = CHANGE_PROP_TYPE(PR_STATUS_STRING, PT_ERROR);
        row[1].Value.err = MAPI_E_NOT_FOUND;
    }
    HRESULT r = logon->support != nullptr
                    ? logon->support->ModifyStatusRow(2, row, STATUS_ROW_UPDATE)
                    : MAPI_E_INVALID_PARAMETER;
    if (text != nullptr) logon->allocators.free(text);
    return r;
}

// The read-only status object of one logon. It counts its own references but holds none on the
// logon, so it may outlive it. Methods that need the logon get it from Attached and return
// MAPI_E_INVALID_PARAMETER once the link is cut. Calls that would change or copy properties are
// refused with an error code.
class Status final : public IMAPIStatus {
  public:
    explicit Status(Logon* l) : self_(this), logon_(l), allocators_(l->allocators) {}

    // Must not take g_links: OpenStatusEntry calls this while holding it, and the mutex is not
    // recursive. The test for a count of 0 turns away an object whose last Release has begun but
    // has not yet cut the link.
    HRESULT QueryInterface(const IID* riid, void** ppv) override {
        if (ppv == nullptr) return MAPI_E_INVALID_PARAMETER;
        *ppv = nullptr;
        if (IsNullIid(riid) || self_ != this || refs_.load() == 0) {
            error_.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
            return MAPI_E_INVALID_PARAMETER;
        }
        if (!IidEqual(*riid, IID_IUnknown) && !IidEqual(*riid, IID_IMAPIProp) &&
            !IidEqual(*riid, IID_IMAPIStatus)) {
            error_.Record(MAPI_E_INTERFACE_NOT_SUPPORTED, kTextNotSupported);
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        }
        AddRef();
        *ppv = static_cast<IMAPIStatus*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG current = refs_.load();
        do {
            if (current == 0) return 0;
        } while (!refs_.compare_exchange_weak(current, current - 1));
        if (current - 1 != 0) return current - 1;
        {
            std::lock_guard<std::mutex> lock(g_links);
            // Only a link that leads to this object is cleared. It has to be gone before the
            // memory is freed, or OpenStatusEntry would follow it.
            if (logon_ != nullptr && logon_->status == this) logon_->status = nullptr;
            logon_ = nullptr;
        }
        self_ = nullptr;
        // Copied to a local because the destructor ends the life of allocators_, and the function
        // is still needed afterwards.
        FREEBUFFER* free = allocators_.free;
        if (error_text_ != nullptr) free(error_text_);
        this->~Status();
        free(this);
        return 0;
    }

    HRESULT GetLastError(HRESULT hResult, ULONG flags, MAPIERROR** result) override {
        Logon* logon = Attached();
        if (logon == nullptr) return MAPI_E_INVALID_PARAMETER;
        if ((flags & ~MAPI_UNICODE) != 0) {
            error_.Record(MAPI_E_UNKNOWN_FLAGS, kTextUnknownFlags);
            return MAPI_E_UNKNOWN_FLAGS;
        }
        if (result == nullptr) return MAPI_E_INVALID_PARAMETER;
        *result = nullptr;
        if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
        // Details are given only for the result recorded last. For any other code the call
        // succeeds with a null result.
        if (hResult == 0 || hResult != error_.result) return S_OK;
        void* block = nullptr;
        HRESULT r = allocators_.allocate(sizeof(MAPIERROR), &block);
        if (r != S_OK) {
            error_.Record(r, kTextNoMemory);
            return r;
        }
        auto* e = static_cast<MAPIERROR*>(block);
        std::memset(e, 0, sizeof *e);
        e->ulLowLevelError = error_.message_id;
        // The text buffer is made on first need, used again by later calls and freed in Release.
        if (error_text_ == nullptr) {
            void* text = nullptr;
            if (allocators_.allocate(81, &text) != S_OK) {
                allocators_.free(e);
                error_.Record(MAPI_E_NOT_ENOUGH_MEMORY, kTextNoMemory);
                return MAPI_E_NOT_ENOUGH_MEMORY;
            }
            error_text_ = static_cast<char*>(text);
        }
        MailResult m =
            LoadText(logon->instance, logon->session, error_.message_id, 81, error_text_);
        if (m != MAIL_OK) {
            allocators_.free(e);
            error_.Record(MAPI_E_EXTENDED_ERROR, m);
            return MAPI_E_EXTENDED_ERROR;
        }
        // The text is chained to the MAPIERROR block, so the caller frees both with a single call.
        r = CopyText(allocators_, e, error_text_, &e->lpszError);
        if (r != S_OK) {
            allocators_.free(e);
            error_.Record(r, kTextNoMemory);
            return r;
        }
        *result = e;
        return S_OK;
    }
    HRESULT SaveChanges(ULONG) override { return NoAccess(); }
    HRESULT SetProps(ULONG, const SPropValue*, void**) override { return NoAccess(); }
    HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count,
                     SPropValue** values) override;
    HRESULT GetPropList(ULONG flags, SPropTagArray** tags) override {
        if (Attached() == nullptr || tags == nullptr) return MAPI_E_INVALID_PARAMETER;
        *tags = nullptr;
        if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
        void* block = nullptr;
        // The 11 here, in cValues and in GetProps must match the length of kDefaultTags.
        HRESULT r = allocators_.allocate(static_cast<ULONG>(CbNewSPropTagArray(11)), &block);
        if (r != S_OK) {
            error_.Record(r, kTextNoMemory);
            return r;
        }
        auto* array = static_cast<SPropTagArray*>(block);
        array->cValues = 11;
        std::memcpy(array->aulPropTag, kDefaultTags, sizeof kDefaultTags);
        *tags = array;
        return S_OK;
    }
    HRESULT OpenProperty(ULONG, const IID*, ULONG, ULONG, IUnknown** unknown) override {
        // The output is cleared even though the call is refused, so the caller does not find a
        // stray pointer.
        if (unknown != nullptr) *unknown = nullptr;
        return NotSupported();
    }
    HRESULT DeleteProps(const SPropTagArray*, void**) override { return NotSupported(); }
    HRESULT CopyTo(ULONG, const IID*, const SPropTagArray*, ULONG_PTR, void*, const IID*, void*,
                   ULONG, void**) override {
        return NotSupported();
    }
    HRESULT CopyProps(const SPropTagArray*, ULONG_PTR, void*, const IID*, void* destination,
                      ULONG flags, void**) override {
        // The arguments are checked before the refusal, so a null destination or an unknown flag
        // gets its own code rather than MAPI_E_NO_SUPPORT.
        if (Attached() == nullptr) return MAPI_E_INVALID_PARAMETER;
        if (destination == nullptr) {
            error_.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
            return MAPI_E_INVALID_PARAMETER;
        }
        if ((flags & ~(MAPI_MOVE | MAPI_NOREPLACE | MAPI_DIALOG)) != 0) {
            error_.Record(MAPI_E_UNKNOWN_FLAGS, kTextUnknownFlags);
            return MAPI_E_UNKNOWN_FLAGS;
        }
        error_.Record(MAPI_E_NO_SUPPORT, kTextNotSupported);
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT GetNamesFromIDs(SPropTagArray**, const GUID*, ULONG, ULONG*, void***) override {
        return NotSupported();
    }
    HRESULT GetIDsFromNames(ULONG, void**, ULONG, SPropTagArray**) override {
        return NotSupported();
    }
    HRESULT ValidateState(ULONG_PTR, ULONG) override { return NoSupport(); }
    HRESULT SettingsDialog(ULONG_PTR, ULONG) override { return NoSupport(); }
    HRESULT ChangePassword(const char*, const char*, ULONG) override { return NoSupport(); }
    // Only marks the requested flushes in the logon's status bits and publishes the new status.
    // The result is that of the row update, so the bits stay set even when the update fails.
    HRESULT FlushQueues(ULONG_PTR, ULONG, const BYTE*, ULONG flags) override {
        Logon* logon = Attached();
        if (logon == nullptr) return MAPI_E_INVALID_PARAMETER;
        if ((flags & FLUSH_UPLOAD) != 0) logon->status_code |= STATUS_OUTBOUND_FLUSH;
        if ((flags & FLUSH_DOWNLOAD) != 0) logon->status_code |= STATUS_INBOUND_FLUSH;
        return StatusRowUpdate(logon);
    }

    // The caller must hold g_links, as StatusDetach does. Locking it here would block that thread
    // for good.
    void Detach() { logon_ = nullptr; }

  private:
    // Private, so that only Release can end the object: its memory comes from the MAPI allocator
    // and must not go through delete.
    ~Status() = default;
    // The logon while the status object is attached and valid, else null.
    Logon* Attached() {
        if (self_ != this || refs_.load() == 0) return nullptr;
        // This takes g_links, so a method that calls Attached must not be holding it.
        std::lock_guard<std::mutex> lock(g_links);
        return logon_;
    }
    HRESULT NoAccess() {
        if (Attached() == nullptr) return MAPI_E_INVALID_PARAMETER;
        error_.Record(MAPI_E_NO_ACCESS, kTextAccessDenied);
        return MAPI_E_NO_ACCESS;
    }
    HRESULT NotSupported() {
        if (Attached() == nullptr) return MAPI_E_INVALID_PARAMETER;
        error_.Record(MAPI_E_INTERFACE_NOT_SUPPORTED, kTextNotSupported);
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    HRESULT NoSupport() {
        if (Attached() == nullptr) return MAPI_E_INVALID_PARAMETER;
        error_.Record(MAPI_E_NO_SUPPORT, kTextUnsupported);
        return MAPI_E_NO_SUPPORT;
    }

    // Starts at 1 for whoever asked for the object, so OpenStatusEntry hands a new one out without
    // AddRef.
    std::atomic<ULONG> refs_{1};
    ErrorRecord error_;
    char* error_text_ = nullptr;
    const Status* self_;
    // Not a counted reference. It is null once the logon has detached or the last Release has run.
    Logon* logon_;
    // A copy rather than a pointer into the logon, because Release needs the free routine even
    // after the logon is gone.
    Allocators allocators_;
};

// Fills one slot per requested tag, in the order asked. A property that cannot be given becomes an
// error value in its slot, and the call as a whole then returns MAPI_W_ERRORS_RETURNED. Texts and
// binaries are chained to the array, so the caller frees everything with one call.
HRESULT Status::GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count,
                         SPropValue** values) {
    Logon* logon = Attached();
    if (logon == nullptr) {
        error_.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
        return MAPI_E_INVALID_PARAMETER;
    }
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    if (count == nullptr || values == nullptr) return MAPI_E_INVALID_PARAMETER;
    *count = 0;
    *values = nullptr;
    // A null tag list asks for the defaults, but a list that is present and empty is an error.
    if (tags != nullptr && tags->cValues == 0) {
        error_.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
        return MAPI_E_INVALID_PARAMETER;
    }
    const ULONG n = tags != nullptr ? tags->cValues : 11;
    const ULONG* list = tags != nullptr ? tags->aulPropTag : kDefaultTags;
    if (n > 0xFFFF) return MAPI_E_INVALID_PARAMETER;
    void* block = nullptr;
    HRESULT r = allocators_.allocate(static_cast<ULONG>(sizeof(SPropValue) * n), &block);
    if (r != S_OK) {
        error_.Record(r, kTextNoMemory);
        return r;
    }
    auto* out = static_cast<SPropValue*>(block);
    std::memset(out, 0, sizeof(SPropValue) * n);
    HRESULT answer = S_OK;
    auto identity = [&](ULONG tag) -> const SPropValue* {
        // The order of these tags is the order of the logon's identity array, so the index found
        // here is used directly.
        const ULONG tags3[3] = {PR_SENDER_ENTRYID, PR_SENDER_NAME, PR_SENDER_SEARCH_KEY};
        for (int i = 0; i < 3; ++i)
            if (tags3[i] == tag && logon->identity != nullptr) return &logon->identity[i];
        return nullptr;
    };
    for (ULONG i = 0; i < n; ++i) {
        const ULONG tag = list[i];
        SPropValue& v = out[i];
        v.ulPropTag = tag;
        HRESULT got = S_OK;
        char provider_name[81];
        const bool wide = PROP_TYPE(tag) == PT_UNICODE;
        // A Unicode request is looked up under its 8-bit tag, so each text needs one case only.
        // wide later decides which form is copied, while the slot keeps the tag that was asked
        // for.
        const ULONG narrow = wide ? CHANGE_PROP_TYPE(tag, PT_STRING8) : tag;
        const char* text = nullptr;
        switch (narrow) {
            case PR_OBJECT_TYPE:
                v.Value.ul = MAPI_STATUS;
                break;
            case PR_RESOURCE_METHODS:
                v.Value.ul = logon->resource_methods;
                break;
            case PR_STATUS_CODE:
                v.Value.ul = logon->status_code.load();
                break;
            case PR_DISPLAY_NAME:
                text = logon->Profile(kEmailAddress);
                break;
            case PR_PROVIDER_DISPLAY: {
                MailResult m = LoadText(logon->instance, logon->session, kTextProviderName,
                                        sizeof provider_name, provider_name);
                // Unlike a property that is merely missing, this failure ends the whole call, and
                // freeing out drops the values already copied.
                if (m != MAIL_OK) {
                    error_.Record(MAPI_E_EXTENDED_ERROR, m);
                    allocators_.free(out);
                    return MAPI_E_EXTENDED_ERROR;
                }
                text = provider_name;
                break;
            }
            case PR_IDENTITY_DISPLAY:
                text = logon->identity != nullptr ? logon->identity[1].Value.lpszA : "";
                break;
            case PR_IDENTITY_ENTRYID:
            case PR_IDENTITY_SEARCH_KEY: {
                const SPropValue* id = identity(
                    narrow == PR_IDENTITY_ENTRYID ? PR_SENDER_ENTRYID : PR_SENDER_SEARCH_KEY);
                if (id == nullptr)
                    got = MAPI_E_NOT_FOUND;
                else
                    got = CopyBinary(allocators_, out, id->Value.bin.lpb, id->Value.bin.cb,
                                     &v.Value.bin);
                break;
            }
            case PR_OWN_STORE_ENTRYID:
                if (logon->own_store_entry == nullptr)
                    got = MAPI_E_NOT_FOUND;
                else
                    got = CopyBinary(allocators_, out, logon->own_store_entry, kOwnStoreSize,
                                     &v.Value.bin);
                break;
            case PR_STATUS_STRING: {
                char* s = nullptr;
                // The 8-bit text is chained to out. For a wide request it stays there unused
                // beside the wide copy until the caller frees the array.
                got = StatusString(logon, out, &s);
                if (got == S_OK && !wide) v.Value.lpszA = s;
                if (got == S_OK && wide) got = CopyWide(allocators_, out, s, &v.Value.lpszW);
                break;
            }
            default:
                // A tag without a case, PR_RESOURCE_PATH among the defaults included, is marked as
                // not found.
                got = MAPI_E_NOT_FOUND;
                break;
        }
        // text may point at provider_name, which lasts for this turn only, so it is copied before
        // the next tag is handled.
        if (got == S_OK && text != nullptr)
            got = wide ? CopyWide(allocators_, out, text, &v.Value.lpszW)
                       : CopyText(allocators_, out, text, &v.Value.lpszA);
        // Just these four properties have a wide form; a Unicode request for any other is answered
        // as not found.
        if (got == S_OK && wide && narrow != PR_DISPLAY_NAME && narrow != PR_PROVIDER_DISPLAY &&
            narrow != PR_IDENTITY_DISPLAY && narrow != PR_STATUS_STRING)
            got = MAPI_E_NOT_FOUND;
        if (got != S_OK) {
            v.ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
            v.Value.err = got;
            answer = MAPI_W_ERRORS_RETURNED;
            error_.Record(MAPI_W_ERRORS_RETURNED,
                          got == MAPI_E_NOT_FOUND ? kTextEntryNotFound : kTextNoMemory);
        }
    }
    *count = n;
    *values = out;
    return answer;
}

HRESULT NewStatus(Logon* logon, Status** status) {
    *status = NewObject<Status>(logon->allocators, logon);
    return *status == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

// Cuts both directions of the link under one lock. The status object itself lives on until its own
// last Release.
void StatusDetach(Logon* logon) {
    std::lock_guard<std::mutex> lock(g_links);
    if (logon->status != nullptr) logon->status->Detach();
    logon->status = nullptr;
}

HRESULT Logon::OpenStatusEntry(const IID* iid, ULONG flags, ULONG* type, IMAPIStatus** result) {
    if (!Valid() || provider == nullptr || !provider->Valid()) {
        error.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
        return MAPI_E_INVALID_PARAMETER;
    }
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    // The lock on the provider keeps the logon list still during the call. It is taken before
    // g_links, and that order has to be kept wherever both are needed.
    std::lock_guard<std::recursive_mutex> lock(provider->cs);
    if (!provider->Listed(this) || type == nullptr || result == nullptr) {
        error.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
        return MAPI_E_INVALID_PARAMETER;
    }
    *result = nullptr;
    // MAPI_MODIFY is a known flag but refused, as the object is read-only. Only a call with flags
    // 0 gets past both tests.
    if ((flags & ~MAPI_MODIFY) != 0) {
        error.Record(MAPI_E_UNKNOWN_FLAGS, kTextUnknownFlags);
        return MAPI_E_UNKNOWN_FLAGS;
    }
    if ((flags & MAPI_MODIFY) != 0) {
        error.Record(MAPI_E_NO_ACCESS, kTextAccessDenied);
        return MAPI_E_NO_ACCESS;
    }
    HRESULT r = S_OK;
    // Held from the test of status to the end, so two callers cannot each make an object, and a
    // last Release cannot free the one found while it is being queried.
    std::lock_guard<std::mutex> links(g_links);
    if (status != nullptr) {
        void* ppv = nullptr;
        r = status->QueryInterface(iid != nullptr ? iid : &IID_IMAPIStatus, &ppv);
        if (r == S_OK) *result = static_cast<IMAPIStatus*>(ppv);
    } else {
        Status* made = nullptr;
        r = NewStatus(this, &made);
        if (r == S_OK) {
            // The logon keeps a plain pointer, and the object's first reference goes to the
            // caller.
            status = made;
            *result = made;
        }
    }
    if (r != S_OK) {
        error.Record(r, kTextExtended);
        return r;
    }
    *type = MAPI_STATUS;
    return S_OK;
}

}  // namespace xpp
