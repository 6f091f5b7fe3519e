// Random messages through the transport's send path: SubmitMessage of an in-process logon on
// a real mail file, whose message and recipient properties have random types (PT_ERROR
// among them) and whose reply-recipient list and sender entries are random bytes.
//
// The input is read as a byte source: per property a tag index and a type, then its value's
// bytes. Properties checked beyond "no crash, no hang, no sanitizer report": the submission
// answers, and it leaves no MAPI block or object behind.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mapi/standin.h"
#include "vlcore/vlcore.h"

// Sends each input through one long-lived transport logon, as a message built from its bytes.
// Setup makes the core, the mail file, the profile and the logon on the first call and keeps them
// for the process, with TearDown registered to undo them at exit. Each call reads its bytes in
// order through Source, has Value turn them into message properties and recipient rows, submits
// the message, releases it and compares the live block and object counts with those taken before.
// Texts and binaries stay in the call's own keep vector, which outlives the message.
extern "C" HRESULT WrapXPProviderInit(HINSTANCE, IMalloc*, ALLOCATEBUFFER*, ALLOCATEMORE*,
                                      FREEBUFFER*, ULONG, ULONG, ULONG*, IXPProvider**);
extern "C" HRESULT WrapXPServiceEntry(HINSTANCE, IMalloc*, IMAPISupport*, ULONG_PTR, ULONG, ULONG,
                                      ULONG, const SPropValue*, IProviderAdmin*, MAPIERROR**);

namespace {

// The abort skips the atexit handlers, so after a failed property TearDown does not run and the
// scratch directory stays on disk.
void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// The position never passes size, so the subtraction in Bytes cannot wrap. A spent source gives
// zeros and empty strings instead of stopping, so a short input still builds a message.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(size_t n) {
        n = n < size - at ? n : size - at;
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// A byte modulo the table's length picks the entry, so adding or moving entries changes what saved
// inputs mean: byte 9 picks PR_PRIORITY here (9 % 8 = 1) but PR_EMAIL_ADDRESS in kRowIds (9 % 7 =
// 2). The type within the tag does not matter, as Value replaces it.
constexpr ULONG kIds[] = {PR_SUBJECT,
                          PR_PRIORITY,
                          PR_BODY,
                          PR_CLIENT_SUBMIT_TIME,
                          PR_SENDER_ENTRYID,
                          PR_SENT_REPRESENTING_ENTRYID,
                          PR_REPLY_RECIPIENT_ENTRIES,
                          PR_RTF_COMPRESSED};
constexpr ULONG kRowIds[] = {PR_DISPLAY_NAME,   PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_RECIPIENT_TYPE,
                             PR_RESPONSIBILITY, PR_ROWID,    PR_REPORT_TEXT};
// PT_ERROR stands at index 0, so a type byte read past the end of the input gives an error
// property.
constexpr ULONG kTypes[] = {PT_ERROR,  PT_LONG, PT_BOOLEAN, PT_STRING8,
                            PT_BINARY, PT_I2,   PT_SYSTIME, PT_NULL};

// One value of a random type for the id; texts and binaries point into keep.
SPropValue Value(Source& s, ULONG id_tag, std::vector<std::string>& keep) {
    // The zeroed value matters for the default case below, which may fill only part of the union.
    SPropValue v{};
    const ULONG type = kTypes[s.Byte() % (sizeof kTypes / sizeof kTypes[0])];
    v.ulPropTag = CHANGE_PROP_TYPE(id_tag, type);
    const size_t n = s.Byte();
    keep.push_back(s.Bytes(n));
    std::string& bytes = keep.back();
    switch (type) {
        case PT_STRING8:
            // Inner NULs would cut the text short for a reader of lpszA. The input bytes 00 03 03
            // 61 00 62 pick PR_SUBJECT, then PT_STRING8, then a length of 3, and the text becomes
            // "ab".
            bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
            v.Value.lpszA = bytes.data();
            break;
        case PT_BINARY:
            v.Value.bin =
                SBinary{static_cast<ULONG>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
            break;
        case PT_ERROR:
            // The value's bytes are consumed but not used here; the error code is fixed.
            v.Value.err = MAPI_E_NOT_FOUND;
            break;
        default:
            // At most eight bytes are copied, however long the value is (up to 255), so the copy
            // stays within the union; a shorter value leaves the rest zero.
            std::memcpy(&v.Value, bytes.data(), bytes.size() < 8 ? bytes.size() : 8);
            break;
    }
    return v;
}

struct World {
    std::string dir;
    mapistub::IStandInSupport* support = nullptr;
    IXPProvider* provider = nullptr;
    IXPLogon* logon = nullptr;
};

// At exit the logon goes, the core ends and the scratch directory is removed.
void TearDown();

World* Setup() {
    // The static initializer runs once, and the World is never deleted, so the pointer still holds
    // when TearDown asks for it at exit.
    static World* world = [] {
        auto* w = new World;
        char pattern[] = "/tmp/mapi_submit_fuzzXXXXXX";
        Require(::mkdtemp(pattern) != nullptr, "scratch directory");
        w->dir = pattern;
        std::atexit(TearDown);
        // The environment is set before CoreInit runs. The process id in the namespace keeps fuzz
        // processes running side by side apart.
        for (const char* name : {"VLCORE_DATA", "VLCORE_LOG", "VLCORE_HOME"})
            ::setenv(name, w->dir.c_str(), 1);
        ::setenv("VLCORE_NS", ("fz" + std::to_string(::getpid())).c_str(), 1);
        ::setenv("VORLIN_INI", (w->dir + "/vorlin.ini").c_str(), 1);
        Require(CoreInit(0, nullptr) == CORE_NOERROR, "core");
        CoreIdWrite("CN=Ann Lee/O=Acme", "pw", "Hub/Acme", "ann.vdb");
        CoreHandle creation = 0;
        CoreDbCreateFromTemplate("ann.vdb", "mailbox.vdt", "Ann's mail", &creation);
        CoreDbCreateFinish(creation);
        const std::string profile = w->dir + "/profile.txt";
        mapistub::SupportOptions options;
        options.profile_path = profile.c_str();
        Require(mapistub::SupportCreate(options, &w->support) == S_OK, "support");
        IProviderAdmin* admin = nullptr;
        Require(mapistub::ProviderAdminCreate(profile.c_str(), &admin) == S_OK, "admin");
        SPropValue password{};
        password.ulPropTag = 0x67F1001Eu;
        password.Value.lpszA = const_cast<char*>("pw");
        Require(WrapXPServiceEntry(nullptr, nullptr, w->support, 0, 0, MSG_SERVICE_CREATE, 1,
                                   &password, admin, nullptr) == S_OK,
                "configured");
        admin->Release();
        w->support->Release();
        // Configuration and logon use separate support objects on the same profile path. The first
        // is released once the service entry has run; this one is held until TearDown.
        Require(mapistub::SupportCreate(options, &w->support) == S_OK, "support");
        ULONG version = 0;
        Require(WrapXPProviderInit(nullptr, nullptr, MAPIAllocateBuffer, MAPIAllocateMore,
                                   MAPIFreeBuffer, 0, CURRENT_SPI_VERSION, &version,
                                   &w->provider) == S_OK,
                "provider");
        ULONG flags = LOGON_NO_DIALOG;
        MAPIERROR* error = nullptr;
        Require(w->provider->TransportLogon(w->support, 0, "p", &flags, &error, &w->logon) == S_OK,
                "logon");
        return w;
    }();
    return world;
}

void TearDown() {
    World* w = Setup();
    // The order is the reverse of Setup: logon, provider, support, then the core they were made
    // on.
    if (w->logon != nullptr) {
        w->logon->TransportLogoff(0);
        w->logon->Release();
    }
    ULONG flags = 0;
    if (w->provider != nullptr) {
        w->provider->Shutdown(&flags);
        w->provider->Release();
    }
    if (w->support != nullptr) w->support->Release();
    // The name is copied first because the namespace is cleaned only after CoreTerm.
    const std::string ns = std::getenv("VLCORE_NS");
    CoreTerm();
    CoreNamespaceClean(ns.c_str(), nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(w->dir, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    World* w = Setup();
    // The count is taken after Setup, so that the lasting logon, provider and support belong to
    // the baseline and do not show up as leftovers.
    const ULONG before = mapistub::LiveAllocations() + mapistub::LiveObjects();
    Source s{data, size};
    std::vector<std::string> keep;
    // Values point into these strings, and a reallocation could move short ones stored inside the
    // string object. At most 8 + 3 * 7 = 29 are added, so 256 is ample; raise it if the limits
    // below grow past that.
    keep.reserve(256);
    IMessage* message = nullptr;
    Require(mapistub::MessageCreate(&message) == S_OK, "message");
    std::vector<SPropValue> props;
    const int count = s.Byte() % 9;
    for (int i = 0; i < count; ++i)
        props.push_back(Value(s, kIds[s.Byte() % (sizeof kIds / sizeof kIds[0])], keep));
    if (!props.empty()) message->SetProps(static_cast<ULONG>(props.size()), props.data(), nullptr);
    const int rows = s.Byte() % 4;
    for (int r = 0; r < rows; ++r) {
        std::vector<SPropValue> row;
        const int n = s.Byte() % 8;
        for (int i = 0; i < n; ++i)
            row.push_back(Value(s, kRowIds[s.Byte() % (sizeof kRowIds / sizeof kRowIds[0])], keep));
        // A product recipient now and then, so that messages are sent.
        if (s.Byte() % 2 == 0) {
            SPropValue type{};
            type.ulPropTag = PR_ADDRTYPE;
            type.Value.lpszA = const_cast<char*>("VORLIN");
            // It comes after the random properties, so the row may hold a second PR_ADDRTYPE
            // before it. A spent input reads 0 and takes this branch too.
            row.push_back(type);
        }
        // An ADRLIST ends in a variable-length array, so its storage is sized by the macro for one
        // entry; the entry only points at the row's properties.
        std::vector<char> block(CbNewADRLIST(1));
        auto* list = reinterpret_cast<ADRLIST*>(block.data());
        list->cEntries = 1;
        list->aEntries[0] = ADRENTRY{0, static_cast<ULONG>(row.size()), row.data()};
        message->ModifyRecipients(MODRECIP_ADD, list);
    }
    ULONG reference = 1;
    ULONG parameter = 0;
    // The result is not examined: a refusal is as good an answer as a success, and both must pass
    // the count check below.
    w->logon->SubmitMessage(0, message, &reference, &parameter);
    // The message has to go before the counts are compared, or its own blocks would be counted as
    // left behind.
    message->Release();
    Require(mapistub::LiveAllocations() + mapistub::LiveObjects() == before, "nothing left");
    return 0;
}
