// A core environment with a user ID, its mail file and a notice log, for mail library tests.
#pragma once

#include <string>
#include <vector>

#include "core_env.h"
#include "vlmail/mail.h"

namespace mailtest {

constexpr const char* kUser = "CN=Ann Lee/O=Acme";
constexpr const char* kUserDisplay = "Ann Lee/Acme";
constexpr const char* kMailFile = "ann.vdb";

class MailEnv : public coretest::CoreEnv {
  public:
    // password: the user ID's ("" for none).
    explicit MailEnv(const std::string& password = "");
    ~MailEnv();
    std::vector<std::string> Notices() const;
    // "vldb dump" of a database of the data directory.
    std::string Dump(const std::string& db) const;
    // The files left in the process's temporary directory.
    static std::vector<std::string> TempLeftovers();
};

// Opens a kind-124 session with code 44 (asserting success) and closes it at the end.
class Session {
  public:
    explicit Session(const char* password = nullptr, uint32_t code = 44);
    ~Session();
    MailHandle handle() const { return handle_; }
    MailResult result() const { return result_; }

  private:
    MailHandle handle_ = 0;
    MailResult result_ = 0;
};

}  // namespace mailtest
