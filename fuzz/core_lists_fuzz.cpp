// Random bytes as the core's untrusted layouts: text lists (in a core block and as item
// values), summaries, and a message queue's shared ring as another process may have left it.
//
// Properties checked beyond "no crash, no hang, no sanitizer report":
// - a list the core accepts has entries that lie inside it, and its copy reads the same;
// - a queue's ring gives only messages that fit it, and a rewrite keeps them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "item_values.h"
#include "queue_ring.h"
#include "vlcore/vlcore.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

void Lists(const uint8_t* data, size_t size) {
    const bool prefixed = size > 0 && (data[0] & 1) != 0;
    CoreHandle h = 0;
    if (CoreHandleAlloc(0, static_cast<uint32_t>(size), &h) != 0) return;
    auto* block = static_cast<uint8_t*>(CoreHandleLock(h));
    std::memcpy(block, data, size);
    const uint16_t count = CoreListCount(block, prefixed);
    const uint16_t list_size = CoreListSize(block, prefixed);
    Require(list_size <= size, "a list lies inside its block");
    size_t total = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const char* text = nullptr;
        uint16_t length = 0;
        Require(CoreListGetEntry(block, prefixed, i, &text, &length) == 0, "each entry reads");
        Require(text >= reinterpret_cast<const char*>(block) &&
                    text + length <= reinterpret_cast<const char*>(block) + size,
                "an entry lies inside the block");
        total += length;
    }
    Require(CoreListGetEntry(block, prefixed, count, nullptr, nullptr) != 0,
            "no entry past the end");
    if (count > 0 || list_size > 0) {
        CoreHandle copy = 0;
        if (CoreListCopy(block, prefixed, &copy) == 0) {
            const void* c = CoreHandleLock(copy);
            Require(CoreListCount(c, prefixed) == count, "the copy has the same entries");
            CoreHandleFree(copy);
        }
    }
    uint16_t index = 0;
    CoreListFind(block, prefixed, "a", 1, &index);
    uint16_t grown = 0;
    CoreHandleUnlock(h);
    CoreListAppend(h, prefixed, &grown, 0, "entry", 5);
    (void)total;
    CoreHandleFree(h);
    // The same bytes as an item value: only a whole value enters a note.
    CoreNote note = 0;
    CoreNoteCreate(0, &note);
    CoreStatus s = CoreNoteAppendText(note, 0, "Tags", CORE_WHOLE, CORE_TYPE_TEXT_LIST, data,
                                      static_cast<uint32_t>(size));
    Require(
        (s == 0) == vlcore::ValidValue(CORE_TYPE_TEXT_LIST,
                                       std::string_view(reinterpret_cast<const char*>(data), size)),
        "a note takes exactly the whole lists");
    char text[64];
    CoreNoteGetText(note, "Tags", text, sizeof text);
    CoreNoteClose(note);
}

void Summary(const uint8_t* data, size_t size) {
    CoreHandle h = 0;
    if (size < 2 || CoreHandleAlloc(0, static_cast<uint32_t>(size), &h) != 0) return;
    auto* block = static_cast<uint8_t*>(CoreHandleLock(h));
    std::memcpy(block, data, size);
    // The summary claims at most its block's bytes.
    const uint16_t claimed = static_cast<uint16_t>(block[0] | (block[1] << 8));
    if (claimed <= size) {
        char text[128];
        CoreNoteGetTextSummary(block, "$Flags", text, sizeof text);
        const void* value = nullptr;
        uint16_t type = 0, length = 0;
        if (CoreDesignSummaryItem(block, "$TITLE", &value, &type, &length))
            Require(static_cast<const uint8_t*>(value) + length <= block + claimed,
                    "a summary item lies inside its summary");
    }
    CoreHandleFree(h);
}

void Ring(const uint8_t* data, size_t size) {
    if (size < 32) return;
    alignas(64) uint8_t memory[vlcore::kQueueHeader + 512] = {};
    auto* header = reinterpret_cast<vlcore::QueueHeader*>(memory);
    header->capacity = 512;
    header->max_messages = 1 + data[0] % 64;
    header->head = (data[1] | (data[2] << 8)) % 600;
    header->used = (data[3] | (data[4] << 8)) % 600;
    header->count = data[5] % 80;
    std::memcpy(memory + vlcore::kQueueHeader, data + 6, std::min<size_t>(size - 6, 512));
    vlcore::QueueRing ring(header, memory + vlcore::kQueueHeader, 512);
    std::vector<vlcore::QueueMessage> messages;
    if (ring.ReadAll(&messages)) {
        size_t bytes = 0;
        for (const auto& m : messages)
            bytes += 4 + m.bytes.size();
        Require(bytes == header->used && messages.size() == header->count, "counts add up");
        ring.Rewrite(messages);
        std::vector<vlcore::QueueMessage> again;
        Require(ring.ReadAll(&again) && again.size() == messages.size(), "a rewrite keeps them");
    }
    vlcore::QueueMessage m;
    while (ring.Take(&m))
        Require(m.bytes.size() <= 512, "a message fits the ring");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 60000) return 0;
    Lists(data, size);
    Summary(data, size);
    Ring(data, size);
    return 0;
}
