// The formula functions the scheduler answers itself during agent runs (the formula
// callback): argument conversions, result values, mail with name resolution, web retrieval,
// platform queries and the user's roles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "executive/run_data.h"
#include "vlcore/formula.h"
#include "vlcore/types.h"

namespace skdr {

// Status codes of formula functions.
constexpr CoreStatus kFormulaBadArgument = 1340;  // wrong type, or empty
constexpr CoreStatus kFormulaBadOption = 1283;
constexpr CoreStatus kFormulaArgumentCount = 1286;
constexpr CoreStatus kFormulaNotAllowed = 1368;
constexpr CoreStatus kWebDbCannotOpen = 2328;
constexpr CoreStatus kMailUnresolved = 3589;
constexpr CoreStatus kMailNoSendTo = 3590;
constexpr CoreStatus kMailNothingToLookUp = 3591;
constexpr CoreStatus kMailNoServer = 3596;

// Send flags of a mail note.
constexpr uint16_t kMailSign = 0x2;
constexpr uint16_t kMailEncrypt = 0x4;

// One argument of a formula call.
struct FormulaArg {
    uint16_t type;
    const uint8_t* data;  // the value after its type word
    uint32_t length;
};

// The first entry of an unprefixed text list of length bytes; false when the list is not whole
// or has no entry.
bool FirstListEntry(const uint8_t* list, uint32_t length, const char** text, uint16_t* size);
// The argument as text (a text, or a text list's first entry) cut on a whole character into
// size - 1 bytes and a NUL; an empty text becomes "?" (empty is then set). 1340 for another
// type.
CoreStatus ArgAsText(const FormulaArg& arg, char* buffer, size_t size, bool* empty = nullptr);
// The argument as a text value (type word, characters and a NUL) in a new result block.
CoreStatus ArgAsTextValue(const FormulaArg& arg, CoreHandle* value, uint32_t* length);
// A number, or a number range's first number, as an integer; 1340 for another type.
CoreStatus ArgAsNumber(const FormulaArg& arg, int32_t* value);

// Result values in new blocks of type 0x3314: a number, and a text value with no characters.
CoreStatus NumberResult(int32_t value, CoreHandle* result, uint32_t* length);
CoreStatus EmptyTextResult(CoreHandle* result, uint32_t* length);

CoreStatus PlatformQuery(uint16_t function, CoreHandle* result, uint32_t* length);
CoreStatus UserRoles(RunData* data, CoreHandle* result, uint32_t* length);
CoreStatus SendMail(RunData* data, uint16_t function, CoreNote current, uint16_t argc,
                    const uint16_t* types, const CoreValueRef* values);
// Sends the mail note (send flags kMailSign and kMailEncrypt) through the directory's names.
CoreStatus SendMailNote(CoreNote note, uint16_t flags);
CoreStatus WebRetrieve(uint16_t argc, const FormulaArg* args);
CoreStatus WebRetrieveList(uint16_t argc, const FormulaArg* args, CoreHandle* result,
                           uint32_t* length);

// The name lookup's callbacks.
int MailNoMatch(const char* name);
int MailAmbiguity(void* context, int may_choose, const char* name, uint16_t book_count,
                  const CoreHandle* results, const void* const* first_matches,
                  const uint16_t* match_counts, const void** choice);

}  // namespace skdr
