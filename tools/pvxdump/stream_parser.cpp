// The frame parser of the dump tool.
#include "stream_parser.h"

#include <algorithm>

#include "pvx/records.h"

namespace pvxdump {

namespace {

// Splits the stream in one pass: Step takes either a record's five-byte head or a single byte and
// returns the offset to go on from. Open records sit on a stack of entry indices, and the
// innermost one receives the bytes; with the stack empty they go to a text run. Indices stay right
// while the entry list grows.
class Parser {
  public:
    explicit Parser(std::string_view bytes) : bytes_(bytes) {}

    Parsed Run() {
        for (size_t i = 0; i < bytes_.size();) {
            i = Step(i);
        }
        // Innermost first reads best: the record that is cut short, then those around it.
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            Report(out_.entries[*it].offset, *it, "record not ended by RS");
        }
        return std::move(out_);
    }

  private:
    size_t Step(size_t i) {
        auto c = static_cast<unsigned char>(bytes_[i]);
        // An ESC as the very last byte fails the bounds test and is reported further down as not
        // followed by GS.
        if (c == pvx::kEsc && i + 1 < bytes_.size() && bytes_[i + 1] == pvx::kGs) {
            return BeginRecord(i);
        }
        if (open_.empty()) {
            // The run comes first, since a problem needs an entry to stand under. The misplaced
            // byte itself stays in the text.
            size_t run = TextRun(i);
            if (c == pvx::kEsc) Report(i, run, "ESC not followed by GS");
            if (c == pvx::kGs) Report(i, run, "GS outside a record");
            if (c == pvx::kRs) Report(i, run, "RS outside a record");
            if (c == pvx::kUs) Report(i, run, "US outside a record");
            out_.entries[run].text.push_back(static_cast<char>(c));
            return i + 1;
        }
        size_t record = open_.back();
        if (c == pvx::kUs) {
            // With no parameter open this makes an empty one, so "a US US b RS" gives "a", "" and
            // "b", the last not terminated.
            CurrentParam(record, i).terminated = true;
        } else if (c == pvx::kRs) {
            out_.entries[record].closed = true;
            // Bytes that follow rejoin the outer record's parameter, which is still unterminated.
            open_.pop_back();
        } else {
            if (c == pvx::kEsc) Report(i, record, "ESC not followed by GS");
            if (c == pvx::kGs) Report(i, record, "GS inside a record, not after ESC");
            CurrentParam(record, i).bytes.push_back(static_cast<char>(c));
        }
        return i + 1;
    }

    size_t BeginRecord(size_t i) {
        size_t index = out_.entries.size();
        if (open_.empty()) {
            // Text after this record must start a new entry, or the entries would lose stream
            // order.
            text_run_ = kNone;
        } else {
            Param& p = CurrentParam(open_.back(), i);
            // A record after the bytes "ab" gets the mark 2.
            p.nested.push_back(NestedMark{p.bytes.size(), index});
        }
        Entry e;
        e.is_record = true;
        e.offset = i;
        e.depth = static_cast<int>(open_.size());
        e.letters = std::string(bytes_.substr(i + 2, 3));
        out_.entries.push_back(std::move(e));
        open_.push_back(index);
        // An ESC at 10 puts the letters at 12 to 14 and resumes at 15; in a 13-byte stream one
        // letter is kept and parsing ends at 13.
        return std::min(bytes_.size(), i + 5);
    }

    // The text run that top-level bytes go to, begun at offset i when there is none.
    size_t TextRun(size_t i) {
        if (text_run_ == kNone) {
            text_run_ = out_.entries.size();
            Entry e;
            e.offset = i;
            out_.entries.push_back(std::move(e));
        }
        return text_run_;
    }

    // The parameter that the bytes at offset i belong to: the last one when it is not ended.
    Param& CurrentParam(size_t record, size_t i) {
        auto& params = out_.entries[record].params;
        if (params.empty() || params.back().terminated) {
            params.emplace_back();
            // When a nested record opens the parameter, this is the offset of its ESC.
            params.back().offset = i;
        }
        return params.back();
    }

    void Report(size_t offset, size_t entry, std::string message) {
        out_.problems.push_back(Problem{offset, entry, std::move(message)});
    }

    static constexpr size_t kNone = static_cast<size_t>(-1);
    std::string_view bytes_;
    Parsed out_;
    std::vector<size_t> open_;  // entries of the records not yet ended, outermost first
    size_t text_run_ = kNone;
};

}  // namespace

Parsed ParseStream(std::string_view bytes) {
    return Parser(bytes).Run();
}

std::vector<pvx::ParamView> ParamViews(const Entry& record) {
    std::vector<pvx::ParamView> views;
    views.reserve(record.params.size());
    for (const Param& p : record.params) {
        views.push_back(pvx::ParamView{p.bytes, !p.nested.empty(), p.terminated});
    }
    return views;
}

}  // namespace pvxdump
