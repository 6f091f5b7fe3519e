/*
 * Reads the elided prefixes and clitic suffixes of a language, lays them out as a probe table, and
 * shortens a word list by the forms they explain. ReadAffixes makes the Affix list that both
 * BuildAffixTable and DeriveAffixes take. The derivation splits lower-case words into stem and
 * affix, gathers what each stem was seen with, chooses a class, writes it to the stem's clitic
 * byte and last of all removes the forms that class explains. Spanish and Portuguese go through
 * DeriveIberian, which first rebuilds the verb's spelling. Stems and forms are held as positions
 * in the word list, so it must keep its order until the removal.
 */
#include "affixes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "charset/tables.h"
#include "dictionary/affix_table.h"

namespace mkdict {
namespace {

// High byte first: 0x0102 is stored as 01 02. Both bytes must already exist in the string, as
// nothing is grown here.
void Put16(std::string* t, size_t at, uint32_t v) {
    (*t)[at] = static_cast<char>((v >> 8) & 0xFF);
    (*t)[at + 1] = static_cast<char>(v & 0xFF);
}

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The prefix (side 0) or suffix (side 1) field values of the engine's clitic byte, with the
// flag bit each gives.
std::vector<std::pair<int, uint16_t>> Fields(int engine_code, int side) {
    // Each candidate byte has one side's field set and goes through the library's own decoder, so
    // the pairs follow its class rules. Values come out in rising order, which lets ChooseField
    // settle a full tie on the lowest.
    std::vector<std::pair<int, uint16_t>> out;
    for (int v = 1; v < 16; ++v) {
        uint8_t b;
        // Engine code 9 has a single prefix flag, 0x10, so 1 is its one prefix value; the other
        // codes try 1 to 7.
        if (engine_code == 9 && side == 0) {
            if (v != 1) continue;
            b = 0x10;
        } else if (side == 0) {
            if (v > 7) continue;
            b = static_cast<uint8_t>(engine_code == 12 ? v : v << 4);
        } else {
            b = static_cast<uint8_t>(v);
        }
        const spell::dict::StemClasses k =
            spell::dict::DecodeStemClasses(b, static_cast<uint8_t>(engine_code));
        const uint16_t bit = side == 0 ? k.prefixes : k.suffixes;
        if (bit != 0) out.emplace_back(v, bit);
    }
    return out;
}

// Puts the fields back where Fields tried them, so the two functions must change together. Prefix
// 3 and suffix 2 give 0x32 in general; prefix 1 and suffix 2 give 0x12 for engine code 9. For code
// 12 the prefix field is the whole byte.
uint8_t Encode(int engine_code, int prefix_field, int suffix_field) {
    if (engine_code == 9)
        return static_cast<uint8_t>((prefix_field != 0 ? 0x10 : 0) | suffix_field);
    if (engine_code == 12) return static_cast<uint8_t>(prefix_field);
    return static_cast<uint8_t>((prefix_field << 4) | suffix_field);
}

// The field whose class takes every text seen and the fewest others, or 0.
int ChooseField(const std::vector<std::pair<int, uint16_t>>& fields,
                const std::vector<Affix>& affixes, const std::set<size_t>& seen, bool prefix_side,
                std::set<size_t>* covered) {
    // The cover decides first and the others only break a tie. With two texts seen, a class that
    // takes one of them and nothing else loses to a class that takes both and three others, which
    // in turn loses to one that takes both and one other. best stays 0 when no class takes a text
    // seen.
    int best = 0;
    size_t best_cover = 0;
    size_t best_others = 0;
    for (const auto& [value, bit] : fields) {
        size_t cover = 0;
        for (const size_t i : seen)
            if (affixes[i].flags & bit) ++cover;
        // Texts of the same side that the class would also admit, though the stem was not seen
        // with them.
        size_t others = 0;
        for (size_t i = 0; i < affixes.size(); ++i) {
            const bool is_prefix = !affixes[i].text.empty() && affixes[i].text.back() == '\'';
            if (is_prefix == prefix_side && (affixes[i].flags & bit) && seen.count(i) == 0)
                ++others;
        }
        if (cover > best_cover || (cover == best_cover && cover > 0 && others < best_others)) {
            best = value;
            best_cover = cover;
            best_others = others;
        }
    }
    // The caller removes the forms of the covered texts, so a seen text that the class does not
    // take must stay out of this set.
    covered->clear();
    if (best == 0) return 0;
    uint16_t bit = 0;
    for (const auto& [value, b] : fields)
        if (value == best) bit = b;
    for (const size_t i : seen)
        if (affixes[i].flags & bit) covered->insert(i);
    return best;
}

// Spanish and Portuguese: the stems of clitic forms whose verb is written otherwise before the
// pronoun, as the library's rules rebuild it.
constexpr uint8_t kSpanish = 8;
constexpr uint8_t kPortuguese = 12;

// The plain vowel of an accented one in the engine code (cp1252), or 0.
uint8_t Plain(uint8_t b) {
    // A result of 0 also serves the Portuguese functions as the test for "not an accented vowel".
    // The nasal ã and õ give 0 as well.
    switch (b) {
        case 0xE1:  // á
        case 0xE0:  // à
        case 0xE2:  // â
            return 'a';
        case 0xE9:  // é
        case 0xEA:  // ê
            return 'e';
        case 0xED:  // í
            return 'i';
        case 0xF3:  // ó
        case 0xF4:  // ô
            return 'o';
        case 0xFA:  // ú
            return 'u';
        default:
            return 0;
    }
}

bool IsAcute(uint8_t b) {
    return b == 0xE1 || b == 0xE9 || b == 0xED || b == 0xF3 || b == 0xFA;
}

// A Portuguese verb's class (its clitic byte) by its ending: 1 s, 2 r or z, 3 a vowel, 4 a nasal
// (ão, õe, ãe, m); 0 none of these.
int PortugueseClass(const std::string& stem) {
    if (stem.empty()) return 0;
    const auto last = static_cast<uint8_t>(stem.back());
    const auto before = stem.size() >= 2 ? static_cast<uint8_t>(stem[stem.size() - 2]) : 0;
    if (last == 's') return 1;
    if (last == 'r' || last == 'z') return 2;
    // This test has to come before the one for vowels: dão ends in o and would otherwise get class
    // 3 instead of 4. In the engine code 0xE3 is ã and 0xF5 is õ.
    if (last == 'm' || ((last == 'o' || last == 'e') && (before == 0xE3 || before == 0xF5)))
        return 4;
    if (std::strchr("aeiou", last) != nullptr || Plain(last) != 0) return 3;
    return 0;
}

// What one form shows: its stem and the class (Spanish: the stressed vowel's place) it needs.
struct Shown {
    // Position in the word list.
    size_t stem;
    int cls;
    bool any_class;  // a Portuguese pronoun that follows any verb
};

// The written accent is the evidence: a form without one gives no stem, even if the part before
// the suffix is a list word. The result is set only on success, so the caller can go on to a
// shorter suffix.
bool SpanishStem(const std::string& x, const Affix& a, const std::map<std::string, size_t>& index,
                 Shown* out) {
    int acute = -1;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!IsAcute(static_cast<uint8_t>(x[i]))) continue;
        if (acute >= 0) return false;  // two acutes: no clitic form
        acute = static_cast<int>(i);
    }
    if (acute < 0) return false;
    std::string stem = x;
    stem[static_cast<size_t>(acute)] = static_cast<char>(Plain(static_cast<uint8_t>(x[acute])));
    auto it = index.find(stem);
    // Flag bit 0x1 lets a suffix follow a verb that dropped its final s: vámonos less nos leaves
    // vámo, so vamo is looked up first and then vamos.
    if (it == index.end() && (a.flags & 0x1)) it = index.find(stem + "s");  // vámonos: vamos
    if (it == index.end()) return false;
    // Counted back from the end of the word found, with 1 for its last letter: dá gives da and 2 -
    // 1 = 1, vámo gives vamos and 5 - 1 = 4. The limit of 15 is what the low four bits of the
    // clitic byte hold.
    const int place = static_cast<int>(it->first.size()) - acute;
    if (place < 1 || place > 15) return false;
    *out = Shown{it->second, place, false};
    return true;
}

bool PortugueseStem(const std::string& x, const Affix& a,
                    const std::map<std::string, size_t>& index, Shown* out) {
    // The low seven bits must equal one of the values below, not merely contain it: 1 follows any
    // verb, 8 wants a vowel ending, 16 a nasal one, and 4 goes with a verb that lost its last
    // consonant. Other combinations give no stem.
    const int group = a.flags & 0x7F;
    // Leaves the result untouched on failure, which lets the tries at the end be chained.
    auto take = [&](const std::string& stem, int cls, bool any) {
        const auto it = index.find(stem);
        if (it == index.end() || cls == 0) return false;
        *out = Shown{it->second, cls, any};
        return true;
    };
    if (group == 1) return take(x, PortugueseClass(x), true);
    if (group == 8) return PortugueseClass(x) == 3 && take(x, 3, false);
    if (group == 16) return PortugueseClass(x) == 4 && take(x, 4, false);
    if (group != 4) return false;
    // The verb lost its s, r or z before -lo (ama-lo, fazê-lo, parti-lo).
    std::string plain = x;
    const uint8_t last = static_cast<uint8_t>(x.back());
    if (Plain(last) != 0) plain.back() = static_cast<char>(Plain(last));
    // The order decides when several verbs are listed: ama tries amas before amar. The s form
    // keeps the accent and the other two use the plain vowel, so fazê tries fazês and then fazer.
    return take(x + "s", 1, false) || take(plain + "r", 2, false) || take(plain + "z", 2, false);
}

DeriveResult DeriveIberian(const std::vector<Affix>& affixes, int engine_code,
                           std::vector<Word>* words) {
    DeriveResult result;
    // A word listed twice is found by its first entry, and that entry gets the class.
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < words->size(); ++i)
        index.emplace((*words)[i].lower, i);
    std::map<size_t, std::map<int, size_t>> classes_of;  // stem -> class -> forms
    std::vector<std::pair<size_t, Shown>> forms;         // form -> what it shows
    for (size_t w = 0; w < words->size(); ++w) {
        const Word& word = (*words)[w];
        // Entries of another caps type are not split, but they can still be found as stems through
        // their lower-case text.
        if (word.caps.type != spell::kCapsLower) continue;
        const std::string& t = word.lower;
        // The suffixes the form ends in, the longest first, as the library splits.
        std::vector<const Affix*> ends;
        for (const Affix& a : affixes) {
            // Elided prefixes have no part here. At least two bytes must remain for the stem, and
            // PortugueseStem relies on that when it reads the last one.
            if (a.text.empty() || a.text.back() == '\'' || a.text.size() + 2 > t.size()) continue;
            if (engine_code == kPortuguese && a.text[0] != '-') continue;
            if (t.compare(t.size() - a.text.size(), a.text.size(), a.text) == 0) ends.push_back(&a);
        }
        // With both melo and lo in the table, dámelo is tried as dá and melo before dáme and lo;
        // the shorter suffix has its turn if the longer one finds no stem.
        std::stable_sort(ends.begin(), ends.end(), [](const Affix* a, const Affix* b) {
            return a->text.size() > b->text.size();
        });
        Shown shown{};
        bool found = false;
        for (const Affix* a : ends) {
            const std::string x = t.substr(0, t.size() - a->text.size());
            found = engine_code == kSpanish ? SpanishStem(x, *a, index, &shown)
                                            : PortugueseStem(x, *a, index, &shown);
            if (found) break;
        }
        if (!found || shown.stem == w) continue;
        forms.emplace_back(w, shown);
        // A pronoun that follows any verb says nothing about the class, so it has no vote.
        if (!shown.any_class) ++classes_of[shown.stem][shown.cls];
    }
    // Each stem takes the class most of its forms show; a stem seen only with pronouns that
    // follow any verb takes the class of its ending.
    std::map<size_t, int> chosen;
    // Classes come in rising order and only a larger count replaces the best, so two forms for
    // class 1 and two for class 3 choose class 1.
    for (const auto& [stem, counts] : classes_of) {
        int best = 0;
        size_t most = 0;
        for (const auto& [cls, n] : counts)
            if (n > most) {
                best = cls;
                most = n;
            }
        chosen[stem] = best;
    }
    // Runs after the votes, so that the class of an ending does not displace one that the forms
    // have shown.
    for (const auto& [form, shown] : forms)
        if (shown.any_class && chosen.count(shown.stem) == 0) chosen[shown.stem] = shown.cls;
    std::set<size_t> drop;
    for (const auto& [form, shown] : forms) {
        const int cls = chosen[shown.stem];
        // A form whose class lost the vote stays in the list, because the stem's one class does
        // not stand for it.
        if (cls != 0 && (shown.any_class || shown.cls == cls)) drop.insert(form);
    }
    for (const auto& [stem, cls] : chosen) {
        Word& s = (*words)[stem];
        // Spanish keeps the high four bits the byte already had and replaces the low four;
        // Portuguese replaces the whole byte.
        s.clitic = engine_code == kSpanish ? static_cast<uint8_t>((s.clitic & 0xF0) | cls)
                                           : static_cast<uint8_t>(cls);
    }
    std::vector<Word> kept;
    kept.reserve(words->size());
    for (size_t i = 0; i < words->size(); ++i)
        if (drop.count(i) == 0) kept.push_back(std::move((*words)[i]));
    *words = std::move(kept);
    result.forms = drop.size();
    result.stems = chosen.size();
    // A word enters forms at most once, so this counts the words whose class lost and cannot fall
    // below zero.
    result.kept = forms.size() - drop.size();
    return result;
}

}  // namespace

// Appends to the list without clearing it; when a line fails, the entries read before it stay
// there.
bool ReadAffixes(const std::string& path, int engine_code, std::vector<Affix>* out,
                 std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    const uint32_t* classes = spell::charset::ClassTableFor(engine_code);
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Cut before the fields are read, so a line with nothing but a comment counts as blank.
        // The counter already includes it, which keeps the line number in a message right.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string text;
        std::string flags;
        std::string extra;
        if (!(fields >> text)) continue;
        Affix a;
        char* end = nullptr;
        const bool ok = static_cast<bool>(fields >> flags) && !(fields >> extra);
        // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal, so 010 is 8. The
        // number must fill its field, which turns down 12x, and must fit the 16 bits of flags.
        const long v = ok ? std::strtol(flags.c_str(), &end, 0) : -1;
        if (!ok || end == flags.c_str() || *end != 0 || v < 0 || v > 0xFFFF ||
            !ToEngineWord(text, engine_code, &a.text) ||
            a.text.size() > static_cast<size_t>(spell::dict::kAffixLongest)) {
            *error = path + ":" + std::to_string(number) +
                     ": a line is a prefix or suffix of 1 to 12 characters and its flags";
            return false;
        }
        auto* b = reinterpret_cast<uint8_t*>(a.text.data());
        // Folded in place, since the derivation compares these bytes with the lower-case text of
        // each word.
        spell::FoldLower(b, static_cast<int>(a.text.size()), b, classes);
        a.flags = static_cast<uint16_t>(v);
        out->push_back(a);
    }
    return true;
}

// An empty list is no error and gives an empty table. After a failure the table may be partly
// filled and must not be used.
bool BuildAffixTable(const std::vector<Affix>& affixes, std::string* table, std::string* error) {
    table->clear();
    if (affixes.empty()) return true;
    // A quarter full at most, so that each text finds its place within the probe limit.
    uint32_t entries = 16;
    // Five texts ask for 20 entries, so 16 doubles to 32.
    while (entries < 4 * affixes.size())
        entries *= 2;
    // The size in bytes must fit 16 bits: 8192 entries take 32768 bytes and pass, 16384 take 65536
    // and fail. That allows 2048 texts at most.
    if (4 * entries > 0xFFFF) {
        *error = "too many prefixes and suffixes for the elision and clitic table";
        return false;
    }
    table->assign(4 * entries, '\0');
    std::map<uint16_t, std::string> checks;
    for (const Affix& a : affixes) {
        const spell::dict::AffixKey key =
            spell::dict::AffixKeyOf(Bytes(a.text), static_cast<int>(a.text.size()), entries);
        const auto seen = checks.find(key.check);
        // An entry stores the check value and not the text, so two texts with the same value could
        // not be told apart. A repeated text is skipped, and the flags of its first line hold.
        if (seen != checks.end()) {
            if (seen->second == a.text) continue;
            *error = "the prefixes or suffixes \"" + seen->second + "\" and \"" + a.text +
                     "\" share a check value";
            return false;
        }
        checks[key.check] = a.text;
        uint32_t slot = key.slot;
        bool placed = false;
        for (int k = 0; k < spell::dict::kAffixProbes && !placed; ++k) {
            const size_t at = 4 * static_cast<size_t>(slot);
            if ((*table)[at] == 0 && (*table)[at + 1] == 0 && (*table)[at + 2] == 0 &&
                (*table)[at + 3] == 0) {
                Put16(table, at, a.flags);
                // The added 0x8000 keeps a placed entry from being all zero even when its flags
                // and check value are 0, since four zero bytes mean a free slot.
                Put16(table, at + 2, 0x8000u | key.check);
                placed = true;
            }
            // Steps with the library's own function, so that a text moved off its first slot lies
            // where a lookup will go next.
            slot = spell::dict::NextAffixSlot(slot, key.check, k, entries);
        }
        if (!placed) {
            *error = "the prefix or suffix \"" + a.text + "\" finds no place in its table";
            return false;
        }
    }
    return true;
}

DeriveResult DeriveAffixes(const std::vector<Affix>& affixes, int engine_code,
                           std::vector<Word>* words) {
    if (engine_code == kSpanish || engine_code == kPortuguese)
        return DeriveIberian(affixes, engine_code, words);
    DeriveResult result;
    std::map<std::string, size_t> index;  // lower-case word -> its first entry
    for (size_t i = 0; i < words->size(); ++i)
        index.emplace((*words)[i].lower, i);
    // The texts each stem was seen with, and the forms that showed them.
    std::map<size_t, std::set<size_t>> prefixes_of;
    std::map<size_t, std::set<size_t>> suffixes_of;
    std::map<std::pair<size_t, size_t>, std::vector<size_t>> forms_of;  // (stem, text) -> forms
    for (size_t w = 0; w < words->size(); ++w) {
        const Word& word = (*words)[w];
        if (word.caps.type != spell::kCapsLower) continue;
        const std::string& t = word.lower;
        // A word can match several texts and so be a form of more than one stem.
        for (size_t a = 0; a < affixes.size(); ++a) {
            const std::string& x = affixes[a].text;
            if (x.size() >= t.size()) continue;
            const bool is_prefix = x.back() == '\'';
            std::string stem;
            if (is_prefix && t.compare(0, x.size(), x) == 0)
                stem = t.substr(x.size());
            else if (!is_prefix && t.compare(t.size() - x.size(), x.size(), x) == 0)
                stem = t.substr(0, t.size() - x.size());
            else
                continue;
            const auto it = index.find(stem);
            if (it == index.end() || it->second == w) continue;
            (is_prefix ? prefixes_of : suffixes_of)[it->second].insert(a);
            // Kept by stem and text together, because only the texts that the chosen class covers
            // give up their forms.
            forms_of[{it->second, a}].push_back(w);
        }
    }
    const auto prefix_fields = Fields(engine_code, 0);
    const auto suffix_fields = Fields(engine_code, 1);
    std::set<size_t> drop;
    std::set<size_t> stems;
    // Each side chooses its class alone. The suffix pass decodes the clitic byte afresh, so it
    // picks up the prefix class that the first pass wrote and carries it over.
    for (const auto* side : {&prefixes_of, &suffixes_of}) {
        const bool prefix_side = side == &prefixes_of;
        for (const auto& [stem, seen] : *side) {
            std::set<size_t> covered;
            const int field = ChooseField(prefix_side ? prefix_fields : suffix_fields, affixes,
                                          seen, prefix_side, &covered);
            if (field == 0) continue;
            Word& s = (*words)[stem];
            const spell::dict::StemClasses old =
                spell::dict::DecodeStemClasses(s.clitic, static_cast<uint8_t>(engine_code));
            // The decoder gives flag bits while Encode wants field values, so the old bits are
            // looked up in the field lists; a side without a match stays 0.
            int prefix_field = 0;
            int suffix_field = 0;
            for (const auto& [v, bit] : prefix_fields)
                if (old.prefixes == bit) prefix_field = v;
            for (const auto& [v, bit] : suffix_fields)
                if (old.suffixes == bit) suffix_field = v;
            (prefix_side ? prefix_field : suffix_field) = field;
            s.clitic = Encode(engine_code, prefix_field, suffix_field);
            stems.insert(stem);
            // A form leaves the list as soon as one of its readings is covered, and the set counts
            // it once however many are.
            for (const size_t a : covered)
                for (const size_t f : forms_of[{stem, a}])
                    drop.insert(f);
        }
    }
    size_t all_forms = 0;
    for (const auto& [key, forms] : forms_of)
        all_forms += forms.size();
    std::vector<Word> kept;
    kept.reserve(words->size());
    for (size_t i = 0; i < words->size(); ++i)
        if (drop.count(i) == 0) kept.push_back(std::move((*words)[i]));
    *words = std::move(kept);
    result.forms = drop.size();
    result.stems = stems.size();
    result.kept = all_forms > drop.size() ? all_forms - drop.size() : 0;
    return result;
}

}  // namespace mkdict
