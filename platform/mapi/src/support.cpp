// The spooler's support object: memory routines, profile sections, the transport's status
// row, the spooler's yield (which may ask to cancel), one-off entry identifiers and the
// mail users they open, and wrapped store entry identifiers.
#include <cstring>
#include <string>

#include "mapi/standin.h"
#include "profile.h"

namespace mapistub {

namespace {

// Gives a transport its host services from three pieces of state: the options, an optional
// ProfileFile and a PropStore that holds the status row. Profile and status calls are passed on to
// those objects. OneOffCreate writes an entry identifier as a 24-byte head followed by three
// zero-terminated texts, and ParseOneOff reads the same layout back, so the two must change
// together. OpenEntry turns the parsed texts into a MailUser. SupportCreate opens the profile
// before it builds the object.
constexpr size_t kOneOffHead = 4 + 16 + 2 + 2;
// The wrapping of a store entry identifier: 4 flag bytes and this UID before the original.
constexpr MAPIUID kWrappedStoreUid = {{0x56, 0x4C, 0x57, 0x52, 0x41, 0x50, 0x53, 0x54, 0x4F, 0x52,
                                       0x45, 0x00, 0x00, 0x00, 0x00, 0x01}};

// Adds only its interface list to PropObject; OpenEntry fills in the properties through props().
class MailUser final : public PropObject<IMailUser> {
  protected:
    std::vector<IID> Interfaces() const override {
        return {IID_IUnknown, IID_IMAPIProp, IID_IMailUser};
    }
};

// The texts of a one-off entry identifier, each bounded by the bytes left.
bool ParseOneOff(const BYTE* entry, ULONG size, std::string texts[3]) {
    // This check must come first: it keeps the UID comparison within the entry and size - at from
    // wrapping below zero.
    if (entry == nullptr || size < kOneOffHead) return false;
    if (std::memcmp(entry + 4, kOneOffUid.ab, 16) != 0) return false;
    size_t at = kOneOffHead;
    for (int i = 0; i < 3; ++i) {
        // The search stops at the end of the entry, so a text without its terminator is refused
        // rather than read past the end.
        const void* nul = std::memchr(entry + at, 0, size - at);
        if (nul == nullptr) return false;
        const size_t n = static_cast<const BYTE*>(nul) - (entry + at);
        texts[i].assign(reinterpret_cast<const char*>(entry + at), n);
        // Steps over the text and its zero. Bytes after the third text are ignored.
        at += n + 1;
        if (i < 2 && at >= size) return false;
    }
    return true;
}

class Support final : public Object<IStandInSupport> {
  public:
    Support(const SupportOptions& options, std::shared_ptr<ProfileFile> profile)
        : options_(options), profile_(std::move(profile)) {}

    HRESULT GetLastError(HRESULT, ULONG, MAPIERROR** error) override {
        if (error != nullptr) *error = nullptr;
        return S_OK;
    }
    HRESULT GetMemAllocRoutines(ALLOCATEBUFFER** allocate, ALLOCATEMORE** more,
                                FREEBUFFER** free) override {
        // These are the routines this object allocates its own results with, so a transport can
        // free an entry identifier from here with the FREEBUFFER it is given. Null outputs are
        // skipped.
        if (allocate != nullptr) *allocate = MAPIAllocateBuffer;
        if (more != nullptr) *more = MAPIAllocateMore;
        if (free != nullptr) *free = MAPIFreeBuffer;
        return S_OK;
    }
    HRESULT ModifyStatusRow(ULONG count, const SPropValue* values, ULONG flags) override {
        if (count > 0 && values == nullptr) return MAPI_E_INVALID_PARAMETER;
        // Without STATUS_ROW_UPDATE the new values replace the whole row; with it they are merged
        // in by id. Tags returns a copy, so Delete can shrink the store during the loop.
        if ((flags & STATUS_ROW_UPDATE) == 0)
            for (ULONG tag : status_.Tags())
                status_.Delete(tag);
        for (ULONG i = 0; i < count; ++i) {
            HRESULT r = status_.Set(values[i]);
            // Values set before the failing one stay in the row.
            if (r != S_OK) return r;
        }
        return S_OK;
    }
    HRESULT OpenProfileSection(const MAPIUID* uid, ULONG, IProfSect** section) override {
        if (uid == nullptr || section == nullptr) return MAPI_E_INVALID_PARAMETER;
        *section = nullptr;
        // A support object made without a profile path has no sections to open.
        if (profile_ == nullptr) return MAPI_E_NOT_FOUND;
        return profile_->OpenSection(*uid, section);
    }
    HRESULT SpoolerYield(ULONG) override {
        // The atomic increment gives each call its own number, starting at 1. With cancel_at 3,
        // calls 1 and 2 return S_OK and the third and later ones ask to cancel; 0 turns this off.
        const ULONG n = ++yields_;
        return options_.cancel_at != 0 && n >= options_.cancel_at ? MAPI_W_CANCEL_MESSAGE : S_OK;
    }
    HRESULT CreateOneOff(const char* name, const char* type, const char* address, ULONG,
                         ULONG* size, BYTE** entry) override {
        if (options_.one_off_unsupported) return MAPI_E_NO_SUPPORT;
        return OneOffCreate(name, type, address, size, entry);
    }
    HRESULT OpenEntry(ULONG size, const BYTE* entry, const IID*, ULONG, ULONG* type,
                      IUnknown** unknown) override {
        if (unknown == nullptr) return MAPI_E_INVALID_PARAMETER;
        *unknown = nullptr;
        std::string texts[3];
        if (!ParseOneOff(entry, size, texts)) return MAPI_E_UNKNOWN_ENTRYID;
        auto* user = new (std::nothrow) MailUser();
        if (user == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
        // The order matches the texts as OneOffCreate writes them: name, type, address.
        const ULONG tags[3] = {PR_DISPLAY_NAME, PR_ADDRTYPE, PR_EMAIL_ADDRESS};
        for (int i = 0; i < 3; ++i) {
            SPropValue v{};
            v.ulPropTag = tags[i];
            v.Value.lpszA = texts[i].data();
            user->props().Set(v);
        }
        SPropValue object{};
        object.ulPropTag = PR_OBJECT_TYPE;
        object.Value.ul = MAPI_MAILUSER;
        user->props().Set(object);
        if (type != nullptr) *type = MAPI_MAILUSER;
        *unknown = static_cast<IMAPIProp*>(user);
        return S_OK;
    }
    HRESULT WrapStoreEntryID(ULONG size, const BYTE* entry, ULONG* wrapped_size,
                             BYTE** wrapped) override {
        // The upper bound on size also keeps the sum for the block from overflowing.
        if (entry == nullptr || wrapped_size == nullptr || wrapped == nullptr || size == 0 ||
            size > 0xFFFF)
            return MAPI_E_INVALID_PARAMETER;
        void* block = nullptr;
        // A 10-byte identifier becomes 30 bytes: 4 zero flag bytes, the 16-byte UID, then the
        // original from offset 20.
        const ULONG n = 4 + 16 + size;
        HRESULT r = MAPIAllocateBuffer(n, &block);
        if (r != S_OK) return r;
        auto* out = static_cast<BYTE*>(block);
        std::memset(out, 0, 4);
        std::memcpy(out + 4, kWrappedStoreUid.ab, 16);
        std::memcpy(out + 20, entry, size);
        *wrapped_size = n;
        *wrapped = out;
        return S_OK;
    }

    ULONG YieldCount() override { return yields_.load(); }
    HRESULT StatusRow(ULONG* count, SPropValue** values) override {
        // Null tags ask for the whole row. The caller frees the block, which is there even when
        // the row is empty and the count is 0.
        return status_.Get(nullptr, count, values);
    }

  protected:
    std::vector<IID> Interfaces() const override { return {IID_IUnknown}; }

  private:
    SupportOptions options_;
    std::shared_ptr<ProfileFile> profile_;
    PropStore status_;
    std::atomic<ULONG> yields_{0};
};

}  // namespace

HRESULT OneOffCreate(const char* name, const char* type, const char* address, ULONG* size,
                     BYTE** entry) {
    if (size == nullptr || entry == nullptr || name == nullptr || type == nullptr ||
        address == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *size = 0;
    *entry = nullptr;
    // The 3 is for the terminators. "Ann", "SMTP" and "x" take 24 + 3 + 4 + 1 + 3 = 35 bytes, with
    // the texts at offsets 24, 28 and 33.
    const size_t n = kOneOffHead + std::strlen(name) + std::strlen(type) + std::strlen(address) + 3;
    if (n > 0xFFFF) return MAPI_E_INVALID_PARAMETER;
    void* block = nullptr;
    HRESULT r = MAPIAllocateBuffer(static_cast<ULONG>(n), &block);
    if (r != S_OK) return r;
    auto* out = static_cast<BYTE*>(block);
    // Zeroes the flag bytes and the 4 bytes after the UID, which nothing below fills in.
    std::memset(out, 0, kOneOffHead);
    std::memcpy(out + 4, kOneOffUid.ab, 16);
    size_t at = kOneOffHead;
    for (const char* text : {name, type, address}) {
        // The terminator is copied too, since ParseOneOff finds the end of each text by it.
        const size_t len = std::strlen(text) + 1;
        std::memcpy(out + at, text, len);
        at += len;
    }
    *size = static_cast<ULONG>(n);
    *entry = out;
    return S_OK;
}

HRESULT SupportCreate(const SupportOptions& options, IStandInSupport** support) {
    if (support == nullptr) return MAPI_E_INVALID_PARAMETER;
    *support = nullptr;
    std::shared_ptr<ProfileFile> profile;
    if (options.profile_path != nullptr) {
        HRESULT r = OpenProfile(options.profile_path, &profile);
        // A profile that fails to open fails the whole creation, and *support stays null.
        if (r != S_OK) return r;
    }
    *support = new (std::nothrow) Support(options, profile);
    return *support == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

}  // namespace mapistub
