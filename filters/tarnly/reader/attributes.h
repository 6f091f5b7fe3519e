// Attribute toggles: the rows of the attribute table turned on and off with their codes.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// How a toggle comes about.
enum class ToggleMode {
    Text = 0,        // <+c> / <-c> in the text
    Definition = 1,  // inside a style definition
    Style = 2,       // a style applied or ended in the text
};

// Turns row on or off in word, writing its codes when that changes it.
void AttributeSet(TarnlyReader& r, int row, bool on, int32_t& word, ToggleMode mode);
// The toggle of a character (nothing when no row has it).
void AttributeByChar(TarnlyReader& r, int c, bool on, int32_t& word, ToggleMode mode);
// The row of a bit, turned on.
void AttributeByBit(TarnlyReader& r, int32_t bit, int32_t& word, ToggleMode mode);
// Every row before the alignment rows turned off with its codes; then the word is cleared.
void AttributesOff(TarnlyReader& r, int32_t& word, ToggleMode mode);
// Starts a flush-right (1) or centred (2) line at the text's edges, closing one still open.
void StartAlignedLine(TarnlyReader& r, int kind);
// Closes the open aligned line: its start column set from the width of its text, and its end.
void CloseAlignedLine(TarnlyReader& r);

}  // namespace pvx::tarnly
