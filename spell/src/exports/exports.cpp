// The nine exports of the spelling library.
#include <cstring>
#include <string>

#include "charset/tables.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/handles.h"
#include "engine/memory.h"
#include "engine/process_state.h"
#include "engine/word_bounds.h"
#include "exports/language_table.h"
#include "exports/user_dictionaries.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "userdict/user_dict.h"
#include "vlspell.h"

// C linkage keeps the names unmangled for callers that look them up by name, and default
// visibility exports them even when the library is built with hidden symbols.
#define VLSPELL_EXPORT extern "C" __attribute__((visibility("default")))

namespace spell {
namespace {

constexpr int32_t kCorrectDone = 55;
constexpr int32_t kCorrectTenMore = 10;
constexpr int32_t kCorrectNone = 65;
constexpr int kMaxDelivered = 10;
constexpr uint8_t kFinnish = 14;
constexpr size_t kMaxPath = 127;

SpellContext* AsContext(void* context) {
    return static_cast<SpellContext*>(context);
}

// "<directory>/corvane<code>1.dic", refused when over 127 characters.
bool BuildDictionaryPath(const char* directory, const LanguageRow& row, char out[128]) {
    std::string path = directory != nullptr ? directory : "";
    path += "/corvane";
    path += row.code;
    path += "1.dic";
    // The 127 characters allowed leave room for the NUL in the 128-byte output, which is untouched
    // on refusal.
    if (path.size() > kMaxPath) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// Copies at most length bytes of the caller's word (stopping at a NUL) and converts them into
// the engine's code: the number of bytes, or -1.
int EngineWord(const char* word, int length, uint8_t out[kMaxWord + 2]) {
    if (word == nullptr || length < 0 || length > kMaxWord) return -1;
    int n = static_cast<int>(strnlen(word, static_cast<size_t>(length)));
    std::memcpy(out, word, static_cast<size_t>(n));
    out[n] = 0;
    // The conversion runs in place and goes by the process-wide engine code of the last OurInit,
    // not by a context's own code.
    charset::ConvertWordCode(out, n, out, charset::kToEngine, Process().engine_code);
    return n;
}

// The length argument: its low 16 bits, 0 for the whole text.
int WordLength(const char* word, int32_t length) {
    // A length of 0x10005 counts as 5. When the low bits are 0 the text is measured, but only up
    // to 65 characters, which is enough for callers to see that it exceeds kMaxWord.
    int n = length & 0xFFFF;
    if (n == 0 && word != nullptr) n = static_cast<int>(strnlen(word, kMaxWord + 1));
    return n;
}

// Writes an engine text into a caller's slot in the caller's code: false (nothing written) for a
// text over 64 characters.
bool DeliverText(const char* text, size_t room, char* slot) {
    size_t n = strnlen(text, room);
    // n == room means that no NUL was found within the source. The slot needs 65 bytes: 64
    // characters and the NUL.
    if (n > static_cast<size_t>(kMaxWord) || n == room) return false;
    std::memcpy(slot, text, n);
    slot[n] = 0;
    charset::ConvertWordCode(reinterpret_cast<uint8_t*>(slot), static_cast<int>(n),
                             reinterpret_cast<uint8_t*>(slot), charset::kToCaller,
                             Process().engine_code);
    return true;
}

// A text that does not fit is cut without notice, so the output is NUL-ended in either case; room
// must be at least 1.
void CopyText(char* out, size_t room, const char* text, size_t text_room) {
    size_t n = strnlen(text, text_room);
    if (n >= room) n = room - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

// The suggestion texts of the context by their offsets: the i-th, or null when its offset does
// not lead to an ended text inside the suggestion area.
const char* SuggestionAt(const SpellContext* c, int i, size_t* room) {
    if (i < 0 || i >= 20) return nullptr;
    int16_t offset = c->suggestion_offsets[i];
    if (offset < 0 || offset >= static_cast<int16_t>(sizeof c->suggestion_text)) return nullptr;
    *room = sizeof c->suggestion_text - static_cast<size_t>(offset);
    // *room now holds the bytes from the offset to the end of the area, the bound callers pass on
    // when they read the text.
    const char* text = c->suggestion_text + offset;
    if (strnlen(text, *room) == *room) return nullptr;
    return text;
}

user::UserDictState* UserDictionary(const SpellContext* c, int number) {
    auto* block =
        HandleGetAs<UserDictionaries>(c->slots[kSlotUserDictionaries], BlockKind::UserDictionaries);
    // Callers pass the low 16 bits of their argument, so a -1 arrives as 65535 and is refused
    // here.
    if (block == nullptr || number < 0 || number > 1) return nullptr;
    return block->dicts[number];
}

// The slot is cleared before anything is released, so a second call finds nothing to do. Each
// dictionary gets its close command while its state still exists; the handle is closed before the
// block it leads to is deleted.
void CloseUserDictionaries(SpellContext* c) {
    uint32_t handle = c->slots[kSlotUserDictionaries];
    auto* block = HandleGetAs<UserDictionaries>(handle, BlockKind::UserDictionaries);
    c->slots[kSlotUserDictionaries] = 0;
    if (block == nullptr) return;
    for (user::UserDictState*& state : block->dicts) {
        if (state == nullptr) continue;
        state->command = user::kClose;
        user::UserDictCall(nullptr, 0, state->language, state);
        DeleteBlock(state);
        state = nullptr;
    }
    HandleClose(handle);
    DeleteBlock(block);
}

void CloseMorphologyBlock(SpellContext* c) {
    uint32_t handle = c->morphology_block;
    c->morphology_block = 0;
    auto* block = HandleGetAs<MorphologyBlock>(handle, BlockKind::Morphology);
    if (block == nullptr) return;
    HandleClose(handle);
    DeleteBlock(block);
}

bool OpenUserDictionary(SpellContext* c, UserDictionaries* block, int number) {
    auto* state = NewBlock<user::UserDictState>();
    if (state == nullptr) return false;
    // Stored before the open command runs, so that CloseUserDictionaries also finds and frees a
    // state whose opening failed.
    block->dicts[number] = state;
    state->command = user::kOpen;
    state->size = user::kFirstBudget;
    state->growth = user::kFirstGrowth;
    return user::UserDictCall(nullptr, 0, c->engine_code, state) == 0;
}

// Fills the morphology block of a Finnish context: false to fail OurInit.
bool FillMorphologyBlock(SpellContext* c, const char* directory) {
    auto* block = NewBlock<MorphologyBlock>();
    if (block == nullptr) return false;
    uint32_t handle = HandleOpen(BlockKind::Morphology, block);
    if (handle == 0) {
        DeleteBlock(block);
        return false;
    }
    // Once the handle is in the context, a failure below leaves the block for CloseMorphologyBlock
    // to free.
    c->morphology_block = handle;
    // The address of an exported function identifies this library's own file. OpenMorphology later
    // replaces the file name in that path with library_name, which is why that name begins with a
    // slash.
    std::string module = plat::ModuleFileName(reinterpret_cast<const void*>(&OurInit));
    if (module.empty()) return false;
    std::string dir = directory != nullptr ? directory : "";
    // The morphology library expects a trailing slash on its directory. A null or empty directory
    // becomes "/".
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (module.size() > kMaxPath || dir.size() > kMaxPath) {
        c->open_flags = VLSPELL_OPEN_CANNOT_OPEN;
        return false;
    }
    std::memcpy(block->module_path, module.c_str(), module.size() + 1);
    std::strcpy(block->library_name, "/crvsplf1.so");
    std::memcpy(block->directory, dir.c_str(), dir.size() + 1);
    std::strcpy(block->dictionary_name, "ruvodezar1.ir2");
    return true;
}

}  // namespace
}  // namespace spell

using namespace spell;

VLSPELL_EXPORT int32_t GetICBuffSize(void) {
    return VLSPELL_CONTEXT_SIZE;
}

// Returns 1 on success and 0 on any failure. A failure does not undo earlier steps: blocks already
// attached stay in the context until OurTerm. The options and engine code are process-wide and
// change as soon as the language is known, even if the opening then fails, so they affect every
// other context as well.
VLSPELL_EXPORT int32_t OurInit(void* context, const char* directory, const void*,
                               const char* second_name, const void*, int32_t language,
                               int32_t options) {
    SpellContext* c = AsContext(context);
    const LanguageRow* row = LanguageRowOf(language);
    if (c == nullptr || row == nullptr) return 0;
    ProcessState& p = Process();
    p.engine_code = row->engine_code;
    p.options = static_cast<uint8_t>(options & 0xFF);
    const bool user_off = (p.options & kOptionNoUserDictionaries) != 0;

    // Nothing the context held before is followed.
    for (int slot : {kSlotWordPosition, kSlotDictionaryInfo, kSlotWorkState, kSlotCompoundState})
        c->slots[slot] = 0;
    if (user_off) c->slots[kSlotUserDictionaries] = 0;
    c->morphology_block = 0;

    if (!BuildDictionaryPath(directory, *row, c->dictionary_path)) {
        c->dictionary_path[0] = 0;
        c->open_flags = VLSPELL_OPEN_CANNOT_OPEN;
        return 0;
    }
    c->command = kCommandOpen;
    c->engine_code = row->engine_code;
    c->dialect_flags = row->flags;
    c->soft_hyphen_check = 0;
    c->strip_punctuation = 1;
    c->slots[kSlotRecentCacheSize] = 2048;

    if (row->engine_code == kFinnish && !FillMorphologyBlock(c, directory)) return 0;

    // With no word and the open command set, this call opens the main dictionary, so the path,
    // engine code and cache size have to be in the context before it.
    if (SpellEngineCall(nullptr, c) != 0) return 0;
    Engine* e = EngineOf(c);
    // Kept for OurVerify, which falls back on this class table to find the word's bounds when the
    // engine gives none.
    p.classes = e != nullptr ? e->info.classes : nullptr;

    const uint8_t code = row->engine_code;
    // For these three codes OpenMainDictionary sets variant_choices to 0xC0. The row's flags then
    // serve as variant flags as well as dialect flags.
    if (code == 2 || code == 5 || code == 8) {
        if (c->variant_choices == 0) return 0;
        c->variant_flags = row->flags;
    }
    if (user_off) return 1;

    auto* block = NewBlock<UserDictionaries>();
    if (block == nullptr) return 0;
    uint32_t handle = HandleOpen(BlockKind::UserDictionaries, block);
    if (handle == 0) {
        DeleteBlock(block);
        return 0;
    }
    c->slots[kSlotUserDictionaries] = handle;
    if (!OpenUserDictionary(c, block, 0)) return 0;
    // Only the presence of a second name matters: it decides whether dictionary 1 is opened, and
    // the name itself is not passed on.
    if (second_name != nullptr && second_name[0] != 0 && !OpenUserDictionary(c, block, 1)) return 0;
    return 1;
}

VLSPELL_EXPORT int32_t ClearPrevWord(void* context) {
    SpellContext* c = AsContext(context);
    if (c == nullptr) return 0;
    c->previous_word[0] = 0;
    return 1;
}

// Runs the engine on the word, reports where the word proper lies in the caller's text, and turns
// the engine's result into the caller's code. Where the engine already knows the replacement, it
// is left in the process state for the next OurCorrect, so the two calls belong together for one
// word.
VLSPELL_EXPORT int32_t OurVerify(void* context, const char* word, int32_t length, int16_t* start,
                                 int16_t* count, int32_t) {
    SpellContext* c = AsContext(context);
    if (c == nullptr || word == nullptr) return kResultError;
    int n = WordLength(word, length);
    // Over-long words are accepted unexamined. This return and the error returns around it leave
    // start and count unwritten.
    if (n > kMaxWord) return kResultAccept;
    uint8_t buffer[kMaxWord + 2];
    n = EngineWord(word, n, buffer);
    if (n < 0) return kResultError;

    ProcessState& p = Process();
    // Dropped on each new word, or OurCorrect could deliver the replacement of an earlier one.
    p.pending = PendingReplacement{};
    c->command = kCommandVerify;
    const int r = SpellEngineCall(buffer, c);

    // The word proper: where verification found it (and moved it: a leading apostrophe or a
    // trailing period that belongs to the word), one character wider on either side when a
    // hyphen there belongs to it; never outside the text.
    int s = 0;
    int e = n - 1;
    int marks = 0;
    const Engine* engine = EngineOf(c);
    // The engine's own bounds come first. Failing those, the bounds are computed from the last
    // class table, and without a table the whole text counts as the word.
    if (engine != nullptr && r != kResultError) {
        s = engine->position.start;
        e = engine->position.end;
    } else if (p.classes != nullptr && n > 0) {
        FindWordBounds(buffer, n, &s, &e, &marks, p.classes);
    }
    int span = e - s + 1;
    // For "-abc" with bounds 1 to 3 the span is 3; the leading hyphen makes it start 0, span 4.
    // Bit 0x40 widens the right side only, so the start stays. The limits that follow keep a
    // widened span inside the n bytes.
    if ((c->result_flags & 0x80) && s > 0) {
        --s;
        ++span;
    }
    if (c->result_flags & 0x40) ++span;
    if (s < 0) s = 0;
    if (s > n) s = n;
    if (span > n - s) span = n - s;
    if (span < 0) span = 0;
    if (start != nullptr) *start = static_cast<int16_t>(s);
    if (count != nullptr) *count = static_cast<int16_t>(span);

    // The order decides when several flags are set: 5 wins over acceptance, acceptance over the
    // separator results, and a slash over a dash. Without the separator option both maps are
    // ignored.
    auto closing = [&]() -> int32_t {
        if (c->result_flags & 0x8000) return 5;
        if (c->word_flags & 0x100) return kResultAccept;
        if (p.options & kOptionSeparatorResults) {
            if (c->slash_map[0] != 0 || c->slash_map[1] != 0) return 8;
            if (c->dash_map[0] != 0 || c->dash_map[1] != 0) return 9;
        }
        return kResultReplacement;
    };

    switch (r) {
        case kResultAccept:
            return kResultAccept;
        case kResultReplacement: {
            size_t room;
            // Three cases: up to two finished suggestions are kept as they are; with either of the
            // low result bits the flag stays 0, so OurCorrect asks the engine for suggestions;
            // otherwise the first suggestion alone becomes the replacement.
            if (c->word_flags & 0x01) {
                if (const char* t = SuggestionAt(c, 0, &room))
                    CopyText(p.pending.first, sizeof p.pending.first, t, room);
                if (c->suggestion_count > 1)
                    if (const char* t = SuggestionAt(c, 1, &room))
                        CopyText(p.pending.second, sizeof p.pending.second, t, room);
                // The flag is set even when no text could be read. OurCorrect then sees an empty
                // first text and reports that there is none.
                p.pending.flag = 1;
            } else if (c->result_flags & 0x03) {
                p.pending.flag = 0;
            } else {
                std::string text;
                if (const char* t = SuggestionAt(c, 0, &room)) text.assign(t, strnlen(t, room));
                // For this code the suggestion covers only the stem, so the prefix and suffix
                // texts are put back around it.
                if (c->engine_code == 5)
                    text =
                        std::string(c->prefix_text,
                                    strnlen(c->prefix_text, sizeof c->prefix_text)) +
                        text +
                        std::string(c->suffix_text, strnlen(c->suffix_text, sizeof c->suffix_text));
                CopyText(p.pending.first, sizeof p.pending.first, text.c_str(), text.size() + 1);
                p.pending.flag = 1;
            }
            return closing();
        }
        case kResultFlagged:
        case kResultNotFound:
            return closing();
        case kResultFound: {
            Engine* eng = EngineOf(c);
            // With the exact-capitals option a word found with this flag passes only if its
            // capitals stand at the same positions as in the entry. No replacement is left
            // pending, so OurCorrect will turn to the engine.
            if ((c->word_flags & 0x20) && (p.options & kOptionExactUserCapitals) && eng != nullptr)
                return eng->work.walk.matches[0].caps.mask == eng->work.word_caps.mask
                           ? kResultAccept
                           : kResultReplacement;
            if (c->result_flags & 0x8000) return 5;
            if ((c->word_flags & 0x02) && (c->word_flags & 0x40)) {
                CopyText(p.pending.first, sizeof p.pending.first, c->alternative_word,
                         sizeof c->alternative_word);
                p.pending.flag = 1;
                return kResultReplacement;
            }
            return kResultAccept;
        }
        default:
            return r;
    }
}

// Delivers suggestions from one of two sources: the replacement OurVerify left pending or, without
// one, a round of the engine. Texts go to slots[first + 1] onwards without gaps, so slot first
// itself is not written, and count receives the number written on every return.
VLSPELL_EXPORT int32_t OurCorrect(void* context, const char* word, int32_t length,
                                  char (*slots)[VLSPELL_SLOT_SIZE], int16_t* count, int32_t first,
                                  int32_t mode) {
    SpellContext* c = AsContext(context);
    int16_t written = 0;
    auto finish = [&](int32_t result) {
        if (count != nullptr) *count = written;
        return result;
    };
    if (c == nullptr) return finish(kCorrectNone);
    const auto base = static_cast<uint16_t>(first & 0xFFFF);
    ProcessState& p = Process();

    // The texts are emptied once delivered but the flag stays set. A caller that asks again
    // therefore gets kCorrectNone instead of the same text or an engine round, until the next
    // OurVerify resets it.
    if (p.pending.flag != 0) {
        if (p.pending.first[0] == 0 || slots == nullptr) return finish(kCorrectNone);
        if (DeliverText(p.pending.first, sizeof p.pending.first, slots[base + 1])) ++written;
        p.pending.first[0] = 0;
        if (p.pending.second[0] != 0) {
            // The index includes written, so this text takes the first slot if the first text
            // could not be delivered.
            if (DeliverText(p.pending.second, sizeof p.pending.second, slots[base + 1 + written]))
                ++written;
            p.pending.second[0] = 0;
        }
        return finish(written > 0 ? kCorrectDone : kCorrectNone);
    }

    uint8_t buffer[kMaxWord + 2] = {0};
    const int given = length & 0xFFFF;
    // A length of 0xFFFF leaves the buffer empty, which tells the engine to go on with the word it
    // has kept.
    if (given != 0xFFFF) {
        int n = WordLength(word, length);
        if (n > kMaxWord) return finish(kCorrectNone);
        if (n > 0 && EngineWord(word, n, buffer) < 0) return finish(kCorrectNone);
    }
    // A command already at or past the first round is kept, so repeated calls do not start the
    // rounds again.
    if (c->command < kCommandFirstRound) c->command = kCommandFirstRound;
    const int r = SpellEngineCall(buffer, c);
    // A refused call (a finished word, a word too short) has nothing new either: delivering the
    // list again would keep a caller that asks until 65 asking for ever.
    if (r == kResultNotFound || (r == kResultError && (mode & 0xFFFF) == kCorrectDone))
        return finish(kCorrectNone);
    // Here the return value is the number of suggestions, not one of the kCorrect codes, and count
    // is 0 because no slot was written.
    if (r != kResultRoundDone && (mode & 0xFFFF) != kCorrectDone)
        return finish(c->suggestion_count);
    if (slots == nullptr) return finish(kCorrectNone);

    // Counts the usable texts even after the ten slots are full: 13 of them write ten and return
    // kCorrectTenMore. Unusable texts are passed over and leave no empty slot.
    int available = 0;
    const int total = c->suggestion_count < 20 ? c->suggestion_count : 20;
    for (int i = 0; i < total; ++i) {
        size_t room;
        const char* t = SuggestionAt(c, i, &room);
        if (t == nullptr || strnlen(t, room) > static_cast<size_t>(kMaxWord)) continue;
        ++available;
        if (written < kMaxDelivered && DeliverText(t, room, slots[base + 1 + written])) ++written;
    }
    return finish(available > kMaxDelivered ? kCorrectTenMore : kCorrectDone);
}

// Each step ignores handles that are no longer live, so a repeated call does no harm and also
// returns 1. An unknown language only leaves the engine code and dialect flags as they were.
VLSPELL_EXPORT int32_t OurTerm(void* context, int32_t language) {
    SpellContext* c = AsContext(context);
    if (c == nullptr) return 0;
    CloseUserDictionaries(c);
    c->command = kCommandClose;
    if (const LanguageRow* row = LanguageRowOf(language)) {
        c->engine_code = row->engine_code;
        c->dialect_flags = row->flags;
    }
    CloseEngine(c);
    CloseMorphologyBlock(c);
    // Only the open bit is cleared; the bits that tell why an opening failed remain readable.
    c->open_flags = static_cast<uint16_t>(c->open_flags & ~VLSPELL_OPEN_OPEN);
    return 1;
}

VLSPELL_EXPORT int32_t OurAddUser(void* context, const char* word, int32_t length,
                                  int32_t dictionary) {
    SpellContext* c = AsContext(context);
    if (c == nullptr || word == nullptr) return 0;
    if (Process().options & kOptionNoUserDictionaries) return 0;
    user::UserDictState* state = UserDictionary(c, dictionary & 0xFFFF);
    if (state == nullptr || state->open == 0) return 0;
    int n = WordLength(word, length);
    uint8_t buffer[kMaxWord + 2];
    n = EngineWord(word, n, buffer);
    if (n <= 0) return 0;
    // Punctuation after the word proper is not part of it.
    if (const uint32_t* classes = charset::ClassTableFor(c->engine_code)) {
        int s;
        int e;
        int marks;
        // Only the end is used, so punctuation before the word stays: "cat," has its last letter
        // at 2 and n becomes 3. The result can be ignored because the end is at least 0, which
        // keeps n at 1 or more.
        FindWordBounds(buffer, n, &s, &e, &marks, classes);
        n = e + 1;
        buffer[n] = 0;
    }
    state->command = user::kAdd;
    user::UserDictCall(buffer, n, c->engine_code, state);
    // A word that was already there counts as added.
    return (state->status == 0 || state->detail == user::kAlreadyPresent) ? 1 : 0;
}

// The answer is in list, as the return value is 0 in every case: list[0] is the count and the
// table indexes follow in rising order. With languages 2 and 5 present it reads 2, 2, 5. The
// caller must provide up to kLanguageCount bytes; index 0 is not examined.
VLSPELL_EXPORT int32_t QueryLanguages(uint8_t* list, const char* directory) {
    if (list == nullptr) return 0;
    uint8_t found = 0;
    for (int index = 1; index < kLanguageCount; ++index) {
        char path[128];
        if (!BuildDictionaryPath(directory, kSpellLanguageTable[index], path)) continue;
        // Opening the file for reading is the test for its presence, so a dictionary that cannot
        // be read is not listed.
        int32_t file = plat::lopen_read(path);
        if (file < 0) continue;
        plat::lclose(file);
        list[++found] = static_cast<uint8_t>(index);
    }
    list[0] = found;
    return 0;
}

// Reads user dictionary 0 word by word. A call with mode 128 starts a sorted pass and delivers
// nothing; each call with another mode then fetches the next word, and 0 means that none was
// delivered.
VLSPELL_EXPORT int32_t OurReadUserDict(char* text, void* context, int32_t mode) {
    SpellContext* c = AsContext(context);
    if (c == nullptr || (Process().options & kOptionNoUserDictionaries)) return 0;
    user::UserDictState* state = UserDictionary(c, 0);
    if (state == nullptr) return 0;
    if ((mode & 0xFFFF) == 128) {
        // The limit is the number of entries at the start of the pass.
        state->read_limit = state->entry_count;
        state->read_order = user::kOrderSorted;
        state->read_direction = user::kForward;
        state->command = user::kStartRead;
        return user::UserDictCall(nullptr, 0, state->language, state) == 0 ? 1 : 0;
    }
    if (text == nullptr) return 0;
    state->command = user::kNextWord;
    if (user::UserDictCall(nullptr, 0, state->language, state) != 0) return 0;
    return DeliverText(reinterpret_cast<const char*>(state->delivered), sizeof state->delivered,
                       text)
               ? 1
               : 0;
}
