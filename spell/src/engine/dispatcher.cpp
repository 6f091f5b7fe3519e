// The one entry into the engine: checks, re-linking and the commands.
#include <cstring>

#include "engine/engine.h"
#include "suggest/rounds.h"
#include "verify/preparation.h"
#include "verify/suggestions.h"
#include "verify/verify_word.h"

namespace spell {
namespace {

int BitCount(uint32_t v) {
    return __builtin_popcount(v);
}

// Verification: the word prepared, then, unless preparation decided, looked up and judged, and
// the repeated-word check.
int VerifyCommand(const uint8_t* word, SpellContext* c, Engine* e) {
    const int length =
        word != nullptr ? static_cast<int>(strnlen(reinterpret_cast<const char*>(word), 65)) : 0;
    if (length == 0 || length > kMaxWord || e->info.classes == nullptr) return kResultError;
    const verify::Run r{c, e, e->info.classes, e->info.engine_code};
    int done = 1;
    int result = verify::PrepareWord(r, word, length, &done);
    if (done == 0) {
        result = verify::VerifyWord(r, result);
        verify::CheckRepeatedWord(r);
    }
    return result;
}

// The first suggestion round, first call: the kept word prepared again, lower-cased, with its
// trailing full stop, and the round's state reset.
bool StartFirstRound(const uint8_t* word, SpellContext* c, Engine* e) {
    if (c->word_length <= 1 || e->info.classes == nullptr) return false;
    const verify::Run r{c, e, e->info.classes, e->info.engine_code};
    uint8_t text[kMaxWord + 2] = {};
    const bool kept_word = word == nullptr || word[0] == 0;
    const uint8_t* source = kept_word ? c->word_buffer + 1 : word;
    std::memcpy(text, source, strnlen(reinterpret_cast<const char*>(source), kMaxWord));
    WorkState& w = e->work;
    // Without a word the kept one goes on: the stem of an elided or clitic form keeps the
    // prefix and suffix that verification took off it, and their capitalisation.
    const CliticRecord affixes = w.clitic;
    const Capitalisation stem_caps = w.word_caps;
    int done = 1;
    verify::PrepareWord(r, text, static_cast<int>(strnlen(reinterpret_cast<char*>(text), kMaxWord)),
                        &done);
    if (kept_word && affixes.active != 0) {
        w.clitic = affixes;
        w.word_caps = stem_caps;
        if (r.engine == verify::kItalian || r.engine == verify::kSpanish) {
            // These languages correct the whole word: the suffix goes back on it.
            const int n = c->word_length;
            const int sl =
                static_cast<int>(strnlen(w.clitic.clitic_text, sizeof w.clitic.clitic_text));
            if (n + sl <= kMaxWord) {
                std::memcpy(r.word() + n, w.clitic.clitic_text, static_cast<size_t>(sl));
                r.word()[n + sl] = 0;
                FoldLower(r.word() + n, sl, r.word() + n, r.classes);
                c->word_length = static_cast<int16_t>(n + sl);
                e->position.end = static_cast<int16_t>(e->position.end + sl);
            }
            w.clitic.clitic_text[0] = 0;
            if (w.clitic.prefix_text[0] == 0) w.clitic.active = 0;
        }
    }
    w.suggest.pass = suggest::kNoPass;
    w.suggest.stop_pass = suggest::kNoPass;
    verify::ClearSuggestions(r);
    int length = c->word_length;
    if (length <= 0 || length > kMaxWord) return false;
    if (w.word_caps.type != kCapsLower) FoldLower(r.word(), length, r.word(), r.classes);
    if (c->trailing_period && length < kMaxWord) {
        r.word()[length++] = '.';
        r.word()[length] = 0;
        c->word_length = static_cast<int16_t>(length);
        e->position.end = static_cast<int16_t>(e->position.end + 1);
    }
    return length > 1;
}

// Commands 100 and 101: passes of the first round. 10 when suggestions came or more passes
// remain, 14 when the round is finished without new ones.
int FirstRoundCommand(SpellContext* c, Engine* e) {
    const verify::Run r{c, e, e->info.classes, e->info.engine_code};
    WorkState& w = e->work;
    w.command = static_cast<int16_t>(w.command + 1);
    const int before = w.counts[0];
    w.suggestion_limit = verify::kSuggestionLimit;
    const int more = suggest::SuggestFirstRound(r);
    if (w.counts[0] == before && more == 0) {
        w.command = static_cast<int16_t>(w.command + 2);
        return kResultRoundDone;
    }
    return kResultFound;
}

// Commands 103 to 107: the user-dictionary rounds; every later call is refused.
int NextRoundCommand(SpellContext* c, Engine* e) {
    const verify::Run r{c, e, e->info.classes, e->info.engine_code};
    WorkState& w = e->work;
    if (c->command == 103) {
        verify::ClearSuggestions(r);
        c->second_count = 0;
        w.counts[1] = 0;
        c->command = 104;
        w.command = 104;
    }
    w.suggestion_limit = verify::kSuggestionLimit;
    const int result = suggest::SuggestNextRound(r);
    // The rounds end at 108; the call leaves 109, which refuses every call until the next word.
    w.command = 109;
    c->command = 109;
    return result;
}

// Points the engine's blocks at the context's buffers and settings again: the context may have
// moved since the last call.
void Relink(SpellContext* c, Engine* e) {
    WorkState& w = e->work;
    w.command = static_cast<int16_t>(c->command);
    w.suggestion_text = c->suggestion_text;
    w.suggestion_offsets = c->suggestion_offsets;
    w.dialect_flags = static_cast<uint16_t>(c->dialect_flags);
    w.variant_flags = static_cast<uint16_t>(c->variant_flags);
    w.walk.dialect_flags = w.dialect_flags;
    w.suggestion_capacity = sizeof c->suggestion_text;
}

}  // namespace

int MapEngineResult(int result, SpellContext* c) {
    if (c == nullptr || c->command == kCommandOpen || c->command == kCommandClose) return result;
    Engine* e = EngineOf(c);
    if (e == nullptr) return result;
    const WorkState& w = e->work;
    c->command = w.command;
    c->result_words[0] = w.result_words[0];
    c->result_words[1] = w.result_words[1];
    c->suggestion_count = w.counts[0];
    c->second_count = w.counts[1];
    if (w.clitic.active != 0) {
        std::memcpy(c->prefix_text, w.clitic.prefix_text, sizeof c->prefix_text);
        c->prefix_text[sizeof c->prefix_text - 1] = 0;
        std::memcpy(c->suffix_text, w.clitic.clitic_text, sizeof c->suffix_text);
        c->suffix_text[sizeof c->suffix_text - 1] = 0;
    }
    return result;
}

int SpellEngineCall(const uint8_t* word, SpellContext* c) {
    if (c == nullptr) return kResultError;
    c->result_flags = 0;
    const int32_t command = c->command;
    Engine* e = EngineOf(c);
    if (command != kCommandOpen && (!(c->open_flags & 0x80) || e == nullptr)) {
        if (command == kCommandClose) {
            // Closing what a failed or stale context still holds does no harm.
            CloseEngine(c);
        }
        c->result_flags = kResultFlagNotOpen;
        c->result = kResultError;
        return kResultError;
    }

    if (command != kCommandOpen && command != kCommandClose) {
        if (c->variant_choices != 0) {
            uint32_t v = static_cast<uint32_t>(c->variant_flags);
            if (BitCount(v & 0xFFFF) > 1 || (v & static_cast<uint32_t>(c->variant_choices)) == 0) {
                c->language_flags |= kLanguageVariantInvalid;
                return MapEngineResult(kResultError, c);
            }
        }
        if (c->dictionary_variants == 0x80) {
            c->dialect_flags = 0x80;
        } else {
            uint32_t d = static_cast<uint32_t>(c->dialect_flags);
            if ((d & static_cast<uint32_t>(c->dictionary_variants) & 0xFFF0) == 0) {
                c->language_flags |= kLanguageVariantMissing;
                return MapEngineResult(kResultError, c);
            }
            if (BitCount(d & 0x00F0) > 1 || ((d & 0x00F0) == 0 && (d & 0xFF00) != 0))
                c->language_flags |= kLanguageVariantAmbiguous;
        }
        size_t length = word != nullptr ? strnlen(reinterpret_cast<const char*>(word), 66) : 0;
        if (length > 0) {
            if (length > kMaxWord) {
                c->word_length = static_cast<int16_t>(length);
                c->result = kResultError;
                return kResultError;
            }
            c->word_length = static_cast<int16_t>(length);
        } else {
            c->word_length = static_cast<int16_t>(strnlen(
                reinterpret_cast<const char*>(c->word_buffer + 1), sizeof c->word_buffer - 1));
        }
        Relink(c, e);
    }

    int r;
    switch (command) {
        case kCommandOpen:
            c->open_flags = 0;
            c->language_flags = 0;
            r = OpenMainDictionary(c);
            if (r == kResultError) CloseEngine(c);
            break;
        case kCommandClose:
            r = CloseEngine(c);
            break;
        case kCommandVerify:
            r = VerifyCommand(word, c, e);
            break;
        case 100:
            r = StartFirstRound(word, c, e) ? FirstRoundCommand(c, e) : kResultError;
            break;
        case 101:
            r = FirstRoundCommand(c, e);
            break;
        case 103:
        case 104:
        case 105:
        case 106:
        case 107:
            r = NextRoundCommand(c, e);
            break;
        default:
            r = kResultError;
            break;
    }
    c->result = r;
    return MapEngineResult(r, c);
}

}  // namespace spell
