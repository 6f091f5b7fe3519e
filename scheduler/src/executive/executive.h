// The Executive role: a process (or, in-process, the Manager itself as Executive 1) that takes
// run requests of the databases it can claim from "SKExecInputQ", runs each agent and puts its
// result on "SKExecOutputQ".
#pragma once

#include <cstdint>

#include "common/records.h"
#include "vlcore/types.h"

namespace skdr {

void ExecutiveMain(int number);
CoreStatus AttachExecutive(int number);
void DetachExecutive();
// 1 when a request was taken into request.
int ScanExecInputQueue(RunRequest* request);
// 1 for a stop request.
int DispatchRequest(const RunRequest& request);
void PutRunResult(const RunRequest& request);
// 1 when a stop request was handled.
int RunInProcessExecutive();

// Database claims in the access table: one database is worked on by one Executive at a time.
int ClaimDatabase(const char* path);
bool HoldsDatabase();
bool HeldDatabaseIs(const char* path);
void ReleaseDatabase();

// The scan callback over the input queue's messages.
CoreStatus ExecutiveScanRoutine(const void* message, uint16_t length, uint16_t put_class,
                                void* context);

// The Executive's state in its process.
struct ExecutiveState {
    int number = 0;
    uint8_t* info = nullptr;    // 13070
    uint8_t* events = nullptr;  // 13068
    uint8_t* claims = nullptr;  // 13072
    uint8_t* lists = nullptr;   // 13074
};
ExecutiveState& Executive();

}  // namespace skdr
