// The service entry: configuring the profile's message service, with the logon dialog when
// the password is not known or is wrong.
#include <cstring>
#include <string>

#include "password_store.h"
#include "vlcore/vlcore.h"
#include "xpp.h"

// Configures the message service: it finds a password, opens a configuration session with it and
// writes the user's data to the profile section. WrapXPServiceEntry creates a provider of its own
// for the call, takes the password from the caller's properties or else from the profile, and
// passes it to OpenSession, which may ask the user. WriteProfile then sets the properties, and
// they are saved only if everything before went well. The session is closed before the provider is
// shut down, because that ends the core.
extern "C" HRESULT WrapXPProviderInit(HINSTANCE, IMalloc*, ALLOCATEBUFFER*, ALLOCATEMORE*,
                                      FREEBUFFER*, ULONG, ULONG, ULONG*, IXPProvider**);

namespace xpp {

namespace {

// Sets the six properties but does not save them; the caller does that with SaveChanges. The
// address lookup and the password's protection come first, so their failure leaves the section
// untouched.
HRESULT WriteProfile(Provider* provider, IProfSect* section, MailHandle session,
                     const char* password, const char* mail_file) {
    if (session == 0) {
        provider->error.Record(MAPI_E_CALL_FAILED, kTextBadHandle);
        return MAPI_E_CALL_FAILED;
    }
    MailAddress address;
    MailResult m = MailUserAddress(session, &address);
    if (m != MAIL_OK) {
        provider->error.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    std::string stored;
    if (!PasswordProtect(password, &stored)) {
        provider->error.Record(MAPI_E_CALL_FAILED, kTextSetProps);
        return MAPI_E_CALL_FAILED;
    }
    // One byte longer than the field and zeroed, so the text is terminated even when the name
    // fills the whole field.
    char name[sizeof address.name + 1] = {};
    std::memcpy(name, address.name, sizeof address.name);
    // texts and tags are matched by index and must be kept in the same order. The user's name
    // serves as user, display name and address.
    const char* texts[6] = {name, mail_file, name, kAddressType, name, stored.c_str()};
    const ULONG tags[6] = {PR_XPP_USER,       PR_XPP_MAIL_FILE,     PR_XPP_DISPLAY_NAME,
                           PR_XPP_EMAIL_TYPE, PR_XPP_EMAIL_ADDRESS, PR_XPP_PASSWORD};
    SPropValue values[6] = {};
    for (int i = 0; i < 6; ++i) {
        values[i].ulPropTag = tags[i];
        values[i].Value.lpszA = const_cast<char*>(texts[i]);
    }
    HRESULT r = section->SetProps(6, values, nullptr);
    Wipe(stored.data(), stored.size());
    if (r != S_OK) {
        provider->error.Record(MAPI_E_CALL_FAILED, kTextSetProps);
        return MAPI_E_CALL_FAILED;
    }
    return S_OK;
}

// Opens the configuration session, asking for the password while it is wrong or missing.
HRESULT OpenSession(HINSTANCE instance, ULONG_PTR ui, bool dialogs, bool ask_first, char* password,
                    bool known, MailHandle* session) {
    *session = 0;
    uint32_t code = 0;
    // A password that is known is tried first without a dialog. If it is refused and dialogs are
    // allowed, ask turns true and the next turns show the dialog until a session opens, the dialog
    // returns something other than S_OK, or another error comes.
    bool ask = ask_first || !known;
    if (ask && !dialogs) return S_OK;  // no session: the caller answers
    if (MailLoadNativeCharset(&code) == 0) {
        Notice(dialogs, "Can't Load Native Character Set.", "XPP ServiceEntry");
        return MAPI_E_LOGON_FAILED;
    }
    const uint32_t version = CURRENT_SPI_VERSION | (dialogs ? 0 : MAIL_OPEN_NO_UI);
    for (;;) {
        if (ask) {
            HRESULT r = LogonDialog(instance, ui, password);
            if (r != S_OK) return r;
        }
        MailResult m = MailSessionOpen(nullptr, nullptr, password, version, code,
                                       MAIL_KIND_CONFIGURATION, session);
        if (m == MAIL_OK) return S_OK;
        *session = 0;
        if (m != MAIL_BAD_PASSWORD && m != MAIL_PASSWORD_REQUIRED) return MAPI_E_LOGON_FAILED;
        if (!dialogs) return MAPI_E_LOGON_FAILED;
        ask = true;
    }
}

}  // namespace

}  // namespace xpp

using namespace xpp;

extern "C" MAPI_EXPORT HRESULT WrapXPServiceEntry(HINSTANCE hInstance, IMalloc* lpMalloc,
                                                  IMAPISupport* lpMAPISup, ULONG_PTR ulUIParam,
                                                  ULONG ulFlags, ULONG ulContext, ULONG cValues,
                                                  const SPropValue* lpProps,
                                                  IProviderAdmin* lpProviderAdmin,
                                                  MAPIERROR** lppMapiError) {
    (void)lppMapiError;
    if (lpMAPISup == nullptr || (cValues != 0 && lpProps == nullptr))
        return MAPI_E_INVALID_PARAMETER;
    // These events need no work here and are answered before any other argument is looked at.
    if (ulContext == MSG_SERVICE_INSTALL || ulContext == MSG_SERVICE_UNINSTALL ||
        ulContext == MSG_SERVICE_DELETE)
        return S_OK;
    if (ulContext != MSG_SERVICE_CREATE && ulContext != MSG_SERVICE_CONFIGURE)
        return MAPI_E_NO_SUPPORT;
    if ((ulFlags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    if (lpProviderAdmin == nullptr) return MAPI_E_INVALID_PARAMETER;
    // SERVICE_UI_ALWAYS sets both values, SERVICE_UI_ALLOWED only dialogs. With neither, a missing
    // or refused password ends in an error.
    const bool dialogs = (ulFlags & (SERVICE_UI_ALWAYS | SERVICE_UI_ALLOWED)) != 0;
    const bool ask_first = (ulFlags & SERVICE_UI_ALWAYS) != 0;

    Allocators a;
    HRESULT r = lpMAPISup->GetMemAllocRoutines(&a.allocate, &a.more, &a.free);
    if (r != S_OK) return r;
    if (a.allocate == nullptr || a.more == nullptr || a.free == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    IProfSect* section = nullptr;
    r = lpProviderAdmin->OpenProfileSection(&kProviderUid, nullptr, MAPI_MODIFY, &section);
    // A warning, or success without a section, is not a failure code, so it is turned into
    // MAPI_E_CALL_FAILED.
    if (r != S_OK || section == nullptr) return MapiFailed(r) ? r : MAPI_E_CALL_FAILED;
    IXPProvider* provider_interface = nullptr;
    ULONG version = 0;
    r = WrapXPProviderInit(hInstance, lpMalloc, a.allocate, a.more, a.free, 0, CURRENT_SPI_VERSION,
                           &version, &provider_interface);
    if (r != S_OK) {
        // The entry point can fail and still have handed out an object, namely when the core does
        // not start.
        if (provider_interface != nullptr) provider_interface->Release();
        section->Release();
        return r;
    }
    auto* provider = static_cast<Provider*>(provider_interface);

    // The stored password stays until a configuration succeeds and writes the new one.
    char password[kPasswordSize] = {};
    bool known = false;
    const SPropValue* given = nullptr;
    // The match is by property id alone, and the last one wins. Its type is checked below; a
    // property of another type, such as a Unicode one, sends the search to the profile instead.
    for (ULONG i = 0; i < cValues; ++i)
        if (PROP_ID(lpProps[i].ulPropTag) == PROP_ID(PR_XPP_PASSWORD)) given = &lpProps[i];
    if (given != nullptr && given->ulPropTag == PR_XPP_PASSWORD && given->Value.lpszA != nullptr) {
        CopyCut(password, sizeof password, given->Value.lpszA);
        known = true;
    } else {
        SizedSPropTagArray<1> tags = {1, {PR_XPP_PASSWORD}};
        ULONG count = 0;
        SPropValue* values = nullptr;
        // The result is not looked at: values, count and the returned tag decide. A tag of type
        // PT_ERROR fails the comparison and leaves known false.
        section->GetProps(tags.get(), 0, &count, &values);
        if (values != nullptr && count == 1 && values[0].ulPropTag == PR_XPP_PASSWORD &&
            values[0].Value.lpszA != nullptr)
            known = PasswordUnprotect(values[0].Value.lpszA, password, sizeof password);
        if (values != nullptr) {
            // The text may be an unprotected password, so it is overwritten before its memory goes
            // back.
            if (values[0].ulPropTag == PR_XPP_PASSWORD && values[0].Value.lpszA != nullptr)
                Wipe(values[0].Value.lpszA, std::strlen(values[0].Value.lpszA));
            a.free(values);
        }
    }

    MailHandle session = 0;
    r = OpenSession(hInstance, ulUIParam, dialogs, ask_first, password, known, &session);
    char mail_file[260] = {};
    // OpenSession returns S_OK with session 0 when a password is needed but no dialog is allowed.
    // Here that becomes an error, before WriteProfile could be reached.
    if (r == S_OK && (session == 0 || MailSessionMailFile(session, mail_file) != MAIL_OK)) {
        provider->error.Record(MAPI_E_EXTENDED_ERROR, kTextBadHandle);
        r = MAPI_E_EXTENDED_ERROR;
    }
    if (r == S_OK && ulContext == MSG_SERVICE_CONFIGURE) {
        char store[80];
        char caption[80];
        LoadText(hInstance, session, kTextStoreAt, sizeof store, store);
        LoadText(hInstance, session, kTextProviderName, sizeof caption, caption);
        std::string text = std::string(store) + mail_file;
        // The notice is held to 79 characters, however long the mail file's path is.
        if (text.size() > 79) text.resize(79);
        Notice(dialogs, text.c_str(), caption);
    }
    if (r == S_OK) r = WriteProfile(provider, section, session, password, mail_file);
    if (r == S_OK) r = section->SaveChanges(0);
    Wipe(password, sizeof password);
    section->Release();
    // A failed close is reported only when nothing failed earlier. The profile may already have
    // been saved by then.
    if (session != 0 && MailSessionClose(session) != MAIL_OK && r == S_OK) r = MAPI_E_LOGON_FAILED;
    ULONG flags = 0;
    // Shutdown clears core_initialised when it ends the core, so the Release that follows does not
    // end it again.
    provider->Shutdown(&flags);
    provider->Release();
    return r;
}
