// The run data block of an agent run (548 bytes, one per process), which the core gets as the
// context of the run's formula evaluation, and the callbacks of a run: the scripting
// document's output lines and the opening of databases by id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vlcore/database.h"
#include "vlcore/formula.h"

namespace skdr {

namespace rd {
constexpr size_t kSize = 548;
constexpr size_t kPath = 0;         // 256: the run's database path
constexpr size_t kFoundPath = 256;  // 256: the path a database-id search found
constexpr size_t kDatabase = 512;   // u32: the run's open database
constexpr size_t kOpenCallback = 516;
constexpr size_t kWalkCallback = 520;
constexpr size_t kFormulaContext = 524;  // u32 handle, made on first use
constexpr size_t kRunContext = 528;      // u32 handle of type 0x7312
constexpr size_t kDbList = 532;          // u32 handle, set by the core
constexpr size_t kDbId = 536;            // 8 bytes
constexpr size_t kFlags = 544;           // bit 0: prepared for a private agent's owner
}  // namespace rd

// The two callbacks are named in the block by number, never by address.
constexpr uint32_t kCallbackOpenDatabaseById = 1;
constexpr uint32_t kCallbackMatchDatabaseId = 2;
constexpr uint32_t kRunDataPrepared = 0x1;

struct RunData {
    uint8_t bytes[rd::kSize];
};

// The process's run data block, and the one of the run under way (null between runs).
RunData* ProcessRunData();
RunData* CurrentRunData();

uint32_t RunDataWord(const RunData* data, size_t offset);
void SetRunDataWord(RunData* data, size_t offset, uint32_t value);
// The database-open callback the block names (null when none).
CoreDbOpenCallback RunDataOpenCallback(const RunData* data);

// Zeroes the block and fills it for a run: path, database, callbacks and the run context (the
// owner's name for a private agent, else the database's text); makes it the current run data.
CoreStatus PrepareRunData(RunData* data, const char* path, CoreDb db, const char* owner);
void FreeRunData(RunData* data);

CoreStatus ScriptOutput(uint16_t code, const char* text, const char* const* text_address);
// The database-open callback: opens the database of the 8-byte id for the current run.
CoreStatus OpenDatabaseById(uint32_t id_first, uint32_t id_second, void* unused, CoreDb* db);
// The database-walk callback: 0x104 (stop) at the database of the searched id.
CoreStatus MatchDatabaseId(void* run_data, const CoreDbListEntry* entry);

}  // namespace skdr
