// What vlconvert says on standard error: its message lines and, on a terminal, a progress
// bar drawn from the runs' progress reports.
#pragma once

#include <string>

namespace vlconvert {

class Console {
  public:
    // The bar is drawn only when standard error is a terminal and quiet is false.
    explicit Console(bool quiet);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool terminal() const { return terminal_; }
    bool quiet() const { return quiet_; }

    // A progress report of one half: the "from" half fills the bar to 50 %, the "to" half
    // from 50 % to 100 %.
    void Progress(int half, int percent);
    // Takes the bar off the screen.
    void ClearBar();

    // "vorlin convert: TEXT", one line.
    void Say(const std::string& text);
    // "vorlin convert: warning: TEXT", one line.
    void Warn(const std::string& text);

  private:
    void Write(const std::string& bytes);

    bool quiet_;
    bool terminal_;
    int shown_ = -1;        // the percentage on screen, -1 when no bar is shown
    size_t bar_width_ = 0;  // the characters the bar takes on its line
};

}  // namespace vlconvert
