/*
 * Builds two fixed-size blocks of the Word file in zeroed byte arrays, each value at its own
 * offset, so bytes not set here go out as zero. The document properties are appended at the
 * stream's current position, and their offset and length are entered in the FibRecord of the
 * shared writer state. The file information block is then laid out from that record and written
 * over the start of the stream, so the record has to be complete by then.
 */
#include "writer/fib.h"

#include <cstdint>

#include "cfb_write.h"
#include "pvx/byte_order.h"
#include "pvx/codepage.h"
#include "word6_shared.h"
#include "writer/characters.h"
#include "writer/document_stream.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int32_t kWIdent = 0xA5DC;
constexpr int32_t kNFib = 101;
constexpr int32_t kNProduct = 0xC033;
constexpr int32_t kLanguageUs = 0x0409;
constexpr uint8_t kHasPictures = 0x08;
// The character set of the text and of the tables: the Macintosh variant's text is Mac Roman.
constexpr int32_t kCharsetMacintosh = 256;

// Puts numbers into a byte array that the caller owns and that must outlive the Block. Offsets are
// taken as they come, so offset and width together have to stay inside the array. Some fields,
// such as the 32-bit one at offset 34, do not lie where a plain struct would align them.
class Block {
  public:
    explicit Block(uint8_t* bytes) : bytes_(bytes) {}
    void At16(int offset, int32_t value) { pvx::PutInt16(value, bytes_ + offset, 0); }
    void At32(int offset, int32_t value) { pvx::PutInt32(value, bytes_ + offset, 0); }
    // The offset of a table in the stream and its length in bytes stand side by side: Pair(336,
    // ...) fills bytes 336 to 343.
    void Pair(int offset, int32_t fc, int32_t lcb) {
        At32(offset, fc);
        At32(offset + 4, lcb);
    }
    uint8_t& operator[](int offset) { return bytes_[offset]; }

  private:
    uint8_t* bytes_;
};

}  // namespace

void WriteDop() {
    WriterState& w = W();
    const DocumentProperties& d = w.dop;
    uint8_t bytes[kDopSize] = {};
    Block dop(bytes);
    // Widow control on, footnotes at the bottom of the page.
    dop[0] = static_cast<uint8_t>(0x22 | (d.facing_pages & 1));
    dop[1] = d.header_footer_set;
    dop.At16(2, 4);  // footnotes numbered from 1, continuously
    dop[4] = 0x01;   // outline dirty on save
    dop[5] = 0x08;   // hyphenate capitals
    dop[6] = 0x80;   // TrueType by default
    dop[7] = 0x18;   // revisions shown and printed
    dop.At16(10, d.default_tab_width);
    dop.At16(14, 360);  // hyphenation zone
    EncodeDttm(bytes + 20, d.created);
    EncodeDttm(bytes + 24, d.revised);
    dop.At16(32, d.revision);
    dop.At32(34, d.editing_minutes);
    dop.At32(38, d.words);
    dop.At32(42, d.characters);
    dop.At16(46, d.pages);
    dop.At16(52, 4);       // endnotes numbered from 1, continuously
    dop.At16(54, 0x1083);  // endnotes at the end of the document, lower-case roman
    dop.At16(82, 0x0320);  // zoom 100 %
    // Taken before the write, which moves the position on; afterwards it would give the end of the
    // properties.
    w.fib.fc_dop = StreamTell();
    w.fib.lcb_dop = kDopSize;
    StreamWrite(bytes, kDopSize);
}

void WriteWord6Fib() {
    WriterState& w = W();
    FibRecord& f = w.fib;
    // Read when everything else is in the stream: a table appended later would lie beyond cb_mac.
    f.cb_mac = cfb::DocStreamSize(w.stream);
    uint8_t bytes[kFibSize] = {};
    Block fib(bytes);
    fib.At16(0, kWIdent);
    fib.At16(2, kNFib);
    fib.At16(4, kNProduct);
    fib.At16(6, kLanguageUs);
    fib[10] = f.has_pictures != 0 ? kHasPictures : 0;
    fib.At16(12, kNFib);  // nFibBack
    // With another code page both words stay 0.
    if (TextCodePage() == pvx::kCodePageMac) {
        fib.At16(20, kCharsetMacintosh);
        fib.At16(22, kCharsetMacintosh);
    }
    fib.At32(24, f.fc_min);
    fib.At32(28, f.fc_mac);
    fib.At32(32, f.cb_mac);
    fib.At32(52, f.ccp_text);
    fib.At32(56, f.ccp_ftn);
    fib.At32(60, f.ccp_hdd);
    fib.At32(64, f.ccp_mcr);
    fib.At32(68, f.ccp_atn);
    fib.At32(72, f.ccp_edn);
    fib.Pair(88, f.fc_stshf, f.lcb_stshf);  // the original style sheet is the same
    fib.Pair(96, f.fc_stshf, f.lcb_stshf);
    fib.Pair(104, f.fc_plcffnd_ref, f.lcb_plcffnd_ref);
    fib.Pair(112, f.fc_plcffnd_txt, f.lcb_plcffnd_txt);
    fib.Pair(120, f.fc_plcfand_ref, f.lcb_plcfand_ref);
    fib.Pair(128, f.fc_plcfand_txt, f.lcb_plcfand_txt);
    fib.Pair(136, f.fc_plcfsed, f.lcb_plcfsed);
    fib.Pair(176, f.fc_plcfhdd, f.lcb_plcfhdd);
    fib.Pair(184, f.fc_bte_chpx, f.lcb_bte_chpx);
    fib.Pair(192, f.fc_bte_papx, f.lcb_bte_papx);
    fib.Pair(208, f.fc_sttbfffn, f.lcb_sttbfffn);
    // A text without fields arrives here as offset 0 and length 0, set by WriteFieldTables.
    fib.Pair(216, f.fc_plcffld_mom, f.lcb_plcffld_mom);
    fib.Pair(224, f.fc_plcffld_hdr, f.lcb_plcffld_hdr);
    fib.Pair(232, f.fc_plcffld_ftn, f.lcb_plcffld_ftn);
    fib.Pair(240, f.fc_plcffld_atn, f.lcb_plcffld_atn);
    fib.Pair(256, f.fc_sttbfbkmk, f.lcb_sttbfbkmk);
    fib.Pair(264, f.fc_plcfbkf, f.lcb_plcfbkf);
    fib.Pair(272, f.fc_plcfbkl, f.lcb_plcfbkl);
    fib.Pair(336, f.fc_dop, f.lcb_dop);
    fib.Pair(344, f.fc_sttbf_assoc, f.lcb_sttbf_assoc);
    fib.At16(394, f.pn_chp_first);
    fib.At16(396, f.pn_pap_first);
    fib.At16(398, f.cpn_bte_chp);
    fib.At16(400, f.cpn_bte_pap);
    fib.Pair(466, f.fc_plcfend_ref, f.lcb_plcfend_ref);
    fib.Pair(474, f.fc_plcfend_txt, f.lcb_plcfend_txt);
    // The seek turns the append into an overwrite of the first 768 bytes. The position is then
    // left at 768, so a further StreamWrite would overwrite what follows the block.
    cfb::DocStreamSeek(w.stream, 0);
    StreamWrite(bytes, kFibSize);
}

}  // namespace word6::writer
