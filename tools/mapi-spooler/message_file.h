// Message files: one "key: value" line each, read into a MAPI message.
#pragma once

#include <string>
#include <vector>

#include "mapi/mapi.h"

namespace spooler {

struct Address {
    ULONG recipient_type = MAPI_TO;
    std::string type, name, address;
};

struct MessageFile {
    std::vector<Address> recipients;
    std::vector<Address> reply_to;
    std::string subject;
    bool has_subject = false;
    bool has_priority = false;
    LONG priority = PRIO_NORMAL;
    std::string text, rtf;  // file contents
    bool has_text = false, has_rtf = false;
    struct Attachment {
        bool by_value;
        std::string path, bytes;
    };
    std::vector<Attachment> attachments;
};

// Reads a message file; false with a reason on error.
bool ReadMessageFile(const std::string& path, MessageFile* file, std::string* error);
// A new message of the file's contents, sent by the identity's entry; its recipient table
// waits table_delay_ms before each batch.
HRESULT BuildMessage(const MessageFile& file, const SBinary& sender, ULONG table_delay_ms,
                     IMessage** message);

}  // namespace spooler
