// Message files: "to:", "cc:", "bcc:" and "reply-to:" take "TYPE NAME <ADDRESS>"; "subject:",
// "priority: urgent|normal|nonurgent", "text: FILE", "rtf: FILE" (compressed here),
// "attach: FILE" (by value) and "attach-ref: FILE" (by reference).
#include "message_file.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "mapi/standin.h"

namespace spooler {

namespace {

// Reads the file in binary, so line ends and zero bytes arrive unchanged. Only a file that cannot
// be opened gives false; an empty one gives an empty string and true.
bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return true;
}

// Cuts at the first blank and at the last "<" and ">", so the name may hold blanks and even a "<".
// "FAX Ann Lee <1234>" has them at 3, 12 and 17: type "FAX", name "Ann Lee " with its end blank
// then dropped, address "1234". The name may be empty, and text after ">" is ignored.
bool ParseAddress(const std::string& text, Address* a) {
    const size_t blank = text.find(' ');
    const size_t open = text.rfind('<');
    const size_t close = text.rfind('>');
    if (blank == std::string::npos || open == std::string::npos || close == std::string::npos ||
        open < blank || close < open)
        return false;
    a->type = text.substr(0, blank);
    a->name = text.substr(blank + 1, open - blank - 1);
    while (!a->name.empty() && a->name.back() == ' ')
        a->name.pop_back();
    a->address = text.substr(open + 1, close - open - 1);
    return !a->type.empty();
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Does not copy the text: the property points into the caller's string, which must stay alive and
// unchanged until SetProps or ModifyRecipients has returned. The cast is there because the
// property union has no const pointers. Binary below borrows its bytes in the same way.
SPropValue Text(ULONG tag, const std::string& text) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.lpszA = const_cast<char*>(text.c_str());
    return v;
}
SPropValue Long(ULONG tag, LONG value) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.l = value;
    return v;
}
SPropValue Binary(ULONG tag, const void* bytes, size_t size) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.bin.cb = static_cast<ULONG>(size);
    v.Value.bin.lpb = static_cast<BYTE*>(const_cast<void*>(bytes));
    return v;
}

}  // namespace

// Adds to *file line by line, so it expects a fresh one, and on failure what was read so far stays
// in it. Repeated address and attach lines add up, while a repeated subject, priority, text or rtf
// replaces the earlier one.
bool ReadMessageFile(const std::string& path, MessageFile* file, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Files with CR LF line ends keep the CR after getline; left there, it would become part
        // of a path or an address.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Only the first colon separates, so a subject or path may contain more of them.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            *error = "line " + std::to_string(number) + ": no key";
            return false;
        }
        const std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        Address a;
        bool ok = true;
        if (key == "to" || key == "cc" || key == "bcc") {
            a.recipient_type = key == "to" ? MAPI_TO : key == "cc" ? MAPI_CC : MAPI_BCC;
            ok = ParseAddress(value, &a);
            if (ok) file->recipients.push_back(a);
        } else if (key == "reply-to") {
            ok = ParseAddress(value, &a);
            if (ok) file->reply_to.push_back(a);
        } else if (key == "subject") {
            file->subject = value;
            file->has_subject = true;
        } else if (key == "priority") {
            file->has_priority = true;
            if (value == "urgent")
                file->priority = PRIO_URGENT;
            else if (value == "nonurgent")
                file->priority = PRIO_NONURGENT;
            else if (value == "normal")
                file->priority = PRIO_NORMAL;
            else
                ok = false;
        } else if (key == "text") {
            // The path is opened as written, so a relative one is taken from the working directory
            // and not from the message file's own.
            ok = ReadWhole(value, &file->text);
            file->has_text = ok;
        } else if (key == "rtf") {
            ok = ReadWhole(value, &file->rtf);
            file->has_rtf = ok;
        } else if (key == "attach" || key == "attach-ref") {
            MessageFile::Attachment at{key == "attach", value, ""};
            // For attach-ref only the path is kept; a file that does not exist goes unnoticed
            // here.
            if (at.by_value) ok = ReadWhole(value, &at.bytes);
            if (ok) file->attachments.push_back(at);
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": cannot use \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// Sets the message's own properties, then its recipients, then its attachments. *result stays null
// until all of it has worked; each failure on the way releases the half-built message, and on
// success the caller owns the reference.
HRESULT BuildMessage(const MessageFile& file, const SBinary& sender, ULONG table_delay_ms,
                     IMessage** result) {
    *result = nullptr;
    IMessage* message = nullptr;
    HRESULT r = mapistub::MessageCreate(&message, table_delay_ms);
    if (r != S_OK) return r;
    std::vector<SPropValue> props;
    if (file.has_subject) props.push_back(Text(PR_SUBJECT, file.subject));
    if (file.has_priority) props.push_back(Long(PR_PRIORITY, file.priority));
    if (file.has_text) props.push_back(Text(PR_BODY, file.text));
    if (sender.cb > 0) props.push_back(Binary(PR_SENDER_ENTRYID, sender.lpb, sender.cb));
    // Reply recipients as a FLATENTRYLIST of one-off entries.
    std::string flat;
    if (!file.reply_to.empty()) {
        std::string entries;
        for (const Address& a : file.reply_to) {
            ULONG size = 0;
            BYTE* entry = nullptr;
            r = mapistub::OneOffCreate(a.name.c_str(), a.type.c_str(), a.address.c_str(), &size,
                                       &entry);
            if (r != S_OK) {
                message->Release();
                return r;
            }
            // Each entry is its unpadded size in 4 bytes, its bytes, then zeros up to the next
            // multiple of 4. A size of 10 gets 2 zeros and takes 16 bytes in all; a size of 8 gets
            // none, which is what the outer % 4 is for.
            entries.append(reinterpret_cast<const char*>(&size), 4);
            entries.append(reinterpret_cast<const char*>(entry), size);
            entries.append((4 - size % 4) % 4, '\0');
            MAPIFreeBuffer(entry);
        }
        const uint32_t count = static_cast<uint32_t>(file.reply_to.size());
        const uint32_t bytes = static_cast<uint32_t>(entries.size());
        // The list starts with the number of entries and the length of all that follows, size
        // fields and padding included.
        flat.append(reinterpret_cast<const char*>(&count), 4);
        flat.append(reinterpret_cast<const char*>(&bytes), 4);
        flat += entries;
        // flat is declared outside this block because the property points at its bytes until
        // SetProps below.
        props.push_back(Binary(PR_REPLY_RECIPIENT_ENTRIES, flat.data(), flat.size()));
    }
    ULONG rtf_size = 0;
    BYTE* rtf = nullptr;
    if (file.has_rtf) {
        r = mapistub::RtfCompress(reinterpret_cast<const BYTE*>(file.rtf.data()),
                                  static_cast<ULONG>(file.rtf.size()), true, &rtf_size, &rtf);
        if (r != S_OK) {
            message->Release();
            return r;
        }
        props.push_back(Binary(PR_RTF_COMPRESSED, rtf, rtf_size));
    }
    r = message->SetProps(static_cast<ULONG>(props.size()), props.data(), nullptr);
    // Freed only now because a property pointed into it, and before the check so that a failed
    // SetProps does not leak it.
    if (rtf != nullptr) MAPIFreeBuffer(rtf);
    if (r != S_OK) {
        message->Release();
        return r;
    }
    // Recipients.
    std::vector<std::vector<SPropValue>> rows;
    for (const Address& a : file.recipients) {
        SPropValue responsible{};
        responsible.ulPropTag = PR_RESPONSIBILITY;
        // Starts at 0, so a 1 read from the recipient table later was set after the message was
        // built.
        responsible.Value.b = 0;
        rows.push_back({Text(PR_DISPLAY_NAME, a.name), Text(PR_ADDRTYPE, a.type),
                        Text(PR_EMAIL_ADDRESS, a.address),
                        Long(PR_RECIPIENT_TYPE, static_cast<LONG>(a.recipient_type)), responsible});
    }
    if (!rows.empty()) {
        // An ADRLIST ends in a variable number of entries, so its size is worked out from the row
        // count. The list only borrows: block owns the entries and rows the values, and both
        // outlive ModifyRecipients. The pointers are taken once rows is complete, since it no
        // longer changes then.
        std::vector<char> block(CbNewADRLIST(static_cast<ULONG>(rows.size())));
        auto* list = reinterpret_cast<ADRLIST*>(block.data());
        list->cEntries = static_cast<ULONG>(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            list->aEntries[i].ulReserved1 = 0;
            list->aEntries[i].cValues = static_cast<ULONG>(rows[i].size());
            list->aEntries[i].rgPropVals = rows[i].data();
        }
        r = message->ModifyRecipients(MODRECIP_ADD, list);
        if (r != S_OK) {
            message->Release();
            return r;
        }
    }
    for (const MessageFile::Attachment& at : file.attachments) {
        ULONG number = 0;
        IAttach* attach = nullptr;
        r = message->CreateAttach(nullptr, 0, &number, &attach);
        if (r != S_OK) {
            message->Release();
            return r;
        }
        // Kept in a variable of its own because the property built from it holds only a pointer.
        const std::string name = BaseName(at.path);
        std::vector<SPropValue> values = {
            Long(PR_ATTACH_METHOD,
                 static_cast<LONG>(at.by_value ? ATTACH_BY_VALUE : ATTACH_BY_REFERENCE)),
            Text(PR_ATTACH_FILENAME, name), Text(PR_ATTACH_PATHNAME, at.path),
            Long(PR_RENDERING_POSITION, -1)};
        if (at.by_value)
            values.push_back(Binary(PR_ATTACH_DATA_BIN, at.bytes.data(), at.bytes.size()));
        r = attach->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr);
        // The attachment is saved only if its properties were accepted, and released in either
        // case before the result is checked.
        if (r == S_OK) r = attach->SaveChanges(0);
        attach->Release();
        if (r != S_OK) {
            message->Release();
            return r;
        }
    }
    *result = message;
    return S_OK;
}

}  // namespace spooler
