/*
 * Resets the shared document state and tests flag words.
 */
#include "shared/rtf_document_state.h"

namespace pvx {

int InitDocumentDefaults(RtfDocumentState& state) {
    state = RtfDocumentState{};
    return 0;
}

// With bits 6, word 7 becomes 1, but word 5 stays 5.
int TestClearParaFlags(int32_t& word, int32_t bits) {
    if ((word & bits) != bits) return 0;
    word &= ~bits;
    return 1;
}

}  // namespace pvx
