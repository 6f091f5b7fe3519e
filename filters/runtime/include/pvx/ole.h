// OLE 1.0 embedded and linked objects.
//
// A filter reads an object into an OleObject tree (from its binary form, or from the
// hexadecimal text of an EmbeddedObject record together with its placement), writes it back
// in binary or as an EmbeddedObject record, and, for a target that cannot hold objects,
// converts the object's data: a picture through a graphics filter, a document through the
// sibling filter of its format, whose intermediate output is copied inline.
//
// Binary layout, all integers little-endian: version (32 bits), kind (32 bits), then by kind:
//   0 nothing;
//   1 linked: class, topic (the linked file), item and network names, two reserved 16-bit
//     words, the update option (32 bits), the presentation object;
//   2 embedded: class, topic and item names, native data, the presentation object;
//   3, 5 presentation: class name, width (32 bits), then for kind 5 with width 0 a clipboard
//     format name, else the height (32 bits); the presentation data.
// A name is a 32-bit length (counting its NUL) and its bytes; data a 32-bit size and bytes.
//
// Object data lives in byte queues, so a tree belongs to the run that read it and must be
// freed within that run.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "pvx/byte_callbacks.h"

namespace pvx {

inline constexpr int kOleNone = 0;
inline constexpr int kOleLinked = 1;
inline constexpr int kOleEmbedded = 2;
inline constexpr int kOleStatic = 3;
inline constexpr int kOlePresentation = 5;
inline constexpr uint32_t kOleVersion = 0x0501;
inline constexpr uint32_t kOleVersionOld = 0x0201;

// Limits on what an object may claim: deeper nesting, or a longer name, is not an object.
inline constexpr int kOleMaxDepth = 8;
inline constexpr uint32_t kOleMaxName = 65536;
inline constexpr uint64_t kOleUnbounded = std::numeric_limits<uint64_t>::max();

// Where an object stands in the document: five values (the second and third the object's
// own size, the fourth and fifth the size it is shown at), two that default to 1000 and two
// that default to 1440.
struct OlePlacement {
    std::array<int32_t, 9> values = {8, 0, 0, 0, 0, 1000, 1000, 1440, 1440};
};

struct OleObject {
    OleObject() = default;
    ~OleObject();
    OleObject(const OleObject&) = delete;
    OleObject& operator=(const OleObject&) = delete;

    uint32_t version = kOleVersion;
    int kind = kOleNone;
    // Names as stored: their bytes, the terminating NUL included when the object has one.
    std::string class_name;
    std::string topic;
    std::string item;
    std::string network;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t update_option = 0;
    int native_queue = -1;  // embedded objects; -1 when there is no data
    uint32_t native_size = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string format_name;  // kind 5 with width 0
    int presentation_queue = -1;
    uint32_t presentation_size = 0;
    std::unique_ptr<OleObject> presentation;  // kinds 1 and 2
};
using OleObjectPtr = std::unique_ptr<OleObject>;

// A new node: kinds 0-3 and 5 (null for any other); the names each get their NUL.
OleObjectPtr OleObjectNew(int kind, const char* class_name, const char* topic, const char* item);
// The object whose binary form source delivers; null when it is none (a bad version, an
// end before the object does, a length beyond what remains, nesting too deep). available,
// when known, is how many bytes the object may take at most.
OleObjectPtr OleObjectReadBinary(const ByteSource& source, uint64_t available = kOleUnbounded);
// The object of an EmbeddedObject record whose ESC, GS and letters the caller has read, with
// its placement; from the run's input stream. Null when it cannot be read; the caller skips
// the rest of the record.
OleObjectPtr OleObjectReadHex(OlePlacement& placement);
void OleObjectWriteBinary(const OleObject& tree, const ByteSink& put);
// The whole EmbeddedObject record: the placement and the binary form as hex digits.
void OleObjectWriteCode(const OleObject& tree, const OlePlacement& placement, const ByteSink& put);
uint64_t OleObjectSize(const OleObject& tree);
void OleObjectFree(OleObjectPtr& tree);

int OleObjectKind(const OleObject* node);      // 0 without node
int OleObjectIsLinked(const OleObject* node);  // 1, 0, or -1 without node
// The names (up to their NUL), or null for kinds without them.
const char* OleObjectClassName(const OleObject* node);
const char* OleObjectTopic(const OleObject* node);
const char* OleObjectItem(const OleObject* node);
// Of the presentation part (the child of kinds 1 and 2).
uint32_t OlePresentationWidth(const OleObject* node);
uint32_t OlePresentationHeight(const OleObject* node);  // 0 for kind 5 with width 0
const char* OlePresentationFormatName(const OleObject* node);

// Native data of an embedded object and presentation data. Write hands every byte to put
// (the data stays in the tree); Read replaces the data with everything source delivers.
uint32_t OleNativeSize(const OleObject* node);
void OleNativeWrite(const OleObject* node, const ByteSink& put);
int OleNativeRead(OleObject* node, const ByteSource& source);  // 0; -1; 8 no queue
uint32_t OlePresentationSize(const OleObject* node);
void OlePresentationWrite(const OleObject* node, const ByteSink& put);
int OlePresentationRead(OleObject* node, const ByteSource& source);

// The data into a new file (created exclusively; a temporary of the run): 0; -1 failure; 8
// no memory. A linked object's native data is its linked file, read only where a document
// may name files. The presentation of a "METAFILEPICT" part leaves out its 8-byte header; a
// "DIB" part becomes a bitmap file. With "/GVRH" or "/GER" the data is preceded by the
// picture file header of its format.
int OleNativeToFile(const OleObject* node, const char* file, const OlePlacement* placement);
int OlePresentationToFile(const OleObject* node, const char* file, const OlePlacement* placement);
// The data replaced by the bytes of a file. A linked object's file is never written: -1.
int OleNativeFromFile(OleObject* node, const char* file);
int OlePresentationFromFile(OleObject* node, const char* file);

// Converts the object's data into intermediate records given to put: a picture through its
// graphics filter, a document through its sibling filter. 0; -1 when no data could be
// written to a file; 8 no memory.
int OleObjectConvertCore(const OleObject& tree, const OlePlacement* placement, const ByteSink& put,
                         bool presentation_first);
int OleObjectConvertNative(const OleObject& tree, const ByteSink& put);
int OleObjectConvertPresentation(const OleObject& tree, const ByteSink& put);
int OleObjectConvertNativeAt(const OleObject& tree, const OlePlacement& placement,
                             const ByteSink& put);
int OleObjectConvertPresentationAt(const OleObject& tree, const OlePlacement& placement,
                                   const ByteSink& put);
// The picture records of a graphic in data_file; 0, or -1 when no graphics filter ran.
int OleEmitGraphic(const OleObject& tree, const OlePlacement* placement, const ByteSink& put,
                   const std::string& data_file, const std::string& output_file, int filter,
                   int id);
int OleEmitPictureHeader(const OleObject& tree, const OlePlacement* placement, int filter,
                         const ByteSink& put);

}  // namespace pvx
