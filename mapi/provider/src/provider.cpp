// The provider object and the transport's entry point.
#include <cstdio>

#include "vlcore/vlcore.h"
#include "xpp.h"

namespace xpp {

// Implements the provider object that the host receives, its reference count, its list of logons
// and the entry point that creates it. WrapXPProviderInit builds the object and starts the core;
// Shutdown logs off the listed logons and ends the core; the last Release runs Shutdown if that
// has not been done and then destroys the object. The list is walked and changed under the
// recursive lock cs, so calls made during a logoff can take it again on the same thread.
Provider::Provider(HINSTANCE instance_handle, IMalloc* host_malloc, const Allocators& a)
    : instance(instance_handle), allocators(a), malloc(host_malloc), self_(this) {}

HRESULT Provider::QueryInterface(const IID* riid, void** ppv) {
    if (ppv == nullptr) return MAPI_E_INVALID_PARAMETER;
    *ppv = nullptr;
    if (IsNullIid(riid) || !Valid()) {
        error.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
        return MAPI_E_INVALID_PARAMETER;
    }
    if (!IidEqual(*riid, IID_IUnknown) && !IidEqual(*riid, IID_IXPProvider)) {
        error.Record(MAPI_E_INTERFACE_NOT_SUPPORTED, kTextNotSupported);
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    AddRef();
    *ppv = static_cast<IXPProvider*>(this);
    return S_OK;
}

ULONG Provider::AddRef() {
    std::lock_guard<std::recursive_mutex> lock(cs);
    return ++refs_;
}

// The exchange loop lets exactly one caller take the count from 1 to 0, and that caller does the
// teardown. After DestroyObject no member may be touched.
ULONG Provider::Release() {
    ULONG current = refs_.load();
    // A count already 0 stays 0.
    do {
        if (current == 0) return 0;
    } while (!refs_.compare_exchange_weak(current, current - 1));
    if (current - 1 != 0) return current - 1;
    if (malloc != nullptr) malloc->Release();
    malloc = nullptr;
    // An earlier successful Shutdown has cleared core_initialised, so the core is not ended twice.
    if (core_initialised != 0) {
        ULONG flags = DEINIT_HURRY;
        Shutdown(&flags);
    }
    self_ = nullptr;
    DestroyObject(this, allocators.free);
    return 0;
}

// The pointer is only compared, not followed, so it may be asked about even when the logon is
// gone.
bool Provider::Listed(const Logon* logon) {
    std::lock_guard<std::recursive_mutex> lock(cs);
    for (Logon* l = logons_; l != nullptr; l = l->next)
        if (l == logon) return true;
    return false;
}

bool Provider::Unlist(Logon* logon) {
    std::lock_guard<std::recursive_mutex> lock(cs);
    // at points to the link itself, so the head needs no case of its own. Taking B out of A, B, C
    // stops at A's next and sets it to C.
    for (Logon** at = &logons_; *at != nullptr; at = &(*at)->next) {
        if (*at == logon) {
            *at = logon->next;
            logon->next = nullptr;
            return true;
        }
    }
    return false;
}

// Without DEINIT_HURRY the first logoff that fails ends the call, with the remaining logons still
// listed and the core still running. With it, the loop goes on to the end.
HRESULT Provider::Shutdown(ULONG* lpulFlags) {
    std::unique_lock<std::recursive_mutex> lock(cs);
    const bool hurry = lpulFlags != nullptr && (*lpulFlags & DEINIT_HURRY) != 0;
    // Each logoff drops the reference the list holds; the spooler's stay the spooler's.
    while (logons_ != nullptr) {
        // The head is read anew on each turn, so a logoff that returns S_OK must have taken its
        // logon off the list, or the loop would not end.
        Logon* logon = logons_;
        HRESULT r = logon->TransportLogoff(hurry ? DEINIT_HURRY : 1);
        if (r != S_OK) {
            if (!hurry) return r;
            // Not listed any more but still here: unlink it and free what it holds.
            Unlist(logon);
            logon->FreeResources();
        }
    }
    if (lpulFlags != nullptr) *lpulFlags = 0;
    if (core_initialised != 0) {
        core_initialised = 0;
        CoreTerm();
    }
    return S_OK;
}

}  // namespace xpp

using namespace xpp;

extern "C" MAPI_EXPORT HRESULT WrapXPProviderInit(HINSTANCE hInstance, IMalloc* lpMalloc,
                                                  ALLOCATEBUFFER* lpAllocateBuffer,
                                                  ALLOCATEMORE* lpAllocateMore,
                                                  FREEBUFFER* lpFreeBuffer, ULONG ulFlags,
                                                  ULONG ulMAPIVer, ULONG* lpulProviderVer,
                                                  IXPProvider** lppXPProvider) {
    if (lppXPProvider != nullptr) *lppXPProvider = nullptr;
    if (ulMAPIVer < CURRENT_SPI_VERSION) return MAPI_E_VERSION;
    if ((ulFlags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    if (lppXPProvider == nullptr || lpAllocateBuffer == nullptr || lpAllocateMore == nullptr ||
        lpFreeBuffer == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    Allocators a{lpAllocateBuffer, lpAllocateMore, lpFreeBuffer};
    Provider* provider = NewObject<Provider>(a, hInstance, lpMalloc, a);
    if (provider == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
    provider->core_initialised = 1;
    if (lpMalloc != nullptr) lpMalloc->AddRef();
    if (lpulProviderVer != nullptr) *lpulProviderVer = CURRENT_SPI_VERSION;
    *lppXPProvider = provider;
    // The object has already been handed out here, so on this failure too the caller has to
    // release it. Clearing core_initialised keeps that Release from calling CoreTerm.
    if (CoreInit(0, nullptr) != CORE_NOERROR) {
        std::fputs("XPP VorlinInit Failed.\n", stderr);
        // Nothing to end: the core did not start.
        provider->core_initialised = 0;
        return MAPI_E_LOGON_FAILED;
    }
    return S_OK;
}
