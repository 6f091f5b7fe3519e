// What the Word 6 reader keeps for one run: the header values of the file information block
// and the document properties, the open "WordDocument" stream, and the two exits that close
// the reader's table caches.
#pragma once

#include <cstdint>
#include <vector>

#include "pvx/exit_code.h"
#include "pvx/run.h"

namespace word6::reader {

struct Word6DocInfo {
    bool complex = false;  // fComplex: fast-saved, the text comes through the piece table
    bool has_pictures = false;
    // fExtChar in a document of a Far East edition of Word 95: every character of the text
    // takes two bytes, the low one first.
    bool wide_text = false;
    int chse = 0;  // 256: the text is in the Macintosh character set
    int chse_tables = 0;
    int32_t fcMin = 0, fcMac = 0, cbMac = 0;
    int32_t ccpText = 0;
    // ccpFtn, ccpHdd, ccpMcr, ccpAtn, ccpEdn, ccpTxbx, ccpHdrTxbx: the stories behind the text.
    int32_t ccp_after[7] = {};
    uint32_t fcStshf = 0, lcbStshf = 0, fcPlcfsed = 0, lcbPlcfsed = 0;
    uint32_t fcPlcfbteChpx = 0, lcbPlcfbteChpx = 0, fcPlcfbtePapx = 0, lcbPlcfbtePapx = 0;
    uint32_t fcSttbfffn = 0, lcbSttbfffn = 0;
    uint32_t fcDop = 0, lcbDop = 0, fcSttbfAssoc = 0, lcbSttbfAssoc = 0, fcClx = 0, lcbClx = 0;
    uint32_t fcSttbSavedBy = 0, lcbSttbSavedBy = 0;
    // Notes, headers, bookmarks, drawn objects, text boxes and master-document sub-documents.
    uint32_t fcPlcffndRef = 0, lcbPlcffndRef = 0, fcPlcffndTxt = 0, lcbPlcffndTxt = 0;
    uint32_t fcPlcfandRef = 0, lcbPlcfandRef = 0, fcPlcfandTxt = 0, lcbPlcfandTxt = 0;
    uint32_t fcPlcfendRef = 0, lcbPlcfendRef = 0, fcPlcfendTxt = 0, lcbPlcfendTxt = 0;
    uint32_t fcPlcfhdd = 0, lcbPlcfhdd = 0;
    uint32_t fcSttbfbkmk = 0, lcbSttbfbkmk = 0, fcPlcfbkf = 0, lcbPlcfbkf = 0;
    uint32_t fcPlcfbkl = 0, lcbPlcfbkl = 0;
    uint32_t fcPlcfdoaMom = 0, lcbPlcfdoaMom = 0, fcPlcfdoaHdr = 0, lcbPlcfdoaHdr = 0;
    uint32_t fcPlcftxbxTxt = 0, lcbPlcftxbxTxt = 0, fcPlcfHdrtxbxTxt = 0, lcbPlcfHdrtxbxTxt = 0;
    uint32_t fcPlcfwkb = 0, lcbPlcfwkb = 0, fcSttbFnm = 0, lcbSttbFnm = 0;
    // Document properties.
    bool facing_pages = false;
    uint8_t grpfIhdt = 0;
    int32_t dxaTab = 720;
    uint32_t dttmCreated = 0, dttmRevised = 0;
    int32_t nRevision = 0;
    uint32_t tmEdited = 0, cWords = 0, cCh = 0;
    int32_t cPg = 0;
    int64_t stream_size = 0;
    int64_t file_size = 0;  // the compound file's
};

Word6DocInfo& Doc();
// The open "WordDocument" stream of the run (-1 before it is open).
int& DocStream();
int& DocFile();

// Bytes of the document stream at an offset: the number read (fewer at the stream's end).
int64_t ReadStreamAt(int64_t offset, void* buffer, int64_t count);
// The position where the main text ends: fcMin + ccpText.
int32_t MainTextEnd();

// The stories in the order they follow one another from fcMin.
enum Story {
    kMainStory,
    kFootnotes,
    kHeaders,
    kMacros,
    kAnnotations,
    kEndnotes,
    kTextBoxes,
    kHeaderTextBoxes,
    kStoryCount
};
// The text position where a story begins; kStoryCount gives the end of the last one.
int32_t StoryStart(int story);
// The end of the story that holds the position (of the last one past them all).
int32_t StoryEndOf(int32_t position);
// The start of the story that holds the position (fcMin before them all).
int32_t StoryStartOf(int32_t position);
// The whole table at offset, as much of it as the stream holds.
std::vector<uint8_t> ReadTable(uint32_t offset, uint32_t length);

// Closes the table caches and ends the run with code (0: success, or the warning the run
// recorded). A failure also removes the intermediate file.
[[noreturn]] void Word6Abort(int code);
// The same as a callback for the compound-file reader and the paged cache.
void Word6AbortCallback(int code);
// The end-of-run hook: closes the table caches and the compound file when still open. 0.
int Word6Cleanup();

}  // namespace word6::reader
