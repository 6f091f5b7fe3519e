// The agent classes: an agent loaded from its note, the context of one run, and the
// scripting document that receives the run's output.
#include <cstring>
#include <string>

#include "agent_items.h"
#include "agent_script.h"
#include "bytes.h"
#include "clock.h"
#include "memory_blocks.h"
#include "notes_store.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/agents.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

using namespace vlcore;
namespace ai = vlcore::agent_items;

namespace {

// Null stands for a bad handle and for a missing item alike, so the readers below need one test
// for both. The pointer leads into the note's own item list and must not be kept across a change
// to those items.
const Item* AgentItem(CoreNote note, const char* name) {
    auto n = NoteOf(note);
    if (n == nullptr) return nullptr;
    auto it = FindItem(*n, name);
    return it == n->items.end() ? nullptr : &*it;
}

// Gives the fallback for a missing item, another type, a value that is not 8 bytes long, or a
// number outside the range of uint32_t. A fraction is dropped, so 2.9 reads as 2.
uint32_t NumberItem(CoreNote note, const char* name, uint32_t fallback = 0) {
    const Item* i = AgentItem(note, name);
    if (i == nullptr || i->type != CORE_TYPE_NUMBER || i->value.size() != 8) return fallback;
    double d = GetDouble(i->value.data());
    // The negated test also catches NaN, which fails every comparison. Without it the cast below
    // would be undefined for such a value.
    if (!(d >= 0) || d > 4294967295.0) return fallback;
    return static_cast<uint32_t>(d);
}

// A missing or malformed item gives an all-zero time, which callers get without any error status.
TIMEDATE TimeItem(CoreNote note, const char* name) {
    const Item* i = AgentItem(note, name);
    TIMEDATE t{};
    if (i != nullptr && i->type == CORE_TYPE_TIME && i->value.size() == 8)
        std::memcpy(t.bytes, i->value.data(), 8);
    return t;
}

// An empty string stands both for a missing item and for one whose value has no text form, so
// callers cannot tell the two apart.
std::string TextItem(CoreNote note, const char* name) {
    const Item* i = AgentItem(note, name);
    if (i == nullptr) return {};
    return ItemText(i->type, i->value).value_or("");
}

}  // namespace

CSISession::CSISession() : level_(0) {}

// The level starts at 0 in the constructor, so 2 or 3 also shows that one of these two setters has
// run. The later call wins.
CoreStatus CSISession::SetRestrictedAccess() {
    level_ = 2;
    return CORE_NOERROR;
}

CoreStatus CSISession::SetUnrestrictedAccess() {
    level_ = 3;
    return CORE_NOERROR;
}

CCSIDocument::CCSIDocument() : block_(nullptr), output_(nullptr) {}
CCSIDocument::~CCSIDocument() = default;

CoreStatus CCSIDocument::Init(void* block, CoreScriptOutput output) {
    block_ = block;
    output_ = output;
    return CORE_NOERROR;
}

// Without a callback from Init the text is dropped and the call succeeds, so a run that nobody
// listens to does not fail.
CoreStatus CCSIDocument::Output(uint16_t code, const char* text) {
    if (output_ == nullptr) return CORE_NOERROR;
    const char* t = text == nullptr ? "" : text;
    // The callback gets the text pointer and also the address of the local that holds it; that
    // address is gone once this call returns.
    return output_(code, t, &t);
}

CAssistant::CAssistant() : db_(0), note_(0), note_id_(0), kind_word_(0), flag_word_(0) {}

CAssistant::~CAssistant() {
    if (note_ != 0) CoreNoteClose(note_);
}

CAssistant* CAssistant::NewAssistant() {
    return nullptr;
}

// Opens a separate handle by looking up the path behind db_, so the run does not share the agent's
// handle. Both outputs are cleared first, and must_close becomes 1 only after a successful open,
// which tells the caller that the new handle is its own to close.
CoreStatus CAssistant::OpenRunDatabase(CoreDb* db, int* must_close) {
    if (db == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *db = 0;
    if (must_close != nullptr) *must_close = 0;
    char path[257];
    CoreStatus status = CoreDbPathInfo(db_, nullptr, path);
    if (status != CORE_NOERROR) return status;
    status = CoreDbOpen(path, db);
    if (status == CORE_NOERROR && must_close != nullptr) *must_close = 1;
    return status;
}

// Succeeds with a zero handle, so a caller has to test the handle and not just the status.
// NewAction and NewQuery answer with null in the same way.
CoreStatus CAssistant::GetSearchList(CoreHandle* list) {
    if (list != nullptr) *list = 0;
    return CORE_NOERROR;
}

CoreStatus CAssistant::RunProgressBar(uint32_t, uint32_t) {
    return CORE_NOERROR;
}

CoreStatus CAssistant::NewAction(void** action) {
    if (action != nullptr) *action = nullptr;
    return CORE_NOERROR;
}

CoreStatus CAssistant::NewQuery(void** query) {
    if (query != nullptr) *query = nullptr;
    return CORE_NOERROR;
}

CoreStatus CAssistant::StoreAgentNote() {
    auto n = NoteOf(note_);
    if (n == nullptr || n->database == nullptr) return CORE_ERR_BAD_HANDLE;
    // The run's own bookkeeping: no change message, the modification time kept.
    return StoreNote(*n->database, n.get(), true, true);
}

// May be called again on the same object: the note held so far is closed first, since the object
// owns just one. The database, the id and the two cached words change only once the new note is
// open.
CoreStatus CAssistant::Load(CoreDb db, CoreNoteId note_id) {
    if (note_ != 0) {
        CoreNoteClose(note_);
        note_ = 0;
    }
    CoreStatus status = CoreNoteOpen(db, note_id, 0, &note_);
    if (status != CORE_NOERROR) return status;
    db_ = db;
    note_id_ = note_id;
    // An agent note without this item counts as a formula agent. The cast keeps the low 16 bits.
    kind_word_ = static_cast<uint16_t>(NumberItem(note_, ai::kKindWord, CORE_AGENT_FORMULA));
    flag_word_ = static_cast<uint16_t>(NumberItem(note_, ai::kFlagWord));
    return CORE_NOERROR;
}

// Reads the note afresh at each call instead of caching, so it reflects the items as they are now.
// Number and time items that are absent come out as zero.
CoreStatus CAssistant::GetSchedule(ASSISTSCHEDULESTRUCT* schedule) {
    if (schedule == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (note_ == 0) return CORE_ERR_BAD_HANDLE;
    std::memset(schedule, 0, sizeof *schedule);
    schedule->trigger = NumberItem(note_, ai::kTrigger);
    schedule->kind = NumberItem(note_, ai::kKind);
    schedule->interval = NumberItem(note_, ai::kInterval);
    schedule->window_start = NumberItem(note_, ai::kStart);
    schedule->window_end = NumberItem(note_, ai::kEnd);
    schedule->first_date = TimeItem(note_, ai::kFirstDate);
    schedule->last_date = TimeItem(note_, ai::kLastDate);
    schedule->weekday = NumberItem(note_, ai::kWeekday);
    schedule->month_day = NumberItem(note_, ai::kMonthDay);
    schedule->flags = NumberItem(note_, ai::kScheduleFlags);
    CopyCut(schedule->server, sizeof schedule->server, TextItem(note_, ai::kServer));
    return CORE_NOERROR;
}

// The fallback of 1 makes an agent without this item count as enabled; only a stored number that
// reads as 0 turns it off.
CoreStatus CAssistant::GetEnabledFlag(int* enabled) {
    if (enabled == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (note_ == 0) return CORE_ERR_BAD_HANDLE;
    *enabled = NumberItem(note_, ai::kEnabled, 1) != 0 ? 1 : 0;
    return CORE_NOERROR;
}

// The caller's buffer must hold 130 bytes, as its size is not passed in; a longer title is cut to
// fit.
CoreStatus CAssistant::GetName(char* buffer) {
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (note_ == 0) return CORE_ERR_BAD_HANDLE;
    CopyCut(buffer, 130, TextItem(note_, ai::kTitle));
    return CORE_NOERROR;
}

// Here the buffer must hold 257 bytes, again without a size argument to check it against.
CoreStatus CAssistant::GetOwnerUserName(char* buffer) {
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (note_ == 0) return CORE_ERR_BAD_HANDLE;
    CopyCut(buffer, 257, TextItem(note_, ai::kOwner));
    return CORE_NOERROR;
}

// Gives the start time that Run stored in the note, or an all-zero time if there is none.
CoreStatus CAssistant::GetLastRunTime(TIMEDATE* last_run) {
    if (last_run == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (note_ == 0) return CORE_ERR_BAD_HANDLE;
    *last_run = TimeItem(note_, ai::kLastRun);
    return CORE_NOERROR;
}

// The title goes out as a new memory block with its closing NUL included. The block is not freed
// here, so the handle passes to the caller.
CoreStatus CAssistant::GetInfo(ASSISTINFOSTRUCT* info) {
    if (info == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (note_ == 0) return CORE_ERR_BAD_HANDLE;
    std::memset(info, 0, sizeof *info);
    std::string name = TextItem(note_, ai::kTitle);
    name.push_back('\0');
    info->info = NewBlock(0, name);
    if (info->info == 0) return CORE_ERR_NO_MEMORY;
    info->flags = NumberItem(note_, ai::kInfoFlags);
    return CORE_NOERROR;
}

// Times the action, applies the context's limit and records the result in the note. The returned
// status is that of the action, whatever happens to the bookkeeping.
CoreStatus CAssistant::Run(ASSISTRUNCTXSTRUCT* request) {
    if (request == nullptr || request->context == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (note_ == 0) return CORE_ERR_BAD_HANDLE;
    CDefActionCtx* context = request->context;
    const int64_t start = NowTicks();
    ActionRun run;
    run.context = context;
    run.agent = this;
    // Ticks are hundredths of a second, so a minute is 6000 of them: a limit of 5 minutes puts the
    // deadline at start + 30000. Zero minutes leaves the deadline at 0, meaning no limit. The
    // 64-bit factor keeps the product from overflowing.
    if (context->MaxExecutionMinutes() != 0)
        run.deadline_ticks = start + int64_t{context->MaxExecutionMinutes()} * 6000;
    // Must come before RunAction, because it clears an abort request left from an earlier run.
    context->SetAgentRunning(1);
    CoreStatus status = RunAction(run, TextItem(note_, ai::kAction));
    context->SetAgentRunning(0);
    const int64_t elapsed = NowTicks() - start;
    // The clock can be set back during a run, and a negative difference would turn into a huge
    // unsigned number, so it counts as 0.
    request->elapsed = static_cast<uint32_t>(elapsed < 0 ? 0 : elapsed);
    // The last run and its length go back into the agent note.
    auto n = NoteOf(note_);
    if (n != nullptr) {
        // The start of the run is stored, not its end, and this happens for a failed action too.
        ReplaceItem(*n, Item{ai::kLastRun, CORE_TYPE_TIME, CORE_ITEM_SUMMARY,
                             std::string(reinterpret_cast<const char*>(TdMake(start).bytes), 8)});
        char bytes[8];
        // Number items are kept as 8 little-endian bytes, the size that NumberItem insists on when
        // it reads one.
        PutDouble(bytes, static_cast<double>(request->elapsed));
        ReplaceItem(
            *n, Item{ai::kLastElapsed, CORE_TYPE_NUMBER, CORE_ITEM_SUMMARY, std::string(bytes, 8)});
        StoreAgentNote();
    }
    return status;
}

CoreStatus CAssistant::DbOpenWithAccessControl(const char* path, CoreDb* db) {
    if (path == nullptr || db == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *db = 0;
    // The owner's name travels with the handle as its run context.
    std::string owner = note_ != 0 ? TextItem(note_, ai::kOwner) : std::string();
    // The block is a 14-byte header, zero except for a 16-bit 1 at offset 0 and a 32-bit 1 at
    // offset 10, then the owner's name and a NUL. A three-letter name gives 14 + 3 + 1 = 18 bytes.
    std::string context(14, '\0');
    Put16(context.data(), 1);
    Put32(context.data() + 10, 1);
    context += owner;
    context.push_back('\0');
    CoreHandle run_context = NewBlock(0x7312, context);
    CoreStatus status = CoreDbOpenEx(path, 0, run_context, 0, db, nullptr, nullptr);
    // Freed after the open whether or not it succeeded, so no path leaves the block behind.
    CoreHandleFree(run_context);
    return status;
}

CDefActionCtx::CDefActionCtx()
    : agent_(nullptr),
      document_(nullptr),
      run_data_(nullptr),
      db_(0),
      must_close_(0),
      flags_(0),
      current_note_(0),
      max_minutes_(0),
      run_status_(0),
      abort_(0),
      last_output_{} {}

// Closes the database only if the agent's OpenRunDatabase said that the handle belongs to this
// context.
CDefActionCtx::~CDefActionCtx() {
    if (db_ != 0 && must_close_ != 0) CoreDbClose(db_);
}

// Only raises a flag; nothing is stopped here. The flag stays up until SetAgentRunning is called
// with a nonzero value.
CoreStatus CDefActionCtx::AbortCommands() {
    abort_ = 1;
    return CORE_NOERROR;
}

CoreStatus CDefActionCtx::AgentLoad(CAssistant* agent) {
    agent_ = agent;
    return CORE_NOERROR;
}

CoreStatus CDefActionCtx::DBOpen(const char* path, CoreDb* db) {
    return CoreDbOpen(path, db);
}

// Needs an agent from Init or AgentLoad. The deadline stays at 0, so this path has no time limit;
// the minutes are applied in CAssistant::Run.
CoreStatus CDefActionCtx::ExecuteCommands(const char* action) {
    if (agent_ == nullptr) return CORE_ERR_BAD_HANDLE;
    ActionRun run;
    run.context = this;
    run.agent = agent_;
    return RunAction(run, action == nullptr ? std::string() : std::string(action));
}

// Returns the latest LogOutput text alone, since each call there overwrites the one before.
CoreStatus CDefActionCtx::GetLog(char* buffer, uint16_t size) {
    CopyCut(buffer, size, last_output_);
    return CORE_NOERROR;
}

CoreNote CDefActionCtx::GetHNote() {
    return current_note_;
}

CCSIDocument* CDefActionCtx::GetCSIDocument() {
    return document_;
}

void* CDefActionCtx::GetRunData() {
    return run_data_;
}

CoreStatus CDefActionCtx::InitCommands() {
    return CORE_NOERROR;
}

CoreStatus CDefActionCtx::LogOutput(uint16_t code, const char* text) {
    (void)code;
    CopyCut(last_output_, sizeof last_output_, text == nullptr ? "" : text);
    return CORE_NOERROR;
}

// Only the start of a run resets the abort flag. At the end it is left alone, so it still shows
// whether the run was told to stop.
CoreStatus CDefActionCtx::SetAgentRunning(int running) {
    if (running != 0) abort_ = 0;
    return CORE_NOERROR;
}

CoreStatus CDefActionCtx::SetRunData(void* run_data) {
    run_data_ = run_data;
    return CORE_NOERROR;
}

CoreStatus CDefActionCtx::PassToRunContext(void* argument) {
    (void)argument;
    return 1349;  // no program here to take the call
}

CoreStatus CDefActionCtx::UpdateHNote(CoreNote note) {
    return CoreNoteUpdate(note, 0);
}

CoreStatus CDefActionCtx::StatusMessage(const char* text) {
    (void)text;
    return CORE_NOERROR;
}

// Forgets the current note handle; the note is neither closed nor removed from the database here.
CoreStatus CDefActionCtx::DeleteHNote() {
    current_note_ = 0;
    return CORE_NOERROR;
}

CoreStatus CDefActionCtx::SetHNote(CoreNote note) {
    current_note_ = note;
    return CORE_NOERROR;
}

// Prepares the context for a run and can be repeated. The agent should be loaded first, because
// its OpenRunDatabase finds the path through the database given to Load.
CoreStatus CDefActionCtx::Init(uint16_t reserved, CAssistant* agent, CCSIDocument* document,
                               uint32_t flags) {
    (void)reserved;
    if (agent == nullptr) return CORE_ERR_BAD_ARGUMENT;
    agent_ = agent;
    document_ = document;
    flags_ = flags;
    run_status_ = 0;
    // The handle from an earlier Init is closed before the fields are cleared, or it would be
    // lost. Clearing them then keeps the destructor from closing it a second time if the new open
    // fails.
    if (db_ != 0 && must_close_ != 0) CoreDbClose(db_);
    db_ = 0;
    must_close_ = 0;
    return agent->OpenRunDatabase(&db_, &must_close_);
}
