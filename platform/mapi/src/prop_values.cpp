// Property values: deep copies and searches.
#include <cstring>

#include "mapi/mapi.h"
#include "objects.h"

namespace {

// Copies a property value so that its text or bytes get a block of their own, and finds a value by
// tag in an array. PropCopyMore copies the struct whole, then replaces the pointer for strings and
// binaries. The new block comes from the caller's allocator and is tied to root; with
// MAPIAllocateMore, freeing root frees it too.
size_t Utf16Length(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

}  // namespace

extern "C" SCODE PropCopyMore(SPropValue* destination, const SPropValue* source,
                              ALLOCATEMORE* allocate_more, void* root) {
    if (destination == nullptr || source == nullptr || allocate_more == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *destination = *source;
    // On an error return from here on, destination may still hold the source's pointer, so the
    // caller must not use it.
    void* copy = nullptr;
    switch (PROP_TYPE(source->ulPropTag)) {
        case PT_STRING8: {
            if (source->Value.lpszA == nullptr) return MAPI_E_INVALID_PARAMETER;
            const size_t n = std::strlen(source->Value.lpszA) + 1;
            SCODE sc = allocate_more(static_cast<ULONG>(n), root, &copy);
            if (sc != S_OK) return sc;
            std::memcpy(copy, source->Value.lpszA, n);
            destination->Value.lpszA = static_cast<char*>(copy);
            return S_OK;
        }
        case PT_UNICODE: {
            if (source->Value.lpszW == nullptr) return MAPI_E_INVALID_PARAMETER;
            // The size is in bytes and includes the terminator: two code units give (2 + 1) * 2 =
            // 6.
            const size_t n = (Utf16Length(source->Value.lpszW) + 1) * sizeof(char16_t);
            SCODE sc = allocate_more(static_cast<ULONG>(n), root, &copy);
            if (sc != S_OK) return sc;
            std::memcpy(copy, source->Value.lpszW, n);
            destination->Value.lpszW = static_cast<char16_t*>(copy);
            return S_OK;
        }
        case PT_BINARY: {
            const ULONG n = source->Value.bin.cb;
            if (n > 0 && source->Value.bin.lpb == nullptr) return MAPI_E_INVALID_PARAMETER;
            // An empty binary is allocated as well, so the copy does not keep the source's
            // pointer.
            SCODE sc = allocate_more(n, root, &copy);
            if (sc != S_OK) return sc;
            if (n > 0) std::memcpy(copy, source->Value.bin.lpb, n);
            destination->Value.bin.lpb = static_cast<BYTE*>(copy);
            return S_OK;
        }
        default:
            return S_OK;
    }
}

extern "C" SPropValue* PpropFindProp(SPropValue* values, ULONG count, ULONG tag) {
    if (values == nullptr) return nullptr;
    for (ULONG i = 0; i < count; ++i) {
        const ULONG t = values[i].ulPropTag;
        // A typed tag must match exactly; with PT_UNSPECIFIED the id alone decides, and the first
        // match wins.
        if (t == tag || (PROP_TYPE(tag) == PT_UNSPECIFIED && PROP_ID(t) == PROP_ID(tag)))
            return &values[i];
    }
    return nullptr;
}
