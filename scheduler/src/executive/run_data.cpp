/*
 * Keeps the state of one agent run in a flat block of bytes, read and written as words at fixed
 * offsets, and serves the callbacks that work during the run. PrepareRunData fills the block,
 * creates the run context and makes the block the current one; FreeRunData undoes this. In
 * between, OpenDatabaseById finds the block through the current pointer, turns a database id into
 * a path and opens it with the run's context. Script output does not use the block: it takes the
 * agent's name and path from the executive block and goes to the log.
 */
#include "executive/run_data.h"

#include <cstring>

#include "common/bytes.h"
#include "common/ids.h"
#include "executive/executive_block.h"
#include "vlcore/memory.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint16_t kRunContextType = CORE_RUN_CONTEXT_TYPE;
// Ends the walk through the database list, both on a match and when the callback gets nothing to
// work with.
constexpr CoreStatus kWalkStop = 0x104;

RunData g_run_data;
// Set only by a PrepareRunData that fully succeeded; null outside a run.
RunData* g_current = nullptr;

// Opens path for the run with its run context.
CoreStatus OpenForRun(const RunData* data, const char* path, CoreDb* db) {
    return CoreDbOpenEx(path, 0, RunDataWord(data, rd::kRunContext), 0, db, nullptr, nullptr);
}

}  // namespace

RunData* ProcessRunData() {
    return &g_run_data;
}

RunData* CurrentRunData() {
    return g_current;
}

uint32_t RunDataWord(const RunData* data, size_t offset) {
    return Get32(data->bytes + offset);
}

void SetRunDataWord(RunData* data, size_t offset, uint32_t value) {
    Put32(data->bytes + offset, value);
}

CoreDbOpenCallback RunDataOpenCallback(const RunData* data) {
    // The block stores a code for the callback instead of its address, and the code is turned into
    // the function here. A block that is still all zero gives no callback unless the code itself
    // is 0.
    return RunDataWord(data, rd::kOpenCallback) == kCallbackOpenDatabaseById ? OpenDatabaseById
                                                                             : nullptr;
}

CoreStatus PrepareRunData(RunData* data, const char* path, CoreDb db, const char* owner) {
    // This wipes any handles from an earlier run without freeing them, so a used block must go
    // through FreeRunData first.
    std::memset(data->bytes, 0, rd::kSize);
    CopyField(reinterpret_cast<char*>(data->bytes + rd::kPath), path, 256);
    SetRunDataWord(data, rd::kDatabase, db);
    SetRunDataWord(data, rd::kOpenCallback, kCallbackOpenDatabaseById);
    SetRunDataWord(data, rd::kWalkCallback, kCallbackMatchDatabaseId);
    char text[258];
    if (owner != nullptr) {
        CopyField(text, owner, 257);
    } else {
        // Without an owner the name is formatted from the database's own information.
        CoreDbInfoRecord dbinfo{};
        CoreStatus status = CoreDbInfo(db, &dbinfo);
        if (status != CORE_NOERROR) return status;
        CoreFormatBounded(text, 257, "%h", &dbinfo);
    }
    const uint16_t length = CoreStrLength(text);
    CoreHandle handle = 0;
    CoreStatus status = CoreHandleAlloc(kRunContextType, length + 15u, &handle);
    if (status != CORE_NOERROR) return status;
    auto* b = static_cast<uint8_t*>(CoreHandleLock(handle));
    Put16(b, 1);
    Put32(b + 10, 1);
    // The extra byte copies the NUL.
    std::memcpy(b + CORE_RUN_CONTEXT_NAME, text, length + 1u);
    CoreHandleUnlock(handle);
    // Only a context with a given owner is prepared, and the flag records that it was.
    if (owner != nullptr) {
        status = CoreRunCtxPrepare(handle);
        if (status != CORE_NOERROR) {
            // The handle is not in the block yet, so FreeRunData could not free it.
            CoreHandleFree(handle);
            return status;
        }
        SetRunDataWord(data, rd::kFlags, kRunDataPrepared);
    }
    // From here on the block owns the context. It becomes current last, so a failed preparation
    // never shows up as the running one.
    SetRunDataWord(data, rd::kRunContext, handle);
    g_current = data;
    return CORE_NOERROR;
}

void FreeRunData(RunData* data) {
    const CoreHandle run_context = RunDataWord(data, rd::kRunContext);
    if (run_context != 0) CoreHandleFree(run_context);
    // Zeroed after freeing, so that a second call does not free the same context again.
    SetRunDataWord(data, rd::kRunContext, 0);
    CoreRunCtxFree(RunDataWord(data, rd::kFormulaContext));
    SetRunDataWord(data, rd::kFormulaContext, 0);
    // Another block may have become current in the meantime, and that one must stay.
    if (g_current == data) g_current = nullptr;
}

CoreStatus ScriptOutput(uint16_t code, const char* text, const char* const* text_address) {
    const ExecutiveBlock* b = FindExecutiveBlock();
    // Output without an executive block is still logged, with an empty name and path.
    const char* name = b != nullptr ? b->agent_name : "";
    const char* path = b != nullptr ? b->path : "";
    if (text == nullptr) text = "";
    switch (code) {
        case CORE_OUTPUT_MESSAGE_BOX:
            // A message box prefers the text behind the address and falls back to the plain text
            // when either pointer is null.
            CoreLogMessage(
                msg::kAgentMessageBox, 0, name, path,
                text_address != nullptr && *text_address != nullptr ? *text_address : text);
            break;
        case CORE_OUTPUT_PRINT:
        case CORE_OUTPUT_RESULT:
            CoreLogMessage(msg::kAgentPrinting, 0, name, path, text);
            break;
        case CORE_OUTPUT_ERROR:
            CoreLogMessage(msg::kAgentErrorMessage, 0, name, path, text);
            break;
        // Unknown codes are ignored and still count as success.
        default:
            break;
    }
    return CORE_NOERROR;
}

CoreStatus OpenDatabaseById(uint32_t id_first, uint32_t id_second, void* unused, CoreDb* db) {
    (void)unused;
    if (db == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *db = 0;
    RunData* data = CurrentRunData();
    // Outside a run there is no context to open with, so the database is reported as not found.
    if (data == nullptr) return CORE_ERR_NO_SUCH_DB;
    CoreDbId id;
    Put32(id.bytes, id_first);
    Put32(id.bytes + 4, id_second);
    const CoreHandle list = RunDataWord(data, rd::kDbList);
    char path[257];
    if (list == 0) {
        CoreDb local = 0;
        // With no database list in the block, the path is asked for by id through a database
        // opened just for this and closed before the answer is looked at.
        if (CoreDbOpen("", &local) != CORE_NOERROR) return CORE_ERR_NO_SUCH_DB;
        CoreStatus status = CoreDbPathOf(local, &id, path, 256);
        CoreDbClose(local);
        if (status != CORE_NOERROR) return CORE_ERR_NO_SUCH_DB;
    } else {
        // Cleared first, or a path found by an earlier call would pass for a match. The id is then
        // stored where MatchDatabaseId compares it.
        std::memset(data->bytes + rd::kFoundPath, 0, 256);
        std::memcpy(data->bytes + rd::kDbId, id.bytes, 8);
        CoreDbListEnum(
            list,
            [](void* context, const CoreDbListEntry* entry) -> CoreStatus {
                return MatchDatabaseId(context, entry);
            },
            data);
        CopyField(path, data->bytes + rd::kFoundPath, 256);
        // The outcome is read from the found path and not from the walk's status; an empty path
        // means that no entry matched.
        if (path[0] == '\0') return CORE_ERR_NO_SUCH_DB;
    }
    return OpenForRun(data, path, db);
}

CoreStatus MatchDatabaseId(void* run_data, const CoreDbListEntry* entry) {
    auto* data = static_cast<RunData*>(run_data);
    if (data == nullptr || entry == nullptr) return kWalkStop;
    // Success keeps the walk going to the next entry, so the first entry with the same 8 bytes
    // wins.
    if (!CoreMemEqual(entry->replica.bytes, data->bytes + rd::kDbId, 8)) return CORE_NOERROR;
    CoreStrCopyMax(reinterpret_cast<char*>(data->bytes + rd::kFoundPath), entry->path, 256);
    return kWalkStop;
}

}  // namespace skdr
