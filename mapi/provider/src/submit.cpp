// The send path: SubmitMessage turns the spooler's message into a draft of the user's mail
// file (recipients for this transport, sender, reply recipients, subject, priority, body and
// attachments by value) and sends it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "body_stream.h"
#include "vlcore/vlcore.h"

namespace xpp {

namespace {

// Sets both the size of the stack buffer in CopyChunks and the mark for a short read, which ends
// the copy.
constexpr ULONG kChunk = 5000;
// Also the number of rows asked of QueryRows at a time, so one full batch adds at most one growth
// step to the list.
constexpr ULONG kListGrowth = 20;
constexpr ULONG kTextRoom = 80;  // 79 characters and the NUL
constexpr uint32_t kEntryTypeSender = 26;
constexpr uint32_t kSelectorSender = 34;
constexpr uint32_t kSelectorInReplyTo = 40;
constexpr uint32_t kSelectorSubject = 91;
constexpr uint32_t kSelectorPriority = 71;

// The recipient list being built: an ADRLIST that grows by 20 rows.
struct RecipientList {
    // Borrowed: the allocators must outlive the list, because the destructor frees through them.
    const Allocators* a;
    ULONG capacity = 0;
    ADRLIST* list = nullptr;
    // The list owns its rows, so a copy of this struct would free them twice; it is handed on by
    // pointer.
    ~RecipientList() { Free(); }
    // Frees the value array of each row before the block that points to them. Clearing list and
    // capacity makes a second call do nothing and lets Append start over.
    void Free() {
        if (list == nullptr) return;
        for (ULONG i = 0; i < list->cEntries; ++i)
            if (list->aEntries[i].rgPropVals != nullptr) a->free(list->aEntries[i].rgPropVals);
        a->free(list);
        list = nullptr;
        capacity = 0;
    }
    // Takes the row's values over (on failure too).
    HRESULT Append(SRow* row) {
        // Capacity starts at 0, so the first row allocates room for 20, the 21st for 40, the 41st
        // for 60.
        if (list == nullptr || list->cEntries == capacity) {
            void* block = nullptr;
            HRESULT r =
                a->allocate(static_cast<ULONG>(CbNewADRLIST(capacity + kListGrowth)), &block);
            // The members have not been touched yet, so after a failed allocation the earlier rows
            // are still owned and freed by the destructor. Only the new row's values are given up
            // here.
            if (r != S_OK) {
                a->free(row->lpProps);
                row->lpProps = nullptr;
                return r;
            }
            auto* grown = static_cast<ADRLIST*>(block);
            // The zeroed block gives the first list a cEntries of 0, which the index below relies
            // on.
            std::memset(grown, 0, CbNewADRLIST(capacity + kListGrowth));
            if (list != nullptr) {
                // Copies the row count and the pointers to the value arrays, not the values. Only
                // the old block is then freed; calling Free here would destroy arrays that the new
                // block still points to.
                std::memcpy(grown, list, CbNewADRLIST(list->cEntries));
                a->free(list);
            }
            list = grown;
            capacity += kListGrowth;
        }
        ADRENTRY& e = list->aEntries[list->cEntries++];
        e.ulReserved1 = 0;
        e.cValues = row->cValues;
        e.rgPropVals = row->lpProps;
        // The list owns the values from here on. Clearing the row's pointer keeps the FreeProws of
        // the row set from freeing them a second time.
        row->lpProps = nullptr;
        return S_OK;
    }
};

// The index of the last value of the tag, or -1.
int FindProp(const SPropValue* values, ULONG count, ULONG tag) {
    // Compares whole tags, type included, so a property that came back as PT_ERROR counts as
    // missing.
    if (values == nullptr) return -1;
    for (ULONG i = count; i > 0; --i)
        if (values[i - 1].ulPropTag == tag) return static_cast<int>(i - 1);
    return -1;
}

// The result points into the values and is valid only until they are freed; callers copy what they
// keep.
const char* TextOf(const SPropValue* values, ULONG count, ULONG tag) {
    const int i = FindProp(values, count, tag);
    return i >= 0 && values[i].Value.lpszA != nullptr ? values[i].Value.lpszA : nullptr;
}

// Copies a stream into another in chunks; the bytes written, or a failed Write's result.
HRESULT CopyChunks(IStream* from, IStream* to, ULONG* total) {
    *total = 0;
    char chunk[kChunk];
    for (;;) {
        ULONG got = 0;
        HRESULT r = from->Read(chunk, kChunk, &got);
        if (r != S_OK || got == 0) return S_OK;
        // Keeps a stream that reports more than it was asked for from making Write read past the
        // buffer.
        if (got > kChunk) got = kChunk;
        ULONG written = 0;
        r = to->Write(chunk, got, &written);
        if (r != S_OK) return r;
        *total += written;
        // A short read is taken as the end. 12000 bytes go as 5000, 5000 and 2000 with no fourth
        // read; exactly 10000 need a third read that returns nothing.
        if (got < kChunk) return S_OK;
    }
}

}  // namespace

// Turns an entry identifier into "name[address]" (127 characters at most); false when the
// entry cannot be opened or read.
static bool EntryIdToText(Logon* logon, const SBinary& entry, char* text) {
    // Emptied first, so a failure leaves an empty string; Submit tests the first character to
    // choose the sender. The caller must provide 128 bytes.
    text[0] = '\0';
    IUnknown* unknown = nullptr;
    ULONG type = 0;
    HRESULT r = logon->support->OpenEntry(entry.cb, entry.lpb, nullptr, 0, &type, &unknown);
    if (r != S_OK || unknown == nullptr) {
        logon->error.Record(r, kTextGetProps);
        return false;
    }
    auto* prop = static_cast<IMAPIProp*>(unknown);
    SizedSPropTagArray<2> tags = {2, {PR_DISPLAY_NAME, PR_EMAIL_ADDRESS}};
    ULONG count = 0;
    SPropValue* values = nullptr;
    r = prop->GetProps(tags.get(), 0, &count, &values);
    bool ok = false;
    // A warning is let through: a property that is missing comes back as an error value, TextOf
    // does not find it, and its part stays empty, as in "Ann[]".
    if (MapiFailed(r) || values == nullptr || count != 2) {
        logon->error.Record(r, kTextGetProps);
    } else {
        const char* name = TextOf(values, count, PR_DISPLAY_NAME);
        const char* address = TextOf(values, count, PR_EMAIL_ADDRESS);
        std::snprintf(text, 128, "%s[%s]", name != nullptr ? name : "",
                      address != nullptr ? address : "");
        ok = true;
    }
    if (values != nullptr) MAPIFreeBuffer(values);
    prop->Release();
    return ok;
}

// Recipients: the rows of this transport's address type are written into the draft and
// taken (their PR_RESPONSIBILITY set); others are written by name only.
static HRESULT RecipientsToDraft(Logon* logon, IMAPITable* table, MailHandle draft,
                                 RecipientList* taken) {
    SPropTagArray* all = nullptr;
    // The full column set is needed because the rows go back through ModifyRecipients, which
    // replaces all the properties of a recipient with those in the entry.
    HRESULT r = table->QueryColumns(TBL_ALL_COLUMNS, &all);
    if (r != S_OK || all == nullptr) {
        logon->error.Record(r, kTextTable);
        return MapiFailed(r) ? r : MAPI_E_CALL_FAILED;
    }
    // The report text is asked for only when the table has it; PR_NULL otherwise holds its place
    // among the seven fixed columns.
    const ULONG report = [&] {
        for (ULONG i = 0; i < all->cValues; ++i)
            if (all->aulPropTag[i] == PR_REPORT_TEXT) return PR_REPORT_TEXT;
        return PR_NULL;
    }();
    // PR_ROWID must be among the columns: ModifyRecipients uses it to tell which recipient an
    // entry stands for.
    const ULONG first[7] = {PR_ROWID,          PR_EMAIL_ADDRESS, PR_RESPONSIBILITY, report,
                            PR_RECIPIENT_TYPE, PR_ADDRTYPE,      PR_DISPLAY_NAME};
    std::vector<ULONG> columns(first, first + 7);
    // Adds the table's other columns behind the fixed ones, skipping those already listed so that
    // none is asked for twice.
    for (ULONG i = 0; i < all->cValues; ++i) {
        bool known = false;
        for (ULONG c : columns)
            if (c == all->aulPropTag[i]) known = true;
        if (!known) columns.push_back(all->aulPropTag[i]);
    }
    MAPIFreeBuffer(all);
    // An SPropTagArray is a count followed by its tags, all ULONG, so a vector can stand in for
    // it. With 10 columns the block has 11 elements and block[0] is 10.
    std::vector<ULONG> block(columns.size() + 1);
    block[0] = static_cast<ULONG>(columns.size());
    std::memcpy(block.data() + 1, columns.data(), columns.size() * sizeof(ULONG));
    r = table->SetColumns(reinterpret_cast<const SPropTagArray*>(block.data()), 0);
    if (r != S_OK) {
        logon->error.Record(r, kTextTable);
        return r;
    }
    // Each pass reads on from where the last one stopped; an empty row set marks the end of the
    // table.
    for (;;) {
        SRowSet* rows = nullptr;
        r = table->QueryRows(kListGrowth, 0, &rows);
        if (r != S_OK || rows == nullptr) {
            logon->error.Record(r, kTextTable);
            return MapiFailed(r) ? r : MAPI_E_CALL_FAILED;
        }
        if (rows->cRows == 0) {
            FreeProws(rows);
            break;
        }
        for (ULONG i = 0; i < rows->cRows; ++i) {
            // Asked once per recipient, so a long list can be cancelled midway. Rows taken so far
            // are freed by the RecipientList in Submit, and its Exit closes the draft.
            if (logon->Yield(0) == MAPI_W_CANCEL_MESSAGE) {
                logon->error.Record(MAPI_W_CANCEL_MESSAGE, kTextCancelled);
                FreeProws(rows);
                return MAPI_W_CANCEL_MESSAGE;
            }
            SRow& row = rows->aRow[i];
            const SPropValue* v = row.lpProps;
            const ULONG n = row.lpProps != nullptr ? row.cValues : 0;
            MailRecipientEntry entry{};
            // Two separate decisions follow: take means this transport answers for the recipient,
            // write means the draft lists it. A recipient can be written without being taken.
            bool take = true;
            const char* type = TextOf(v, n, PR_ADDRTYPE);
            // The responsibility column, whatever it holds now (a PT_ERROR as well).
            int responsibility = -1;
            for (ULONG k = 0; k < n; ++k)
                if (PROP_ID(v[k].ulPropTag) == PROP_ID(PR_RESPONSIBILITY))
                    responsibility = static_cast<int>(k);
            // The full tag is checked before the flag is read, since a PT_ERROR value keeps an
            // error code in the same union.
            const bool already = responsibility >= 0 &&
                                 v[responsibility].ulPropTag == PR_RESPONSIBILITY &&
                                 v[responsibility].Value.b != 0;
            if (type != nullptr && CoreStrCompare(type, kAddressType) == 0) {
                entry.name_kind = MAIL_ADDRESS_ROUTED;
                entry.address_kind = MAIL_ADDRESS_ROUTED;
                // Someone has already accepted this recipient, so it is listed in the draft but
                // not claimed again.
                if (already) take = false;
            } else {
                entry.name_kind = MAIL_ADDRESS_NOT_TEXT;
                entry.address_kind = MAIL_ADDRESS_NOT_TEXT;
                take = false;
            }
            // Also the class of a recipient whose row has no PR_RECIPIENT_TYPE.
            uint32_t recipient_class = MAIL_CLASS_TO;
            const int type_at = FindProp(v, n, PR_RECIPIENT_TYPE);
            if (type_at >= 0) {
                const ULONG kind = v[type_at].Value.ul;
                // Removes the submitted flag to get at the class: 0x80000002 becomes 2, which is
                // MAPI_CC. The flag with no class beside it is not taken.
                const ULONG base = kind & ~MAPI_SUBMITTED;
                if (kind == MAPI_SUBMITTED)
                    take = false;
                else if (base == MAPI_CC)
                    recipient_class = MAIL_CLASS_CC;
                else if (base == MAPI_BCC)
                    recipient_class = MAIL_CLASS_BCC;
            }
            const char* name = TextOf(v, n, PR_DISPLAY_NAME);
            // Without a display name the recipient is neither written nor taken.
            bool write = name != nullptr;
            if (name != nullptr) {
                CopyCut(entry.name, kTextRoom, name);
                const size_t length = std::strlen(entry.name);
                // Only the first character is tested. When it is a quote, the first and last
                // characters both become blanks, so 'Ann' still fills five positions.
                if (length > 0 && entry.name[0] == '\'') {
                    entry.name[0] = ' ';
                    if (length > 1) entry.name[length - 1] = ' ';
                }
            } else {
                take = false;
            }
            const char* address = TextOf(v, n, PR_EMAIL_ADDRESS);
            // With no address the entry falls back to a name that is not routed, even if its
            // address type matched above.
            if (address == nullptr) {
                entry.name_kind = MAIL_ADDRESS_NOT_TEXT;
                entry.address_kind = MAIL_ADDRESS_NOT_TEXT;
                take = false;
            } else if (std::strlen(address) >= kTextRoom) {
                // A cut address could route to someone else: the recipient is left out.
                write = false;
                take = false;
            } else {
                // The terminating NUL is not copied; the entry was zeroed and the text is at most
                // 79 characters, so one already follows it.
                std::memcpy(entry.address, address, std::strlen(address));
            }
            // The tag is written along with the value because the column may have arrived as
            // PT_ERROR. The union is cleared first so nothing of the error code remains. On a row
            // that is not taken the change is lost with the row set.
            if (responsibility >= 0) {
                row.lpProps[responsibility].ulPropTag = PR_RESPONSIBILITY;
                row.lpProps[responsibility].Value = PropValueUnion{};
                row.lpProps[responsibility].Value.b = take ? 1 : 0;
            }
            if (write) {
                MailResult m = MailAddRecipient(draft, recipient_class, &entry, -1);
                if (m != MAIL_OK && m != MAIL_BAD_ARGUMENT) {
                    logon->error.Record(MAPI_E_EXTENDED_ERROR, m);
                    FreeProws(rows);
                    return MAPI_E_EXTENDED_ERROR;
                }
            }
            // A row without the responsibility column cannot carry the mark back to the message,
            // so it is not taken.
            if (take && responsibility >= 0) {
                // Empties the row whether it succeeds or fails, so every path can free the row set
                // as usual. The pointers name, type and address now belong to the list's copy.
                r = taken->Append(&row);
                if (r != S_OK) {
                    logon->error.Record(r, kTextNoMemory);
                    FreeProws(rows);
                    return r;
                }
            }
        }
        FreeProws(rows);
    }
    // Submit turns this result into success: rows written by name only are no reason to send.
    if (taken->list == nullptr || taken->list->cEntries == 0) {
        logon->error.Record(MAPI_E_NO_RECIPIENTS, kTextNoRecipients);
        return MAPI_E_NO_RECIPIENTS;
    }
    return S_OK;
}

// Reply recipients from a FLATENTRYLIST, each entry bounded by the bytes left.
static HRESULT ReplyRecipients(Logon* logon, const SBinary& value, MailHandle draft) {
    const BYTE* p = value.lpb;
    // A null pointer counts as size 0 and is refused by the same check as a list that is too
    // short.
    const ULONG size = p != nullptr ? value.cb : 0;
    uint32_t count = 0;
    uint32_t bytes = 0;
    if (size >= kFlatEntryListHeader) {
        // Copied rather than read through a pointer, as the bytes need not be aligned.
        std::memcpy(&count, p, 4);
        std::memcpy(&bytes, p + 4, 4);
    }
    // The header test comes first so that the subtraction cannot wrap. Every entry is reckoned at
    // 16 bytes or more: 3 entries in 40 bytes are refused, since 40 / 16 gives 2. A bad list is
    // recorded, but the message still goes out.
    if (size < kFlatEntryListHeader || count == 0 || bytes > size - kFlatEntryListHeader ||
        bytes / 16 < count) {
        logon->error.Record(S_OK, kTextBadParameter);
        return S_OK;
    }
    // The offset never passes end, which keeps each end - at below from wrapping.
    size_t at = kFlatEntryListHeader;
    const size_t end = kFlatEntryListHeader + bytes;
    // The item holds one text: every reply recipient goes into it, none replaces another.
    std::string replies;
    // Every way out of the loop ends here, so entries read before a damaged one still reach the
    // draft. An empty text sets nothing.
    auto flush = [&]() -> HRESULT {
        if (replies.empty()) return S_OK;
        // Longer texts are cut at 65520 bytes, possibly in the middle of an entry.
        if (replies.size() > 0xFFF0) replies.resize(0xFFF0);
        MailResult m = MailSetAttribute(draft, kSelectorInReplyTo, 1,
                                        static_cast<uint32_t>(replies.size()), replies.c_str());
        if (m != MAIL_OK) {
            logon->error.Record(MAPI_E_EXTENDED_ERROR, m);
            return MAPI_E_EXTENDED_ERROR;
        }
        return S_OK;
    };
    // Each round uses up at least the four bytes of the size field, so a count that is too high
    // ends at the first check.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry_size = 0;
        if (end - at < 4) {
            logon->error.Record(S_OK, kTextBadParameter);
            return flush();
        }
        std::memcpy(&entry_size, p + at, 4);
        at += 4;
        // Compared with the bytes left instead of adding to the offset, so a huge size cannot
        // overflow the sum.
        if (entry_size > end - at) {
            logon->error.Record(S_OK, kTextBadParameter);
            return flush();
        }
        SBinary entry{entry_size, const_cast<BYTE*>(p + at)};
        char text[128];
        // An entry that cannot be resolved is left out; EntryIdToText has already recorded the
        // error.
        if (EntryIdToText(logon, entry, text)) {
            if (!replies.empty()) replies += ", ";
            replies += text;
        }
        // Entries start on multiples of four, counted from the first: a size of 21 moves on by 24.
        // The last entry may lack its padding, so the step is limited to what is left.
        const size_t padded = (static_cast<size_t>(entry_size) + 3) & ~size_t{3};
        at += padded < end - at ? padded : end - at;
    }
    return flush();
}

// Attachments by value, each through an attachment stream; one that fails or is not by value
// is recorded and skipped, and the later ones are still sent.
static void AttachmentsToDraft(Logon* logon, IMessage* message, MailHandle draft) {
    IMAPITable* table = nullptr;
    HRESULT r = message->GetAttachmentTable(0, &table);
    if (r != S_OK || table == nullptr) {
        logon->error.Record(r, kTextTable);
        return;
    }
    ULONG rows_count = 0;
    // One tag list serves twice: as the table's columns and as the properties read from each
    // opened attachment.
    SizedSPropTagArray<9> columns = {
        9,
        {PR_ATTACH_NUM, PR_RENDERING_POSITION, PR_OBJECT_TYPE, PR_ATTACH_METHOD, PR_ATTACH_DATA_BIN,
         PR_ATTACH_PATHNAME, PR_ATTACH_FILENAME, PR_ATTACH_RENDERING, PR_ATTACH_TAG}};
    if (table->GetRowCount(0, &rows_count) != S_OK || rows_count == 0) {
        table->Release();
        return;
    }
    r = table->SetColumns(columns.get(), 0);
    if (r != S_OK) {
        logon->error.Record(r, kTextTable);
        table->Release();
        return;
    }
    for (;;) {
        SRowSet* rows = nullptr;
        // The query moves the table on by one row, so each continue below goes to the next
        // attachment and cannot loop on a bad one.
        r = table->QueryRows(1, 0, &rows);
        if (r != S_OK || rows == nullptr) {
            logon->error.Record(r, kTextTable);
            break;
        }
        if (rows->cRows == 0) {
            FreeProws(rows);
            break;
        }
        const int at = FindProp(rows->aRow[0].lpProps, rows->aRow[0].cValues, PR_ATTACH_NUM);
        const bool numbered = at >= 0;
        // The number is copied out before the row set is freed; nothing else of the row is used.
        const ULONG number = numbered ? rows->aRow[0].lpProps[at].Value.ul : 0;
        FreeProws(rows);
        if (!numbered) {
            logon->error.Record(MAPI_E_NOT_FOUND, kTextGetProps);
            continue;
        }
        IAttach* attach = nullptr;
        r = message->OpenAttach(number, nullptr, MAPI_BEST_ACCESS, &attach);
        if (r != S_OK || attach == nullptr) {
            logon->error.Record(r, kTextOpenAttachment);
            continue;
        }
        ULONG count = 0;
        SPropValue* values = nullptr;
        r = attach->GetProps(columns.get(), 0, &count, &values);
        if (MapiFailed(r) || values == nullptr) {
            logon->error.Record(r, kTextGetProps);
            attach->Release();
            continue;
        }
        // The stream is given a pointer to this record, so the record must live until the stream
        // is released at the end of the same pass.
        AttachmentRecord record{};
        record.kind = kItemAttachment;
        record.number = static_cast<uint16_t>(number);
        const int method_at = FindProp(values, count, PR_ATTACH_METHOD);
        // A missing method becomes 0, which is not ATTACH_BY_VALUE, so the attachment is recorded
        // and skipped below.
        record.method = static_cast<uint16_t>(method_at >= 0 ? values[method_at].Value.ul : 0);
        const char* file = TextOf(values, count, PR_ATTACH_FILENAME);
        const char* path = TextOf(values, count, PR_ATTACH_PATHNAME);
        if (file != nullptr) CopyCut(record.file_name, sizeof record.file_name, file);
        if (path != nullptr && record.method != ATTACH_BY_VALUE)
            CopyCut(record.path, sizeof record.path, path);
        // A by-value attachment is named by its file name, else by its path's file part.
        if (record.file_name[0] == '\0' && path != nullptr)
            CopyCut(record.file_name, sizeof record.file_name, CorePathFileName(path, nullptr));
        // Must come after the copies above, because file and path point into these values.
        MAPIFreeBuffer(values);
        if (record.file_name[0] == '\0' && record.path[0] == '\0') {
            logon->error.Record(MAPI_E_NOT_FOUND, kTextNoAttachmentName);
            attach->Release();
            continue;
        }
        // Tested after the name, so an attachment with neither a name nor a supported method is
        // recorded as nameless.
        if (record.method != ATTACH_BY_VALUE) {
            logon->error.Record(MAPI_E_NO_SUPPORT, kTextOpenAttachment);
            attach->Release();
            continue;
        }
        IUnknown* unknown = nullptr;
        r = attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unknown);
        if (r != S_OK || unknown == nullptr) {
            logon->error.Record(r, kTextSetProps);
            attach->Release();
            continue;
        }
        auto* data = static_cast<IStream*>(unknown);
        BodyStreamArgs args;
        args.mode = kModeAttachment;
        args.item_kind = kItemAttachment;
        args.record = &record;
        args.support = logon->support;
        args.allocators = logon->allocators;
        args.session = logon->session;
        args.target = draft;
        IStream* stream = nullptr;
        r = BodyStreamCreate(args, &stream);
        if (r != S_OK) {
            logon->error.Record(r, kTextGetProps);
        } else {
            ULONG total = 0;
            r = CopyChunks(data, stream, &total);
            // Commit is reached only after a complete copy. The chained assignment leaves r
            // holding whichever step failed, and the test after it depends on that.
            if (r != S_OK)
                logon->error.Record(r, kTextWriteFailed);
            else if ((r = stream->Commit(0)) != S_OK)
                logon->error.Record(r, kTextCreateAttachment);
            // An attachment that did not go in is not committed at the release either.
            if (r != S_OK) record.written = 1;
            stream->Release();
        }
        data->Release();
        attach->Release();
    }
    table->Release();
}

HRESULT Logon::SubmitMessage(ULONG flags, IMessage* message, ULONG* reference,
                             ULONG* return_parameter) {
    (void)reference;
    (void)return_parameter;
    // A failed exchange reloads code with the current status, so the busy test runs again on the
    // fresh value. Other bits changed meanwhile are kept, and only one of two competing callers
    // can set the flag.
    ULONG code = status_code.load();
    // One submission at a time: the flag is claimed, not just read.
    do {
        if ((code & STATUS_OUTBOUND_ACTIVE) != 0) {
            error.Record(S_OK, kTextBusy);
            // Returns without clearing the flag, which belongs to the submission still running.
            return MAPI_E_BUSY;
        }
    } while (!status_code.compare_exchange_weak(code, code | STATUS_OUTBOUND_ACTIVE));
    // The flag is already claimed here, so each return from this point on has to clear it;
    // otherwise every later submission would be refused as busy.
    if ((flags & MAPI_UNICODE) != 0 || message == nullptr || session == 0) {
        status_code &= ~STATUS_OUTBOUND_ACTIVE;
        return (flags & MAPI_UNICODE) != 0 ? MAPI_E_BAD_CHARWIDTH : MAPI_E_INVALID_PARAMETER;
    }
    HRESULT r = StatusRowUpdate(this);
    if (r != S_OK) {
        status_code &= ~STATUS_OUTBOUND_ACTIVE;
        return r;
    }
    Yield(1);
    r = Submit(message);
    // Cleared before the second update so that the status row is refreshed from the idle state.
    status_code &= ~STATUS_OUTBOUND_ACTIVE;
    HRESULT update = StatusRowUpdate(this);
    // A failed status update is reported only if the submission itself succeeded; its own error
    // comes first.
    if (r == S_OK && update != S_OK) r = update;
    return r;
}

HRESULT Logon::Submit(IMessage* message) {
    IMAPITable* table = nullptr;
    HRESULT r = message->GetRecipientTable(0, &table);
    if (r != S_OK || table == nullptr) {
        error.Record(r, kTextTable);
        return MapiFailed(r) ? r : MAPI_E_CALL_FAILED;
    }
    // Keeps ownership of the taken rows to the end; ModifyRecipients only borrows them.
    RecipientList taken{&allocators};
    MailHandle draft = 0;
    SPropValue* message_values = nullptr;
    SPropValue* sender_values = nullptr;
    // Cleans up on every return. It holds the addresses of the draft and value pointers, so it
    // sees what they contain at exit, not the zeros they start with.
    struct Exit {
        IMAPITable* table;
        MailHandle* draft;
        SPropValue** values[2];
        ~Exit() {
            table->Release();
            if (*draft != 0) MailMessageClose(*draft);
            for (SPropValue** v : values)
                if (*v != nullptr) MAPIFreeBuffer(*v);
        }
    } exit{table, &draft, {&message_values, &sender_values}};

    ULONG rows = 0;
    r = table->GetRowCount(0, &rows);
    if (r != S_OK) return r;
    if (rows == 0) {
        error.Record(MAPI_E_NO_RECIPIENTS, kTextNoRecipients);
        return MAPI_E_NO_RECIPIENTS;
    }
    MailResult m = MailDraftCreate(session, "VMC_MAIL", &draft);
    if (m != MAIL_OK) {
        // Whatever a failed create left in the handle must not be closed by Exit.
        draft = 0;
        error.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    r = RecipientsToDraft(this, table, draft, &taken);
    // No recipient is this transport's: nothing to send, and no failure.
    if (r == MAPI_E_NO_RECIPIENTS) return S_OK;
    if (r != S_OK) {
        // A cancel was already recorded inside RecipientsToDraft.
        if (r != MAPI_W_CANCEL_MESSAGE) error.Record(r, kTextTable);
        return r;
    }

    SizedSPropTagArray<4> message_tags = {
        4, {PR_CLIENT_SUBMIT_TIME, PR_SUBJECT, PR_PRIORITY, PR_BODY}};
    SizedSPropTagArray<3> sender_tags = {
        3, {PR_SENT_REPRESENTING_ENTRYID, PR_SENDER_ENTRYID, PR_REPLY_RECIPIENT_ENTRIES}};
    ULONG message_count = 0;
    ULONG sender_count = 0;
    // Warnings pass here too: a missing property is an error value that FindProp later reports as
    // absent.
    r = message->GetProps(message_tags.get(), 0, &message_count, &message_values);
    if (!MapiFailed(r) && message_values != nullptr)
        r = message->GetProps(sender_tags.get(), 0, &sender_count, &sender_values);
    if (MapiFailed(r) || message_values == nullptr || sender_values == nullptr) {
        error.Record(r, kTextGetProps);
        return MapiFailed(r) ? r : MAPI_E_CALL_FAILED;
    }

    // The sender: the one sent for, else the sender, else this logon's own address.
    char represented[128] = {};
    char sender[128] = {};
    int at = FindProp(sender_values, sender_count, PR_SENT_REPRESENTING_ENTRYID);
    // A failed lookup leaves the text empty, so the choice below moves on to the next candidate.
    if (at >= 0) EntryIdToText(this, sender_values[at].Value.bin, represented);
    at = FindProp(sender_values, sender_count, PR_SENDER_ENTRYID);
    if (at >= 0) EntryIdToText(this, sender_values[at].Value.bin, sender);
    MailRecipientEntry from{};
    from.entry_type = kEntryTypeSender;
    from.name_kind = MAIL_ADDRESS_ROUTED;
    from.address_kind = MAIL_ADDRESS_ROUTED;
    // The resolved text can have 127 characters, but the name field takes only the first 79.
    CopyCut(from.name, kTextRoom,
            represented[0] != '\0' ? represented
            : sender[0] != '\0'    ? sender
                                   : Profile(kEmailAddress));
    m = MailSetAttribute(draft, kSelectorSender, 1, sizeof from, &from);
    if (m != MAIL_OK) {
        error.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    at = FindProp(sender_values, sender_count, PR_REPLY_RECIPIENT_ENTRIES);
    if (at >= 0) {
        r = ReplyRecipients(this, sender_values[at].Value.bin, draft);
        // Bad entries do not lead here; only a failure to set the collected text stops the
        // submission.
        if (r != S_OK) return r;
    }
    if (const char* subject = TextOf(message_values, message_count, PR_SUBJECT)) {
        m = MailSetAttribute(draft, kSelectorSubject, 1, MAIL_TEXT_NUL, subject);
        if (m != MAIL_OK) {
            error.Record(MAPI_E_EXTENDED_ERROR, m);
            return MAPI_E_EXTENDED_ERROR;
        }
    }
    at = FindProp(message_values, message_count, PR_PRIORITY);
    if (at >= 0) {
        const LONG priority = message_values[at].Value.l;
        // MAPI counts -1, 0, 1 for non-urgent, normal, urgent, and the draft gets 0, 1, 2. Any
        // other number is sent as normal.
        const uint16_t value = priority == PRIO_URGENT ? 2 : priority == PRIO_NONURGENT ? 0 : 1;
        m = MailSetAttribute(draft, kSelectorPriority, 1, MAIL_VALUE_16, &value);
        if (m != MAIL_OK) {
            error.Record(MAPI_E_EXTENDED_ERROR, m);
            return MAPI_E_EXTENDED_ERROR;
        }
    }
    // The last point at which the user can cancel. Exit closes the draft, and no recipient has
    // been marked on the message yet.
    if (Yield(0) == MAPI_W_CANCEL_MESSAGE) {
        error.Record(MAPI_W_CANCEL_MESSAGE, kTextCancelled);
        return MAPI_W_CANCEL_MESSAGE;
    }

    // A body that fails stops the sending, while failed attachments are only recorded.
    r = WriteBody(message, message_values, message_count, draft);
    if (r != S_OK) return r;
    AttachmentsToDraft(this, message, draft);

    MailDraft* record = nullptr;
    m = MailDraftLock(draft, &record);
    if (m != MAIL_OK) {
        error.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    CoreNoteId note = 0;
    m = MailSend(record, nullptr, nullptr, nullptr, nullptr, &note);
    // Unlocked before the result is looked at, so success and failure both release the lock.
    MailDraftUnlock(record);
    if (m != MAIL_OK) {
        error.Record(MAPI_E_EXTENDED_ERROR, m);
        return MAPI_E_EXTENDED_ERROR;
    }
    // The draft went with the message.
    draft = 0;
    // Follows the send on purpose: the rows carry PR_RESPONSIBILITY, and marking them earlier
    // would claim recipients whose mail then failed. SaveChanges makes the marks last. An error
    // from either call comes after the mail has gone.
    r = message->ModifyRecipients(MODRECIP_MODIFY, taken.list);
    if (r != S_OK) return r;
    return message->SaveChanges(0);
}

// Tries the compressed RTF stream, then the text stream, then the text already fetched. The first
// stream that opens decides: if its copy fails, the later sources are not tried.
HRESULT Logon::WriteBody(IMessage* message, const SPropValue* values, ULONG count,
                         MailHandle draft) {
    BodyStreamArgs args;
    args.support = support;
    args.allocators = allocators;
    args.session = session;
    args.target = draft;
    IUnknown* unknown = nullptr;
    // RTF first: staged in a file, then imported whole.
    if (message->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, &unknown) == S_OK &&
        unknown != nullptr) {
        auto* compressed = static_cast<IStream*>(unknown);
        IStream* staging = nullptr;
        IStream* body = nullptr;
        IStream* plain = nullptr;
        // Both streams are created from the same args; only the mode differs between the two
        // calls.
        args.mode = kModeRaw;
        HRESULT r = BodyStreamCreate(args, &staging);
        if (r == S_OK) {
            args.mode = kModeRtf;
            r = BodyStreamCreate(args, &body);
        }
        if (r != S_OK) {
            error.Record(r, kTextExtended);
        } else {
            // Switches the body stream to reading from a file, so it has to precede the Write
            // below.
            BodyStreamTakeFromFile(body);
            r = WrapCompressedRTFStream(compressed, 0, &plain);
            if (r != S_OK) {
                error.Record(r, kTextCorrupt);
            } else {
                LARGE_INTEGER start{};
                plain->Seek(start, STREAM_SEEK_SET, nullptr);
                ULONG total = 0;
                r = CopyChunks(plain, staging, &total);
                // Empty RTF writes nothing and still counts as success.
                if (r == S_OK && total > 0) {
                    char name[256];
                    // The name of the staging file passes from one stream to the other through
                    // this buffer; the body needs it before its Write.
                    BodyStreamHandOverName(staging, name, sizeof name);
                    BodyStreamSetHandOverName(body, name);
                    ULONG written = 0;
                    // No buffer is passed because the data is in the staged file; total tells how
                    // many bytes were put there.
                    r = body->Write(nullptr, total, &written);
                }
                if (r != S_OK) error.Record(r, kTextWriteFailed);
            }
        }
        // Each pointer is tested because an earlier failure can leave it null. The body is
        // released before the staging stream whose file it reads.
        if (plain != nullptr) plain->Release();
        if (body != nullptr) body->Release();
        if (staging != nullptr) staging->Release();
        compressed->Release();
        return r;
    }
    if (message->OpenProperty(PR_BODY, &IID_IStream, 0, 0, &unknown) == S_OK &&
        unknown != nullptr) {
        auto* text = static_cast<IStream*>(unknown);
        IStream* body = nullptr;
        args.mode = kModeText;
        HRESULT r = BodyStreamCreate(args, &body);
        if (r != S_OK) {
            error.Record(r, kTextExtended);
            // The exact error goes into the record, and the caller gets one general code for every
            // text stream failure.
            r = MAPI_E_UNABLE_TO_COMPLETE;
        } else {
            ULONG total = 0;
            r = CopyChunks(text, body, &total);
            if (r != S_OK) {
                error.Record(r, kTextWriteFailed);
                r = MAPI_E_UNABLE_TO_COMPLETE;
            }
            body->Release();
        }
        text->Release();
        return r;
    }
    // Reached when neither stream opened. The text belongs to message_values, which Submit keeps
    // until it returns, so the block can point straight at it.
    if (const char* text = TextOf(values, count, PR_BODY)) {
        MailDataBlock block{};
        // The length leaves out the terminating NUL.
        block.size = static_cast<uint32_t>(std::strlen(text));
        block.buffer = text;
        MailResult m = MailWriteItem(draft, kItemBody, "VMC_TEXT", 0, nullptr, &block, 1);
        if (m != MAIL_OK) {
            error.Record(MAPI_E_EXTENDED_ERROR, m);
            return MAPI_E_EXTENDED_ERROR;
        }
    }
    // A message without any body is valid and is sent with its other fields.
    return S_OK;
}

}  // namespace xpp
