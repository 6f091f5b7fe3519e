// The settings of vorlin.ini, read again whenever the file changes.
#pragma once

#include <optional>
#include <string>

namespace vlcore {

std::optional<std::string> Setting(const std::string& name);
// A setting as a number (decimal, or 0x hexadecimal); 0 when absent or not a number.
long long SettingNumber(const std::string& name);
// Parses the text of a settings file (exposed for tests).
void ParseSettings(const std::string& text,
                   void (*add)(void* context, const std::string& name, const std::string& value),
                   void* context);

}  // namespace vlcore
