// The logon object's methods other than sending, the spooler yield and logoff.
#include <chrono>
#include <cstring>

#include "vlcore/vlcore.h"
#include "xpp.h"

namespace xpp {

namespace {

// One yield clock for the whole library (milliseconds).
std::atomic<uint32_t> g_yield_clock{0};

// Milliseconds of a monotonic clock, as a 32-bit tick count.
uint32_t TickCount() {
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Its values are fit
    // for unsigned differences, not for comparing which is larger.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

// The output pointer is cleared before the other checks, so a failed query leaves null there. A
// successful one adds a reference that the caller has to release.
HRESULT Logon::QueryInterface(const IID* riid, void** ppv) {
    if (ppv == nullptr) return MAPI_E_INVALID_PARAMETER;
    *ppv = nullptr;
    if (IsNullIid(riid) || !Valid()) {
        error.Record(MAPI_E_INVALID_PARAMETER, kTextBadParameter);
        return MAPI_E_INVALID_PARAMETER;
    }
    if (!IidEqual(*riid, IID_IUnknown) && !IidEqual(*riid, IID_IXPLogon)) {
        error.Record(MAPI_E_INTERFACE_NOT_SUPPORTED, kTextNotSupported);
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    AddRef();
    *ppv = static_cast<IXPLogon*>(this);
    return S_OK;
}

ULONG Logon::AddRef() {
    return ++refs_;
}

// The compare-exchange loop refuses to go below zero, so a surplus call returns 0 and does not
// wrap the count. The caller that moves the count from 1 to 0 frees the resources and destroys the
// object; it must not touch the logon afterwards.
ULONG Logon::Release() {
    ULONG current = refs_.load();
    do {
        if (current == 0) return 0;
    } while (!refs_.compare_exchange_weak(current, current - 1));
    if (current - 1 != 0) return current - 1;
    // The list holds a reference, so a logon that gets here is no longer listed.
    FreeResources();
    self_ = nullptr;
    DestroyObject(this, allocators.free);
    return 0;
}

// Hands out a one-element array that is really the field address_type_slot, so the result is valid
// as long as the logon lives and is not the caller's to free. The string is copied on the first
// call and reused later. Being a copy, it also outlasts the profile values that FreeResources
// gives back.
HRESULT Logon::AddressTypes(ULONG* flags, ULONG* count, char*** types, ULONG* uid_count,
                            MAPIUID*** uids) {
    if (flags == nullptr || count == nullptr || types == nullptr || uid_count == nullptr ||
        uids == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *flags = 0;
    *uid_count = 0;
    *uids = nullptr;
    if (address_type_slot == nullptr) {
        const char* type = Profile(kEmailType);
        void* copy = nullptr;
        HRESULT r = allocators.more(static_cast<ULONG>(std::strlen(type) + 1), this, &copy);
        if (r != S_OK) {
            error.Record(r, kTextNoMemory);
            return r;
        }
        std::memcpy(copy, type, std::strlen(type) + 1);
        address_type_slot = static_cast<char*>(copy);
    }
    *count = 1;
    *types = &address_type_slot;
    return S_OK;
}

// The array still belongs to the logon, and FreeResources frees it at logoff.
HRESULT Logon::RegisterOptions(ULONG* flags, ULONG* count, OPTIONDATA** result) {
    if (flags == nullptr || count == nullptr || result == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((*flags & ~MAPI_UNICODE) != 0) {
        error.Record(MAPI_E_UNKNOWN_FLAGS, kTextUnknownFlags);
        return MAPI_E_UNKNOWN_FLAGS;
    }
    if ((*flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    *count = option_count;
    *result = options;
    return S_OK;
}

HRESULT Logon::TransportNotify(ULONG* flags, void** data) {
    (void)data;
    if (flags == nullptr) return MAPI_E_INVALID_PARAMETER;
    const ULONG f = *flags;
    // A call with none of these bits succeeds at once, without the checks on the logon, the lock
    // or a status update.
    if ((f & 0xC00F000Fu) == 0) return S_OK;
    if (!Valid() || provider == nullptr || !provider->Valid() || !provider->Listed(this))
        return MAPI_E_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(provider->cs);
    // The begin bits are applied before the matching end bits, so a call that carries both leaves
    // the direction disabled. The lock is held until the status row has been updated from the new
    // code.
    if ((f & NOTIFY_BEGIN_INBOUND) != 0) status_code |= STATUS_INBOUND_ENABLED;
    if ((f & NOTIFY_END_INBOUND) != 0) status_code &= ~STATUS_INBOUND_ENABLED;
    if ((f & NOTIFY_END_INBOUND_FLUSH) != 0) status_code &= ~STATUS_INBOUND_FLUSH;
    if ((f & NOTIFY_BEGIN_OUTBOUND) != 0) status_code |= STATUS_OUTBOUND_ENABLED;
    if ((f & NOTIFY_END_OUTBOUND) != 0) status_code &= ~STATUS_OUTBOUND_ENABLED;
    if ((f & NOTIFY_END_OUTBOUND_FLUSH) != 0) status_code &= ~STATUS_OUTBOUND_FLUSH;
    // NOTIFY_ABORT_DEFERRED: no message is ever deferred, so there is nothing to remove.
    return StatusRowUpdate(this);
}

// Does the work of Poll while inbound is enabled; the incoming count is dropped.
HRESULT Logon::Idle(ULONG flags) {
    (void)flags;
    if ((status_code.load() & STATUS_INBOUND_ENABLED) != 0) {
        ULONG incoming = 0;
        HRESULT r = Poll(&incoming);
        if (r != S_OK) return r;
    }
    return S_OK;
}

// Unlisting comes first and acts as the gate: a second logoff finds no provider and is refused.
// The resources are freed explicitly because someone else may still hold a reference, in which
// case Release would not free them yet.
HRESULT Logon::TransportLogoff(ULONG flags) {
    (void)flags;
    if (!Valid() || provider == nullptr || !provider->Unlist(this)) return MAPI_E_INVALID_PARAMETER;
    // Logged off, the logon no longer reaches its provider (which may go before it).
    provider = nullptr;
    FreeResources();
    // The list's reference goes with the listing; this may be the last one.
    Release();
    return S_OK;
}

HRESULT Logon::EndMessage(ULONG reference, ULONG* flags) {
    if (flags != nullptr) *flags = reference == 99 ? END_DONT_RESEND : 0;
    return S_OK;
}

// Reports no incoming mail. Its effect is to end a pending inbound flush: after FlushQueues has
// set STATUS_INBOUND_FLUSH, the next call clears the bit and updates the status row.
HRESULT Logon::Poll(ULONG* incoming) {
    if (incoming != nullptr) *incoming = 0;
    if ((status_code.load() & STATUS_INBOUND_FLUSH) != 0) {
        status_code &= ~STATUS_INBOUND_FLUSH;
        return StatusRowUpdate(this);
    }
    return S_OK;
}

// Delivers no message: the reference is set to 0 and the usual result is MAPI_E_NOT_FOUND.
HRESULT Logon::StartMessage(ULONG flags, IMessage* message, ULONG* reference) {
    (void)message;
    if (reference != nullptr) *reference = 0;
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    Yield(1);
    if (Yield(0) == MAPI_W_CANCEL_MESSAGE) {
        error.Record(MAPI_W_CANCEL_MESSAGE, kTextCancelled);
        return S_OK;
    }
    error.Record(MAPI_E_NOT_FOUND, kTextEntryNotFound);
    return MAPI_E_NOT_FOUND;
}

HRESULT Logon::ValidateState(ULONG_PTR ui, ULONG flags) {
    (void)ui;
    (void)flags;
    error.Record(MAPI_E_NO_SUPPORT, kTextUnsupported);
    return MAPI_E_NO_SUPPORT;
}

// Marks the flush in the status code and moves no mail itself. TransportNotify clears either bit
// when the flush ends, and Poll also clears the inbound one.
HRESULT Logon::FlushQueues(ULONG_PTR ui, ULONG size, const BYTE* target, ULONG flags) {
    (void)ui;
    (void)size;
    (void)target;
    if ((flags & FLUSH_UPLOAD) != 0) status_code |= STATUS_OUTBOUND_FLUSH;
    if ((flags & FLUSH_DOWNLOAD) != 0) status_code |= STATUS_INBOUND_FLUSH;
    return StatusRowUpdate(this);
}

// A nonzero start just restarts the clock. Otherwise the spooler is called if more than 200 ms
// have passed since the last restart or yield, and its answer, such as MAPI_W_CANCEL_MESSAGE, goes
// back to the caller. The clock is shared, so a yield by one logon also delays the next yield of
// another.
HRESULT Logon::Yield(int start) {
    const uint32_t now = TickCount();
    if (start != 0) {
        g_yield_clock = now;
        return S_OK;
    }
    // The unsigned difference stays right across a wrap: from 0xFFFFFFF0 to 0x000000E8 it is 248,
    // which is over 200.
    if (now - g_yield_clock.load() <= 200) return S_OK;
    HRESULT r = support != nullptr ? support->SpoolerYield(0) : S_OK;
    // Read afresh, so that the time spent inside the spooler does not count towards the next
    // interval.
    g_yield_clock = TickCount();
    return r;
}

// Runs at logoff and again on the last Release, so each handle and pointer is cleared once given
// back, and the second run skips them. A session that fails to close is recorded and makes the
// result false, but the rest is still freed.
bool Logon::FreeResources() {
    bool clean = true;
    StatusDetach(this);
    if (session != 0) {
        MailResult r = MailSessionClose(session);
        if (r != MAIL_OK) {
            error.Record(MAPI_E_EXTENDED_ERROR, r);
            clean = false;
        }
    }
    session = 0;
    container = 0;
    if (identity != nullptr) {
        // The entry id is a block of its own. The name and the search key were allocated onto the
        // identity block and go with it.
        if (identity[0].Value.bin.lpb != nullptr) allocators.free(identity[0].Value.bin.lpb);
        allocators.free(identity);
        identity = nullptr;
    }
    if (options != nullptr) allocators.free(options);
    options = nullptr;
    option_count = 0;
    if (profile_values != nullptr) {
        // The password is wiped before the block goes back.
        SPropValue& pw = profile_values[kPassword];
        // The tag is checked because Value is a union: under an error tag it would hold a code and
        // no string pointer.
        if (pw.ulPropTag == PR_XPP_PASSWORD && pw.Value.lpszA != nullptr)
            Wipe(pw.Value.lpszA, std::strlen(pw.Value.lpszA));
        allocators.free(profile_values);
    }
    profile_values = nullptr;
    if (own_store_entry != nullptr) allocators.free(own_store_entry);
    own_store_entry = nullptr;
    // Logon2 takes the support reference when it lists the logon, so one that failed earlier has
    // none to give back. The mark is cleared before the call so that the reference is released
    // once.
    if (support_referenced != 0) {
        support_referenced = 0;
        support->Release();
    }
    return clean;
}

}  // namespace xpp
