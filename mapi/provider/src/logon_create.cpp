// TransportLogon: the profile's configuration, the user's session and mail file, and the
// construction of the logon object with its identity and options.
#include <cstring>
#include <string>

#include "password_store.h"
#include "platform/dialogs.h"
#include "vlcore/vlcore.h"
#include "xpp.h"

namespace xpp {

namespace {

// Logon::Profile uses one index for this table and for the profile values, so the order here must
// agree with ProfileValue and with the tag array that Logon2 passes to GetProps.
constexpr ULONG kProfileTags[6] = {PR_XPP_USER,       PR_XPP_MAIL_FILE,     PR_XPP_DISPLAY_NAME,
                                   PR_XPP_EMAIL_TYPE, PR_XPP_EMAIL_ADDRESS, PR_XPP_PASSWORD};
constexpr char kDllName[] = "VLMXPP32.DLL";

// The option values are the same for every logon.
SPropValue g_defer_message = {PR_XPP_DEFER_MESSAGE, 0, {}};
SPropValue g_defer_recipient = {PR_XPP_DEFER_RECIPIENT, 0, {}};

// Undoes a logon that did not come about.
struct LogonUndo {
    Provider* provider;
    IProfSect* section = nullptr;
    SPropValue* values = nullptr;
    MailHandle session = 0;
    Logon* logon = nullptr;
    char password[kPasswordSize] = {};
    // Runs on each way out of Logon2. On success the logon, values and session have been cleared,
    // so it just wipes the password and releases the section. Once a logon exists, that object
    // owns the values and the session, and the early return keeps them from being freed twice.
    // Before that, they are given back here one by one.
    ~LogonUndo() {
        Wipe(password, sizeof password);
        if (section != nullptr) section->Release();
        if (logon != nullptr) {
            logon->FreeResources();
            logon->Release();
            return;
        }
        if (values != nullptr) provider->allocators.free(values);
        if (session != 0) {
            MailResult r = MailSessionClose(session);
            if (r != MAIL_OK) provider->error.Record(MAPI_E_LOGON_FAILED, r);
        }
    }
};

}  // namespace

// Takes over the profile values and the session but adds no reference to the support object;
// Logon2 does that once the logon is listed.
Logon::Logon(Provider* p, IMAPISupport* s, ULONG flags, SPropValue* profile, MailHandle sess,
             MailHandle cont)
    : provider(p),
      logon_flags(flags),
      support(s),
      allocators(p->allocators),
      profile_values(profile),
      instance(p->instance),
      session(sess),
      container(cont),
      self_(this) {}

// Yields an empty string for a missing block, a wrong tag or a null pointer, so callers can
// measure and copy the result without a check. The string belongs to the profile values and goes
// with them.
const char* Logon::Profile(ProfileValue which) const {
    if (profile_values == nullptr) return "";
    const SPropValue& v = profile_values[which];
    return v.ulPropTag == kProfileTags[which] && v.Value.lpszA != nullptr ? v.Value.lpszA : "";
}

// Builds in steps and leaves the cleanup to the caller: what is already stored in the logon, such
// as the options, is freed by FreeResources when LogonUndo runs. The identity is stored as the
// very last step, so until then the local fail has to free it.
HRESULT Logon::Construct() {
    uint32_t note = 0;
    // An error ends the logon, but a mail file without the folder does not: the note is then 0 and
    // is stored as such.
    if (FindInbox(this, container, &note) != MAIL_OK) return MAPI_E_EXTENDED_ERROR;
    inbox_note = note;
    ULONG code = 0;
    // Offline excludes the other bits. With LOGON_NO_INBOUND alone the code becomes
    // STATUS_AVAILABLE with STATUS_OUTBOUND_ENABLED.
    if ((logon_flags & LOGON_NO_CONNECT) != 0) {
        code = STATUS_OFFLINE;
    } else {
        code = STATUS_AVAILABLE;
        if ((logon_flags & LOGON_NO_INBOUND) == 0) code |= STATUS_INBOUND_ENABLED;
        if ((logon_flags & LOGON_NO_OUTBOUND) == 0) code |= STATUS_OUTBOUND_ENABLED;
    }
    status_code = code;

    void* block = nullptr;
    HRESULT r = allocators.allocate(sizeof(OPTIONDATA) * 2, &block);
    if (r != S_OK) return r;
    options = static_cast<OPTIONDATA*>(block);
    std::memset(options, 0, sizeof(OPTIONDATA) * 2);
    const ULONG kinds[2] = {OPTION_TYPE_MESSAGE, OPTION_TYPE_RECIPIENT};
    SPropValue* values[2] = {&g_defer_message, &g_defer_recipient};
    for (int i = 0; i < 2; ++i) {
        options[i].ulFlags = kinds[i];
        // Points into the profile values without a copy, so the options must not be used after
        // those are freed; FreeResources gives back the options first.
        options[i].lpszAdrType = const_cast<char*>(Profile(kEmailType));
        options[i].lpszDLLName = const_cast<char*>(kDllName);
        options[i].ulOrdinal = 3;
        options[i].cOptionProps = 1;
        // Points at the shared static value, which is why freeing the options means freeing just
        // the array.
        options[i].lpOptionProps = values[i];
    }
    option_count = 2;

    // The sender identity: a one-off entry, the display name and the search key.
    block = nullptr;
    r = allocators.allocate(sizeof(SPropValue) * 3, &block);
    if (r != S_OK) return r;
    auto* id = static_cast<SPropValue*>(block);
    // The zeroed block lets fail tell whether the entry id has been set yet.
    std::memset(id, 0, sizeof(SPropValue) * 3);
    const char* name = Profile(kDisplayName);
    const char* type = Profile(kEmailType);
    const char* address = Profile(kEmailAddress);
    // Frees the entry id separately because it is not allocated onto the block; the copies made
    // with allocators.more go when the block is freed.
    auto fail = [&](HRESULT result) {
        if (id[0].Value.bin.lpb != nullptr) allocators.free(id[0].Value.bin.lpb);
        allocators.free(id);
        return result;
    };
    ULONG size = 0;
    BYTE* entry = nullptr;
    r = support->CreateOneOff(name, type, address, 0, &size, &entry);
    // This one error has a fallback; others end the construction. With type T, address A1 and name
    // Bo the text is T:A1Bo, so size is 7 with the terminator and the zeroed block has 10 bytes.
    if (r == MAPI_E_NO_SUPPORT) {
        // The text form: address type, ":", address, display name.
        const std::string text = std::string(type) + ":" + address + name;
        void* own = nullptr;
        size = static_cast<ULONG>(text.size() + 1);
        if (allocators.allocate(size + 3, &own) != S_OK) return fail(MAPI_E_NOT_ENOUGH_MEMORY);
        std::memset(own, 0, size + 3);
        std::memcpy(own, text.c_str(), size);
        entry = static_cast<BYTE*>(own);
    } else if (r != S_OK) {
        return fail(r);
    }
    id[0].ulPropTag = PR_SENDER_ENTRYID;
    id[0].Value.bin.cb = size;
    // From here on the entry belongs to the identity block, and a later fail frees it through this
    // pointer.
    id[0].Value.bin.lpb = entry;
    void* copy = nullptr;
    if (allocators.more(static_cast<ULONG>(std::strlen(name) + 1), id, &copy) != S_OK)
        return fail(MAPI_E_NOT_ENOUGH_MEMORY);
    std::memcpy(copy, name, std::strlen(name) + 1);
    id[1].ulPropTag = PR_SENDER_NAME;
    id[1].Value.lpszA = static_cast<char*>(copy);
    const std::string key = std::string(type) + ":" + address;
    if (allocators.more(static_cast<ULONG>(key.size() + 1), id, &copy) != S_OK)
        return fail(MAPI_E_NOT_ENOUGH_MEMORY);
    std::memcpy(copy, key.c_str(), key.size() + 1);
    // The key is raised to upper case so that addresses differing just in case give the same key.
    // Type T and address a1 become T:A1, and the count below is 5 because it includes the
    // terminator.
    plat::CharUpperBuffA(static_cast<char*>(copy), static_cast<unsigned>(key.size()));
    id[2].ulPropTag = PR_SENDER_SEARCH_KEY;
    id[2].Value.bin.cb = static_cast<ULONG>(key.size() + 1);
    id[2].Value.bin.lpb = static_cast<BYTE*>(copy);
    identity = id;
    return S_OK;
}

// Clears the outputs before the checks, so a failed call leaves no stale pointers. Failures are
// recorded in the provider's error and no MAPIERROR is returned.
HRESULT Provider::TransportLogon(IMAPISupport* support, ULONG_PTR ui, const char* profile_name,
                                 ULONG* flags, MAPIERROR** mapi_error, IXPLogon** logon) {
    (void)profile_name;
    if (mapi_error != nullptr) *mapi_error = nullptr;
    if (logon != nullptr) *logon = nullptr;
    if (flags == nullptr || support == nullptr || logon == nullptr || !Valid()) {
        error.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
        return MAPI_E_INVALID_PARAMETER;
    }
    if ((*flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    return Logon2(support, ui, flags, logon);
}

// Reads the profile, opens the session, asking again for a wrong password, opens the mail file,
// then builds and lists the logon. Each resource is put into undo as soon as it exists, so a plain
// return is enough to clean up at any step.
HRESULT Provider::Logon2(IMAPISupport* support, ULONG_PTR ui, ULONG* flags, IXPLogon** result) {
    // Copied at the start because the same parameter carries the answer back at the end.
    const ULONG logon_flags = *flags;
    const bool dialogs = (logon_flags & LOGON_NO_DIALOG) == 0;
    LogonUndo undo{this};
    char user[256] = {};

    HRESULT r = support->OpenProfileSection(&kProviderUid, MAPI_MODIFY, &undo.section);
    // The section is cleared so that undo does not release a pointer from a failed open. Success
    // with a null section, or a mere warning, must not reach the caller as success, hence the
    // change to MAPI_E_CALL_FAILED below.
    if (r != S_OK || undo.section == nullptr) {
        undo.section = nullptr;
        error.Record(r, kTextProfileSection);
        return MapiFailed(r) ? r : MAPI_E_CALL_FAILED;
    }
    SizedSPropTagArray<6> tags = {6,
                                  {PR_XPP_USER, PR_XPP_MAIL_FILE, PR_XPP_DISPLAY_NAME,
                                   PR_XPP_EMAIL_TYPE, PR_XPP_EMAIL_ADDRESS, PR_XPP_PASSWORD}};
    ULONG count = 0;
    r = undo.section->GetProps(tags.get(), 0, &count, &undo.values);
    // Not fatal by itself: GetProps also gives a warning when single values are missing. What
    // decides is the test below, which insists on the user and the password; the other four may be
    // absent, and Profile then returns an empty string for them.
    if (r != S_OK) error.Record(r, kTextGetProps);
    // Every value is checked for its tag: a PT_ERROR may stand anywhere.
    const bool complete =
        undo.values != nullptr && count == 6 && undo.values[kUser].ulPropTag == PR_XPP_USER &&
        undo.values[kPassword].ulPropTag == PR_XPP_PASSWORD &&
        PasswordUnprotect(undo.values[kPassword].Value.lpszA, undo.password, sizeof undo.password);
    if (!complete) {
        if (!dialogs) {
            error.Record(MAPI_E_NO_ACCESS, kTextAccessDenied);
            return MAPI_E_NO_ACCESS;
        }
        error.Record(MAPI_E_UNCONFIGURED, kTextBadConfig);
        return MAPI_E_UNCONFIGURED;
    }
    CopyCut(user, sizeof user, undo.values[kUser].Value.lpszA);

    uint32_t code = 0;
    if (MailLoadNativeCharset(&code) == 0) {
        Notice(dialogs, "Can't Load Native Character Set.", "TransportLogon");
        error.Record(MAPI_E_EXTENDED_ERROR, kTextNativeCharset);
        return MAPI_E_EXTENDED_ERROR;
    }
    const uint32_t version = CURRENT_SPI_VERSION | (dialogs ? 0 : MAIL_OPEN_NO_UI);
    // Goes round again in one case: the password was wrong, dialogs are allowed and the user
    // entered another, which PasswordDialog writes into undo.password for the next attempt.
    for (;;) {
        MailResult m = MailSessionOpen(nullptr, nullptr, undo.password, version, code,
                                       MAIL_KIND_TRANSPORT, &undo.session);
        if (m == MAIL_OK) break;
        // A handle left by a failed open must not be closed by undo.
        undo.session = 0;
        if (m != MAIL_BAD_PASSWORD) {
            error.Record(MAPI_E_LOGON_FAILED, m);
            return MAPI_E_LOGON_FAILED;
        }
        if (!dialogs) {
            error.Record(MAPI_E_UNCONFIGURED, kTextBadConfig);
            return MAPI_E_UNCONFIGURED;
        }
        r = PasswordDialog(ui, undo.password, instance);
        if (r == MAPI_E_USER_CANCEL) {
            error.Record(MAPI_E_USER_CANCEL, kTextUserCancel);
            return MAPI_E_USER_CANCEL;
        }
        // A dialog that cannot be shown would be asked again for ever: the logon fails.
        if (r != S_OK) {
            error.Record(r, kTextLogonFailed);
            return r;
        }
    }
    char mail_file[260] = {};
    MailResult m = MailSessionMailFile(undo.session, mail_file);
    // An empty user name in the profile is allowed; the session's address record then supplies it.
    if (m == MAIL_OK && user[0] == '\0') {
        MailAddress address;
        m = MailUserAddress(undo.session, &address);
        if (m == MAIL_OK) CopyCut(user, sizeof user, address.name);
    }
    MailHandle container = 0;
    if (m == MAIL_OK) m = MailContainerOpen(undo.session, nullptr, 0, &container);
    if (m != MAIL_OK) {
        error.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    // The user name filled from the address record goes into the logon's own values.
    if (undo.values[kUser].Value.lpszA[0] == '\0' && user[0] != '\0') {
        // The copy is allocated onto the values and freed with them. If the allocation fails, the
        // logon goes on with the empty name.
        void* copy = nullptr;
        if (allocators.more(static_cast<ULONG>(std::strlen(user) + 1), undo.values, &copy) ==
            S_OK) {
            std::memcpy(copy, user, std::strlen(user) + 1);
            undo.values[kUser].Value.lpszA = static_cast<char*>(copy);
        }
    }
    Logon* logon = NewObject<Logon>(allocators, this, support, logon_flags, undo.values,
                                    undo.session, container);
    // Ownership has not moved yet, so undo still frees the values and closes the session.
    if (logon == nullptr) {
        error.Record(MAPI_E_NOT_ENOUGH_MEMORY, kTextNoMemory);
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    // The logon owns the values and the session from here on.
    undo.logon = logon;
    // Cleared together with setting undo.logon, so that the values and the session have one owner
    // at any time.
    undo.values = nullptr;
    undo.session = 0;
    r = logon->Construct();
    if (r != S_OK) {
        error.Record(r, kTextLogonFailed);
        return r;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(cs);
        // Registration comes before the listing, so a failure leaves the list untouched. The lock
        // is released before undo destroys the logon, because undo was declared outside this
        // block.
        r = StatusRowRegister(logon, 0);
        if (r != S_OK) return r;
        logon->next = logons_;
        logons_ = logon;
        // The list's own reference.
        logon->AddRef();
        support->AddRef();
        // Tells FreeResources that there is a support reference to release.
        logon->support_referenced = 1;
    }
    // The logon now survives the destructor. The caller receives the reference the object was
    // created with, while the list's own one is given back by TransportLogoff.
    undo.logon = nullptr;
    *flags = (logon_flags & LOGON_NO_CONNECT) != 0
                 ? 0
                 : LOGON_SP_IDLE | LOGON_SP_POLL | LOGON_SP_RESOLVE;
    *result = logon;
    return S_OK;
}

}  // namespace xpp
