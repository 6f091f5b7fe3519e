#include "writer/lookahead.h"

#include <algorithm>

#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

constexpr char kBrokenRecord[] =
    "the intermediate stream holds an escape that begins no record; it was passed over";

// Every scan has its own limit, and all of them together read at most this much more than the
// main loop has read: a stream of nothing but table starts, each scanning for its end, stays
// linear in its length. Real documents read ahead about their own length once.
constexpr int64_t kScanBase = int64_t{4} << 20;
constexpr int64_t kScanPerByte = 8;

bool ScanAllowed() {
    const Run& w = W();
    const int64_t main_reads = InByteCount() - w.lookahead_bytes;
    return w.lookahead_bytes < kScanBase + kScanPerByte * std::max<int64_t>(main_reads, 0);
}

}  // namespace

ReadAhead::~ReadAhead() {
    for (size_t i = taken_.size(); i-- > 0;)
        UnreadByte(taken_[i]);
}

int ReadAhead::Get() {
    if (ended_) return -1;
    if (taken_.size() >= limit_ || !ScanAllowed()) {
        limited_ = true;
        ended_ = true;
        return -1;
    }
    const int b = InByte();
    if (b == -1) {
        ended_ = true;
        return -1;
    }
    ++W().lookahead_bytes;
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
