/*
 * Turns entries of a parsed stream into one string that tests can compare and search. RenderEntry
 * finds entries by index and calls itself for records nested in a parameter, so one call gives a
 * record with all it holds. FirstRecord and Count work on the finished text alone.
 */
#include "stream_render.h"

#include "pvx/catalogue.h"

namespace streamtext {

std::string RecordName(const pvxdump::Entry& e) {
    if (e.letters.size() == 3) {
        const char* name = pvx::CodeName(pvx::CodePack(e.letters.c_str()));
        if (name != nullptr) return name;
    }
    return "?" + e.letters;
}

void RenderEntry(const pvxdump::Parsed& p, size_t index, std::string& out) {
    const pvxdump::Entry& e = p.entries[index];
    if (!e.is_record) {
        out += e.text;
        return;
    }
    std::string name = RecordName(e);
    out += "<" + name;
    if (name != "TabStopTable") {
        bool first = true;
        for (const pvxdump::Param& param : e.params) {
            // Only an unterminated, wholly empty parameter is dropped. A terminated empty one
            // keeps its place: "1", "", "2" gives "1,,2".
            if (!param.terminated && param.bytes.empty() && param.nested.empty()) continue;
            out += first ? " " : ",";
            first = false;
            size_t at = 0;
            for (const pvxdump::NestedMark& mark : param.nested) {
                // Marks must come in ascending order, since at only moves forward. Bytes "abcd"
                // with a mark at 2 give "ab", the nested record, "cd".
                out += param.bytes.substr(at, mark.at - at);
                at = mark.at;
                RenderEntry(p, mark.entry, out);
            }
            out += param.bytes.substr(at);
        }
    }
    out += ">";
}

std::string FirstRecord(const std::string& rendered, const std::string& name) {
    size_t at = rendered.find("<" + name);
    while (at != std::string::npos) {
        size_t after = at + 1 + name.size();
        // A blank or ">" must follow, so that "TabStop" does not match "<TabStopTable>".
        if (after < rendered.size() && (rendered[after] == ' ' || rendered[after] == '>')) break;
        at = rendered.find("<" + name, after);
    }
    if (at == std::string::npos) return "";
    int depth = 0;
    for (size_t i = at; i < rendered.size(); ++i) {
        if (rendered[i] == '<') ++depth;
        // In "<A 1<B>2>" the depth runs 1, 2, 1, 0, so the inner ">" does not end the record.
        if (rendered[i] == '>' && --depth == 0) return rendered.substr(at, i - at + 1);
    }
    return rendered.substr(at);
}

int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

}  // namespace streamtext
