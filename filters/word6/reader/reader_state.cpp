#include "reader_state.h"

#include <algorithm>

#include "cfb_read.h"
#include "pvx/cache.h"
#include "pvx/run.h"
#include "structure.h"
#include "tables.h"

namespace word6::reader {
namespace {

// Read for every character, so kept plainly rather than per run: the document routine sets
// them afresh at the start of every run (ReadWord6Fib the header values, the routine the
// stream and file), and Word6Cleanup forgets the stream and file.
struct Open {
    Word6DocInfo doc;
    int stream = -1;
    int file = -1;
};
Open g_open;

void CloseTables() {
    CloseSectionTable();
    CloseParagraphPropertyPages();
    CloseCharacterPropertyPages();
    CloseStyleCaches();
    CloseFontTable();
    CloseBookmarkTable();
    // The piece table's caches go with the others, whichever way the run ends.
    ClosePieceTable();
}

}  // namespace

Word6DocInfo& Doc() {
    return g_open.doc;
}

int& DocStream() {
    return g_open.stream;
}

int& DocFile() {
    return g_open.file;
}

int64_t ReadStreamAt(int64_t offset, void* buffer, int64_t count) {
    int stream = DocStream();
    if (stream < 0 || offset < 0 || count <= 0) return 0;
    int64_t size = cfb::CfbReadSize(stream);
    if (offset >= size) return 0;
    if (count > size - offset) count = size - offset;
    cfb::CfbReadSeek(stream, offset);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int chunk = static_cast<int>(std::min<int64_t>(count - done, 1 << 20));
        int got = cfb::CfbReadBytes(stream, out + done, chunk);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int32_t MainTextEnd() {
    return Doc().fcMin + Doc().ccpText;
}

int32_t StoryStart(int story) {
    // The lengths are held at load so that every sum stays inside 32 bits.
    int32_t at = MainTextEnd();
    if (story <= kMainStory) return Doc().fcMin;
    for (int i = 0; i + 1 < story && i < kStoryCount - 1; ++i)
        at += Doc().ccp_after[i];
    return at;
}

int32_t StoryEndOf(int32_t position) {
    for (int story = kMainStory + 1; story <= kStoryCount; ++story)
        if (position < StoryStart(story)) return StoryStart(story);
    return StoryStart(kStoryCount);
}

int32_t StoryStartOf(int32_t position) {
    for (int story = kStoryCount - 1; story > kMainStory; --story)
        if (position >= StoryStart(story)) return StoryStart(story);
    return Doc().fcMin;
}

std::vector<uint8_t> ReadTable(uint32_t offset, uint32_t length) {
    int64_t held = std::min<int64_t>(length, std::max<int64_t>(0, Doc().stream_size - offset));
    std::vector<uint8_t> table(static_cast<size_t>(held));
    table.resize(static_cast<size_t>(ReadStreamAt(offset, table.data(), held)));
    return table;
}

void Word6Abort(int code) {
    CloseTables();
    if (code == pvx::kExitSuccess) {
        int recorded = pvx::RecordedExitCode();
        pvx::ExitConverter(pvx::IsWarning(recorded) ? recorded : pvx::kExitSuccess);
    }
    if (pvx::IsWarning(code)) pvx::ExitConverter(code);
    pvx::AbortConverter(code);
    pvx::ExitConverter(code);
}

void Word6AbortCallback(int code) {
    Word6Abort(code);
}

int Word6Cleanup() {
    CloseTables();
    FreeAssocStrings();
    Open& open = g_open;
    if (open.file >= 0) {
        cfb::CfbReadClose(open.file);
        open.file = -1;
        open.stream = -1;
    }
    return 0;
}

}  // namespace word6::reader
