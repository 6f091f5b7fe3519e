// The daemon's debug log, "vsapdmn.log" in the temporary directory.
//
// Two levels: ALL asks for every line, SAP for the request loop's three lines and those of the
// broadcaster, the responder, the sending and the mapping of socket errors. The file is
// created on the first line that a level asks for, and each line is the prefix, ">", a tab, a
// blank and the text, with CR LF.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace sapd {

class DebugLog {
  public:
    enum class Need { All, SapOrAll };

    ~DebugLog();

    void SetAll(bool on) { all_ = on; }
    void SetSap(bool on) { sap_ = on; }
    bool All() const { return all_; }
    bool Sap() const { return sap_; }
    bool Wants(Need need) const { return all_ || (need == Need::SapOrAll && sap_); }

    // "prefix>\t text"
    void Line(Need need, const char* prefix, const char* text);
    // "prefix>\t text = value"
    void Value(Need need, const char* prefix, const char* text, long value);
    void Close();

  private:
    void Write(const char* prefix, const std::string& text);
    bool OpenOnce();

    std::atomic<bool> all_{false};
    std::atomic<bool> sap_{false};
    std::mutex lock_;
    bool tried_ = false;
    int fd_ = -1;
};

}  // namespace sapd
