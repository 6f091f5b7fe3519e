#include "writer_harness.h"

#include "writer/writer_main.h"

namespace rtfwtest {

Converted ConvertIn(const testfilter::TempDir& dir, const std::string& intermediate,
                    const std::string& version, const std::vector<std::string>& options) {
    testfilter::RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File("out.rtf");
    spec.format = version;
    spec.options = options;
    testfilter::WriteFile(spec.first, intermediate);
    Converted c;
    c.result = testfilter::RunFilter(
        spec, [](int argc, char** argv) { return pvx::IntermediateToRtf(argc, argv); });
    if (testfilter::Exists(spec.second)) c.rtf = testfilter::ReadFile(spec.second);
    return c;
}

Converted Convert(const std::string& intermediate, const std::string& version,
                  const std::vector<std::string>& options) {
    testfilter::TempDir dir;
    return ConvertIn(dir, intermediate, version, options);
}

std::string Body(const std::string& rtf) {
    const std::string plain = "\\plain ";
    size_t start = rtf.find(plain);
    if (start == std::string::npos) return rtf;
    start += plain.size();
    size_t end = rtf.rfind('}');
    if (end == std::string::npos || end < start) end = rtf.size();
    return rtf.substr(start, end - start);
}

}  // namespace rtfwtest
