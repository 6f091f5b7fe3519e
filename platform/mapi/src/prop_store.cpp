// Property values kept by the stand-in's objects.
#include <cstring>

#include "objects.h"

namespace mapistub {

namespace {

// Keeps one deep-copied value per property id and hands out copies in blocks of their own. Set
// builds its copy through CopyOne, where PropCopyMore hangs text or bytes on the same base block,
// so one MAPIFreeBuffer on the SPropValue releases everything. The store owns those blocks and
// frees them on replacement, in Delete and in the destructor. Access to values_ goes through
// mutex_, which is not recursive.
SPropValue* CopyOne(const SPropValue& value, HRESULT* result) {
    void* block = nullptr;
    *result = MAPIAllocateBuffer(sizeof(SPropValue), &block);
    if (*result != S_OK) return nullptr;
    auto* copy = static_cast<SPropValue*>(block);
    *result = PropCopyMore(copy, &value, MAPIAllocateMore, block);
    if (*result != S_OK) {
        MAPIFreeBuffer(block);
        return nullptr;
    }
    return copy;
}

}  // namespace

PropStore::~PropStore() {
    for (SPropValue* v : values_)
        MAPIFreeBuffer(v);
}

HRESULT PropStore::Set(const SPropValue& value) {
    HRESULT r = S_OK;
    // The copy is made before anything stored is touched, so a failed copy leaves the store as it
    // was.
    SPropValue* copy = CopyOne(value, &r);
    if (copy == nullptr) return r;
    std::lock_guard<std::mutex> lock(mutex_);
    for (SPropValue*& v : values_) {
        // Only the id is compared: setting an id again with another type replaces the old value
        // and keeps its place in the order.
        if (PROP_ID(v->ulPropTag) == PROP_ID(value.ulPropTag)) {
            MAPIFreeBuffer(v);
            v = copy;
            return S_OK;
        }
    }
    values_.push_back(copy);
    return S_OK;
}

void PropStore::Delete(ULONG tag) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < values_.size(); ++i) {
        if (PROP_ID(values_[i]->ulPropTag) == PROP_ID(tag)) {
            MAPIFreeBuffer(values_[i]);
            values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

const SPropValue* PropStore::Find(ULONG tag) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const SPropValue* v : values_)
        if (PROP_ID(v->ulPropTag) == PROP_ID(tag)) return v;
    return nullptr;
}

std::vector<ULONG> PropStore::Tags() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ULONG> tags;
    for (const SPropValue* v : values_)
        tags.push_back(v->ulPropTag);
    return tags;
}

HRESULT PropStore::Get(const SPropTagArray* tags, ULONG* count, SPropValue** values) const {
    if (count == nullptr || values == nullptr) return MAPI_E_INVALID_PARAMETER;
    *count = 0;
    *values = nullptr;
    std::vector<ULONG> wanted;
    if (tags == nullptr) {
        // Tags locks mutex_ itself, so it has to run before Get takes the lock. A tag deleted
        // between the two comes back as a PT_ERROR entry.
        wanted = Tags();
    } else {
        if (tags->cValues == 0) return MAPI_E_INVALID_PARAMETER;
        wanted.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
    }
    void* block = nullptr;
    // An empty store still yields a block, with room for one value, so the caller gets count 0 and
    // a pointer to free.
    HRESULT r = MAPIAllocateBuffer(
        static_cast<ULONG>(sizeof(SPropValue) * (wanted.empty() ? 1 : wanted.size())), &block);
    if (r != S_OK) return r;
    auto* out = static_cast<SPropValue*>(block);
    bool errors = false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const SPropValue* found = nullptr;
        for (const SPropValue* v : values_)
            if (PROP_ID(v->ulPropTag) == PROP_ID(wanted[i])) found = v;
        const bool type_matches =
            found != nullptr && (PROP_TYPE(wanted[i]) == PT_UNSPECIFIED ||
                                 PROP_TYPE(wanted[i]) == PROP_TYPE(found->ulPropTag));
        if (type_matches && PropCopyMore(&out[i], found, MAPIAllocateMore, block) == S_OK) continue;
        // Clears what a failed PropCopyMore may have left in the slot, a struct still pointing
        // into the stored value.
        out[i] = SPropValue{};
        out[i].ulPropTag = CHANGE_PROP_TYPE(wanted[i], PT_ERROR);
        out[i].Value.err = MAPI_E_NOT_FOUND;
        errors = true;
    }
    *count = static_cast<ULONG>(wanted.size());
    *values = out;
    return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

}  // namespace mapistub
