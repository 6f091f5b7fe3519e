/*
 * Sets up and tears down the provider's objects for the tests and builds the property values and
 * messages they pass in. A test configures the profile through ServiceEntry, then Logon makes a
 * support object, a provider and a logon from it, and Close undoes these in reverse. The profile
 * file carries the configuration from one step to the next, and a script file, named in an
 * environment variable, supplies the dialog answers. Leaks is meaningful once Close has run and
 * the test has released its own references.
 */
#include "provider_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mapitest {

// The empty script is written before anything can show a dialog. A failed configuration is
// recorded as a test failure, but the constructor still completes.
ProviderEnv::ProviderEnv(bool configured, const std::string& password) : MailEnv(password) {
    ::setenv("VORLIN_UI_SCRIPT", File("ui.script").c_str(), 1);
    Script({});
    if (configured) {
        EXPECT_EQ(ServiceEntry(0, MSG_SERVICE_CREATE, password.c_str()), S_OK);
    }
}

// The objects go first, while the script variable and the base class's environment still exist.
ProviderEnv::~ProviderEnv() {
    Close();
    ::unsetenv("VORLIN_UI_SCRIPT");
}

// Rewrites the whole file, so answers left over from an earlier script are dropped.
void ProviderEnv::Script(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    testfiles::WriteFile(File("ui.script"), text);
}

// Works with a support object and an admin object of its own and leaves those of Logon alone. A
// null password passes no property at all, while an empty one passes a property with empty text.
HRESULT ProviderEnv::ServiceEntry(ULONG flags, ULONG context, const char* password) {
    mapistub::SupportOptions options;
    options.profile_path = nullptr;
    mapistub::IStandInSupport* s = nullptr;
    EXPECT_EQ(mapistub::SupportCreate(options, &s), S_OK);
    IProviderAdmin* admin = nullptr;
    EXPECT_EQ(mapistub::ProviderAdminCreate(profile().c_str(), &admin), S_OK);
    SPropValue value = Text(0x67F1001Eu, password != nullptr ? password : "");
    HRESULT r = WrapXPServiceEntry(nullptr, nullptr, s, 0, flags, context, password ? 1 : 0,
                                   password ? &value : nullptr, admin, nullptr);
    admin->Release();
    s->Release();
    return r;
}

// Can be called repeatedly, since it first closes what the last call made. After a failure the
// objects already made stay in the members until the next Close.
HRESULT ProviderEnv::Logon(ULONG flags, const mapistub::SupportOptions& given) {
    Close();
    mapistub::SupportOptions options = given;
    const std::string path = profile();
    options.profile_path = path.c_str();
    HRESULT r = mapistub::SupportCreate(options, &support);
    if (r != S_OK) return r;
    ULONG version = 0;
    r = WrapXPProviderInit(nullptr, nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                           0, CURRENT_SPI_VERSION, &version, &provider);
    if (r != S_OK) return r;
    // The provider overwrites this member, so tests read the returned flags from it.
    logon_flags = flags;
    MAPIERROR* error = nullptr;
    return provider->TransportLogon(support, 0, "profile", &logon_flags, &error, &logon);
}

// Each pointer is set to null after its release, so a second call does nothing. The logoff result
// is ignored because a test may have logged off already.
void ProviderEnv::Close() {
    if (logon != nullptr) {
        logon->TransportLogoff(0);
        logon->Release();
    }
    logon = nullptr;
    if (provider != nullptr) {
        ULONG flags = 0;
        provider->Shutdown(&flags);
        provider->Release();
    }
    provider = nullptr;
    if (support != nullptr) support->Release();
    support = nullptr;
}

ULONG Leaks() {
    return mapistub::LiveAllocations() + mapistub::LiveObjects();
}

// Stores the pointer without copying, so text must outlive the value.
SPropValue Text(ULONG tag, const char* text) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.lpszA = const_cast<char*>(text);
    return v;
}

// The caller must release the message. A null body leaves PR_BODY unset.
IMessage* Message(const std::vector<std::vector<std::string>>& recipients, const char* body) {
    IMessage* message = nullptr;
    EXPECT_EQ(mapistub::MessageCreate(&message), S_OK);
    if (body != nullptr) {
        SPropValue v = Text(PR_BODY, body);
        EXPECT_EQ(message->SetProps(1, &v, nullptr), S_OK);
    }
    for (const auto& r : recipients) {
        // type, name, address[, recipient type[, responsibility]]
        std::vector<SPropValue> row;
        row.push_back(Text(PR_ADDRTYPE, r[0].c_str()));
        if (!r[1].empty()) row.push_back(Text(PR_DISPLAY_NAME, r[1].c_str()));
        row.push_back(Text(PR_EMAIL_ADDRESS, r[2].c_str()));
        SPropValue type{};
        type.ulPropTag = PR_RECIPIENT_TYPE;
        // Base 0 accepts both decimal and 0x numbers.
        type.Value.ul =
            r.size() > 3 ? static_cast<ULONG>(std::strtoul(r[3].c_str(), nullptr, 0)) : MAPI_TO;
        row.push_back(type);
        SPropValue responsible{};
        responsible.ulPropTag = PR_RESPONSIBILITY;
        responsible.Value.b = r.size() > 4 && r[4] == "1" ? 1 : 0;
        row.push_back(responsible);
        // ADRLIST ends in a variable-length array, so its size is worked out for one entry.
        std::vector<char> block(CbNewADRLIST(1));
        auto* list = reinterpret_cast<ADRLIST*>(block.data());
        list->cEntries = 1;
        // row.data() is taken after the last push_back, which could have moved the values.
        list->aEntries[0] = ADRENTRY{0, static_cast<ULONG>(row.size()), row.data()};
        EXPECT_EQ(message->ModifyRecipients(MODRECIP_ADD, list), S_OK);
    }
    return message;
}

}  // namespace mapitest
