// The engine's character code: conversions both ways and the class tables made from the code
// pages.
#include <gtest/gtest.h>

#include "charset/classes.h"
#include "charset/tables.h"
#include "engine/words.h"

namespace spelltest {
namespace {

using namespace spell;
using namespace spell::charset;

TEST(Charset, ConversionsAreInversesAndEnginesWithoutTablesFail) {
    for (int engine : {0, 1, 2, 16}) {
        for (int b = 0; b < 256; ++b) {
            int e = ConvertByte(static_cast<uint8_t>(b), kToEngine, engine);
            EXPECT_EQ(ConvertByte(static_cast<uint8_t>(e), kToCaller, engine), b);
        }
    }
    // The general code exchanges five pairs.
    EXPECT_EQ(ConvertByte(0x8C, kToEngine, 16), 0xD7);
    EXPECT_EQ(ConvertByte(0xFD, kToEngine, 16), 0xFF);
    EXPECT_EQ(ConvertByte(0x8A, kToEngine, 1), 0x99);  // Czech Š
    EXPECT_EQ(ConvertByte(0xA8, kToEngine, 2), 0x81);  // Russian Ё
    uint8_t text[4] = {'a', 0x8C, 'b', 0x77};
    EXPECT_EQ(ConvertWordCode(text, 3, text, kToEngine, 4), 8);
    EXPECT_EQ(ConvertWordCode(text, 3, text, kToEngine, 15), 8);
    EXPECT_EQ(text[1], 0x8C);  // untouched
    EXPECT_EQ(text[3], 0x77);
    EXPECT_EQ(ConvertWordCode(text, 3, text, kToEngine, 16), 0);
    EXPECT_EQ(text[1], 0xD7);
    EXPECT_EQ(text[3], 0);
    EXPECT_EQ(ClassTableFor(4), nullptr);
    EXPECT_EQ(ClassTableFor(17), nullptr);
}

TEST(Charset, ClassBits) {
    const uint32_t* general = ClassTableFor(16);
    EXPECT_EQ(general['A'], kClassUpper | kClassVowel);
    EXPECT_EQ(general['h'], kClassH | kClassLower);
    EXPECT_EQ(general[0xC9], kClassUpper | kClassVowel | kClassAcute);  // É
    EXPECT_EQ(general[0xD7], kClassUpper);                              // Œ in the engine code
    EXPECT_EQ(general[0x8A], kClassLower);  // Š: its small letter is not 32 above it
    EXPECT_EQ(general[0xDF], kClassSharpS);
    EXPECT_EQ(general['5'], kClassDigit);
    EXPECT_TRUE(general[','] & kClassNonWord);
    EXPECT_TRUE(general['('] & kClassOpening);
    EXPECT_TRUE(general['.'] & kClassSentenceEnd);
    EXPECT_EQ(general[3], 0u);  // the soft-hyphen code is part of a word
    const uint32_t* czech = ClassTableFor(1);
    EXPECT_TRUE(czech[0x99] & kClassUpper);  // Š, small letter at 0xB9
    EXPECT_TRUE(czech[0xB9] & kClassLower);
    const uint32_t* russian = ClassTableFor(2);
    EXPECT_TRUE(russian[0xC0] & kClassUpper);
    EXPECT_TRUE(russian[0x81] & kClassUpper);  // Ё, small letter ё at 0xA1
}

TEST(Charset, CapitalisationAndHash) {
    const uint32_t* c = ClassTableFor(16);
    auto caps = [&](const char* t) {
        return CapitalisationOf(reinterpret_cast<const uint8_t*>(t), static_cast<int>(strlen(t)),
                                c);
    };
    EXPECT_EQ(caps("word").type, kCapsLower);
    EXPECT_EQ(caps("Word").type, kCapsInitial);
    EXPECT_EQ(caps("'Tis").type, kCapsInitial);
    EXPECT_EQ(caps("USA").type, kCapsAll);
    EXPECT_EQ(caps("McDonald").type, kCapsMixed);
    EXPECT_TRUE(caps("McDonald").mask.Has(0));
    EXPECT_TRUE(caps("McDonald").mask.Has(2));
    EXPECT_EQ(caps("McDonald").mask.words[0], 0xA0000000u);
    // h is the text as a base-256 number modulo 32749.
    const uint8_t ab[] = {'a', 'b', 'c'};
    TextHash h = HashText(ab, 3);
    EXPECT_EQ(h.h, (('a' * 256 + 'b') * 256 + 'c') % 32749);
}

}  // namespace
}  // namespace spelltest
