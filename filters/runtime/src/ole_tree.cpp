// The object tree: nodes, their names and sizes.
#include <cstring>

#include "ole_internal.h"
#include "pvx/ole.h"
#include "pvx/queue.h"

namespace pvx {
namespace {

// Builds object nodes, releases what they own, and answers questions about their names and sizes.
// Kinds 1 and 2 carry names and may own a child that holds the picture, while kinds 3 and 5 are
// themselves the picture; the presentation queries go through PresentationPart, so callers need
// not know which they have. Names made here are stored with their closing NUL, which counts
// towards the written size but is not seen in the returned text. The returned pointers refer to
// the node's own strings and last no longer than those do.
std::string NameWithNul(const char* text) {
    std::string name = text != nullptr ? text : "";
    name.push_back('\0');
    return name;
}

bool HasNames(int kind) {
    return kind == kOleLinked || kind == kOleEmbedded;
}

bool IsPresentationKind(int kind) {
    return kind == kOleStatic || kind == kOlePresentation;
}

const char* NameText(const std::string& name) {
    return name.c_str();  // up to the stored NUL
}

}  // namespace

namespace detail {

// Goes down one level at most. A child of kind 0, which is how an absent presentation is read,
// gives null just as a missing child does.
const OleObject* PresentationPart(const OleObject* node) {
    if (node == nullptr) return nullptr;
    if (HasNames(node->kind)) node = node->presentation.get();
    return node != nullptr && IsPresentationKind(node->kind) ? node : nullptr;
}

OleObject* PresentationPart(OleObject* node) {
    return const_cast<OleObject*>(PresentationPart(static_cast<const OleObject*>(node)));
}

}  // namespace detail

// A node owns its queues, and a negative number means it has none; the child goes with its own
// pointer.
OleObject::~OleObject() {
    if (native_queue >= 0) QueueFree(native_queue);
    if (presentation_queue >= 0) QueueFree(presentation_queue);
}

OleObjectPtr OleObjectNew(int kind, const char* class_name, const char* topic, const char* item) {
    // Kind 4 lies inside the range but is no kind of object, as in ReadObject.
    if (kind < kOleNone || kind > kOlePresentation || kind == 4) return nullptr;
    auto node = std::make_unique<OleObject>();
    node->kind = kind;
    if (kind != kOleNone) node->class_name = NameWithNul(class_name);
    if (HasNames(kind)) {
        node->topic = NameWithNul(topic);
        node->item = NameWithNul(item);
    }
    if (kind == kOleLinked) node->network = NameWithNul(nullptr);
    return node;
}

void OleObjectFree(OleObjectPtr& tree) {
    tree.reset();
}

// Has to match WriteObject field for field. An embedded object with a 3-byte class name, 1-byte
// topic and item, 10 native bytes and no child takes 8 + 12 + 5 + 4 + 10 + 8 = 47 bytes.
uint64_t OleObjectSize(const OleObject& tree) {
    uint64_t size = 8;  // version and kind
    switch (tree.kind) {
        case kOleLinked:
            // 16 is the four name lengths; the closing 8 is the two 16-bit fields and the update
            // option.
            size += 16 + tree.class_name.size() + tree.topic.size() + tree.item.size() +
                    tree.network.size() + 8;
            break;
        case kOleEmbedded:
            size += 12 + tree.class_name.size() + tree.topic.size() + tree.item.size() + 4 +
                    tree.native_size;
            break;
        case kOleStatic:
        case kOlePresentation:
            size += 4 + tree.class_name.size() + 4;
            if (tree.kind == kOlePresentation && tree.width == 0)
                size += 4 + tree.format_name.size();
            else
                size += 4;
            size += 4 + tree.presentation_size;
            return size;
        default:
            return size;
    }
    // Linked and embedded objects end with their presentation object; none is written as an
    // object of kind 0.
    return size + (tree.presentation ? OleObjectSize(*tree.presentation) : 8);
}

int OleObjectKind(const OleObject* node) {
    return node != nullptr ? node->kind : 0;
}

// Three answers: -1 for no node, 1 for linked, 0 for the other kinds; as a plain condition, -1
// would count as true.
int OleObjectIsLinked(const OleObject* node) {
    if (node == nullptr) return -1;
    return node->kind == kOleLinked ? 1 : 0;
}

const char* OleObjectClassName(const OleObject* node) {
    if (node == nullptr || node->kind == kOleNone) return nullptr;
    return NameText(node->class_name);
}

const char* OleObjectTopic(const OleObject* node) {
    return node != nullptr && HasNames(node->kind) ? NameText(node->topic) : nullptr;
}

const char* OleObjectItem(const OleObject* node) {
    return node != nullptr && HasNames(node->kind) ? NameText(node->item) : nullptr;
}

uint32_t OlePresentationWidth(const OleObject* node) {
    const OleObject* part = detail::PresentationPart(node);
    return part != nullptr ? part->width : 0;
}

uint32_t OlePresentationHeight(const OleObject* node) {
    const OleObject* part = detail::PresentationPart(node);
    // A kind 5 part of width 0 has a format name stored where the height would be, so it has no
    // height to give.
    if (part == nullptr || (part->kind == kOlePresentation && part->width == 0)) return 0;
    return part->height;
}

const char* OlePresentationFormatName(const OleObject* node) {
    const OleObject* part = detail::PresentationPart(node);
    if (part == nullptr || part->kind != kOlePresentation || part->width != 0) return nullptr;
    return NameText(part->format_name);
}

}  // namespace pvx
