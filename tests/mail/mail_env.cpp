/*
 * Sets up what the mail tests run against: a user ID and its mail file are made first, sessions
 * then open on them, and results are read back from the notice log or from the output of the vldb
 * program. The log's path travels in a process-wide environment variable, so two live environments
 * would share it.
 */
#include "mail_env.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

#include "host_process.h"
#include "vlcore/vlcore.h"

namespace mailtest {

MailEnv::MailEnv(const std::string& password) {
    ::setenv("VORLIN_UI_LOG", File("ui.log").c_str(), 1);
    CoreIdWrite(kUser, password.c_str(), "Hub/Acme", kMailFile);
    CoreHandle creation = 0;
    CoreDbCreateFromTemplate(kMailFile, "mailbox.vdt", "Ann's mail", &creation);
    CoreDbCreateFinish(creation);
}

MailEnv::~MailEnv() {
    ::unsetenv("VORLIN_UI_LOG");
}

std::vector<std::string> MailEnv::Notices() const {
    return hosttest::Lines(testfiles::ReadFile(File("ui.log")));
}

std::string MailEnv::Dump(const std::string& db) const {
    hosttest::Outcome o = hosttest::RunProgram(coretest::Bin("vldb"), {"dump", db});
    return o.out;
}

std::vector<std::string> MailEnv::TempLeftovers() {
    char path[256] = {};
    CoreFile file = 0;
    std::vector<std::string> names;
    if (CoreTempFileCreate(nullptr, "probe", nullptr, path, sizeof path, &file) != CORE_NOERROR)
        return names;
    CoreFileClose(file);
    CoreFileDelete(path);
    // The probe exists to learn the directory: cutting its path at the last slash leaves the
    // folder to list. It is deleted before the listing so that it isn't counted.
    std::string dir(path);
    dir = dir.substr(0, dir.find_last_of('/'));
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

Session::Session(const char* password, uint32_t code) {
    result_ =
        MailSessionOpen(nullptr, nullptr, password, 0x10010, code, MAIL_KIND_TRANSPORT, &handle_);
}

Session::~Session() {
    if (handle_ != 0) MailSessionClose(handle_);
}

}  // namespace mailtest
