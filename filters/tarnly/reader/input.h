// The reader's byte input: the run's input stream with the end of the input remembered.
//
// Once the input has ended it is not read again (the runtime counts reads past the end and
// ends the run after too many); bytes given back after that are read first.
#pragma once

#include <string>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// The next byte 0-255, or -1 at the end of the input.
int Get(TarnlyReader& r);
// Gives a byte back; -1 is ignored.
void Unget(TarnlyReader& r, int byte);
// Gives bytes back so that they are read again in their order.
void UngetText(TarnlyReader& r, const std::string& bytes);
// The next byte without taking it.
int Peek(TarnlyReader& r);

}  // namespace pvx::tarnly
