/*
 * Turns a language index into its fixed row: the position in the array is the index, so inserting
 * or moving a row changes what callers' numbers mean.
 */
#include "exports/language_table.h"

namespace spell {

const LanguageRow kSpellLanguageTable[kLanguageCount] = {
    {16, 0x0080, "en"}, {16, 0x008C, "en"}, {16, 0x0040, "en"}, {5, 0x0080, "fr"},
    {5, 0x0040, "fr"},  {9, 0x0080, "it"},  {8, 0x0080, "sp"},  {6, 0x0080, "ge"},
    {11, 0x0040, "du"}, {13, 0x0080, "no"}, {7, 0x0080, "sw"},  {10, 0x0080, "da"},
    {12, 0x0080, "po"}, {14, 0x0080, "fi"}, {16, 0x008F, "me"}, {6, 0x0040, "ge"},
    {0, 0x0080, "gr"},  {12, 0x0040, "po"}, {16, 0x0080, "au"}, {0, 0x0080, "pl"},
    {2, 0x0080, "ru"},  {3, 0x0080, "ct"},  {13, 0x0040, "no"}, {11, 0x0080, "du"},
    {16, 0x004F, "me"}, {1, 0x0080, "cz"},  {2, 0x0040, "ru"},  {16, 0x0020, "en"},
    {16, 0x002F, "me"},
};

const LanguageRow* LanguageRowOf(int32_t index) {
    // 0x0105 becomes 5, the "it" row; -1 becomes 255 and gives null.
    int i = index & 0xFF;
    return i < kLanguageCount ? &kSpellLanguageTable[i] : nullptr;
}

}  // namespace spell
