// Tables: the columns are every tag the rows hold, in the order first met, until SetColumns
// names others; QueryRows copies the next rows' values in column order (a value a row lacks
// comes as PT_ERROR with MAPI_E_NOT_FOUND).
#include "table.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace mapistub {

// Serves owned rows as a table read forward by a cursor. The constructor gathers the columns from
// the rows; QueryRows then picks one value per column for each row and passes the picks to
// CopyRow, which makes them independent of the table. CopyRow puts a row in one base block and
// hangs texts and bytes on it, so a single MAPIFreeBuffer frees the row. The caller owns the row
// sets it gets, while the table keeps and finally frees its own rows.
HRESULT CopyRow(const SPropValue* values, ULONG count, OwnedRow* row) {
    *row = OwnedRow{};
    void* block = nullptr;
    HRESULT r = MAPIAllocateBuffer(
        static_cast<ULONG>(sizeof(SPropValue) * (count == 0 ? 1 : count)), &block);
    if (r != S_OK) return r;
    auto* out = static_cast<SPropValue*>(block);
    for (ULONG i = 0; i < count; ++i) {
        r = PropCopyMore(&out[i], &values[i], MAPIAllocateMore, block);
        if (r != S_OK) {
            MAPIFreeBuffer(block);
            return r;
        }
    }
    row->values = out;
    row->count = count;
    return S_OK;
}

namespace {

// The rows and all_ do not change between construction and destruction, so GetRowCount reads
// without the lock. The mutex guards columns_ and cursor_.
class RowTable final : public Object<IMAPITable> {
  public:
    RowTable(std::vector<OwnedRow> rows, ULONG delay_ms)
        : rows_(std::move(rows)), delay_ms_(delay_ms) {
        for (const OwnedRow& row : rows_) {
            for (ULONG i = 0; i < row.count; ++i) {
                bool known = false;
                for (ULONG c : all_)
                    if (PROP_ID(c) == PROP_ID(row.values[i].ulPropTag)) known = true;
                // Columns are told apart by id, and the first real type met is kept. A PT_ERROR
                // value does not count, so an id that is an error in row 1 and a string in row 2
                // becomes a string column.
                if (!known && PROP_TYPE(row.values[i].ulPropTag) != PT_ERROR)
                    all_.push_back(row.values[i].ulPropTag);
            }
        }
        columns_ = all_;
    }
    ~RowTable() override {
        for (OwnedRow& row : rows_)
            MAPIFreeBuffer(row.values);
    }

    HRESULT GetLastError(HRESULT, ULONG, MAPIERROR** error) override {
        if (error != nullptr) *error = nullptr;
        return S_OK;
    }
    HRESULT SetColumns(const SPropTagArray* tags, ULONG) override {
        if (tags == nullptr || tags->cValues == 0) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard<std::mutex> lock(mutex_);
        // Replaces the whole list without checking it against the rows; a tag that no row holds
        // comes back as PT_ERROR. The cursor stays where it is.
        columns_.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        return S_OK;
    }
    HRESULT QueryColumns(ULONG flags, SPropTagArray** tags) override {
        if (tags == nullptr) return MAPI_E_INVALID_PARAMETER;
        *tags = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        const std::vector<ULONG>& list = (flags & TBL_ALL_COLUMNS) != 0 ? all_ : columns_;
        void* block = nullptr;
        HRESULT r = MAPIAllocateBuffer(
            static_cast<ULONG>(CbNewSPropTagArray(static_cast<ULONG>(list.size()))), &block);
        if (r != S_OK) return r;
        auto* array = static_cast<SPropTagArray*>(block);
        array->cValues = static_cast<ULONG>(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            array->aulPropTag[i] = list[i];
        *tags = array;
        return S_OK;
    }
    HRESULT GetRowCount(ULONG, ULONG* count) override {
        // Counts all rows, including those already read.
        if (count == nullptr) return MAPI_E_INVALID_PARAMETER;
        *count = static_cast<ULONG>(rows_.size());
        return S_OK;
    }
    HRESULT QueryRows(LONG wanted, ULONG, SRowSet** set) override {
        // The cursor only moves forward, so a negative count is refused.
        if (set == nullptr || wanted < 0) return MAPI_E_INVALID_PARAMETER;
        *set = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        // The cursor never passes the row count, so this cannot wrap. With 5 rows, the cursor at 3
        // and 10 wanted, n is 2.
        size_t n = rows_.size() - cursor_;
        if (static_cast<size_t>(wanted) < n) n = static_cast<size_t>(wanted);
        // The wait happens with the mutex held, so other calls that need it wait too. A read at
        // the end returns at once.
        if (n > 0 && delay_ms_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
        void* block = nullptr;
        HRESULT r = MAPIAllocateBuffer(
            static_cast<ULONG>(CbNewSRowSet(n == 0 ? 1 : static_cast<ULONG>(n))), &block);
        if (r != S_OK) return r;
        auto* rows = static_cast<SRowSet*>(block);
        // Room for one row is taken even when n is 0, so the end of the table is a real set with
        // cRows 0 that the caller still frees.
        std::memset(rows, 0, CbNewSRowSet(n == 0 ? 1 : static_cast<ULONG>(n)));
        for (size_t i = 0; i < n; ++i) {
            const OwnedRow& source = rows_[cursor_ + i];
            std::vector<SPropValue> values(columns_.size());
            for (size_t c = 0; c < columns_.size(); ++c) {
                const ULONG tag = columns_[c];
                values[c] = SPropValue{};
                values[c].ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
                values[c].Value.err = MAPI_E_NOT_FOUND;
                // PR_NULL is a placeholder column: it keeps its slot and is not looked up in the
                // row.
                if (tag == PR_NULL) {
                    values[c].ulPropTag = PR_NULL;
                    continue;
                }
                // A stored value must match in type as well, so an id held as PT_UNICODE is not
                // given to a PT_STRING8 column. A stored PT_ERROR passes for any type and keeps
                // its own error code.
                for (ULONG k = 0; k < source.count; ++k)
                    if (PROP_ID(source.values[k].ulPropTag) == PROP_ID(tag) &&
                        (PROP_TYPE(source.values[k].ulPropTag) == PROP_TYPE(tag) ||
                         PROP_TYPE(source.values[k].ulPropTag) == PT_ERROR))
                        values[c] = source.values[k];
            }
            OwnedRow copy;
            // The picked values still point into the table's rows; this copy gives the caller
            // blocks of its own.
            r = CopyRow(values.data(), static_cast<ULONG>(values.size()), &copy);
            if (r != S_OK) {
                // Only the first i rows are complete, so FreeProws is told to free just those. The
                // cursor has not moved, and a later call starts at the same row.
                rows->cRows = static_cast<ULONG>(i);
                FreeProws(rows);
                return r;
            }
            rows->aRow[i].cValues = copy.count;
            rows->aRow[i].lpProps = copy.values;
        }
        rows->cRows = static_cast<ULONG>(n);
        cursor_ += n;
        *set = rows;
        return S_OK;
    }

  protected:
    std::vector<IID> Interfaces() const override { return {IID_IUnknown, IID_IMAPITable}; }

  private:
    std::mutex mutex_;
    std::vector<OwnedRow> rows_;
    std::vector<ULONG> all_;
    std::vector<ULONG> columns_;
    size_t cursor_ = 0;
    ULONG delay_ms_;
};

}  // namespace

HRESULT NewRowTable(std::vector<OwnedRow> rows, IMAPITable** table, ULONG delay_ms) {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = new (std::nothrow) RowTable(std::move(rows), delay_ms);
    return *table == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

}  // namespace mapistub
