// Splitting an intermediate stream into text runs and records, nested records included.
//
// The parser takes the frame as it stands and never stops early: whatever it cannot place it
// reports as a problem at its offset and keeps going, so one listing shows every fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pvx/param_signature.h"

namespace pvxdump {

// A record nested inside a parameter: where it stands among the parameter's own bytes.
struct NestedMark {
    size_t at;     // the number of own bytes before it
    size_t entry;  // the nested record's entry
};

struct Param {
    size_t offset = 0;  // of its first byte
    std::string bytes;  // its own bytes, nested records left out
    std::vector<NestedMark> nested;
    bool terminated = false;  // ended by US
};

// One line of the listing: a run of document text or a record.
struct Entry {
    bool is_record = false;
    size_t offset = 0;
    int depth = 0;        // 0 for the stream's own level
    std::string text;     // a text run's bytes
    std::string letters;  // a record's code characters (fewer when the stream ends in them)
    bool closed = false;  // the record's RS was met
    std::vector<Param> params;
    // Filled in by CheckRecords.
    const char* name = nullptr;
    std::vector<pvx::ParamSlot> slots;
};

struct Problem {
    size_t offset;
    size_t entry;  // the entry whose line it follows
    std::string message;
};

struct Parsed {
    std::vector<Entry> entries;     // in the order they begin in the stream
    std::vector<Problem> problems;  // in offset order once CheckRecords has run
};

Parsed ParseStream(std::string_view bytes);

// The parameters of a record as the catalogue's signatures see them.
std::vector<pvx::ParamView> ParamViews(const Entry& record);

}  // namespace pvxdump
