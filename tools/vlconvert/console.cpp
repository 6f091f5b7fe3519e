/*
 * Shares one standard error line between a progress bar and messages. shown_ ties them together:
 * Progress sets it on drawing, and ClearBar acts only while it is not negative. Say and Warn
 * therefore wipe the bar first, and the destructor wipes a bar that is left.
 */
#include "console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vlconvert {
namespace {

constexpr int kBarCells = 40;
constexpr char kPrefix[] = "vorlin convert: ";

}  // namespace

Console::Console(bool quiet) : quiet_(quiet), terminal_(::isatty(STDERR_FILENO) == 1) {}

Console::~Console() {
    ClearBar();
}

void Console::Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void Console::Progress(int half, int percent) {
    if (quiet_ || !terminal_) return;
    // Half 1 at 40 percent gives 50 + 20 = 70, which fills 70 * 40 / 100 = 28 cells.
    const int overall = std::clamp(half, 0, 1) * 50 + std::clamp(percent, 0, 100) / 2;
    if (overall == shown_) return;
    shown_ = overall;
    const int filled = overall * kBarCells / 100;
    std::string line = "\r[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kBarCells - filled), '-');
    line += "] ";
    const std::string number = std::to_string(overall);
    line.append(3 - std::min<size_t>(3, number.size()), ' ');
    line += number + "%";
    // The carriage return takes no column, hence the minus one: 1 + 40 + 2 + 4 = 47.
    bar_width_ = line.size() - 1;
    Write(line);
}

void Console::ClearBar() {
    if (shown_ < 0) return;
    Write("\r" + std::string(bar_width_, ' ') + "\r");
    shown_ = -1;
}

void Console::Say(const std::string& text) {
    ClearBar();
    Write(kPrefix + text + "\n");
}

void Console::Warn(const std::string& text) {
    Say("warning: " + text);
}

}  // namespace vlconvert
