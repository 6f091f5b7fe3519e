// Small text helpers of the core: UTF-8 cuts, case-insensitive comparison, trimming.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vlcore {

// n, lowered so that text[0..n) does not end inside a UTF-8 character.
size_t Utf8Cut(const char* text, size_t n);
// Copies text into a buffer of size bytes (at most size - 1 bytes, whole characters, and a
// NUL); returns the length written. Nothing is written when size is 0.
size_t CopyCut(char* buffer, size_t size, std::string_view text);
char Lower(char c);
bool EqualNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view s);
std::string Trim(std::string_view s);
// Splits at the separator, trimming each part; empty parts are dropped.
std::vector<std::string> SplitTrim(std::string_view s, char separator);
// A bounded strlen: the length of a text, at most limit.
size_t BoundedLength(const char* text, size_t limit);

}  // namespace vlcore
