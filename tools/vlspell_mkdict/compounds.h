// The compound tables of a Germanic dictionary: the classes' joint texts and link bytes and the
// link groups' linking elements, read from a small source of ours
// (spell/data/<code>/compounds.txt), the entry flag table of the words that begin compounds,
// and the derivation that marks beginnings and ends from the list's own compounds.
//
// Source lines:
//   class C JOINT LINK   compound class C (0-15): its joint text ("-" for none) and link byte
//                        (0: the class takes no linking element)
//   group G T1 [T2 [T3]] link group G (0-30): its linking elements, tried in order
// Word marks (second column): begin=C (the word may begin a compound of class C), group=G,
// kind=K (1: the prefix's last consonant is shared with the next part, 2: a hyphen between
// doubled letters), nolink, end (the word may end a compound).
#pragma once

#include <string>
#include <vector>

#include "word_input.h"

namespace mkdict {

struct CompoundSource {
    std::string joints;                 // table 498: four bytes per class
    std::string links;                  // table 508: one byte per class
    std::string groups;                 // table 506: four bytes per text, three texts per group
    std::vector<std::string> joint_of;  // per class, in the engine code
    std::vector<int> default_group;     // per class: the group its link byte names (31 none)
};

bool ReadCompoundSource(const std::string& path, int engine_code, CompoundSource* out,
                        std::string* error);

// The entry flag table (8192 bytes) of the words marked as beginnings.
std::string EntryFlagTable(const std::vector<Word>& words, int engine_code);

// List words that are a list word, a joint text and a list word mark the first as a beginning
// of that class and the second as an end; a list form after a hyphen (-umschwung) marks its
// word as an end. Returns how many compounds were seen.
size_t DeriveCompounds(const CompoundSource& source, std::vector<Word>* words);

}  // namespace mkdict
