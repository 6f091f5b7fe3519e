// The transport provider's objects and what its files share: the provider, its logons, the
// status object, the body stream, the profile properties and the message ids recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#include "mapi/mapi.h"
#include "vlmail/mail.h"

namespace xpp {

// Profile properties of the service, in the configuration section of kProviderUid.
inline constexpr ULONG PR_XPP_USER = 0x6610001Eu;
inline constexpr ULONG PR_XPP_MAIL_FILE = 0x6611001Eu;
inline constexpr ULONG PR_XPP_DISPLAY_NAME = 0x6612001Eu;
inline constexpr ULONG PR_XPP_EMAIL_TYPE = 0x6613001Eu;
inline constexpr ULONG PR_XPP_EMAIL_ADDRESS = 0x6614001Eu;
inline constexpr ULONG PR_XPP_PASSWORD = 0x67F1001Eu;
inline constexpr ULONG PR_XPP_DEFER_MESSAGE = 0x4001000Bu;
inline constexpr ULONG PR_XPP_DEFER_RECIPIENT = 0x5801000Bu;
inline constexpr MAPIUID kProviderUid = {{0xA7, 0x23, 0x21, 0x99, 0x24, 0xE5, 0xAA, 0x46, 0xB2,
                                          0x5C, 0x26, 0x44, 0x3D, 0x3B, 0x3D, 0x59}};
inline constexpr const char* kAddressType = "VORLIN";
inline constexpr size_t kPasswordSize = 16;  // at most 15 characters

// Message ids of the library's string table that the provider records.
enum TextId : uint32_t {
    kTextGeneral = 1,
    kTextNoAttachmentName = 4,
    kTextBadParameter = 5,
    kTextNoMemory = 8,
    kTextBadConfig = 9,
    kTextBadHandle = 10,
    kTextNotFound = 15,
    kTextUnsupported = 16,
    kTextReadFailed = 24,
    kTextWriteFailed = 27,
    kTextProfileSection = 30,
    kTextNotSupported = 32,
    kTextAccessDenied = 33,
    kTextUnknownFlags = 36,
    kTextBusy = 41,
    kTextEntryNotFound = 44,
    kTextLogonFailed = 46,
    kTextExtended = 53,
    kTextTable = 62,
    kTextCancelled = 72,
    kTextNoRecipients = 84,
    kTextUserCancel = 89,
    kTextSetProps = 102,
    kTextOpenAttachment = 118,
    kTextCreateAttachment = 119,
    kTextGetProps = 121,
    kTextCorrupt = 127,
    kTextNativeCharset = 128,
    kTextStoreAt = 173,
    kTextProviderName = 177,
    kTextOffLine = 180,
    kTextAvailable = 181,
    kTextOnLine = 182,
    kTextUploading = 183,
    kTextDownloading = 184,
    kTextInboundFlush = 185,
    kTextOutboundFlush = 186,
    kTextInbox = 187,
};

struct ErrorRecord {
    HRESULT result = S_OK;
    uint32_t message_id = 0;
    void Record(HRESULT r, uint32_t id) {
        result = r;
        message_id = id;
    }
};

struct Allocators {
    ALLOCATEBUFFER* allocate = nullptr;
    ALLOCATEMORE* more = nullptr;
    FREEBUFFER* free = nullptr;
};

// Objects live in blocks of MAPI's AllocateBuffer; Destroy runs the destructor and frees.
template <class T, class... Args>
T* NewObject(const Allocators& a, Args&&... args) {
    void* block = nullptr;
    if (a.allocate == nullptr || a.allocate(sizeof(T), &block) != S_OK || block == nullptr)
        return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}
template <class T>
void DestroyObject(T* object, FREEBUFFER* free) {
    object->~T();
    free(object);
}

class Status;
class Logon;

class Provider final : public IXPProvider {
  public:
    Provider(HINSTANCE instance, IMalloc* malloc, const Allocators& allocators);
    HRESULT QueryInterface(const IID* riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Shutdown(ULONG* lpulFlags) override;
    HRESULT TransportLogon(IMAPISupport* support, ULONG_PTR ui, const char* profile_name,
                           ULONG* flags, MAPIERROR** error, IXPLogon** logon) override;

    bool Valid() const { return self_ == this && refs_.load() != 0; }
    // Takes a logon out of the list; false when it was not listed.
    bool Unlist(Logon* logon);
    bool Listed(const Logon* logon);

    std::recursive_mutex cs;
    ErrorRecord error;
    HINSTANCE instance;
    Allocators allocators;
    IMalloc* malloc;
    uint32_t core_initialised = 0;

  private:
    ~Provider() = default;
    friend void DestroyObject<Provider>(Provider*, FREEBUFFER*);
    HRESULT Logon2(IMAPISupport* support, ULONG_PTR ui, ULONG* flags, IXPLogon** result);
    std::atomic<ULONG> refs_{1};
    const Provider* self_;
    Logon* logons_ = nullptr;
    friend class Logon;
};

// The values read from the profile, in this order.
enum ProfileValue { kUser, kMailFile, kDisplayName, kEmailType, kEmailAddress, kPassword };

class Logon final : public IXPLogon {
  public:
    Logon(Provider* provider, IMAPISupport* support, ULONG flags, SPropValue* profile,
          MailHandle session, MailHandle container);
    HRESULT QueryInterface(const IID* riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT AddressTypes(ULONG* flags, ULONG* count, char*** types, ULONG* uid_count,
                         MAPIUID*** uids) override;
    HRESULT RegisterOptions(ULONG* flags, ULONG* count, OPTIONDATA** options) override;
    HRESULT TransportNotify(ULONG* flags, void** data) override;
    HRESULT Idle(ULONG flags) override;
    HRESULT TransportLogoff(ULONG flags) override;
    HRESULT SubmitMessage(ULONG flags, IMessage* message, ULONG* reference,
                          ULONG* return_parameter) override;
    HRESULT EndMessage(ULONG reference, ULONG* flags) override;
    HRESULT Poll(ULONG* incoming) override;
    HRESULT StartMessage(ULONG flags, IMessage* message, ULONG* reference) override;
    HRESULT OpenStatusEntry(const IID* iid, ULONG flags, ULONG* type,
                            IMAPIStatus** status) override;
    HRESULT ValidateState(ULONG_PTR ui, ULONG flags) override;
    HRESULT FlushQueues(ULONG_PTR ui, ULONG size, const BYTE* target, ULONG flags) override;

    // Construction beyond the fields: the inbox, the status code, options and identity.
    HRESULT Construct();
    // Closes the session and frees what the logon owns; false when the session did not close.
    bool FreeResources();
    bool Valid() const { return self_ == this && refs_.load() != 0; }
    const char* Profile(ProfileValue which) const;
    // Spooler yield gate: start 1 restarts the clock; else the spooler is called when more
    // than 200 ms passed since.
    HRESULT Yield(int start);

    ErrorRecord error;
    Logon* next = nullptr;
    Provider* provider;
    Status* status = nullptr;
    ULONG logon_flags;
    IMAPISupport* support;
    Allocators allocators;
    SPropValue* profile_values;
    std::atomic<ULONG> status_code{0};
    ULONG resource_methods = STATUS_SETTINGS_DIALOG | STATUS_FLUSH_QUEUES;
    uint32_t support_referenced = 0;
    HINSTANCE instance;
    SPropValue* identity = nullptr;
    ULONG option_count = 0;
    OPTIONDATA* options = nullptr;
    char* address_type_slot = nullptr;
    MailHandle session;
    MailHandle container;
    uint32_t inbox_note = 0;
    BYTE* own_store_entry = nullptr;

  private:
    ~Logon() = default;
    friend void DestroyObject<Logon>(Logon*, FREEBUFFER*);
    HRESULT Submit(IMessage* message);
    HRESULT WriteBody(IMessage* message, const SPropValue* values, ULONG count, MailHandle draft);
    std::atomic<ULONG> refs_{1};
    const Logon* self_;
};

// Status row and status object.
HRESULT StatusRowRegister(Logon* logon, ULONG flags);
HRESULT StatusRowUpdate(Logon* logon);
// The text of the status code in memory of parent (AllocateMore) or its own (AllocateBuffer).
HRESULT StatusString(Logon* logon, void* parent, char** text);
HRESULT NewStatus(Logon* logon, Status** status);
HRESULT StatusQueryInterface(Status* status, const IID* iid, void** ppv);
// Detaches the status object from a logon going away.
void StatusDetach(Logon* logon);
// Loads a string table text (cut to size, NUL-terminated); 0 or a MailResult.
MailResult LoadText(HINSTANCE instance, MailHandle session, uint32_t id, size_t size, char* buffer);

// The inbox folder of the container's database: 0 and its note id (0 when there is none),
// or a MailResult.
MailResult FindInbox(Logon* logon, MailHandle container, uint32_t* note);

// Notices: a message box, or the log when dialogs are not allowed.
void Notice(bool dialogs, const char* text, const char* caption);

// Dialogs of the library.
HRESULT LogonDialog(HINSTANCE instance, ULONG_PTR owner, char* password);
HRESULT PasswordDialog(ULONG_PTR owner, char* password, HINSTANCE instance);

// Copies text into a buffer of size bytes, cut at a whole character.
void CopyCut(char* destination, size_t size, const char* source);
// Wipes a buffer (not optimised away).
void Wipe(void* buffer, size_t size);

}  // namespace xpp
