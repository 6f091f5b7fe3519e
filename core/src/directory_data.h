// The directory's documents as the process last read them, and name matching against them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "item_values.h"
#include "vlcore/types.h"

namespace vlcore {

struct DirectoryEntry {
    CoreNoteId id = 0;
    std::string form;  // "Server", "Person", "Group"
    std::vector<Item> items;
    const Item* Find(std::string_view name) const;
    std::vector<std::string> Texts(std::string_view name) const;
    std::string Text(std::string_view name) const;
};

struct Directory {
    std::string data_dir;  // whose directory it is: a process may change data directories
    int64_t stamp = 0;
    std::vector<DirectoryEntry> entries;
};

// The directory (read again when it changed); null when "directory.vdb" is missing.
std::shared_ptr<const Directory> CurrentDirectory(CoreStatus* status = nullptr);
// Whether the entry (a person, server or group) goes by the name in any of its forms.
bool EntryHasName(const DirectoryEntry& entry, const std::string& name);
// The persons and groups that go by the name.
std::vector<const DirectoryEntry*> FindUsers(const Directory& d, const std::string& name);
// A group's members, groups expanded (nested at most 8 deep, each group once).
std::vector<std::string> ExpandGroup(const Directory& d, const DirectoryEntry& group);

}  // namespace vlcore
