// Runs the writer's document routine inside a real "to" run of the test filter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_filter.h"

namespace rtfwtest {

struct Converted {
    int result = -1;
    std::string rtf;
    // Every byte the run read, bytes read again after a look-ahead gave them back included.
    int64_t bytes_read = 0;
};

// Converts the intermediate bytes with the version code and the options given.
Converted Convert(const std::string& intermediate, const std::string& version = "2",
                  const std::vector<std::string>& options = {});
// The same in a directory of the caller's (for runs that leave files beside the target).
Converted ConvertIn(const testfilter::TempDir& dir, const std::string& intermediate,
                    const std::string& version, const std::vector<std::string>& options);

// The RTF from the end of the header ("\plain ") to the closing brace of the document.
std::string Body(const std::string& rtf);

// Whether the RTF is one group whose braces balance: the depth never falls to 0 before the
// end and is 0 there.
bool Balanced(const std::string& rtf);

}  // namespace rtfwtest
