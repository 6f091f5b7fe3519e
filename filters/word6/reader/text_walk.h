// What the main walk and the walks over other stretches of text share: the attribute changes
// written between one character and the next.
#pragma once

#include <cstdint>

#include "properties.h"
#include "writers.h"

namespace word6::reader {

inline bool IsParagraphMark(int c) {
    return c == 13 || c == 7 || c == 12 || c == 11;
}

class AttributeWalk {
  public:
    // Reads the character properties at position - 1 and position into r.chp[0] and
    // r.chp[1] (over the paragraph style of r.pap[1]) and writes what changed between them.
    void At(int32_t position, Records& r);

  private:
    // A run's character style, resolved over its paragraph style, kept while neither changes.
    struct CharStyle {
        int para = -1, style = -1;
        CharacterProperties record;
        const CharacterProperties& Get(int para_istd, const CharacterProperties& para_chp,
                                       int istd);
    };
    CharStyle current_, previous_;
    CharacterProperties style_chp_;
};

}  // namespace word6::reader
