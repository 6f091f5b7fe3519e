#include "stream_check.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "text_escape.h"

namespace pvxdump {

namespace {

void CheckRecord(Parsed& parsed, size_t index) {
    Entry& e = parsed.entries[index];
    if (e.letters.size() < 3) return;  // cut short: reported as not ended
    auto letter = [&](int i) {
        return static_cast<unsigned char>(e.letters[static_cast<size_t>(i)]);
    };
    int code = pvx::CodePack(letter(0), letter(1), letter(2));
    bool valid = pvx::CodeLettersValid(letter(0), letter(1), letter(2));
    e.name = valid ? pvx::CodeName(code) : nullptr;
    if (e.name == nullptr) {
        parsed.problems.push_back({e.offset, index, "unknown code \"" + Escape(e.letters) + "\""});
        return;
    }
    const pvx::CodeInfo* info = pvx::FindCode(code);
    // Codes of the ignore set alone carry whatever their writers put there.
    if (info == nullptr) return;
    std::vector<pvx::ParamView> views = ParamViews(e);
    pvx::ParamLayout layout = pvx::LayOutParams(info->signature, views);
    e.slots = std::move(layout.slots);
    // A record cut short is reported as such; its parameters only get their names.
    if (!e.closed) return;
    for (const pvx::ParamProblem& p : layout.problems) {
        size_t offset = p.index < 0 ? e.offset : e.params[static_cast<size_t>(p.index)].offset;
        parsed.problems.push_back({offset, index, std::string(info->name) + " " + p.message});
    }
}

}  // namespace

void CheckRecords(Parsed& parsed) {
    for (size_t i = 0; i < parsed.entries.size(); ++i) {
        if (parsed.entries[i].is_record) CheckRecord(parsed, i);
    }
    std::stable_sort(parsed.problems.begin(), parsed.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
}

}  // namespace pvxdump
