// The Manager: start-up, the main loop, periods, the Executives it keeps, the server record,
// the database scan and shutdown.
#pragma once

#include <cstdint>

#include "manager/manager_block.h"
#include "vlcore/types.h"

namespace skdr {

// The whole Manager role.
void ManagerMain(const char* single_db_path, bool events_only);
CoreStatus InitManager();
// The Manager block's values before settings and the server record.
void SetManagerDefaults(ManagerBlock* block);
void ReadIniSettings();

// Periods: 1 when the period changed.
int UpdatePeriod();
void ApplyPeriodParameters();

// Executives: StartExecutives gives 0 when none could be started.
int StartExecutives();
void AdjustExecutives();
// Frees the slots of Executives that ended without being stopped, returns their running
// tasks to the Scheduled Task Queue and starts new ones.
void CheckExecutives();
void ManagerShutdown();

bool ReloadDue();
void LoadAllTasks();

// Reports in the log.
void LogStartup();
void ReportControlParameters();
void ReportAccessLists();
void ReportStatus();
// One line per task: queue letter, trigger letter, next run, agent name and database path.
void ListSchedule();

// The debug request (the two debug words) to every running Executive.
void SendDebugToExecutives();

// The console: 1 when the task is to quit.
int ProcessConsoleCommands();
// One command line of length bytes as taken from the console queue.
void ExecuteConsoleLine(const void* line, uint16_t length);
// The event and agent-document queues.
void DrainAgentDocQueue();
void ProcessAgentDocQueue();
void ProcessEventQueues();
void MoveOldNewMailTasks(int32_t minutes);
// One agent-document message (the record's bytes; one of the wrong length is dropped).
void HandleAgentDocRecord(const void* record, uint16_t length);
// One agent after a change of its note, and the old task of a note wherever it is.
void LoadSingleAgent(const char* path, CoreNoteId note_id);
void RemoveTaskEverywhere(const char* path, CoreNoteId note_id);
// A database path of an event message: the path (relative to the data directory) into path,
// false when the message names nothing inside it.
bool EventPath(const void* message, uint16_t length, uint16_t maximum, char path[258]);

// The server record: 1 when it was read or had not changed (changed 1 only when read), 0 when
// it cannot be read.
int ReadServerRecord(int* changed);
// The list item's entries joined by "," into 257 bytes, as far as they fit whole.
void JoinListText(const void* match, uint16_t item, char destination[257]);

void ScanAllDatabases();
void ScanOneDatabase(const char* path);
CoreStatus CreateTask(const char* path, CoreDb db, CoreNoteId note_id);

}  // namespace skdr
