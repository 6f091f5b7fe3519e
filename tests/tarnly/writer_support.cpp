#include "writer_support.h"

#include "pvx/warnings.h"
#include "test_filter.h"
#include "writer/tarnly_writer.h"

namespace tnywtest {

Written WriteIn(const testfiles::TempDir& dir, const std::string& intermediate,
                const std::vector<std::string>& options, const std::string& target) {
    testfilter::RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File(target);
    spec.format.assign(1, '0');  // the first variant
    spec.options = options;
    testfilter::WriteFile(spec.first, intermediate);
    testfilter::SetLaterRuntime(true);
    Written w;
    w.result = testfilter::RunFilter(spec, testfilter::Body(pvx::TarnlyWriterMain));
    testfilter::SetLaterRuntime(false);
    for (const pvx::WarningNote& note : pvx::WarningNotes())
        w.reasons.push_back(note.reason);
    if (testfilter::Exists(spec.second)) w.document = testfilter::ReadFile(spec.second);
    if (testfilter::Exists(dir.File("except.lst")))
        w.exception_list = testfilter::ReadFile(dir.File("except.lst"));
    const std::string edoc = "[edoc]\r\n";
    const size_t at = w.document.find(edoc);
    if (at != std::string::npos) {
        w.head = w.document.substr(0, at + edoc.size());
        const size_t end = w.document.rfind("\r\n>");
        const size_t from = at + edoc.size();
        if (end != std::string::npos && end >= from) w.body = w.document.substr(from, end - from);
    }
    return w;
}

Written Write(const std::string& intermediate, const std::vector<std::string>& options) {
    testfiles::TempDir dir;
    return WriteIn(dir, intermediate, options);
}

tnytest::Converted ReadBack(const Written& w) {
    return tnytest::ConvertTny(w.document);
}

Stream Begin() {
    Stream s;
    s.Source(19);
    return s;
}

}  // namespace tnywtest
