// The body stream: an IStream over one item of a draft, through which the send path copies a
// message's body and attachment data chunk by chunk.
#pragma once

#include "xpp.h"

namespace xpp {

// The record of one attachment (or item) the stream writes.
struct AttachmentRecord {
    uint32_t kind;  // 6: an attachment
    char format[64];
    char file_name[256];
    char path[256];
    char temp_name[256];
    uint32_t counters[3];
    uint16_t number;
    uint16_t method;
    uint32_t total;
    uint16_t written;
};

enum BodyMode : uint32_t {
    kModeText = 0,
    kModeRtf = 1,
    kModeAttachment = 2,
    kModeRecord = 3,
    kModeCd = 4,
    kModeRaw = 5,
    kModeDiscard = 6,
};
inline constexpr uint32_t kItemBody = 62;
inline constexpr uint32_t kItemAttachment = 6;

class BodyStream;

struct BodyStreamArgs {
    const IID* iid = nullptr;
    uint32_t mode = kModeText;
    uint32_t write = 1;
    uint32_t item_kind = kItemBody;
    AttachmentRecord* record = nullptr;
    IMAPISupport* support = nullptr;
    Allocators allocators;
    MailHandle session = 0;
    MailHandle target = 0;
};

HRESULT BodyStreamCreate(const BodyStreamArgs& args, IStream** stream);
// The hand-over between the staging stream and the body stream of an RTF body.
void BodyStreamTakeFromFile(IStream* stream);
void BodyStreamHandOverName(IStream* stream, char* name, size_t size);
void BodyStreamSetHandOverName(IStream* stream, const char* name);

}  // namespace xpp
