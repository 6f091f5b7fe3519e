// Wp6FunctionTable: the handler of every function code of the document area.
//
// Rows are keyed by (code, subgroup); a subgroup of 0xFF stands for any subgroup of its code.
// Single-byte functions (0x00, 0x80-0xCF) and fixed-length functions (0xF0-0xFF) have one row
// per code, the variable-length groups (0xD0-0xE0) one row per subgroup they know. Codes 0xE1
// to 0xEF have no row: they are skipped by their size fields.
#pragma once

#include <cstdint>
#include <span>

#include "reader/reader_state.h"

namespace pvx::wp6 {

using Wp6Handler = int (*)(Wp6Reader& r);

inline constexpr int kClassSingleByte = 1;
inline constexpr int kClassFixedLength = 2;
inline constexpr int kClassVariable = 4;
inline constexpr uint8_t kAnySubgroup = 0xFF;

struct FunctionRow {
    uint8_t code;
    uint8_t subgroup;
    int cls;
    int length;  // fixed-length functions: the whole length, both code bytes included
    Wp6Handler handler;
};

inline constexpr int kFunctionRowCount = 238;

// Sorted by code, then subgroup.
std::span<const FunctionRow> Wp6FunctionTable();
// The row of a code and subgroup (0 for codes outside the variable-length groups), or null.
const FunctionRow* FindFunctionRow(int code, int subgroup);

}  // namespace pvx::wp6
