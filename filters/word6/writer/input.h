// Reading the intermediate input the writer's way: records put back in front of the unread
// input, skips that stop at the end of the input, a short look at what comes next, and the
// count that tells whether the input ends inside a record.
#pragma once

#include <cstdint>
#include <string_view>

namespace word6::writer {

// Bytes given back so that the input reads them next, in the order given.
void PushBack(std::string_view bytes);
void PushBackByte(int byte);
// ESC GS and the code's three characters, and the same closed with RS.
void PushBackCode(int code);
void PushBackRecord(int code);

// The next count bytes (fewer at the end of the input), read and given back. The number
// looked at.
int PeekBytes(int* bytes, int count);
// Whether the next record is code, nothing consumed.
bool NextIs(int code);

// Reads on to the next GS followed by the code's three characters (records are not counted,
// so a code inside a parameter matches as well) and skips the rest of that record. Stops at
// the end of the input. Whether the code was found.
bool SkipToCode(int code);
// The same for the first of two codes; the one found, or -1 at the end of the input.
int SkipToEitherCode(int first, int second);

// Counting ESC and RS bytes as the input gives and takes them back; the balance above 0 at
// the end of the input means that it ends inside a record.
void StartRecordCount();
void StopRecordCount();
bool InputEndsInsideRecord();

}  // namespace word6::writer
