// The records that cross between the Manager and its Executives through "SKExecInputQ" and
// "SKExecOutputQ", kept byte for byte (little-endian) whatever the machine.
#pragma once

#include <cstdint>

#include "vlcore/types.h"

namespace skdr {

constexpr uint16_t kRunRequestSize = 271;
constexpr uint16_t kRunResultSize = 289;
constexpr uint16_t kPathField = 257;

// Request types.
constexpr uint32_t kRequestRun = 1;
constexpr uint32_t kRequestStop = 3;
constexpr uint32_t kRequestDebug = 4;
constexpr uint16_t kRequestFlagNewMail = 0x1;

// Run outcomes.
constexpr uint16_t kOutcomeRan = 0;
constexpr uint16_t kOutcomeError = 1;
constexpr uint16_t kOutcomeNotLoaded = 2;
constexpr uint16_t kOutcomeDenied = 3;

struct RunRequest {
    uint32_t type = 0;
    uint32_t executive = 0;      // stop and debug requests
    char path[kPathField] = {};  // run requests; always NUL-terminated here
    uint32_t note_id = 0;
    uint16_t flags = 0;
    uint32_t debug_bits = 0;  // debug requests (bytes 8 and 12)
    uint32_t log_level = 0;
};

struct RunResult {
    uint32_t type = kRequestRun;
    char path[kPathField] = {};
    uint32_t note_id = 0;
    uint16_t outcome = 0;
    uint16_t status = 0;
    TIMEDATE start{};
    TIMEDATE last_run{};
    uint32_t elapsed = 0;  // hundredths of a second
};

// An agent-document message of "SKAgentDocQueue" (written by the core): kind 1, one agent
// note changed; kind 0, agent documents changed since a time.
constexpr uint16_t kAgentDocSize = 271;
constexpr uint16_t kAgentDocOneNote = 1;
constexpr uint16_t kAgentDocSince = 0;
struct AgentDocMessage {
    uint16_t kind = 0;
    uint32_t note_id = 0;
    TIMEDATE since{};
    char path[kPathField] = {};  // NUL-terminated here
};
void EncodeAgentDocMessage(const AgentDocMessage& message, uint8_t out[kAgentDocSize]);
bool DecodeAgentDocMessage(const void* message, uint32_t length, AgentDocMessage* decoded);

void EncodeRunRequest(const RunRequest& request, uint8_t out[kRunRequestSize]);
// False when the message is not a whole request (its length is not the record's).
bool DecodeRunRequest(const void* message, uint32_t length, RunRequest* request);
void EncodeRunResult(const RunResult& result, uint8_t out[kRunResultSize]);
bool DecodeRunResult(const void* message, uint32_t length, RunResult* result);

}  // namespace skdr
