#include "kept_databases.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "database_paths.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// A connection with the identity of the file it was opened on: a file removed or put in its
// place by another process is seen by its device and inode, which cannot be reused while the
// connection holds the old file open.
struct Kept {
    std::shared_ptr<Database> db;
    std::string file;
    dev_t device = 0;
    ino_t inode = 0;
};

std::mutex& KeptMutex() {
    static std::mutex mutex;
    return mutex;
}

// The table closes its connections when the process's statics go, so a process that never
// calls CoreTerm still checkpoints its files. A CoreTerm run later from an exit handler (which
// a host may register before the table first comes to life) then finds it gone through this
// flag, which has no destructor of its own.
bool table_gone = false;

struct Table {
    std::map<std::string, Kept> kept;
    ~Table() {
        kept.clear();
        table_gone = true;
    }
};

// Null once the table is gone.
std::map<std::string, Kept>* KeptTable() {
    if (table_gone) return nullptr;
    static Table table;
    return &table.kept;
}

}  // namespace

CoreStatus KeptDatabase(const std::string& name, std::shared_ptr<Database>* out) {
    const std::string file = DbFilePath(name);
    if (file.empty()) return CORE_ERR_NO_SUCH_DB;
    struct stat st {};
    std::lock_guard<std::mutex> lock(KeptMutex());
    auto* table = KeptTable();
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (table != nullptr) table->erase(name);
        return CORE_ERR_NO_SUCH_DB;
    }
    if (table != nullptr) {
        auto it = table->find(name);
        if (it != table->end() && it->second.file == file && it->second.device == st.st_dev &&
            it->second.inode == st.st_ino) {
            *out = it->second.db;
            return CORE_NOERROR;
        }
        table->erase(name);
    }
    std::shared_ptr<Database> db;
    CoreStatus status = OpenDatabase(name, &db);
    if (status != CORE_NOERROR) return status;
    // What was accepted into it must survive a crash of the machine, as it did when every
    // writer closed the file (and so checkpointed it) at once.
    if (!db->read_only)
        ::sqlite3_exec(db->conn, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    // Opened by name: a file put in place meanwhile (or any file once the table is gone at
    // exit) is used this once and not kept.
    struct stat opened {};
    if (table == nullptr || ::stat(file.c_str(), &opened) != 0 || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino) {
        *out = std::move(db);
        return CORE_NOERROR;
    }
    (*table)[name] = Kept{db, file, st.st_dev, st.st_ino};
    *out = std::move(db);
    return CORE_NOERROR;
}

void DropKeptDatabases() {
    std::lock_guard<std::mutex> lock(KeptMutex());
    if (auto* table = KeptTable()) table->clear();
}

}  // namespace vlcore
