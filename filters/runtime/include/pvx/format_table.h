// Format variants from the filter's string table.
#pragma once

namespace pvx {

inline constexpr int kMaxVariants = 20;

// Loads the variants of the current language; the count (0 when no memory).
int LoadFormatTable();
void FreeFormatTable();
// The loaded table's entries (valid between LoadFormatTable and FreeFormatTable).
int FormatCount();
const char* FormatName(int index);
const char* FormatCode(int index);

// Called by a document routine with its document and its own description of the format;
// every file is accepted (0).
int CheckFormatName(const char* path, const char* description);

// The language that selects display names (info type 8).
int LanguageIndex();

}  // namespace pvx
