// The file information block and the document properties, and the loading of every table
// the conversion reads.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cfb_read.h"
#include "le_bytes.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "reader.h"
#include "reader_state.h"
#include "structure.h"
#include "tables.h"

namespace word6::reader {
namespace {

constexpr int kFibSize = 682;
constexpr int kMinDop = 48;
constexpr uint16_t kWordIdent = 0xA5DC;
// The Far East editions of Word 95 mark their documents with an identifier of their own; the
// layout is the same.
constexpr uint16_t kFarEastIdent = 0xA699;
constexpr uint16_t kComplex = 0x0004, kHasPic = 0x0008, kEncrypted = 0x0100, kExtChar = 0x1000;

}  // namespace

int ReadWord6Fib() {
    int stream = DocStream();
    int64_t kept = cfb::CfbReadTell(stream);
    Word6DocInfo& d = Doc();
    d = Word6DocInfo{};
    d.stream_size = cfb::CfbReadSize(stream);
    // A header cut short reads as zeros beyond its end.
    uint8_t fib[kFibSize] = {};
    ReadStreamAt(0, fib, kFibSize);
    if (U16(fib) != kWordIdent && U16(fib) != kFarEastIdent) Word6Abort(pvx::kExitWrongFormat);
    uint16_t flags = U16(fib + 10);
    // An encrypted document would convert to garbage: it is refused before any output.
    if (flags & kEncrypted) Word6Abort(pvx::kExitProtected);
    d.complex = (flags & kComplex) != 0;
    d.has_pictures = (flags & kHasPic) != 0;
    d.wide_text = U16(fib) == kFarEastIdent && (flags & kExtChar) != 0;
    d.chse = U16(fib + 20);
    d.chse_tables = U16(fib + 22);
    d.fcMin = static_cast<int32_t>(U32(fib + 24));
    d.fcMac = static_cast<int32_t>(U32(fib + 28));
    d.cbMac = static_cast<int32_t>(U32(fib + 32));
    d.ccpText = static_cast<int32_t>(U32(fib + 52));
    for (int i = 0; i < 7; ++i)
        d.ccp_after[i] = static_cast<int32_t>(U32(fib + 56 + 4 * i));
    // Positions are signed 32-bit text positions: a text that would pass their range, or
    // start outside the stream, is held to it.
    if (d.fcMin < 0 || d.fcMin > d.stream_size) d.fcMin = 0;
    if (d.ccpText < 0 || static_cast<int64_t>(d.fcMin) + d.ccpText > INT32_MAX - 1024)
        d.ccpText = 0;
    // The stories behind the text too: every sum of their lengths stays inside 32 bits.
    int64_t room = INT32_MAX - 1024 - static_cast<int64_t>(d.fcMin) - d.ccpText;
    for (int32_t& ccp : d.ccp_after) {
        ccp = static_cast<int32_t>(std::clamp<int64_t>(ccp, 0, room));
        room -= ccp;
    }
    pvx::ProgressInit(static_cast<int64_t>(d.fcMin) + d.ccpText,
                      static_cast<int>(pvx::Options().option_word & pvx::kOptAlways), 1);
    d.fcStshf = U32(fib + 96);
    d.lcbStshf = U32(fib + 100);
    d.fcPlcfsed = U32(fib + 136);
    d.lcbPlcfsed = U32(fib + 140);
    d.fcPlcfbteChpx = U32(fib + 184);
    d.lcbPlcfbteChpx = U32(fib + 188);
    d.fcPlcfbtePapx = U32(fib + 192);
    d.lcbPlcfbtePapx = U32(fib + 196);
    d.fcSttbfffn = U32(fib + 208);
    d.lcbSttbfffn = U32(fib + 212);
    d.fcDop = U32(fib + 336);
    d.lcbDop = U32(fib + 340);
    d.fcSttbfAssoc = U32(fib + 344);
    d.lcbSttbfAssoc = U32(fib + 348);
    d.fcClx = U32(fib + 352);
    d.lcbClx = U32(fib + 356);
    d.fcSttbSavedBy = U32(fib + 666);
    d.lcbSttbSavedBy = U32(fib + 670);
    d.fcPlcffndRef = U32(fib + 104);
    d.lcbPlcffndRef = U32(fib + 108);
    d.fcPlcffndTxt = U32(fib + 112);
    d.lcbPlcffndTxt = U32(fib + 116);
    d.fcPlcfandRef = U32(fib + 120);
    d.lcbPlcfandRef = U32(fib + 124);
    d.fcPlcfandTxt = U32(fib + 128);
    d.lcbPlcfandTxt = U32(fib + 132);
    d.fcPlcfhdd = U32(fib + 176);
    d.lcbPlcfhdd = U32(fib + 180);
    d.fcSttbfbkmk = U32(fib + 256);
    d.lcbSttbfbkmk = U32(fib + 260);
    d.fcPlcfbkf = U32(fib + 264);
    d.lcbPlcfbkf = U32(fib + 268);
    d.fcPlcfbkl = U32(fib + 272);
    d.lcbPlcfbkl = U32(fib + 276);
    d.fcPlcfdoaMom = U32(fib + 402);
    d.lcbPlcfdoaMom = U32(fib + 406);
    d.fcPlcfdoaHdr = U32(fib + 410);
    d.lcbPlcfdoaHdr = U32(fib + 414);
    d.fcPlcfendRef = U32(fib + 466);
    d.lcbPlcfendRef = U32(fib + 470);
    d.fcPlcfendTxt = U32(fib + 474);
    d.lcbPlcfendTxt = U32(fib + 478);
    d.fcPlcfwkb = U32(fib + 530);
    d.lcbPlcfwkb = U32(fib + 534);
    d.fcPlcftxbxTxt = U32(fib + 546);
    d.lcbPlcftxbxTxt = U32(fib + 550);
    d.fcPlcfHdrtxbxTxt = U32(fib + 562);
    d.lcbPlcfHdrtxbxTxt = U32(fib + 566);
    d.fcSttbFnm = U32(fib + 674);
    d.lcbSttbFnm = U32(fib + 678);

    if (d.lcbDop < kMinDop) Word6Abort(pvx::kExitWrongFormat);
    uint8_t dop[kMinDop] = {};
    ReadStreamAt(d.fcDop, dop, kMinDop);
    d.facing_pages = dop[0] & 1;
    d.grpfIhdt = dop[1];
    d.dxaTab = U16(dop + 10);
    d.dttmCreated = U32(dop + 20);
    d.dttmRevised = U32(dop + 24);
    d.nRevision = S16(dop + 32);
    d.tmEdited = U32(dop + 34);
    d.cWords = U32(dop + 38);
    d.cCh = U32(dop + 42);
    d.cPg = S16(dop + 46);

    LoadFontTable(d.fcSttbfffn, d.lcbSttbfffn);
    LoadStyleSheet(d.fcStshf, d.lcbStshf);
    LoadSectionTable(d.fcPlcfsed, d.lcbPlcfsed);
    LoadParagraphPropertyPages(d.fcPlcfbtePapx, d.lcbPlcfbtePapx);
    LoadCharacterPropertyPages(d.fcPlcfbteChpx, d.lcbPlcfbteChpx);
    LoadAssocStrings(d.fcSttbfAssoc, d.lcbSttbfAssoc);
    LoadNoteTables();
    LoadDrawnObjectTables();
    LoadHeaderTable();
    LoadBookmarks(d.fcSttbfbkmk, d.lcbSttbfbkmk, d.fcPlcfbkf, d.lcbPlcfbkf, d.fcPlcfbkl,
                  d.lcbPlcfbkl);
    if (d.complex) LoadPieceTable();
    LoadSubdocuments();
    cfb::CfbReadSeek(stream, kept);
    return 0;
}

}  // namespace word6::reader
