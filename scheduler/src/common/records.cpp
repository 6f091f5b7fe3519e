/*
 * Converts the queue records between structs and fixed byte layouts. Fields are written one by one
 * at explicit offsets, because some, such as the note id at 265, are unaligned and struct padding
 * must not reach the queue. Each decoder first demands the exact record length, then resets the
 * struct and fills it.
 */
#include "common/records.h"

#include <cstring>

#include "common/bytes.h"

namespace skdr {

void EncodeRunRequest(const RunRequest& r, uint8_t out[kRunRequestSize]) {
    // Zeroes what the fields below leave unwritten, such as the rest of the path field, so no
    // stack bytes travel in the message.
    std::memset(out, 0, kRunRequestSize);
    Put32(out, r.type);
    Put32(out + 4, r.executive);
    // Debug values and path share the bytes from 8 on, so a request carries one or the other,
    // chosen by its type.
    if (r.type == kRequestDebug) {
        Put32(out + 8, r.debug_bits);
        Put32(out + 12, r.log_level);
    } else {
        CopyField(reinterpret_cast<char*>(out + 8), r.path, kPathField);
    }
    // The path field ends here: 8 + 257 = 265. The note id and flags then fill 265 to 270, which
    // makes 271 bytes.
    Put32(out + 265, r.note_id);
    Put16(out + 269, r.flags);
}

bool DecodeRunRequest(const void* message, uint32_t length, RunRequest* r) {
    // On failure the caller's struct is left untouched.
    if (message == nullptr || length != kRunRequestSize) return false;
    const auto* b = static_cast<const uint8_t*>(message);
    *r = RunRequest{};
    r->type = Get32(b);
    r->executive = Get32(b + 4);
    // Both readings of bytes 8 to 15 are filled in whatever the type. In a run request debug_bits
    // is really the first four path characters, so look at type before using either.
    CopyField(r->path, b + 8, kPathField);
    r->debug_bits = Get32(b + 8);
    r->log_level = Get32(b + 12);
    r->note_id = Get32(b + 265);
    r->flags = Get16(b + 269);
    return true;
}

void EncodeRunResult(const RunResult& r, uint8_t out[kRunResultSize]) {
    std::memset(out, 0, kRunResultSize);
    Put32(out, r.type);
    CopyField(reinterpret_cast<char*>(out + 4), r.path, kPathField);
    Put32(out + 261, r.note_id);
    Put16(out + 265, r.outcome);
    Put16(out + 267, r.status);
    PutTime(out + 269, r.start);
    PutTime(out + 277, r.last_run);
    // The last field: 285 + 4 = 289, the record's size.
    Put32(out + 285, r.elapsed);
}

bool DecodeRunResult(const void* message, uint32_t length, RunResult* r) {
    if (message == nullptr || length != kRunResultSize) return false;
    const auto* b = static_cast<const uint8_t*>(message);
    *r = RunResult{};
    r->type = Get32(b);
    CopyField(r->path, b + 4, kPathField);
    r->note_id = Get32(b + 261);
    r->outcome = Get16(b + 265);
    r->status = Get16(b + 267);
    r->start = GetTime(b + 269);
    r->last_run = GetTime(b + 277);
    r->elapsed = Get32(b + 285);
    return true;
}

void EncodeAgentDocMessage(const AgentDocMessage& m, uint8_t out[kAgentDocSize]) {
    std::memset(out, 0, kAgentDocSize);
    Put16(out, m.kind);
    Put32(out + 2, m.note_id);
    PutTime(out + 6, m.since);
    // 14 + 257 = 271, so the path field closes the record.
    CopyField(reinterpret_cast<char*>(out + 14), m.path, kPathField);
}

bool DecodeAgentDocMessage(const void* message, uint32_t length, AgentDocMessage* m) {
    if (message == nullptr || length != kAgentDocSize) return false;
    const auto* b = static_cast<const uint8_t*>(message);
    *m = AgentDocMessage{};
    m->kind = Get16(b);
    m->note_id = Get32(b + 2);
    m->since = GetTime(b + 6);
    CopyField(m->path, b + 14, kPathField);
    return true;
}

}  // namespace skdr
