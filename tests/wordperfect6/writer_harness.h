// Runs the WordPerfect 6 writer's document routine inside a real "to" run, and takes the
// written file apart: header, index entries, packets and the document area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_filter.h"

namespace wp6wtest {

struct Entry {
    int flags = 0;
    int type = 0;
    int uses = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    std::string data;
};

struct Written {
    int result = -1;
    std::string file;    // empty when the run left no file
    bool valid = false;  // header and index area read back consistently
    int minor_version = -1;
    uint32_t body_offset = 0;
    std::vector<Entry> entries;
    std::string body;  // the document area

    // The entries of a packet type, in index order (index number = position + 1).
    std::vector<const Entry*> OfType(int type) const;
    // The index number of an entry of this file.
    int IndexOf(const Entry* e) const { return static_cast<int>(e - entries.data()) + 1; }
};

Written Convert(const std::string& intermediate, const std::string& version = "1",
                const std::vector<std::string>& options = {});
Written ConvertIn(const testfilter::TempDir& dir, const std::string& intermediate,
                  const std::string& version, const std::vector<std::string>& options);

// The body after the two opening functions every document starts with.
std::string Content(const Written& w);

// Bytes as a string, for expectations.
std::string B(std::initializer_list<int> bytes);

// A function as the writer frames it.
std::string Function(int group, int subgroup, int flags, const std::string& data);

// A 16-bit value as its two bytes.
std::string W16(int value);

// The program's output, run with the file as its argument (empty when missing).
std::string RunTool(const std::string& tool, const std::string& path);

}  // namespace wp6wtest
