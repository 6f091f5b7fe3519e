/*
 * Converts an intermediate stream held in memory by way of two files in a temporary directory,
 * then gathers the outcome into one value that tests can inspect. Visible turns the resulting text
 * into a printable string, so an expected document can be written as a plain literal.
 */
#include "w6_harness.h"

#include "pvx/warnings.h"
#include "test_filter.h"
#include "writer/writer_main.h"

namespace w6test {

Written Write(const std::string& intermediate, const std::string& format,
              const std::vector<std::string>& options) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("in.int"), intermediate);
    testfilter::RunSpec spec;
    spec.direction = pvx::Direction::To;
    spec.first = dir.File("in.int");
    spec.second = dir.File("out.doc");
    spec.format = format;
    spec.options = options;
    Written w;
    w.result = testfilter::RunFilter(
        spec, [](int argc, char** argv) { return word6::writer::WriteWord6Document(argc, argv); });
    for (const pvx::WarningNote& note : pvx::WarningNotes())
        w.warnings.push_back(note.reason);
    // A run may end without a document; file then stays empty and doc.error says so, whatever
    // result holds.
    if (testfilter::Exists(dir.File("out.doc"))) {
        w.file = testfilter::ReadFile(dir.File("out.doc"));
        w.doc = ReadDocument(w.file);
    } else {
        w.doc.error = "no document written";
    }
    // An intermediate file the run did not consume shows up here as "in.int".
    for (const std::string& name : dir.List()) {
        if (name != "out.doc") w.left.push_back(name);
    }
    return w;
}

std::string ParagraphStream(const std::vector<std::string>& texts) {
    Stream s;
    s.Source(19);
    for (const std::string& t : texts)
        s.Text(t).Par();
    return s.bytes();
}

std::string Visible(const std::string& text) {
    std::string out;
    // Unsigned, because a signed char above 127 would be negative and fall under the c < 32 test
    // below.
    for (unsigned char c : text) {
        switch (c) {
            case 13:
                out += '|';
                break;
            case 7:
                out += '#';
                break;
            case 12:
                out += '~';
                break;
            case 11:
                out += '/';
                break;
            case 9:
                out += '>';
                break;
            default:
                // Byte 1 becomes "^1"; a literal "|" or "#" passes unchanged and looks like a
                // mark.
                if (c < 32)
                    out += "^" + std::to_string(c);
                else
                    out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace w6test
