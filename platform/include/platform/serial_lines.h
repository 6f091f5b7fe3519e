// The modem lines of a simulated serial line: a small block, in a file beside the link to the
// pseudo-terminal ("PATH.lines"), that the program playing the line's far end (a modem or a
// null-modem cable) and the port's user share.
//
// The port's user writes its own lines (DTR, RTS, break), its speed and character format; the
// far end writes the lines it drives (carrier, DSR, CTS, ring) in the modem status bits of
// serial.h and may post line errors, which the user's next ClearError takes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::serial {

// The user's own lines.
constexpr uint32_t kLineDtr = 0x1;
constexpr uint32_t kLineRts = 0x2;
constexpr uint32_t kLineBreak = 0x4;

class LineSignals {
  public:
    // Makes the block for the device linked at path (the file "path.lines", exclusively, mode
    // 0600), with the far end's lines; null on failure.
    static std::unique_ptr<LineSignals> Create(const std::string& path, uint32_t far_lines);
    // The block of the device linked at path; null when there is none (or it is not ours).
    static std::unique_ptr<LineSignals> Open(const std::string& path);
    // The block's file for the device linked at path.
    static std::string FileFor(const std::string& path);
    // Unmaps the block; the creator also removes its file.
    ~LineSignals();
    LineSignals(const LineSignals&) = delete;
    LineSignals& operator=(const LineSignals&) = delete;

    uint32_t user_lines() const;
    void SetUserLines(uint32_t set, uint32_t clear);
    uint32_t far_lines() const;
    void SetFarLines(uint32_t set, uint32_t clear);
    uint32_t speed() const;
    void SetSpeed(uint32_t speed);
    // Line errors posted by the far end, taken (and cleared) by the user.
    void PostErrors(uint32_t errors);
    uint32_t TakeErrors();
    // Bytes the user wrote that the far end has not taken yet (the far end keeps it up to
    // date): what a port's output queue would still hold.
    uint32_t pending() const;
    void SetPending(uint32_t bytes);
    // Counts every change of the user's lines or speed, for the far end's polling.
    uint32_t changes() const;

    // The shared block's layout (private to the implementation).
    struct Block;

  private:
    LineSignals(Block* block, std::string file, bool creator);
    Block* block_;
    std::string file_;
    bool creator_;
};

}  // namespace plat::serial
