// A modal notice with a caption and an OK button, for a machine without a screen: the notice
// is written as the line "caption | text" to the file named by VORLIN_UI_LOG (when set) and
// answered with OK at once.
#pragma once

namespace plat {

constexpr unsigned kMbOk = 0;
constexpr int kIdOk = 1;

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned type);

}  // namespace plat
