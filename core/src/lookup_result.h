// Lookup results: a block of names, their matches and the items asked for.
//   u32 magic, u16 name count, u16 item count; per name: u32 size (with this header),
//   u16 match count, the matches; per match: u32 size (with this header), u16 item count,
//   per item u16 length (with the type word; 0 missing) and the value.
#pragma once

#include <string>
#include <vector>

#include "directory_data.h"
#include "vlcore/types.h"

namespace vlcore {

class LookupBuilder {
  public:
    explicit LookupBuilder(std::vector<std::string> items) : items_(std::move(items)) {}
    // A name with its matches (each a directory entry).
    void AddName(const std::vector<const DirectoryEntry*>& matches);
    // The finished result in a new block (0 when it does not fit).
    CoreHandle Finish() const;
    const std::vector<std::string>& items() const { return items_; }

  private:
    std::vector<std::string> items_;
    std::vector<std::string> names_;
};

}  // namespace vlcore
