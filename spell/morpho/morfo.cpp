// crvsplf1.so: a stand-in for the Finnish morphology library. Its entry MORFO takes the
// spelling library's parameter block: command 1 opens the word list named there, 2 closes it,
// 3 analyses the prepared word (10 a word of the list, 2 a wrong form with its correction as
// the one proposed text, 11 unknown).
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/morphology_params.h"
#include "word_list.h"

namespace {

using namespace spell::morpho;

// The work area belongs to the caller, and its first bytes keep the WordList pointer from one call
// to the next. They must be null before the first open, since Open deletes whatever pointer it
// finds there.
crvsplf1::WordList** StateSlot(uint8_t* params) {
    auto* work = Read<uint8_t*>(params, kWorkAreaAddress);
    return work != nullptr ? reinterpret_cast<crvsplf1::WordList**>(work) : nullptr;
}

// A field that fills its whole room needs no NUL, because strnlen stops at room.
std::string Text(const uint8_t* params, size_t offset, size_t room) {
    const char* p = reinterpret_cast<const char*>(params + offset);
    return std::string(p, strnlen(p, room));
}

int32_t Open(uint8_t* params) {
    crvsplf1::WordList** slot = StateSlot(params);
    if (slot == nullptr) return 0;
    // The two fields are joined with nothing between them, so the directory must bring its own
    // trailing separator.
    std::string path =
        Text(params, kDirectory, 128) + Text(params, kDictionaryName, kFlags - kDictionaryName);
    auto* list = new (std::nothrow) crvsplf1::WordList;
    if (list == nullptr) return 0;
    // The new list is loaded completely before the old one is deleted. A failed read or an
    // exception such as std::bad_alloc therefore returns 0 and leaves the earlier list in use.
    try {
        if (!crvsplf1::LoadWordList(path, list)) {
            delete list;
            return 0;
        }
    } catch (...) {
        delete list;
        return 0;
    }
    delete *slot;
    *slot = list;
    return 1;
}

// Resetting the slot to null lets a second close succeed without freeing twice, and makes a later
// Analyse return 0.
int32_t Close(uint8_t* params) {
    crvsplf1::WordList** slot = StateSlot(params);
    if (slot == nullptr) return 0;
    delete *slot;
    *slot = nullptr;
    return 1;
}

// The return value only says that the analysis ran; the verdict is in kResult, so an unknown word
// returns 1 with kResult 11. Without an open list it returns 0 and writes nothing.
int32_t Analyse(uint8_t* params) {
    crvsplf1::WordList** slot = StateSlot(params);
    if (slot == nullptr || *slot == nullptr) return 0;
    size_t length = Read<uint16_t>(params, kWordLength);
    std::string word = Text(params, kWord, 65);
    // The length can only shorten the text: "talossa" with length 4 is looked up as "talo".
    if (length < word.size()) word.resize(length);
    // Cleared first so that no count, type or mask of the previous word survives into this answer.
    Write<uint16_t>(params, kTextCount, 0);
    Write<uint32_t>(params, kFlags, 0);
    std::memset(params + kAnalysisCounts, 0, 20);
    std::memset(params + kAnalysisTypes, 0, 60);
    std::memset(params + kAnalysisMask1, 0, 240);
    std::memset(params + kAnalysisMask2, 0, 240);
    auto it = (*slot)->words.find(crvsplf1::Lower(word));
    if (it == (*slot)->words.end()) {
        Write<int32_t>(params, kResult, 11);
        return 1;
    }
    if (it->second.empty()) {
        // The word itself, with the capitalisation it was written with.
        params[kAnalysisCounts] = 1;
        params[kAnalysisTypes] = params[kWordCapsType];
        std::memcpy(params + kAnalysisMask1, params + kWordMask, 4);
        std::memcpy(params + kAnalysisMask2, params + kWordMask + 4, 4);
        Write<int32_t>(params, kResult, 10);
        return 1;
    }
    const std::string& fixed = it->second;
    // A correction that does not fit the text area with its NUL is reported as unknown rather than
    // cut short.
    if (kTexts + fixed.size() + 1 > kTextsEnd) {
        Write<int32_t>(params, kResult, 11);
        return 1;
    }
    // The correction goes out in the capitalisation stored in the list, whatever that of the word
    // looked up; its masks stay zero from the clearing above.
    std::memcpy(params + kTexts, fixed.c_str(), fixed.size() + 1);
    Write<uint16_t>(params, kTextCount, 1);
    params[kAnalysisCounts + 1] = 1;  // text 1 has one analysis, at index 1 + 20 x 0
    params[kAnalysisTypes + 1] = 0;
    Write<int32_t>(params, kResult, 2);
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t MORFO(void* block) {
    auto* params = static_cast<uint8_t*>(block);
    if (params == nullptr) return 0;
    int32_t result;
    switch (Read<int32_t>(params, kCommand)) {
        case kOpen:
            result = Open(params);
            break;
        case kClose:
            result = Close(params);
            break;
        case kAnalyse:
            result = Analyse(params);
            break;
        default:
            result = 0;
            break;
    }
    // Set after every command, failed and unknown ones included; only a null block leaves it
    // untouched.
    params[kCalled] = 1;
    return result;
}
