// What the stand-in's objects share: a reference-counted base over an interface, counted while
// alive, and a bag of property values behind IMAPIProp.
#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "mapi/mapi.h"

namespace mapistub {

// Supplies the common parts of the MAPI objects: lifetime and interface lookup in Object, stored
// values in PropStore, and IMAPIProp on top of both in PropObject. Concrete classes derive from
// Object or PropObject and override Interfaces to say what QueryInterface may answer. g_objects
// goes up in Object's constructor and down in its destructor, so it tells how many such objects
// are alive. Blocks and objects handed out belong to the caller, who frees or releases them.
extern std::atomic<ULONG> g_objects;

// An object starts with one reference, held by its creator, and deletes itself when the last is
// released. It must therefore live on the heap, made with new, and cannot be copied.
template <class Interface>
class Object : public Interface {
  public:
    Object() { ++g_objects; }
    // Virtual, because Release deletes through this base and the derived class's members must be
    // destroyed too.
    virtual ~Object() { --g_objects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT QueryInterface(const IID* riid, void** ppv) override {
        if (ppv == nullptr) return MAPI_E_INVALID_PARAMETER;
        *ppv = nullptr;
        if (IsNullIid(riid)) return MAPI_E_INVALID_PARAMETER;
        // Each listed id yields the same Interface pointer, so a class may list only Interface
        // itself and the interfaces it derives from.
        for (const IID& iid : Interfaces()) {
            if (IidEqual(*riid, iid)) {
                AddRef();
                *ppv = static_cast<Interface*>(this);
                return S_OK;
            }
        }
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    ULONG AddRef() override { return ++refs_; }
    // The count is kept in a local, as the members are gone after the delete. The decrement is
    // atomic, so just one caller sees 0.
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

  protected:
    // Overrides replace this list rather than add to it, so they have to name IID_IUnknown again.
    virtual std::vector<IID> Interfaces() const { return {IID_IUnknown}; }

  private:
    std::atomic<ULONG> refs_{1};
};

// Property values, each a MAPIAllocateBuffer copy.
class PropStore {
  public:
    PropStore() = default;
    ~PropStore();
    PropStore(const PropStore&) = delete;
    PropStore& operator=(const PropStore&) = delete;
    HRESULT Set(const SPropValue& value);
    void Delete(ULONG tag);
    // The value of the tag's id, or null.
    const SPropValue* Find(ULONG tag) const;
    // Copies of the tags' values into one block (missing or of another type: PT_ERROR with
    // MAPI_E_NOT_FOUND, answered with MAPI_W_ERRORS_RETURNED); null tags: every value.
    HRESULT Get(const SPropTagArray* tags, ULONG* count, SPropValue** values) const;
    std::vector<ULONG> Tags() const;

  private:
    // Mutable so that const members such as Find can lock it.
    mutable std::mutex mutex_;
    std::vector<SPropValue*> values_;
};

// IMAPIProp over a PropStore; the other methods answer MAPI_E_NO_SUPPORT.
template <class Interface>
class PropObject : public Object<Interface> {
  public:
    HRESULT GetLastError(HRESULT, ULONG, MAPIERROR** error) override {
        if (error != nullptr) *error = nullptr;
        return S_OK;
    }
    // Succeeds without work, since SetProps and DeleteProps change the store at once. A class that
    // keeps its values elsewhere overrides this, as the profile section does.
    HRESULT SaveChanges(ULONG) override { return S_OK; }
    HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count,
                     SPropValue** values) override {
        // Values are kept as 8-bit text, so a request for wide strings is turned down before the
        // store is asked.
        if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
        return props_.Get(tags, count, values);
    }
    HRESULT GetPropList(ULONG, SPropTagArray** tags) override;
    HRESULT OpenProperty(ULONG, const IID*, ULONG, ULONG, IUnknown** unknown) override {
        if (unknown != nullptr) *unknown = nullptr;
        return MAPI_E_NO_SUPPORT;
    }
    // Stops at the first value that cannot be stored; those before it remain set.
    HRESULT SetProps(ULONG count, const SPropValue* values, void** problems) override {
        if (problems != nullptr) *problems = nullptr;
        if (count > 0 && values == nullptr) return MAPI_E_INVALID_PARAMETER;
        for (ULONG i = 0; i < count; ++i) {
            HRESULT r = props_.Set(values[i]);
            if (r != S_OK) return r;
        }
        return S_OK;
    }
    HRESULT DeleteProps(const SPropTagArray* tags, void** problems) override {
        if (problems != nullptr) *problems = nullptr;
        if (tags == nullptr) return MAPI_E_INVALID_PARAMETER;
        for (ULONG i = 0; i < tags->cValues; ++i)
            props_.Delete(tags->aulPropTag[i]);
        return S_OK;
    }
    HRESULT CopyTo(ULONG, const IID*, const SPropTagArray*, ULONG_PTR, void*, const IID*, void*,
                   ULONG, void**) override {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT CopyProps(const SPropTagArray*, ULONG_PTR, void*, const IID*, void*, ULONG,
                      void**) override {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT GetNamesFromIDs(SPropTagArray**, const GUID*, ULONG, ULONG*, void***) override {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT GetIDsFromNames(ULONG, void**, ULONG, SPropTagArray**) override {
        return MAPI_E_NO_SUPPORT;
    }
    // Gives owners and derived classes direct access to the store, past the IMAPIProp methods;
    // Message uses it to number its attachments.
    PropStore& props() { return props_; }
    const PropStore& props() const { return props_; }

  private:
    PropStore props_;
};

template <class Interface>
HRESULT PropObject<Interface>::GetPropList(ULONG flags, SPropTagArray** tags) {
    if (tags == nullptr) return MAPI_E_INVALID_PARAMETER;
    *tags = nullptr;
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    // Tags returns a copy, so the size allocated and the number of tags written agree even if the
    // store changes meanwhile. An empty store gives an array with cValues 0.
    std::vector<ULONG> list = props_.Tags();
    void* block = nullptr;
    SCODE sc = MAPIAllocateBuffer(
        static_cast<ULONG>(CbNewSPropTagArray(static_cast<ULONG>(list.size()))), &block);
    if (sc != S_OK) return sc;
    auto* array = static_cast<SPropTagArray*>(block);
    array->cValues = static_cast<ULONG>(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        array->aulPropTag[i] = list[i];
    *tags = array;
    return S_OK;
}

// A read stream over a copy of bytes.
HRESULT NewByteStream(const void* bytes, ULONG size, IStream** stream);
// Row sets and tag arrays in MAPI memory.
HRESULT RowsOf(const std::vector<std::vector<SPropValue>>& rows, SRowSet** set);

}  // namespace mapistub
