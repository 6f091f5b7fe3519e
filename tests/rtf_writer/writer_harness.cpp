/*
 * Runs one conversion through files and cuts the resulting RTF into parts that tests can compare.
 * Convert makes a temporary directory and hands over to ConvertIn, which writes the input, runs
 * the writer inside the test filter and reads the target back. Body and Balanced then work on the
 * returned string alone.
 */
#include "writer_harness.h"

#include "pvx/stream.h"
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
    // The byte count is fetched inside the routine, directly after the conversion and before
    // RunFilter ends the run.
    c.result = testfilter::RunFilter(spec, [&c](int argc, char** argv) {
        int result = pvx::IntermediateToRtf(argc, argv);
        c.bytes_read = pvx::InByteCount();
        return result;
    });
    // Without a target file rtf stays empty, while result still tells how the run ended.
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
    // Without the header's end the whole RTF is returned, so a failed comparison shows what was
    // written.
    if (start == std::string::npos) return rtf;
    start += plain.size();
    size_t end = rtf.rfind('}');
    if (end == std::string::npos || end < start) end = rtf.size();
    return rtf.substr(start, end - start);
}

bool Balanced(const std::string& rtf) {
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;  // an escaped byte, or the first letter of a control word
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) return false;
        if (depth == 0 && i + 1 < rtf.size()) return false;
    }
    return depth == 0;
}

}  // namespace rtfwtest
