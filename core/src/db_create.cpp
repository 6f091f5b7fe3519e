// New databases from templates: made under a hidden name and put in place only when
// finished, so that no half-made database is ever seen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bytes.h"
#include "clock.h"
#include "database_paths.h"
#include "notes_store.h"
#include "object_table.h"
#include "platform/random.h"
#include "sqlite_db.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

constexpr uint16_t kNewVersion = 20;

struct Creation {
    ~Creation() {
        db.reset();
        if (!finished && !temp.empty()) {
            ::unlink(temp.c_str());
            ::unlink((temp + "-journal").c_str());
            ::unlink((temp + "-wal").c_str());
            ::unlink((temp + "-shm").c_str());
        }
    }
    std::shared_ptr<Database> db;
    std::string temp;   // the hidden file being made
    std::string final;  // where it goes
    bool finished = false;
};

ObjectTable<Creation>& Creations() {
    static ObjectTable<Creation> table(HandleKind::Creation);
    return table;
}

Item TextItem(const char* name, const std::string& text, uint16_t flags = CORE_ITEM_SUMMARY) {
    return Item{name, CORE_TYPE_TEXT, flags, text};
}

// The design of the built-in mail template: the view the mail library reads and the
// ($Inbox) folder.
CoreStatus AddMailboxDesign(Database& db) {
    Note view;
    view.note_class = CORE_NOTE_VIEW;
    view.items = {TextItem("$TITLE", "($MAPI256)"), TextItem("$Flags", "")};
    Note inbox;
    inbox.note_class = CORE_NOTE_VIEW;
    inbox.items = {TextItem("$TITLE", "($Inbox)"), TextItem("$Flags", "F")};
    CoreStatus status = StoreNote(db, &view, false, true);
    if (status == CORE_NOERROR) status = StoreNote(db, &inbox, false, true);
    return status;
}

// The design notes (every class but documents) of a template database of the data directory.
CoreStatus CopyDesign(Database& to, const std::string& template_name) {
    std::string checked = CheckedDbName(template_name);
    if (checked.empty()) return CORE_ERR_NO_SUCH_DB;
    std::shared_ptr<Database> from;
    CoreStatus status = OpenDatabase(checked, &from);
    if (status != CORE_NOERROR) return status;
    std::vector<CoreNoteId> ids;
    {
        std::lock_guard<std::recursive_mutex> lock(from->mutex);
        Statement s(from->conn, "SELECT id FROM notes WHERE class != 1 ORDER BY id");
        if (!s.ok()) return CORE_ERR_DATABASE;
        while (::sqlite3_step(s.get()) == SQLITE_ROW)
            ids.push_back(static_cast<CoreNoteId>(::sqlite3_column_int64(s.get(), 0)));
    }
    for (CoreNoteId id : ids) {
        Note note;
        status = LoadNote(*from, id, &note);
        if (status != CORE_NOERROR) return status;
        note.id = 0;
        status = StoreNote(to, &note, false, true);
        if (status != CORE_NOERROR) return status;
    }
    return CORE_NOERROR;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreDbCreateFromTemplate(const char* path, const char* template_name,
                                               const char* title, CoreHandle* creation) {
    if (path == nullptr || creation == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *creation = 0;
    std::string name = CheckedDbName(std::string(path, BoundedLength(path, 4096)));
    if (name.empty()) return CORE_ERR_NO_SUCH_DB;
    std::string final = DbFilePath(name);
    if (final.empty()) return CORE_ERR_NO_SUCH_DB;
    struct stat st {};
    if (::lstat(final.c_str(), &st) == 0) return CORE_ERR_DB_EXISTS;
    auto c = std::make_shared<Creation>();
    c->final = final;
    const size_t slash = final.rfind('/');
    uint8_t random[6];
    if (!plat::RandomBytes(random, sizeof random)) return CORE_ERR_FILE;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1],
                  random[2], random[3], random[4], random[5]);
    c->temp = final.substr(0, slash + 1) + "." + final.substr(slash + 1) + ".new-" + suffix;
    int fd = ::open(c->temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        c->temp.clear();
        return CORE_ERR_FILE;
    }
    ::close(fd);
    sqlite3* conn = nullptr;
    if (::sqlite3_open_v2(c->temp.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !CreateSchema(conn)) {
        ::sqlite3_close_v2(conn);
        return CORE_ERR_DATABASE;
    }
    ::sqlite3_close_v2(conn);
    CoreStatus status = OpenDatabaseFile(c->temp, true, &c->db);
    if (status != CORE_NOERROR) return status;
    c->db->name = name;
    CoreDbId replica{};
    if (!plat::RandomBytes(replica.bytes, sizeof replica.bytes)) return CORE_ERR_FILE;
    std::string tmpl = template_name == nullptr
                           ? std::string()
                           : std::string(template_name, BoundedLength(template_name, 256));
    bool ok =
        SetDbKey(*c->db, "replica", ReplicaText(replica)) &&
        SetDbKey(*c->db, "version", std::to_string(kNewVersion)) &&
        SetDbKey(*c->db, "options", "0") && SetDbKey(*c->db, "flags", "0") &&
        SetDbKey(*c->db, "template", tmpl) &&
        SetDbKey(*c->db, "title",
                 title == nullptr ? std::string() : std::string(title, BoundedLength(title, 127)));
    if (!ok) return CORE_ERR_DATABASE;
    if (EqualNoCase(tmpl, "mailbox.vdt"))
        status = AddMailboxDesign(*c->db);
    else if (!tmpl.empty())
        status = CopyDesign(*c->db, tmpl);
    if (status != CORE_NOERROR) return status;
    *creation = Creations().Add(c);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreDbCreateFinish(CoreHandle creation) {
    auto c = Creations().Remove(creation);
    if (c == nullptr) return CORE_ERR_BAD_HANDLE;
    c->db.reset();  // closes the file; its journal files go with it
    // Journal files at the name belong to a database removed while a process still had it
    // open: SQLite would read them as the new file's and bring the old notes back into it.
    struct stat st {};
    if (::lstat(c->final.c_str(), &st) != 0) {
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            ::unlink((c->final + suffix).c_str());
    }
    // Into place only when nothing took the name meanwhile.
    if (::link(c->temp.c_str(), c->final.c_str()) != 0) return CORE_ERR_DB_EXISTS;
    ::unlink(c->temp.c_str());
    c->finished = true;
    return CORE_NOERROR;
}
