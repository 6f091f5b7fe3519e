// Opening and closing a context's main dictionary.
#include <cstring>
#include <string>

#include "charset/tables.h"
#include "engine/engine.h"
#include "engine/handles.h"
#include "engine/morphology_params.h"
#include "engine/process_state.h"

namespace spell {
namespace {

constexpr BlockKind kEngineKinds[4] = {BlockKind::WordPosition, BlockKind::DictionaryInfo,
                                       BlockKind::WorkState, BlockKind::CompoundState};
constexpr int kEngineSlots[4] = {kSlotWordPosition, kSlotDictionaryInfo, kSlotWorkState,
                                 kSlotCompoundState};

constexpr uint8_t kFinnish = 14;
constexpr uint16_t kSuggestionCapacity = 240;

// Copes with a half-finished opening, since each member may still be null. The close command has
// to run while the library is loaded and its two blocks exist, so unloading comes after it and
// freeing comes last.
void ReleaseMorphology(Morphology* m) {
    if (m->params != nullptr) {
        morpho::Write<int32_t>(m->params, morpho::kCommand, morpho::kClose);
        if (m->library != nullptr) {
            auto entry = reinterpret_cast<morpho::MorfoEntry>(
                plat::GetProcAddress(m->library, morpho::kEntryName));
            if (entry != nullptr) entry(m->params);
        }
    }
    if (m->library != nullptr) plat::FreeLibrary(m->library);
    m->library = nullptr;
    BlockFree(m->work_area);
    BlockFree(m->params);
    m->work_area = nullptr;
    m->params = nullptr;
}

// Loads the morphology library from the spelling library's own directory and opens its
// dictionary: 0, or the OpenFlags bit of the failure.
uint16_t OpenMorphology(const MorphologyBlock& block, const uint32_t* classes, Morphology* m) {
    // On a failure below, what was obtained so far stays in m, and ReleaseMorphology frees it when
    // the engine is closed.
    m->params = static_cast<uint8_t*>(BlockAlloc(morpho::kParamsBlockSize));
    m->work_area = static_cast<uint8_t*>(BlockAlloc(morpho::kWorkAreaSize));
    if (m->params == nullptr || m->work_area == nullptr) return dict::kOpenNoMemory;
    morpho::Write<int32_t>(m->params, morpho::kCommand, morpho::kOpen);
    std::memcpy(m->params + morpho::kDirectory, block.directory, sizeof block.directory);
    // The copy takes the whole field, so the last byte is forced to NUL in case the source had
    // none.
    m->params[morpho::kDirectory + sizeof block.directory - 1] = 0;
    // The room is 268 - 136 = 132 bytes, so a name may have 131 characters. Its NUL is not written
    // here: it comes from the zero fill of BlockAlloc.
    size_t name_room = morpho::kFlags - morpho::kDictionaryName;
    size_t name_length = strnlen(block.dictionary_name, sizeof block.dictionary_name);
    if (name_length >= name_room) return dict::kOpenMorphologyFailed;
    std::memcpy(m->params + morpho::kDictionaryName, block.dictionary_name, name_length);
    morpho::Write<const void*>(m->params, morpho::kClassTableAddress, classes);
    morpho::Write<void*>(m->params, morpho::kWorkAreaAddress, m->work_area);

    std::string module(block.module_path, strnlen(block.module_path, sizeof block.module_path));
    std::string library;
    // The directory part is taken without its slash because library_name brings one:
    // "/usr/lib/a.so" and "/b.so" give "/usr/lib/b.so".
    auto slash = module.rfind('/');
    if (slash != std::string::npos) library = module.substr(0, slash);
    library +=
        std::string(block.library_name, strnlen(block.library_name, sizeof block.library_name));
    // With no module path the leading slash would point at the root directory, so it goes and the
    // loader searches for the bare name.
    if (module.empty() && !library.empty() && library[0] == '/') library.erase(0, 1);
    m->library = plat::LoadLibrary(library.c_str());
    if (m->library == nullptr) return dict::kOpenMorphologyFailed;
    auto entry =
        reinterpret_cast<morpho::MorfoEntry>(plat::GetProcAddress(m->library, morpho::kEntryName));
    if (entry == nullptr || entry(m->params) == 0) return dict::kOpenMorphologyFailed;
    return 0;
}

bool AllocateWorkBuffers(Engine* e, const SpellContext* context) {
    if (!e->work.walk.block.Allocate(e->info.header.block_size)) return false;
    e->work.walk.current_block = -1;
    uint32_t cache = context->slots[kSlotRecentCacheSize] & 0xFFFF;
    // Entries are four bytes wide: the 2048 bytes OurInit asks for make 512 entries and a mask of
    // 511. The mask covers all entries evenly only when their number is a power of two. Below four
    // bytes the buffer stays empty and the mask 0.
    if (cache >= 4) {
        if (!e->position.recent_cache.Allocate(cache)) return false;
        e->position.cache_mask = static_cast<uint16_t>((cache - 1) / 4);
    }
    return true;
}

}  // namespace

// A function-local static is built once, on first use, so there is no dependence on the order in
// which files are initialised.
ProcessState& Process() {
    static ProcessState state;
    return state;
}

// All four slots must be live, each with its own kind, and agree on one engine. A context whose
// slots were mixed from two engines therefore reads as having none.
Engine* EngineOf(const SpellContext* context) {
    if (context == nullptr) return nullptr;
    Engine* found = nullptr;
    for (int i = 0; i < 4; ++i) {
        auto* e = HandleGetAs<Engine>(context->slots[kEngineSlots[i]], kEngineKinds[i]);
        if (e == nullptr || (found != nullptr && e != found)) return nullptr;
        found = e;
    }
    return found;
}

int CloseEngine(SpellContext* context) {
    if (context == nullptr) return 0;
    Engine* e = nullptr;
    // Unlike EngineOf, one live handle is enough here, so a partly overwritten context can still
    // release its engine.
    for (int i = 0; i < 4 && e == nullptr; ++i)
        e = HandleGetAs<Engine>(context->slots[kEngineSlots[i]], kEngineKinds[i]);
    for (int slot : kEngineSlots)
        context->slots[slot] = 0;
    if (e == nullptr) return 0;
    // The engine's own list is closed, not the context's slots, so handles held by a copy of the
    // context die too. This has to precede DeleteBlock, or a live handle would lead to freed
    // memory.
    for (uint32_t h : e->handles)
        HandleClose(h);
    dict::CloseDictionaryFile(&e->info);
    ReleaseMorphology(&e->morphology);
    DeleteBlock(e);
    return 0;
}

int OpenMainDictionary(SpellContext* context) {
    for (int slot : kEngineSlots)
        context->slots[slot] = 0;

    // The path: PathPrefix (NUL-ended within its field) and DictionaryPath, 127 characters at
    // most together.
    size_t prefix_length = strnlen(context->path_prefix, sizeof context->path_prefix);
    size_t path_length = strnlen(context->dictionary_path, sizeof context->dictionary_path);
    if (prefix_length == sizeof context->path_prefix ||
        path_length == sizeof context->dictionary_path || prefix_length + path_length > 127) {
        context->open_flags |= dict::kOpenCannotOpen;
        return 8;
    }
    // The limit of 127 characters checked above leaves the last byte for the NUL.
    char path[128];
    std::memcpy(path, context->path_prefix, prefix_length);
    std::memcpy(path + prefix_length, context->dictionary_path, path_length);
    path[prefix_length + path_length] = 0;

    Engine* e = NewBlock<Engine>();
    if (e == nullptr) {
        context->open_flags |= dict::kOpenNoMemory;
        return 8;
    }
    for (int i = 0; i < 4; ++i) {
        e->handles[i] = HandleOpen(kEngineKinds[i], e);
        if (e->handles[i] == 0) {
            // Handles not yet opened are 0, which HandleClose ignores, so the loop can run over
            // all four. Slots already filled keep closed handles, which read as absent.
            for (uint32_t h : e->handles)
                HandleClose(h);
            DeleteBlock(e);
            context->open_flags |= dict::kOpenNoMemory;
            return 8;
        }
        context->slots[kEngineSlots[i]] = e->handles[i];
    }

    uint16_t flags = 0;
    // A copy is passed so that the context's code changes only when the file opened.
    uint8_t engine_code = context->engine_code;
    int r = dict::OpenDictionaryFile(path, &engine_code, &e->info, &flags);
    context->open_flags |= flags;
    // From here on a failure returns with the engine still attached to the context's slots.
    // CloseEngine is what releases it, so a caller must close even after a failed opening.
    if (r != 0) {
        context->result = 8;
        return 8;
    }
    context->engine_code = engine_code;
    context->result = 0;

    const dict::HeaderInfo& h = e->info.header;
    const bool letters_en = h.variant_letters[0] == 'E' && h.variant_letters[1] == 'N';
    if (h.format_switch >= dict::kVariantMaskSwitch) {
        context->dictionary_variants = h.variant_mask;
    } else {
        // Headers with an older format switch carry no mask, so one is put together from the
        // variant letters and the engine code: "ENC" with a code outside the listed cases gives 6
        // + 0x80 = 0x86.
        int32_t v = 0;
        if (letters_en && h.variant_letters[2] == 'C') v = 6;
        if (letters_en && h.variant_letters[2] == 'M') v = 7;
        switch (engine_code) {
            case 6:
            case 11:
            case 12:
            case 13:
                v += 0xC0;
                break;
            case 16:
                v += 0xE0;
                break;
            default:
                v += 0x80;
                break;
        }
        context->dictionary_variants = v;
    }
    context->variant_choices =
        (engine_code == 2 || engine_code == 5 || engine_code == 8) ? 0xC0 : 0;
    context->soft_hyphen_code = 3;
    if (letters_en && h.variant_letters[2] == 'C') context->language_flags |= 0x04 | 0x02;
    if (letters_en && h.variant_letters[2] == 'M') context->language_flags |= 0x01 | 0x04 | 0x02;

    if (!AllocateWorkBuffers(e, context)) {
        context->open_flags |= dict::kOpenNoMemory;
        return 8;
    }
    e->position.short_word_size = h.table_sizes[dict::kShortWords];
    if (e->info.HasTable(dict::kGenerator)) {
        const uint16_t* g = e->info.generator;
        // The first and third table values are lowered by one, and entry 2 lies two lengths of
        // g[1] past entry 0. With g = {5, 10, 40} the results are 4, 10, 24 and 39.
        e->work.generator_values[0] = static_cast<uint16_t>(g[0] - 1);
        e->work.generator_values[1] = g[1];
        e->work.generator_values[2] = static_cast<uint16_t>(g[0] - 1 + 2 * g[1]);
        e->work.generator_values[3] = static_cast<uint16_t>(g[2] - 1);
    }
    // The walk keeps its own copy of these 16 bits, so a later change of dialect has to update
    // both.
    e->work.dialect_flags = static_cast<uint16_t>(context->dialect_flags);
    e->work.walk.dialect_flags = e->work.dialect_flags;

    std::memset(context->suggestion_text, 0, sizeof context->suggestion_text);
    for (int i = 0; i < 10; ++i)
        context->suggestion_offsets[i] = 0;
    e->work.suggestion_capacity = kSuggestionCapacity;
    e->work.want_texts = 1;

    if (engine_code == kFinnish) {
        auto* block =
            HandleGetAs<MorphologyBlock>(context->morphology_block, BlockKind::Morphology);
        // A missing block is no failure: the dictionary then opens without the morphology library.
        if (block != nullptr) {
            uint16_t bad = OpenMorphology(*block, e->info.classes, &e->morphology);
            if (bad != 0) {
                context->open_flags |= bad;
                return 8;
            }
        }
    }
    // Set last, so the bit appears only after every step above has succeeded.
    context->open_flags |= dict::kOpenOpen;
    return 0;
}

}  // namespace spell
