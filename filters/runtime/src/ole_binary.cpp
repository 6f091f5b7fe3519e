// Reading and writing the OLE 1.0 binary form, directly and as the hex text of an
// EmbeddedObject record.
//
// Every count read from an object is checked against what may remain of it before anything
// is taken, and nothing is allocated ahead of the bytes that fill it: names grow as their
// bytes arrive, data goes into byte queues that spill to files.
#include <string>

#include "ole_internal.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "sink_writer.h"

namespace pvx {
namespace {

// Turns a byte stream into a tree of OleObject nodes and a tree back into the same byte layout. An
// ObjectReader wraps the source and its byte budget; ReadObject takes version and kind, ReadBody
// the fields of that kind, and for linked and embedded objects the two recurse into the
// presentation child. WriteObject mirrors that order field for field, so a change to one side
// needs the same change to the other. The hex entry points differ from the binary ones only in the
// source or sink they supply and in the placement numbers in front.
constexpr int32_t kDataQueueSize = 4096;

// Takes numbers, names and data off a source while counting down what the object may still hold.
// Failure is sticky: once a read fails or a count is refused, each later Byte() returns -1 without
// touching the source.
class ObjectReader {
  public:
    // The source is held by reference and has to outlive the reader.
    ObjectReader(const ByteSource& source, uint64_t available)
        : source_(source), left_(available) {}

    bool failed() const { return failed_; }

    int Byte() {
        if (failed_ || left_ == 0) return Fail();
        int byte = source_();
        if (byte < 0 || byte > 255) return Fail();
        // kOleUnbounded is a marker, not an amount, so it is not counted down; doing so would turn
        // it into an ordinary limit.
        if (left_ != kOleUnbounded) --left_;
        return byte;
    }

    bool U32(uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            int byte = Byte();
            if (byte < 0) return false;
            value |= uint32_t(byte) << (8 * i);
        }
        return true;
    }

    // Testing the high byte alone is enough: if the low byte failed, the sticky failure makes the
    // second call return -1 too.
    bool U16(uint16_t& value) {
        int lo = Byte();
        int hi = Byte();
        if (hi < 0) return false;
        value = static_cast<uint16_t>(lo | hi << 8);
        return true;
    }

    // A count that the rest of the object must be able to hold.
    bool Fits(uint64_t count) const { return left_ == kOleUnbounded || count <= left_; }

    // The stored length counts all the bytes, including a closing NUL if there is one, and they
    // are kept as read so that PutName writes back the same length.
    bool Name(std::string& name) {
        uint32_t length = 0;
        if (!U32(length)) return false;
        if (length > kOleMaxName || !Fits(length)) return Refuse();
        name.clear();
        for (uint32_t i = 0; i < length; ++i) {
            int byte = Byte();
            if (byte < 0) return false;
            name.push_back(static_cast<char>(byte));
        }
        return true;
    }

    bool Data(int& queue, uint32_t& size) {
        if (!U32(size)) return false;
        if (!Fits(size)) return Refuse();
        // The queue goes straight into the caller's node before it is filled, so when a later byte
        // fails, the node's destructor frees the partly filled queue.
        queue = QueueNew(kDataQueueSize);
        if (queue < 0) return Refuse();
        for (uint32_t i = 0; i < size; ++i) {
            int byte = Byte();
            if (byte < 0) return false;
            QueuePut(byte, queue);
        }
        return true;
    }

  private:
    int Fail() {
        failed_ = true;
        return -1;
    }
    bool Refuse() {
        failed_ = true;
        return false;
    }

    const ByteSource& source_;
    uint64_t left_;
    bool failed_ = false;
};

OleObjectPtr ReadObject(ObjectReader& in, int depth);

// An absent presentation arrives as an object of kind 0, which is still a node; null here means
// the child could not be read, and that fails the parent as well.
bool ReadPresentationChild(ObjectReader& in, OleObject& node, int depth) {
    node.presentation = ReadObject(in, depth + 1);
    return node.presentation != nullptr;
}

// Reads the fields that follow the kind, in stored order; the && and || chains stop at the first
// failure, after which ReadObject drops the node.
bool ReadBody(ObjectReader& in, OleObject& node, int depth) {
    switch (node.kind) {
        case kOleNone:
            return true;
        case kOleLinked:
            if (!in.Name(node.class_name) || !in.Name(node.topic) || !in.Name(node.item) ||
                !in.Name(node.network) || !in.U16(node.reserved1) || !in.U16(node.reserved2) ||
                !in.U32(node.update_option)) {
                return false;
            }
            if (!ReadPresentationChild(in, node, depth)) return false;
            // Registered only after the whole link, child included, has been read, so a link that
            // fails to parse adds no dependent file.
            AddDependentFile(node.topic.c_str(), 1);
            return true;
        case kOleEmbedded:
            return in.Name(node.class_name) && in.Name(node.topic) && in.Name(node.item) &&
                   in.Data(node.native_queue, node.native_size) &&
                   ReadPresentationChild(in, node, depth);
        case kOleStatic:
        case kOlePresentation:
            if (!in.Name(node.class_name) || !in.U32(node.width)) return false;
            // In a kind 5 object a width of 0 means that a format name follows in place of the
            // height; kind 3 has a height whatever its width.
            if (node.kind == kOlePresentation && node.width == 0) {
                if (!in.Name(node.format_name)) return false;
            } else if (!in.U32(node.height)) {
                return false;
            }
            return in.Data(node.presentation_queue, node.presentation_size);
        default:
            return false;
    }
}

OleObjectPtr ReadObject(ObjectReader& in, int depth) {
    // Nesting is bounded before any byte is taken, so a chain of children cannot exhaust the
    // stack; reaching the limit gives null, which fails each enclosing object up to the outermost.
    if (depth >= kOleMaxDepth) return nullptr;
    uint32_t version = 0;
    uint32_t kind = 0;
    if (!in.U32(version) || (version != kOleVersion && version != kOleVersionOld) ||
        !in.U32(kind)) {
        return nullptr;
    }
    auto node = std::make_unique<OleObject>();
    node->version = version;
    bool known = kind <= kOlePresentation && kind != 4;
    if (!known) {
        // A part of a kind no reader knows: the object ends there, and the run is told its
        // input was damaged. Without even an outer object there is nothing to keep.
        Warn(kExitWarningDamaged, why::kDamagedObject);
        if (depth == 0) return nullptr;
        // The node is returned without its kind having been set, and being non-null it lets the
        // parent keep the fields read before it.
        return node;
    }
    node->kind = static_cast<int>(kind);
    if (!ReadBody(in, *node, depth)) return nullptr;
    return node;
}

// Least significant byte first, matching U32: 0x00000501 goes out as 01, 05, 00, 00.
void PutU32(const ByteSink& put, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        put(static_cast<int>((value >> (8 * i)) & 0xFF));
}

void PutU16(const ByteSink& put, uint16_t value) {
    put(value & 0xFF);
    put(value >> 8);
}

void PutName(const ByteSink& put, const std::string& name) {
    PutU32(put, static_cast<uint32_t>(name.size()));
    for (char c : name)
        put(static_cast<unsigned char>(c));
}

// A node without a queue is written with length 0, so the count in front never promises bytes that
// do not follow.
void PutData(const ByteSink& put, int queue, uint32_t size) {
    if (queue < 0) size = 0;
    PutU32(put, size);
    if (size > 0) detail::ForEachQueueByte(queue, size, put);
}

// Kinds 3 and 5 return from the switch because they have no child; kinds 1 and 2 break out of it
// to write theirs.
void WriteObject(const OleObject& node, const ByteSink& put) {
    PutU32(put, node.version);
    PutU32(put, static_cast<uint32_t>(node.kind));
    switch (node.kind) {
        case kOleLinked:
            PutName(put, node.class_name);
            PutName(put, node.topic);
            PutName(put, node.item);
            PutName(put, node.network);
            PutU16(put, node.reserved1);
            PutU16(put, node.reserved2);
            PutU32(put, node.update_option);
            break;
        case kOleEmbedded:
            PutName(put, node.class_name);
            PutName(put, node.topic);
            PutName(put, node.item);
            PutData(put, node.native_queue, node.native_size);
            break;
        case kOleStatic:
        case kOlePresentation:
            PutName(put, node.class_name);
            PutU32(put, node.width);
            if (node.kind == kOlePresentation && node.width == 0)
                PutName(put, node.format_name);
            else
                PutU32(put, node.height);
            PutData(put, node.presentation_queue, node.presentation_size);
            return;
        default:
            return;
    }
    if (node.presentation) {
        WriteObject(*node.presentation, put);
    } else {
        // A missing child still has to be written, as eight bytes of version and kind 0, because
        // ReadBody expects an object after the fields of kinds 1 and 2.
        PutU32(put, kOleVersion);
        PutU32(put, kOleNone);
    }
}

int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;  // a character that is no digit counts as 0
}

// One digit of the record's hex text; -1 where the parameter ends: its US is taken, an RS or
// a nested record is left for the caller's skip.
int HexCharFromInput() {
    int c = InByte();
    if (c < 0 || c == kUs) return -1;
    if (c == kRs || c == kEsc) {
        UnreadByte(c);
        return -1;
    }
    return HexDigitValue(c);
}

// Two digits make a byte, high one first: '4' then 'D' gives 4 << 4 | 13 = 77. If the parameter
// ends between them, the lone high digit is dropped and the byte counts as the end.
int HexByteFromInput() {
    int high = HexCharFromInput();
    if (high < 0) return -1;
    int low = HexCharFromInput();
    if (low < 0) return -1;
    return high << 4 | low;
}

}  // namespace

namespace detail {

// The size has to be the queue's full length: with a smaller one the walk ends midway and leaves
// the queue starting at a different byte. An empty queue ends the walk early.
void ForEachQueueByte(int queue, uint32_t size, const std::function<void(int)>& sink) {
    for (uint32_t i = 0; i < size; ++i) {
        int byte = QueueGet(queue);
        if (byte < 0) return;
        QueuePut(byte, queue);
        sink(byte);
    }
}

int QueueFromSource(const ByteSource& source, uint32_t& count) {
    int fresh = QueueNew(kDataQueueSize);
    if (fresh < 0) return -1;
    count = 0;
    // The count is tested before the source is called, so it cannot wrap to 0 and no byte is taken
    // that would not be stored.
    for (int byte; count < UINT32_MAX && (byte = source()) >= 0; ++count)
        QueuePut(byte & 0xFF, fresh);
    return fresh;
}

// Ownership of the fresh queue passes to the holder of *queue; a negative old value means there
// was none to free.
void ReplaceQueue(int* queue, uint32_t* size, int fresh, uint32_t count) {
    if (*queue >= 0) QueueFree(*queue);
    *queue = fresh;
    *size = count;
}

}  // namespace detail

OleObjectPtr OleObjectReadBinary(const ByteSource& source, uint64_t available) {
    ObjectReader in(source, available);
    return ReadObject(in, 0);
}

OleObjectPtr OleObjectReadHex(OlePlacement& placement) {
    placement = OlePlacement{};
    int count = ParamDecRead();
    // The first number says how many placement values follow; fewer than five gives null before
    // any of them is read.
    if (count < 5) return nullptr;
    for (int i = 0; i < count; ++i) {
        int value = ParamDecRead();
        if (value < 0) break;  // the record ended
        // Values beyond those the placement holds are still read, so that the hex text starts at
        // the right place, and then dropped.
        if (i < static_cast<int>(placement.values.size())) placement.values[i] = value;
    }
    ByteSource hex = HexByteFromInput;
    return OleObjectReadBinary(hex);
}

void OleObjectWriteBinary(const OleObject& tree, const ByteSink& put) {
    WriteObject(tree, put);
}

void OleObjectWriteCode(const OleObject& tree, const OlePlacement& placement, const ByteSink& put) {
    detail::SinkWriter out(put);
    out.Begin(codes::EmbeddedObject);
    out.Dec(static_cast<int32_t>(placement.values.size()));
    for (int32_t value : placement.values)
        out.Dec(value);
    // Same layout as the binary form, each byte passed on as hex; the US written afterwards is
    // what HexCharFromInput takes as the end of the text.
    WriteObject(tree, [&out](int byte) { out.HexByte(byte); });
    out.Us();
    out.End();
}

}  // namespace pvx
