#include "writer/lookahead.h"

#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

constexpr char kBrokenRecord[] =
    "the intermediate stream holds an escape that begins no record; it was passed over";

}  // namespace

ReadAhead::~ReadAhead() {
    for (size_t i = taken_.size(); i-- > 0;)
        UnreadByte(taken_[i]);
}

int ReadAhead::Get() {
    if (ended_) return -1;
    if (taken_.size() >= limit_) {
        limited_ = true;
        ended_ = true;
        return -1;
    }
    const int b = InByte();
    if (b == -1) {
        ended_ = true;
        return -1;
    }
    taken_.push_back(static_cast<uint8_t>(b));
    return b;
}

int ReadAhead::Code() {
    const int gs = Get();
    if (gs == -1) return -1;
    if (gs != kGs) {
        NoteWarning(kExitWarningPartial, kBrokenRecord);
        return -1;
    }
    int letters[3];
    for (int& l : letters) {
        l = Get();
        if (l == -1) return -1;
    }
    return CodePack(letters[0], letters[1], letters[2]);
}

void ReadAhead::SkipRecord() {
    int level = 1;
    while (level > 0) {
        const int b = Get();
        if (b == -1) return;
        if (b == kEsc) ++level;
        if (b == kRs) --level;
    }
}

std::vector<uint8_t> ReadAhead::Text(size_t max) {
    std::vector<uint8_t> text;
    for (;;) {
        const int b = Get();
        if (b == -1 || b == kUs) return text;
        if (b == kRs) {
            // The record's end stays for SkipRecord.
            taken_.pop_back();
            UnreadByte(b);
            return text;
        }
        if (b == kEsc) {
            SkipRecord();
            continue;
        }
        if (text.size() < max) text.push_back(static_cast<uint8_t>(b));
    }
}

}  // namespace pvx::wp6::writer
