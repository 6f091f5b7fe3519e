// mapi-spooler: loads vlmxp32.so beside it and drives it as MAPI's spooler does.
//
//   mapi-spooler --profile FILE [--no-dialog] [--no-connect] [--cancel-at N]
//                configure [--password PW] | logon | send MSGFILE [--repeat N]
//
// --cancel-at N makes the spooler ask to stop at its Nth yield; the messages' recipient tables
// then answer slowly (250 ms a batch), so that a submission reaches the spooler's yield.
// configure runs the service entry; logon logs on, reads the status object and logs off; send
// also submits the message file's message (StartMessage, SubmitMessage, EndMessage). Results
// are printed as "key value" lines, per recipient "responsibility ADDRESS 0|1", and last
// "leaks N": MAPI blocks and objects still alive after the provider was shut down.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapi/standin.h"
#include "message_file.h"
#include "platform/modules.h"

namespace {

struct Options {
    std::string profile;
    bool no_dialog = false;
    bool no_connect = false;
    // 0 means no stop was asked for; Parse accepts 1 to 1000000, so the two cannot be confused.
    ULONG cancel_at = 0;
    std::string command;
    std::string password;
    // Tells an empty password from none: "--password" with an empty argument still passes a
    // property to the service entry.
    bool has_password = false;
    std::string message_file;
    long repeat = 1;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: mapi-spooler --profile FILE [--no-dialog] [--no-connect] [--cancel-at N] "
                 "configure [--password PW] | logon | send MSGFILE [--repeat N]\n");
    return 2;
}

// Accepts a decimal number only if it fills the whole text, so "12x" and an empty string fail. A
// value too large for long is clamped by strtol to the largest long, which lies above the limits
// both callers pass and so fails too. *value is written on success only.
bool Number(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

// Goes through the arguments once, left to right, and the order matters: --password counts only
// after configure, and --repeat only after send. A second command, an unknown word or an option
// without a usable value ends in the last branch and makes the whole line unusable.
bool Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        long n = 0;
        if (a == "--profile" && has_value) {
            o->profile = argv[++i];
        } else if (a == "--no-dialog") {
            o->no_dialog = true;
        } else if (a == "--no-connect") {
            o->no_connect = true;
        } else if (a == "--cancel-at" && has_value && Number(argv[i + 1], 1, 1000000, &n)) {
            o->cancel_at = static_cast<ULONG>(n);
            // The number was read from argv[i + 1] in the condition; it is skipped only now that
            // the option is accepted.
            ++i;
        } else if (o->command.empty() && (a == "configure" || a == "logon")) {
            o->command = a;
        } else if (o->command.empty() && a == "send" && has_value) {
            o->command = a;
            o->message_file = argv[++i];
        } else if (o->command == "configure" && a == "--password" && has_value) {
            o->password = argv[++i];
            o->has_password = true;
        } else if (o->command == "send" && a == "--repeat" && has_value &&
                   Number(argv[i + 1], 1, 10000000, &n)) {
            o->repeat = n;
            ++i;
        } else {
            return false;
        }
    }
    return !o->profile.empty() && !o->command.empty();
}

void Line(const char* key, HRESULT r) {
    std::printf("%s 0x%08X\n", key, static_cast<uint32_t>(r));
}

struct Provider {
    XPPROVIDERINIT* init = nullptr;
    MSGSERVICEENTRY* service = nullptr;
};

// Finds the directory through the address of this very function, so the provider is looked for
// beside the program and not in the working directory. The module is never unloaded here, which
// keeps both entry points valid for the rest of the process. A module that lacks either entry
// counts as not loaded.
bool LoadProvider(Provider* p) {
    const std::string self = plat::ModuleFileName(reinterpret_cast<const void*>(&LoadProvider));
    const std::string path = self.substr(0, self.find_last_of('/') + 1) + "vlmxp32.so";
    plat::ModuleHandle module = plat::LoadLibrary(path.c_str());
    if (module == nullptr) return false;
    p->init = reinterpret_cast<XPPROVIDERINIT*>(plat::GetProcAddress(module, "WrapXPProviderInit"));
    p->service =
        reinterpret_cast<MSGSERVICEENTRY*>(plat::GetProcAddress(module, "WrapXPServiceEntry"));
    return p->init != nullptr && p->service != nullptr;
}

// Calls the service entry with a profile admin object made for this one call. The password travels
// as a single property; without --password the count is 0 and the pointer null.
HRESULT Configure(const Options& o, const Provider& p, IMAPISupport* support, IMalloc* malloc) {
    IProviderAdmin* admin = nullptr;
    HRESULT r = mapistub::ProviderAdminCreate(o.profile.c_str(), &admin);
    if (r != S_OK) return r;
    SPropValue password{};
    password.ulPropTag = 0x67F1001Eu;
    // Points into o.password, so the property is good only as long as the options are.
    password.Value.lpszA = const_cast<char*>(o.password.c_str());
    r = p.service(nullptr, malloc, support, 0, o.no_dialog ? 0 : SERVICE_UI_ALLOWED,
                  MSG_SERVICE_CONFIGURE, o.has_password ? 1 : 0,
                  o.has_password ? &password : nullptr, admin, nullptr);
    admin->Release();
    return r;
}

void PrintStatus(IMAPIStatus* status) {
    ULONG count = 0;
    SPropValue* values = nullptr;
    // With no tag list GetProps returns all the properties the object offers; the loop prints the
    // three that matter here and "values" gives the full count.
    HRESULT r = status->GetProps(nullptr, 0, &count, &values);
    Line("StatusGetProps", r);
    std::printf("values %u\n", count);
    for (ULONG i = 0; values != nullptr && i < count; ++i) {
        const SPropValue& v = values[i];
        if (v.ulPropTag == PR_STATUS_STRING) std::printf("PR_STATUS_STRING %s\n", v.Value.lpszA);
        if (v.ulPropTag == PR_STATUS_CODE) std::printf("PR_STATUS_CODE 0x%08X\n", v.Value.ul);
        if (v.ulPropTag == PR_DISPLAY_NAME) std::printf("PR_DISPLAY_NAME %s\n", v.Value.lpszA);
    }
    MAPIFreeBuffer(values);
}

// The identity's entry, for the messages' sender (a MAPIAllocateBuffer block, or none).
SBinary Identity(IMAPIStatus* status) {
    SizedSPropTagArray<1> tags = {1, {PR_IDENTITY_ENTRYID}};
    ULONG count = 0;
    SPropValue* values = nullptr;
    SBinary out{};
    // An object without the property answers with an error value in its place, so the tag is
    // compared before the binary member is read. In that case the result stays empty and
    // BuildMessage leaves the sender out.
    if (status->GetProps(tags.get(), 0, &count, &values) == S_OK && count == 1 &&
        values[0].ulPropTag == PR_IDENTITY_ENTRYID) {
        void* copy = nullptr;
        // The entry lies inside the block GetProps returned, which is freed below; the caller
        // needs a copy of its own.
        if (MAPIAllocateBuffer(values[0].Value.bin.cb, &copy) == S_OK) {
            std::memcpy(copy, values[0].Value.bin.lpb, values[0].Value.bin.cb);
            out.cb = values[0].Value.bin.cb;
            out.lpb = static_cast<BYTE*>(copy);
        }
    }
    MAPIFreeBuffer(values);
    return out;
}

// Reads the recipients back from the message after the submission to show which of them the
// provider took responsibility for. At most 1000 rows are printed.
void PrintResponsibility(IMessage* message) {
    IMAPITable* table = nullptr;
    if (message->GetRecipientTable(0, &table) != S_OK) return;
    // The column order set here is what lets the loop use v[0] for the address and v[1] for the
    // responsibility. A row lacking one of them holds another tag there and prints "?" or 0.
    SizedSPropTagArray<2> columns = {2, {PR_EMAIL_ADDRESS, PR_RESPONSIBILITY}};
    table->SetColumns(columns.get(), 0);
    SRowSet* rows = nullptr;
    if (table->QueryRows(1000, 0, &rows) == S_OK) {
        for (ULONG i = 0; i < rows->cRows; ++i) {
            const SPropValue* v = rows->aRow[i].lpProps;
            std::printf("responsibility %s %d\n",
                        v[0].ulPropTag == PR_EMAIL_ADDRESS ? v[0].Value.lpszA : "?",
                        v[1].ulPropTag == PR_RESPONSIBILITY && v[1].Value.b != 0 ? 1 : 0);
        }
        FreeProws(rows);
    }
    table->Release();
}

// Reads the message file once and then builds, submits and releases a new message for each repeat.
// Only the first pass prints its results, so a long run stays readable. A failed submission does
// not stop the loop; a message that cannot be built does.
HRESULT Send(const Options& o, IXPLogon* logon, IMAPIStatus* status) {
    spooler::MessageFile file;
    std::string error;
    if (!spooler::ReadMessageFile(o.message_file, &file, &error)) {
        std::fprintf(stderr, "mapi-spooler: %s\n", error.c_str());
        return MAPI_E_INVALID_PARAMETER;
    }
    SBinary sender = Identity(status);
    HRESULT last = S_OK;
    long sent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < o.repeat; ++i) {
        IMessage* message = nullptr;
        HRESULT r = spooler::BuildMessage(file, sender, o.cancel_at != 0 ? 250 : 0, &message);
        if (r != S_OK) {
            last = r;
            break;
        }
        ULONG reference = 0;
        const bool report = i == 0;
        r = logon->StartMessage(0, message, &reference);
        if (report) {
            Line("StartMessage", r);
            std::printf("reference %u\n", reference);
        }
        // Overwrites the number StartMessage gave, so EndMessage below gets what SubmitMessage
        // stored, or 1 if it stored nothing.
        reference = 1;
        ULONG parameter = 0;
        r = logon->SubmitMessage(0, message, &reference, &parameter);
        last = r;
        ULONG end_flags = 0;
        // Called after a failed SubmitMessage as well, so each submission is paired with an
        // EndMessage.
        const HRESULT end = logon->EndMessage(reference, &end_flags);
        if (report) {
            Line("SubmitMessage", r);
            Line("EndMessage", end);
            std::printf("EndMessage flags 0x%08X\n", end_flags);
            // Must come before the Release below, which gives up this function's hold on the
            // message.
            PrintResponsibility(message);
        }
        message->Release();
        if (r == S_OK) ++sent;
    }
    // Covers building and releasing the messages as well as submitting them, but not reading the
    // message file.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (o.repeat > 1) std::printf("messages=%ld seconds=%.3f\n", sent, seconds);
    // One sender entry serves all the repeats, so it is freed only after the loop.
    MAPIFreeBuffer(sender.lpb);
    return last;
}

// Takes the provider through its life: support object and allocator first, then init, logon,
// status, logoff and shutdown. Each call prints its result, and answer holds the one that decides
// the exit code: 0 for S_OK, otherwise 1.
int Run(const Options& o, const Provider& p) {
    mapistub::SupportOptions so;
    so.profile_path = o.profile.c_str();
    so.cancel_at = o.cancel_at;
    mapistub::IStandInSupport* support = nullptr;
    HRESULT r = mapistub::SupportCreate(so, &support);
    if (r != S_OK) {
        Line("SupportCreate", r);
        return 1;
    }
    IMalloc* malloc = nullptr;
    mapistub::MallocCreate(&malloc);
    HRESULT answer = S_OK;
    if (o.command == "configure") {
        answer = Configure(o, p, support, malloc);
        Line("ServiceEntry", answer);
    } else {
        IXPProvider* provider = nullptr;
        ULONG version = 0;
        r = p.init(nullptr, malloc, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, 0,
                   CURRENT_SPI_VERSION, &version, &provider);
        Line("ProviderInit", r);
        answer = r;
        if (r == S_OK) {
            std::printf("version 0x%08X\n", version);
            // Passed by address, so the "flags" line printed after the logon shows what the
            // provider left in them, not necessarily what was asked for.
            ULONG flags =
                (o.no_dialog ? LOGON_NO_DIALOG : 0) | (o.no_connect ? LOGON_NO_CONNECT : 0);
            IXPLogon* logon = nullptr;
            MAPIERROR* error = nullptr;
            r = provider->TransportLogon(support, 0, "vorlin", &flags, &error, &logon);
            Line("TransportLogon", r);
            answer = r;
            if (r == S_OK) {
                std::printf("flags 0x%08X\n", flags);
                IMAPIStatus* status = nullptr;
                ULONG type = 0;
                r = logon->OpenStatusEntry(nullptr, 0, &type, &status);
                Line("OpenStatusEntry", r);
                if (r == S_OK) {
                    PrintStatus(status);
                    if (o.command == "send") answer = Send(o, logon, status);
                }
                // Logoff comes before the logon object is released, as Shutdown does before the
                // provider's release; each needs its object still alive.
                Line("TransportLogoff", logon->TransportLogoff(0));
                logon->Release();
                if (status != nullptr) status->Release();
            }
            ULONG shutdown_flags = 0;
            Line("Shutdown", provider->Shutdown(&shutdown_flags));
            // The provider is released after the logon and status objects that came from it.
            provider->Release();
        } else if (provider != nullptr) {
            provider->Release();
        }
    }
    if (malloc != nullptr) malloc->Release();
    support->Release();
    // Counted last, after each object held here has been released; an earlier count would report
    // the program's own references as leaks.
    std::printf("leaks %u\n", mapistub::LiveAllocations() + mapistub::LiveObjects());
    return answer == S_OK ? 0 : 1;
}

}  // namespace

// Exits with 2 for a command line it cannot use and 1 when the provider cannot be loaded;
// otherwise Run decides.
int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) return Usage();
    Provider p;
    if (!LoadProvider(&p)) {
        std::fprintf(stderr, "mapi-spooler: cannot load vlmxp32.so beside this program\n");
        return 1;
    }
    return Run(o, p);
}
