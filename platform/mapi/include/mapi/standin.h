// The MAPI side that hosts a transport provider: what a spooler (and a test) makes and
// inspects. Objects are reference counted; every live object and every live root block of
// MAPIAllocateBuffer is counted, so a host can report what its provider left behind.
#pragma once

#include "mapi/mapi.h"

namespace mapistub {

// Root blocks of MAPIAllocateBuffer not yet freed, and objects of this library alive.
MAPI_EXPORT ULONG LiveAllocations();
MAPI_EXPORT ULONG LiveObjects();

// A profile kept in a file: sections by MAPIUID holding properties. SaveChanges of a section
// writes the whole file again (mode 0600, replaced in one rename). A missing file is an empty
// profile; an unreadable one fails.
MAPI_EXPORT HRESULT ProviderAdminCreate(const char* profile_path, IProviderAdmin** admin);

struct SupportOptions {
    const char* profile_path = nullptr;
    // SpoolerYield answers MAPI_W_CANCEL_MESSAGE from its cancel_at-th call on (0: never).
    ULONG cancel_at = 0;
    // CreateOneOff answers MAPI_E_NO_SUPPORT.
    bool one_off_unsupported = false;
};

// The support object with what a host reads back from it.
struct IStandInSupport : IMAPISupport {
    virtual ULONG YieldCount() = 0;
    // A copy of the status row as registered and updated (MAPIAllocateBuffer; free it).
    virtual HRESULT StatusRow(ULONG* count, SPropValue** values) = 0;
};
MAPI_EXPORT HRESULT SupportCreate(const SupportOptions& options, IStandInSupport** support);

// An empty message: SetProps, ModifyRecipients (MODRECIP_ADD gives each row its PR_ROWID) and
// CreateAttach build it; OpenProperty gives read streams over text and binary values. With a
// delay, its recipient tables wait that many milliseconds before each batch of rows, as a slow
// store would.
MAPI_EXPORT HRESULT MessageCreate(IMessage** message, ULONG table_delay_ms = 0);
// A stream over a copy of the bytes.
MAPI_EXPORT HRESULT StreamOnBytes(const void* bytes, ULONG size, IStream** stream);
MAPI_EXPORT HRESULT MallocCreate(IMalloc** allocator);

// Compressed RTF: "LZFu" (compressed, with its CRC) or "MELA" (stored). The result is a
// MAPIAllocateBuffer block.
MAPI_EXPORT HRESULT RtfCompress(const BYTE* data, ULONG size, bool compress, ULONG* out_size,
                                BYTE** out);
// Decodes a whole compressed RTF value: MAPI_E_CORRUPT_DATA for a bad header, CRC, reference
// or size.
MAPI_EXPORT HRESULT RtfDecompress(const BYTE* data, ULONG size, ULONG* out_size, BYTE** out);

// A one-off entry identifier (MAPIAllocateBuffer block).
MAPI_EXPORT HRESULT OneOffCreate(const char* name, const char* type, const char* address,
                                 ULONG* size, BYTE** entry);

}  // namespace mapistub
