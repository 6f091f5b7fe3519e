/*
 * Finds a named stream in an OLE2 compound file and returns its first bytes, reading only the
 * sectors it needs. CompoundStreamStart loads the header into a Compound, walks the directory
 * chain with Read and Next, and compares each 128-byte entry with the name. A stream at or above
 * the header's cutoff is read from its own start sector; a smaller one is looked up in the chain
 * that the root entry starts. Load must succeed first, because the sector size and the FAT list
 * come from the header it keeps.
 */
#include "compound_probe.h"

#include <cstring>

namespace standin {
namespace {

// Values from here up (end of chain, free sector) stop a walk.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
// The list fills the header from byte 76 to its end: 76 + 4 * 109 = 512.
constexpr int kHeaderFatEntries = 109;
constexpr uint32_t kEntrySize = 128;
// Stops the walk of a chain that loops back on itself.
constexpr int kMaxChainSteps = 1 << 16;

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
    if (at + 4 > d.size()) return 0;
    return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
           uint32_t{d[at + 3]} << 24;
}

class Compound {
  public:
    explicit Compound(FileReader& file) : file_(file) {}

    bool Load() {
        header_ = file_.ReadAt(0, 512);
        if (header_.size() < 512 || std::memcmp(header_.data(), kCompoundSignature, 8) != 0) {
            return false;
        }
        // The size is stored as a power of two: 9 gives 512 bytes, 12 gives 4096.
        unsigned shift = header_[30] | header_[31] << 8;
        if (shift != 9 && shift != 12) return false;
        sector_ = 1u << shift;
        return true;
    }

    uint32_t directory_start() const { return Le32(header_, 48); }
    uint32_t mini_cutoff() const { return Le32(header_, 56); }

    // The next sector of a chain; only the FAT sectors the header lists are consulted.
    std::optional<uint32_t> Next(uint32_t sector) {
        // With 512-byte sectors a FAT sector holds 128 entries, so sector 300 is entry 44 of FAT
        // sector 2, whose number stands at header byte 84.
        uint32_t per_sector = sector_ / 4;
        uint32_t fat_index = sector / per_sector;
        if (fat_index >= kHeaderFatEntries) return std::nullopt;
        uint32_t fat_sector = Le32(header_, 76 + 4 * fat_index);
        auto entry = Read(fat_sector, 4 * (sector % per_sector), 4);
        if (entry.size() < 4) return std::nullopt;
        return Le32(entry, 0);
    }

    std::vector<uint8_t> Read(uint32_t sector, uint32_t offset, uint32_t count) {
        if (sector >= 0xFFFFFFFA) return {};
        // The header takes the place of one sector, so sector 0 starts at sector_. The sum is 64
        // bits wide so that a large sector number cannot wrap.
        uint64_t at = (uint64_t{sector} + 1) * sector_ + offset;
        if (at > 0x7FFFFFFF) return {};
        return file_.ReadAt(static_cast<uint32_t>(at), count);
    }

    // The sector holding byte `offset` of the chain from start.
    std::optional<uint32_t> SectorAt(uint32_t start, uint64_t offset) {
        uint32_t sector = start;
        for (uint64_t steps = offset / sector_; steps > 0; --steps) {
            // steps counts down, so an offset too far along is refused before the first read.
            if (steps > kMaxChainSteps) return std::nullopt;
            auto next = Next(sector);
            if (!next || *next >= kEndOfChain) return std::nullopt;
            sector = *next;
        }
        return sector;
    }

    uint32_t sector_size() const { return sector_; }

  private:
    FileReader& file_;
    std::vector<uint8_t> header_;
    uint32_t sector_ = 512;
};

bool NameIs(const std::vector<uint8_t>& entry, std::string_view name) {
    // "Book" must have length 2 * (4 + 1) = 10; the name is stored in two-byte units.
    uint32_t length = entry[64] | entry[65] << 8;  // bytes, with the terminating zero
    if (length != 2 * (name.size() + 1)) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (entry[2 * i] != static_cast<uint8_t>(name[i]) || entry[2 * i + 1] != 0) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> CompoundStreamStart(FileReader& file, std::string_view name,
                                                        uint32_t count) {
    Compound cf(file);
    if (!cf.Load()) return std::nullopt;
    std::vector<uint8_t> root;
    uint32_t sector = cf.directory_start();
    for (int steps = 0; steps < kMaxChainSteps && sector < kEndOfChain; ++steps) {
        std::vector<uint8_t> entries = cf.Read(sector, 0, cf.sector_size());
        if (entries.size() < cf.sector_size()) return std::nullopt;
        for (uint32_t at = 0; at + kEntrySize <= entries.size(); at += kEntrySize) {
            std::vector<uint8_t> entry(entries.begin() + at, entries.begin() + at + kEntrySize);
            if (root.empty()) root = entry;  // the first entry of the directory
            if (entry[66] != 2 || !NameIs(entry, name)) continue;  // a stream of that name
            uint32_t start = Le32(entry, 116);
            uint32_t size = Le32(entry, 120);
            // Bytes past the stream's own size are not part of it.
            uint32_t want = std::min(count, size);
            if (size >= cf.mini_cutoff()) return cf.Read(start, 0, want);
            // A small stream lies in the mini stream, which the root entry's chain holds.
            uint64_t offset = uint64_t{start} * 64;
            // Start 10 gives offset 640: with 512-byte sectors that is one step along the chain
            // and 128 bytes in.
            auto holder = cf.SectorAt(Le32(root, 116), offset);
            if (!holder) return std::nullopt;
            uint32_t within = static_cast<uint32_t>(offset % cf.sector_size());
            return cf.Read(*holder, within, std::min(want, cf.sector_size() - within));
        }
        auto next = cf.Next(sector);
        if (!next) return std::nullopt;
        sector = *next;
    }
    return std::nullopt;
}

}  // namespace standin
