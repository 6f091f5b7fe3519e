// A core environment with a user ID ("pw") and its mail file, a profile configured for it,
// and the provider's objects in this process.
#pragma once

#include <string>
#include <vector>

#include "mail_env.h"
#include "mapi/standin.h"

extern "C" HRESULT WrapXPProviderInit(HINSTANCE, IMalloc*, ALLOCATEBUFFER*, ALLOCATEMORE*,
                                      FREEBUFFER*, ULONG, ULONG, ULONG*, IXPProvider**);
extern "C" HRESULT WrapXPServiceEntry(HINSTANCE, IMalloc*, IMAPISupport*, ULONG_PTR, ULONG, ULONG,
                                      ULONG, const SPropValue*, IProviderAdmin*, MAPIERROR**);

namespace mapitest {

constexpr const char* kPassword = "pw";

class ProviderEnv : public mailtest::MailEnv {
  public:
    // configured: the profile holds the configuration made with the right password.
    explicit ProviderEnv(bool configured = true, const std::string& password = kPassword);
    ~ProviderEnv();
    std::string profile() const { return File("profile.txt"); }
    // The service entry on this profile.
    HRESULT ServiceEntry(ULONG flags, ULONG context, const char* password = nullptr);
    // A support object on the profile, a provider and a logon (null on failure).
    HRESULT Logon(ULONG flags, const mapistub::SupportOptions& options = {});
    // Logs off, shuts down and releases everything made.
    void Close();
    // The dialog answers the next dialogs take.
    void Script(const std::vector<std::string>& lines) const;
    std::string Dump() const { return MailEnv::Dump("mail.box"); }

    mapistub::IStandInSupport* support = nullptr;
    IXPProvider* provider = nullptr;
    IXPLogon* logon = nullptr;
    ULONG logon_flags = 0;
};

// Live MAPI blocks and objects.
ULONG Leaks();
// A text value.
SPropValue Text(ULONG tag, const char* text);
// A message with one recipient row per (type, name, address) and a body text.
IMessage* Message(const std::vector<std::vector<std::string>>& recipients,
                  const char* body = "Body text");

}  // namespace mapitest
