// Messages with their recipients and attachments, as a spooler hands them to a transport.
#include <cstring>
#include <memory>

#include "mapi/standin.h"
#include "table.h"

namespace mapistub {

namespace {

// Read streams over a text (without its NUL) or binary value.
HRESULT OpenValueStream(const PropStore& props, ULONG tag, const IID* iid, IUnknown** unknown) {
    if (unknown == nullptr) return MAPI_E_INVALID_PARAMETER;
    *unknown = nullptr;
    // A null iid is refused as well: the caller has to ask for IStream by name.
    if (iid == nullptr || !IidEqual(*iid, IID_IStream)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
    const SPropValue* v = props.Find(tag);
    // Find goes by the property id alone, so the full tag is compared here to make sure the value
    // has the type the branches below read.
    if (v == nullptr || v->ulPropTag != tag) return MAPI_E_NOT_FOUND;
    IStream* stream = nullptr;
    // The answer for a stored value that is neither PT_STRING8 nor PT_BINARY.
    HRESULT r = MAPI_E_NO_SUPPORT;
    if (PROP_TYPE(tag) == PT_STRING8)
        r = NewByteStream(v->Value.lpszA, static_cast<ULONG>(std::strlen(v->Value.lpszA)), &stream);
    else if (PROP_TYPE(tag) == PT_BINARY)
        r = NewByteStream(v->Value.bin.lpb, v->Value.bin.cb, &stream);
    if (r == S_OK) *unknown = stream;
    return r;
}

// Created by Message::CreateAttach, which gives it its PR_ATTACH_NUM. The message keeps one
// reference, and clients hold their own.
class Attachment final : public PropObject<IAttach> {
  public:
    HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG, ULONG, IUnknown** unknown) override {
        return OpenValueStream(props(), tag, iid, unknown);
    }

  protected:
    std::vector<IID> Interfaces() const override {
        return {IID_IUnknown, IID_IMAPIProp, IID_IAttachment};
    }
};

// Keeps recipients as rows in MAPI memory that it owns and attachments as counted objects. The
// tables it gives out are snapshots: they are filled with copies, so later changes to the message
// show only in a table fetched afterwards.
class Message final : public PropObject<IMessage> {
  public:
    explicit Message(ULONG delay_ms) : delay_ms_(delay_ms) {}
    ~Message() override {
        for (OwnedRow& row : recipients_)
            MAPIFreeBuffer(row.values);
        // Drops only the message's own reference; an attachment that a client still holds lives on
        // until that client releases it.
        for (Attachment* a : attachments_)
            a->Release();
    }
    HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG, ULONG, IUnknown** unknown) override {
        return OpenValueStream(props(), tag, iid, unknown);
    }
    HRESULT SaveChanges(ULONG) override {
        ++saves_;
        return S_OK;
    }
    HRESULT GetAttachmentTable(ULONG, IMAPITable** table) override {
        if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
        std::vector<OwnedRow> rows;
        for (Attachment* a : attachments_) {
            ULONG count = 0;
            SPropValue* values = nullptr;
            HRESULT r = a->GetProps(nullptr, 0, &count, &values);
            // A warning is let through, since the values that come with it are usable; only a real
            // failure gives up the rows gathered so far.
            if (MapiFailed(r)) return Fail(rows, r);
            rows.push_back(OwnedRow{values, count});
        }
        return NewRowTable(std::move(rows), table);
    }
    // Looks for the number stored in each attachment's properties, not for a place in the list.
    // The caller gets a reference of its own to release.
    HRESULT OpenAttach(ULONG number, const IID*, ULONG, IAttach** attach) override {
        if (attach == nullptr) return MAPI_E_INVALID_PARAMETER;
        *attach = nullptr;
        for (Attachment* a : attachments_) {
            const SPropValue* v = a->props().Find(PR_ATTACH_NUM);
            if (v != nullptr && v->Value.ul == number) {
                a->AddRef();
                *attach = a;
                return S_OK;
            }
        }
        return MAPI_E_NOT_FOUND;
    }
    HRESULT CreateAttach(const IID*, ULONG, ULONG* number, IAttach** attach) override {
        if (number == nullptr || attach == nullptr) return MAPI_E_INVALID_PARAMETER;
        auto* a = new (std::nothrow) Attachment();
        if (a == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
        SPropValue num{};
        num.ulPropTag = PR_ATTACH_NUM;
        // Numbers start at 0 and go up by one with each attachment created.
        num.Value.ul = next_attachment_++;
        a->props().Set(num);
        attachments_.push_back(a);
        // The new object's first reference belongs to attachments_; this second one is for the
        // caller. Without it the caller's Release would destroy an object the message still lists.
        a->AddRef();
        *number = num.Value.ul;
        *attach = a;
        return S_OK;
    }
    HRESULT DeleteAttach(ULONG, ULONG_PTR, void*, ULONG) override { return MAPI_E_NO_SUPPORT; }
    // Each row is copied, because the table receives rows of its own while the message goes on
    // using and later frees its originals.
    HRESULT GetRecipientTable(ULONG, IMAPITable** table) override {
        if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
        std::vector<OwnedRow> rows;
        for (const OwnedRow& row : recipients_) {
            OwnedRow copy;
            HRESULT r = CopyRow(row.values, row.count, &copy);
            if (r != S_OK) return Fail(rows, r);
            rows.push_back(copy);
        }
        // Only this table gets the delay; the attachment table is made without one.
        return NewRowTable(std::move(rows), table, delay_ms_);
    }
    // Entries are applied in order and the first failure ends the call, with the entries before it
    // already in effect. With MODRECIP_MODIFY an entry changes an existing row, otherwise it
    // becomes a new one.
    HRESULT ModifyRecipients(ULONG flags, const ADRLIST* mods) override {
        if (mods == nullptr) return MAPI_E_INVALID_PARAMETER;
        for (ULONG i = 0; i < mods->cEntries; ++i) {
            const ADRENTRY& e = mods->aEntries[i];
            if (e.cValues > 0 && e.rgPropVals == nullptr) return MAPI_E_INVALID_PARAMETER;
            HRESULT r = S_OK;
            if ((flags & MODRECIP_MODIFY) != 0)
                r = Modify(e);
            else
                r = Add(e);
            if (r != S_OK) return r;
        }
        return S_OK;
    }
    HRESULT SubmitMessage(ULONG) override { return S_OK; }
    HRESULT SetReadFlag(ULONG) override { return S_OK; }

  protected:
    std::vector<IID> Interfaces() const override {
        return {IID_IUnknown, IID_IMAPIProp, IID_IMessage};
    }

  private:
    // Frees the rows built so far and passes the error on. The freed pointers stay in the vector,
    // so the caller must return at once, as both table methods do.
    static HRESULT Fail(std::vector<OwnedRow>& rows, HRESULT r) {
        for (OwnedRow& row : rows)
            MAPIFreeBuffer(row.values);
        return r;
    }
    // The message hands out row ids itself: a PR_ROWID in the entry is dropped and the next number
    // appended. The first row gets 1, the second 2, and Modify finds them by it. A number is used
    // up even if the copy fails, so no two rows share one.
    HRESULT Add(const ADRENTRY& e) {
        // Holds shallow copies that still point into the caller's entry; CopyRow makes the row
        // independent of it.
        std::vector<SPropValue> values;
        for (ULONG k = 0; k < e.cValues; ++k)
            if (PROP_ID(e.rgPropVals[k].ulPropTag) != PROP_ID(PR_ROWID))
                values.push_back(e.rgPropVals[k]);
        SPropValue id{};
        id.ulPropTag = PR_ROWID;
        id.Value.ul = next_row_++;
        values.push_back(id);
        OwnedRow row;
        HRESULT r = CopyRow(values.data(), static_cast<ULONG>(values.size()), &row);
        if (r == S_OK) recipients_.push_back(row);
        return r;
    }
    // The row of the entry's PR_ROWID takes the entry's values that are no errors.
    HRESULT Modify(const ADRENTRY& e) {
        const SPropValue* id = PpropFindProp(e.rgPropVals, e.cValues, PR_ROWID);
        if (id == nullptr) return MAPI_E_INVALID_PARAMETER;
        for (OwnedRow& row : recipients_) {
            const SPropValue* mine = PpropFindProp(row.values, row.count, PR_ROWID);
            if (mine == nullptr || mine->Value.ul != id->Value.ul) continue;
            // A merged list that borrows pointers from the old row and from the entry. For
            // example, a row with id 2, name "A" and type 1, changed by an entry with id 2 and
            // type 3, gives id 2, name "A" and type 3.
            std::vector<SPropValue> values(row.values, row.values + row.count);
            for (ULONG k = 0; k < e.cValues; ++k) {
                const SPropValue& v = e.rgPropVals[k];
                // An error value or PR_NULL is a placeholder without data, so the row keeps what
                // it had.
                if (PROP_TYPE(v.ulPropTag) == PT_ERROR || v.ulPropTag == PR_NULL) continue;
                bool replaced = false;
                for (SPropValue& old : values)
                    if (PROP_ID(old.ulPropTag) == PROP_ID(v.ulPropTag)) {
                        // Matched by id, so a value of another type takes the old one's place, tag
                        // included, instead of standing beside it.
                        old = v;
                        replaced = true;
                    }
                if (!replaced) values.push_back(v);
            }
            OwnedRow copy;
            // Copy first, free afterwards: the list still points into the old row, and if the copy
            // fails that row stays as it was.
            HRESULT r = CopyRow(values.data(), static_cast<ULONG>(values.size()), &copy);
            if (r != S_OK) return r;
            MAPIFreeBuffer(row.values);
            row = copy;
            return S_OK;
        }
        return MAPI_E_NOT_FOUND;
    }

    // Each row's values are one block, released with MAPIFreeBuffer.
    std::vector<OwnedRow> recipients_;
    // One counted reference for each entry, given back by the destructor.
    std::vector<Attachment*> attachments_;
    ULONG next_row_ = 1;
    ULONG next_attachment_ = 0;
    ULONG saves_ = 0;
    ULONG delay_ms_;
};

}  // namespace

// The caller receives the message with a count of one and ends its use with Release.
HRESULT MessageCreate(IMessage** message, ULONG table_delay_ms) {
    if (message == nullptr) return MAPI_E_INVALID_PARAMETER;
    *message = new (std::nothrow) Message(table_delay_ms);
    return *message == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

}  // namespace mapistub
