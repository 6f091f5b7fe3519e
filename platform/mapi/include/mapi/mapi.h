// Our MAPI: the types, codes, flags, property tags and interfaces that the transport provider
// and its hosts use, written for this system from the published messaging interface. Sizes
// follow the compiler (sizeof); only entry identifiers, FLATENTRYLIST, one-off entries and
// search keys have byte formats, built and read explicitly.
#pragma once

#include <cstddef>
#include <cstdint>

using HRESULT = int32_t;
using SCODE = int32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using BYTE = uint8_t;
using ULONG_PTR = uintptr_t;
using HINSTANCE = void*;

// The codes are written as unsigned because a value such as 0x80004005 does not fit int32_t. The
// cast keeps the 32 bits, so that code becomes -2147467259.
constexpr HRESULT MapiCode(uint32_t value) {
    return static_cast<HRESULT>(value);
}
// The top bit of a code is the sign bit here, so the MAPI_E_ codes are negative and count as
// failures. S_OK and the MAPI_W_ warnings pass: MAPI_W_ERRORS_RETURNED is 263040.
constexpr bool MapiFailed(HRESULT result) {
    return result < 0;
}

// Results.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT MAPI_E_CALL_FAILED = MapiCode(0x80004005u);
inline constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = MapiCode(0x8007000Eu);
inline constexpr HRESULT MAPI_E_INVALID_PARAMETER = MapiCode(0x80070057u);
inline constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = MapiCode(0x80004002u);
inline constexpr HRESULT MAPI_E_NO_ACCESS = MapiCode(0x80070005u);
inline constexpr HRESULT MAPI_E_NO_SUPPORT = MapiCode(0x80040102u);
inline constexpr HRESULT MAPI_E_BAD_CHARWIDTH = MapiCode(0x80040103u);
inline constexpr HRESULT MAPI_E_UNKNOWN_FLAGS = MapiCode(0x80040106u);
inline constexpr HRESULT MAPI_E_BUSY = MapiCode(0x8004010Bu);
inline constexpr HRESULT MAPI_E_NOT_FOUND = MapiCode(0x8004010Fu);
inline constexpr HRESULT MAPI_E_VERSION = MapiCode(0x80040110u);
inline constexpr HRESULT MAPI_E_LOGON_FAILED = MapiCode(0x80040111u);
inline constexpr HRESULT MAPI_E_USER_CANCEL = MapiCode(0x80040113u);
inline constexpr HRESULT MAPI_E_EXTENDED_ERROR = MapiCode(0x80040119u);
inline constexpr HRESULT MAPI_E_CORRUPT_DATA = MapiCode(0x8004011Bu);
inline constexpr HRESULT MAPI_E_UNCONFIGURED = MapiCode(0x8004011Cu);
inline constexpr HRESULT MAPI_E_UNKNOWN_ENTRYID = MapiCode(0x80040201u);
inline constexpr HRESULT MAPI_E_UNABLE_TO_COMPLETE = MapiCode(0x80040400u);
inline constexpr HRESULT MAPI_E_NO_RECIPIENTS = MapiCode(0x80040607u);
// The two warnings have the top bit clear, so MapiFailed is false for them and a caller that must
// react has to compare with the code itself.
inline constexpr HRESULT MAPI_W_ERRORS_RETURNED = MapiCode(0x00040380u);
inline constexpr HRESULT MAPI_W_CANCEL_MESSAGE = MapiCode(0x00040580u);

// Flags.
inline constexpr ULONG MAPI_UNICODE = 0x80000000u;
// Flag values repeat between groups: MAPI_MODIFY and MAPI_MOVE are both 0x1, MAPI_CREATE and
// MAPI_NOREPLACE both 0x2. A bit has a meaning only together with the method or property it is
// given to.
inline constexpr ULONG MAPI_MODIFY = 0x1u;
inline constexpr ULONG MAPI_CREATE = 0x2u;
inline constexpr ULONG MAPI_BEST_ACCESS = 0x10u;
inline constexpr ULONG MAPI_MOVE = 0x1u;
inline constexpr ULONG MAPI_NOREPLACE = 0x2u;
inline constexpr ULONG MAPI_DIALOG = 0x8u;
inline constexpr ULONG CURRENT_SPI_VERSION = 0x10010u;
inline constexpr ULONG DEINIT_HURRY = 0x80000000u;
inline constexpr ULONG LOGON_NO_DIALOG = 0x1u;
inline constexpr ULONG LOGON_NO_CONNECT = 0x4u;
inline constexpr ULONG LOGON_NO_INBOUND = 0x8u;
inline constexpr ULONG LOGON_NO_OUTBOUND = 0x10u;
inline constexpr ULONG LOGON_SP_IDLE = 0x10000u;
inline constexpr ULONG LOGON_SP_POLL = 0x20000u;
inline constexpr ULONG LOGON_SP_RESOLVE = 0x40000u;
inline constexpr ULONG STATUS_AVAILABLE = 0x1u;
inline constexpr ULONG STATUS_OFFLINE = 0x2u;
// The outbound bits are the inbound bits shifted left by 4, so both directions fit in one status
// code: 0x20000 is inbound active, 0x200000 outbound active.
inline constexpr ULONG STATUS_INBOUND_ENABLED = 0x10000u;
inline constexpr ULONG STATUS_INBOUND_ACTIVE = 0x20000u;
inline constexpr ULONG STATUS_INBOUND_FLUSH = 0x40000u;
inline constexpr ULONG STATUS_OUTBOUND_ENABLED = 0x100000u;
inline constexpr ULONG STATUS_OUTBOUND_ACTIVE = 0x200000u;
inline constexpr ULONG STATUS_OUTBOUND_FLUSH = 0x400000u;
// This shares the value 0x2 with STATUS_OFFLINE. It belongs to the mask in PR_RESOURCE_METHODS,
// while STATUS_OFFLINE belongs to PR_STATUS_CODE, so the two must not be mixed.
inline constexpr ULONG STATUS_SETTINGS_DIALOG = 0x2u;
inline constexpr ULONG STATUS_FLUSH_QUEUES = 0x8u;
inline constexpr ULONG STATUS_ROW_UPDATE = 0x10000000u;
// The object types are plain numbers, not bits, so they are compared for equality: 5 & 7 is not
// zero although a message is not an attachment.
inline constexpr ULONG MAPI_STATUS = 10;
inline constexpr ULONG MAPI_MESSAGE = 5;
inline constexpr ULONG MAPI_MAILUSER = 6;
inline constexpr ULONG MAPI_ATTACH = 7;
// Each of the four begin bits has its end bit 16 places higher: NOTIFY_BEGIN_INBOUND_FLUSH 0x4
// pairs with NOTIFY_END_INBOUND_FLUSH 0x40000.
inline constexpr ULONG NOTIFY_BEGIN_INBOUND = 0x1u;
inline constexpr ULONG NOTIFY_BEGIN_OUTBOUND = 0x2u;
inline constexpr ULONG NOTIFY_BEGIN_INBOUND_FLUSH = 0x4u;
inline constexpr ULONG NOTIFY_BEGIN_OUTBOUND_FLUSH = 0x8u;
inline constexpr ULONG NOTIFY_END_INBOUND = 0x10000u;
inline constexpr ULONG NOTIFY_END_OUTBOUND = 0x20000u;
inline constexpr ULONG NOTIFY_END_INBOUND_FLUSH = 0x40000u;
inline constexpr ULONG NOTIFY_END_OUTBOUND_FLUSH = 0x80000u;
inline constexpr ULONG NOTIFY_ABORT_DEFERRED = 0x40000000u;
inline constexpr ULONG NOTIFY_CANCEL_MESSAGE = 0x80000000u;
inline constexpr ULONG FLUSH_UPLOAD = 0x2u;
inline constexpr ULONG FLUSH_DOWNLOAD = 0x4u;
inline constexpr ULONG END_DONT_RESEND = 0x40000u;
inline constexpr ULONG OPTION_TYPE_RECIPIENT = 1;
inline constexpr ULONG OPTION_TYPE_MESSAGE = 2;
inline constexpr ULONG TBL_ALL_COLUMNS = 1;
inline constexpr ULONG MODRECIP_ADD = 2;
inline constexpr ULONG MODRECIP_MODIFY = 4;
inline constexpr ULONG MODRECIP_REMOVE = 8;
// The recipient types 0 to 3 are numbers in the low bits, and MAPI_P1 and MAPI_SUBMITTED are flags
// that can be added on top. Mask the flags off before comparing: 0x80000001 is MAPI_TO with
// MAPI_SUBMITTED.
inline constexpr ULONG MAPI_ORIG = 0;
inline constexpr ULONG MAPI_TO = 1;
inline constexpr ULONG MAPI_CC = 2;
inline constexpr ULONG MAPI_BCC = 3;
inline constexpr ULONG MAPI_P1 = 0x10000000u;
inline constexpr ULONG MAPI_SUBMITTED = 0x80000000u;
// Priorities are LONG because the lowest one is negative; read them through the signed member l of
// the value, not ul.
inline constexpr LONG PRIO_URGENT = 1;
inline constexpr LONG PRIO_NORMAL = 0;
inline constexpr LONG PRIO_NONURGENT = -1;
inline constexpr ULONG ATTACH_BY_VALUE = 1;
inline constexpr ULONG ATTACH_BY_REFERENCE = 2;
inline constexpr ULONG STREAM_SEEK_SET = 0;
inline constexpr ULONG STREAM_SEEK_CUR = 1;
inline constexpr ULONG STREAM_SEEK_END = 2;
inline constexpr ULONG MSG_SERVICE_INSTALL = 1;
inline constexpr ULONG MSG_SERVICE_CREATE = 2;
inline constexpr ULONG MSG_SERVICE_CONFIGURE = 3;
inline constexpr ULONG MSG_SERVICE_UNINSTALL = 4;
inline constexpr ULONG MSG_SERVICE_DELETE = 5;
inline constexpr ULONG MSG_SERVICE_PROVIDER_CREATE = 6;
inline constexpr ULONG SERVICE_UI_ALWAYS = 0x2u;
inline constexpr ULONG MSG_SERVICE_UI_READ_ONLY = 0x8u;
inline constexpr ULONG SERVICE_UI_ALLOWED = 0x10u;

// Property types and tags.
inline constexpr ULONG PT_UNSPECIFIED = 0x0000;
inline constexpr ULONG PT_NULL = 0x0001;
inline constexpr ULONG PT_I2 = 0x0002;
inline constexpr ULONG PT_LONG = 0x0003;
inline constexpr ULONG PT_ERROR = 0x000A;
inline constexpr ULONG PT_BOOLEAN = 0x000B;
inline constexpr ULONG PT_OBJECT = 0x000D;
inline constexpr ULONG PT_I8 = 0x0014;
inline constexpr ULONG PT_STRING8 = 0x001E;
inline constexpr ULONG PT_UNICODE = 0x001F;
inline constexpr ULONG PT_SYSTIME = 0x0040;
inline constexpr ULONG PT_BINARY = 0x0102;
// Keeps the low half of the tag: PR_SUBJECT 0x0037001E gives 0x001E, which is PT_STRING8.
constexpr ULONG PROP_TYPE(ULONG tag) {
    return tag & 0xFFFFu;
}
// The tag is unsigned, so the shift brings in zeros even for ids from 0x8000 up: PR_SUBJECT
// 0x0037001E gives 0x0037.
constexpr ULONG PROP_ID(ULONG tag) {
    return tag >> 16;
}
// The type comes first and the id second, the reverse of their places in the tag:
// PROP_TAG(PT_STRING8, 0x0037) is 0x0037001E. The type must fit 16 bits, or its upper bits would
// run into the id.
constexpr ULONG PROP_TAG(ULONG type, ULONG id) {
    return (id << 16) | type;
}
// Replaces the low half and keeps the id: PR_SUBJECT with PT_UNICODE becomes 0x0037001F. The type
// must fit 16 bits here too.
constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) {
    return (tag & 0xFFFF0000u) | type;
}

// The tags are written out as id and type in one number, so PR_PRIORITY 0x00260003 is id 0x0026 of
// type PT_LONG. The last four digits must agree with the union member that holds the value.
inline constexpr ULONG PR_NULL = 0x00000001u;
inline constexpr ULONG PR_PRIORITY = 0x00260003u;
// The text tags below all carry PT_STRING8; a caller that wants the wide form has to change the
// type with CHANGE_PROP_TYPE.
inline constexpr ULONG PR_SUBJECT = 0x0037001Eu;
inline constexpr ULONG PR_CLIENT_SUBMIT_TIME = 0x00390040u;
inline constexpr ULONG PR_SENT_REPRESENTING_ENTRYID = 0x00410102u;
inline constexpr ULONG PR_REPLY_RECIPIENT_ENTRIES = 0x004F0102u;
inline constexpr ULONG PR_SENDER_ENTRYID = 0x0C190102u;
inline constexpr ULONG PR_SENDER_NAME = 0x0C1A001Eu;
inline constexpr ULONG PR_SENDER_SEARCH_KEY = 0x0C1D0102u;
inline constexpr ULONG PR_RECIPIENT_TYPE = 0x0C150003u;
inline constexpr ULONG PR_RESPONSIBILITY = 0x0E0F000Bu;
inline constexpr ULONG PR_ATTACH_NUM = 0x0E210003u;
inline constexpr ULONG PR_OBJECT_TYPE = 0x0FFE0003u;
inline constexpr ULONG PR_ENTRYID = 0x0FFF0102u;
inline constexpr ULONG PR_BODY = 0x1000001Eu;
inline constexpr ULONG PR_REPORT_TEXT = 0x1001001Eu;
inline constexpr ULONG PR_RTF_COMPRESSED = 0x10090102u;
inline constexpr ULONG PR_ROWID = 0x30000003u;
inline constexpr ULONG PR_DISPLAY_NAME = 0x3001001Eu;
inline constexpr ULONG PR_ADDRTYPE = 0x3002001Eu;
inline constexpr ULONG PR_EMAIL_ADDRESS = 0x3003001Eu;
inline constexpr ULONG PR_PROVIDER_DISPLAY = 0x3006001Eu;
inline constexpr ULONG PR_ATTACH_DATA_BIN = 0x37010102u;
inline constexpr ULONG PR_ATTACH_FILENAME = 0x3704001Eu;
inline constexpr ULONG PR_ATTACH_METHOD = 0x37050003u;
inline constexpr ULONG PR_ATTACH_PATHNAME = 0x3708001Eu;
inline constexpr ULONG PR_ATTACH_RENDERING = 0x37090102u;
inline constexpr ULONG PR_ATTACH_TAG = 0x370A0102u;
inline constexpr ULONG PR_RENDERING_POSITION = 0x370B0003u;
inline constexpr ULONG PR_IDENTITY_DISPLAY = 0x3E00001Eu;
inline constexpr ULONG PR_IDENTITY_ENTRYID = 0x3E010102u;
inline constexpr ULONG PR_RESOURCE_METHODS = 0x3E020003u;
inline constexpr ULONG PR_STATUS_CODE = 0x3E040003u;
inline constexpr ULONG PR_IDENTITY_SEARCH_KEY = 0x3E050102u;
inline constexpr ULONG PR_OWN_STORE_ENTRYID = 0x3E060102u;
inline constexpr ULONG PR_RESOURCE_PATH = 0x3E07001Eu;
inline constexpr ULONG PR_STATUS_STRING = 0x3E08001Eu;

// Identifiers. The interface ids are this system's own.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
// Sixteen plain bytes with no alignment need, so one can be copied straight out of an entry
// identifier at whatever offset it lies.
struct MAPIUID {
    uint8_t ab[16];
};
// Compares field by field, the integers first and then the eight bytes, so the result does not
// depend on how the struct is laid out.
inline bool IidEqual(const IID& a, const IID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
// A null pointer and an all-zero id both count as no interface asked for. The pointer is tested
// first, so the dereference happens only when there is something to read.
inline bool IsNullIid(const IID* iid) {
    return iid == nullptr || IidEqual(*iid, IID{});
}
// Only Data1 varies, by the addition of n: VorlinIid(6) has Data1 0x7A6C0006. Each interface
// therefore needs a number of its own, and a host and a provider built apart agree only while the
// numbers stay unchanged.
constexpr IID VorlinIid(uint32_t n) {
    return IID{0x7A6C0000u + n, 0x4D41, 0x5049, {0x56, 0x4F, 0x52, 0x4C, 0x49, 0x4E, 0x00, 0x01}};
}
inline constexpr IID IID_IUnknown = VorlinIid(0);
inline constexpr IID IID_IMAPIProp = VorlinIid(1);
inline constexpr IID IID_IMAPIStatus = VorlinIid(2);
inline constexpr IID IID_IStream = VorlinIid(3);
inline constexpr IID IID_IXPProvider = VorlinIid(4);
inline constexpr IID IID_IXPLogon = VorlinIid(5);
inline constexpr IID IID_IMessage = VorlinIid(6);
inline constexpr IID IID_IAttachment = VorlinIid(7);
inline constexpr IID IID_IMAPITable = VorlinIid(8);
inline constexpr IID IID_IMailUser = VorlinIid(9);
inline constexpr IID IID_IProfSect = VorlinIid(10);

// Values.
struct SBinary {
    ULONG cb;
    BYTE* lpb;
};
// The 64-bit count of 100-nanosecond steps is split in two halves, which need only 4-byte
// alignment. Join them by shifting the high half by 32 rather than by reading the struct as one
// 64-bit integer.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};
// The type half of the tag beside the union decides which member is valid: PT_BOOLEAN uses b,
// PT_SYSTIME ft, PT_STRING8 lpszA, PT_BINARY bin, PT_ERROR err. Text and binary values are
// pointers, so a plain assignment copies the address and not the data; PropCopyMore exists for the
// deep copy.
union PropValueUnion {
    int16_t i;
    LONG l;
    ULONG ul;
    uint16_t b;
    FILETIME ft;
    char* lpszA;
    char16_t* lpszW;
    SBinary bin;
    SCODE err;
    int64_t li;
    LONG x;
};
struct SPropValue {
    ULONG ulPropTag;
    // Fills the gap before the union, which is aligned to 8 bytes where pointers are 8 bytes wide.
    ULONG dwAlignPad;
    PropValueUnion Value;
};
// A header followed by cValues tags. The declared length 1 stands for any length, so the struct's
// own sizeof is wrong for other counts; CbNewSPropTagArray gives the size to allocate.
struct SPropTagArray {
    ULONG cValues;
    ULONG aulPropTag[1];
};
// A tag array of n entries in a block of its own size.
constexpr size_t CbNewSPropTagArray(ULONG n) {
    // Starting from the offset of the array instead of sizeof leaves out the one declared entry:
    // three tags need 4 + 12 = 16 bytes, and none need 4.
    return offsetof(SPropTagArray, aulPropTag) + n * sizeof(ULONG);
}
// A tag array of fixed length that can be a constant, with no allocation. Its two fields must keep
// the order and types of SPropTagArray, because get() reads the object as one.
template <ULONG N>
struct SizedSPropTagArray {
    // N only sizes the array; the initializer has to give the count itself, and readers go by this
    // count.
    ULONG cValues;
    ULONG aulPropTag[N];
    // The pointer refers to this object and is good only as long as the object lives.
    const SPropTagArray* get() const { return reinterpret_cast<const SPropTagArray*>(this); }
};

// One row, with cValues properties at lpProps. FreeProws passes lpProps of each row to
// MAPIFreeBuffer, so it has to be a root block of its own and not one allocated more on the row
// set.
struct SRow {
    // Takes the place of ulReserved1 in ADRENTRY, so a row and an address entry have the same
    // layout.
    ULONG ulAdrEntryPad;
    ULONG cValues;
    SPropValue* lpProps;
};
// Of variable length like SPropTagArray: cRows says how many rows really follow, and CbNewSRowSet
// gives the size.
struct SRowSet {
    ULONG cRows;
    SRow aRow[1];
};
constexpr size_t CbNewSRowSet(ULONG n) {
    // With 8-byte pointers the rows start at offset 8 and take 16 bytes each, so two rows need 40
    // bytes.
    return offsetof(SRowSet, aRow) + n * sizeof(SRow);
}
// One recipient as a list of properties. FreePadrlist frees rgPropVals apart from the list, so the
// same ownership rule holds as for the rows of an SRowSet.
struct ADRENTRY {
    ULONG ulReserved1;
    ULONG cValues;
    SPropValue* rgPropVals;
};
struct ADRLIST {
    ULONG cEntries;
    ADRENTRY aEntries[1];
};
constexpr size_t CbNewADRLIST(ULONG n) {
    // Zero entries still leave room for cEntries, so an empty list can be allocated and read.
    return offsetof(ADRLIST, aEntries) + n * sizeof(ADRENTRY);
}

struct MAPIERROR {
    ULONG ulVersion;
    char* lpszError;
    char* lpszComponent;
    ULONG ulLowLevelError;
    ULONG ulContext;
};

// Carries two counted blocks: cbOptionsData is a size in bytes for lpbOptionsData, while
// cOptionProps is a number of properties for lpOptionProps.
struct OPTIONDATA {
    ULONG ulFlags;
    GUID* lpRecipGUID;
    char* lpszAdrType;
    char* lpszDLLName;
    ULONG ulOrdinal;
    ULONG cbOptionsData;
    BYTE* lpbOptionsData;
    ULONG cOptionProps;
    SPropValue* lpOptionProps;
};

// FLATENTRYLIST bytes: u32 entry count, u32 byte size of the entries, then per entry a u32
// size and the entry bytes, padded to a multiple of 4 (all little-endian).
inline constexpr size_t kFlatEntryListHeader = 8;

// One-off entry identifier bytes: 4 flag bytes, the one-off provider's MAPIUID, u16 version 0,
// u16 flags, then the display name, address type and address, each NUL-terminated.
inline constexpr MAPIUID kOneOffUid = {{0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19, 0x9D, 0x6E,
                                        0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02}};

// Signed, because Seek takes its distance in this type and has to be able to move backwards;
// positions and sizes use the unsigned ULARGE_INTEGER.
union LARGE_INTEGER {
    int64_t QuadPart;
};
union ULARGE_INTEGER {
    uint64_t QuadPart;
};
struct STATSTG {
    char* pwcsName;
    ULONG type;
    ULARGE_INTEGER cbSize;
};

using ALLOCATEBUFFER = SCODE(ULONG cb, void** buffer);
using ALLOCATEMORE = SCODE(ULONG cb, void* object, void** buffer);
using FREEBUFFER = ULONG(void* buffer);

// Interfaces, methods in the published slot order.
struct IUnknown {
    virtual HRESULT QueryInterface(const IID* riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IMalloc : IUnknown {
    virtual void* Alloc(size_t cb) = 0;
    // The block may move, so the old pointer must not be used after a successful call.
    virtual void* Realloc(void* pv, size_t cb) = 0;
    virtual void Free(void* pv) = 0;
    virtual size_t GetSize(void* pv) = 0;
    // An int and not a bool, since the COM answer has three values: 1 for yes, 0 for no and -1
    // when the allocator cannot tell.
    virtual int DidAlloc(void* pv) = 0;
    virtual void HeapMinimize() = 0;
};

struct IStream : IUnknown {
    // The number of bytes read can be smaller than cb, as at the end of the stream, so callers
    // must go by pcbRead and not by the result alone.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    // The signed distance counts from the start, the current position or the end, as one of the
    // STREAM_SEEK_ values says. Moving by 0 from STREAM_SEEK_CUR reports the position without
    // changing it.
    virtual HRESULT Seek(LARGE_INTEGER move, ULONG origin, ULARGE_INTEGER* new_position) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(ULONG flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, ULONG type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, ULONG type) = 0;
    virtual HRESULT Stat(STATSTG* stat, ULONG flags) = 0;
    virtual HRESULT Clone(IStream** clone) = 0;
};

// The eleven methods that everything with properties shares; messages, attachments, status objects
// and profile sections add theirs after these.
struct IMAPIProp : IUnknown {
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, MAPIERROR** lppMAPIError) = 0;
    virtual HRESULT SaveChanges(ULONG ulFlags) = 0;
    // A property that cannot be given comes back in its place with type PT_ERROR and the code in
    // Value.err, and the call then answers MAPI_W_ERRORS_RETURNED. Since that is no failure, check
    // the type of each value before reading it.
    virtual HRESULT GetProps(const SPropTagArray* lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                             SPropValue** lppPropArray) = 0;
    virtual HRESULT GetPropList(ULONG ulFlags, SPropTagArray** lppPropTagArray) = 0;
    // The result is typed IUnknown whatever was asked for; lpiid decides what the pointer really
    // is, for example IID_IStream for a stream over a long text, and the caller casts accordingly.
    virtual HRESULT OpenProperty(ULONG ulPropTag, const IID* lpiid, ULONG ulInterfaceOptions,
                                 ULONG ulFlags, IUnknown** lppUnk) = 0;
    // The problem list has no type of its own in this header, hence the void**.
    virtual HRESULT SetProps(ULONG cValues, const SPropValue* lpPropArray, void** lppProblems) = 0;
    virtual HRESULT DeleteProps(const SPropTagArray* lpPropTagArray, void** lppProblems) = 0;
    // lpDestObj is untyped, so lpInterface has to name the interface it really points to.
    virtual HRESULT CopyTo(ULONG ciidExclude, const IID* rgiidExclude,
                           const SPropTagArray* lpExcludeProps, ULONG_PTR ulUIParam,
                           void* lpProgress, const IID* lpInterface, void* lpDestObj, ULONG ulFlags,
                           void** lppProblems) = 0;
    virtual HRESULT CopyProps(const SPropTagArray* lpIncludeProps, ULONG_PTR ulUIParam,
                              void* lpProgress, const IID* lpInterface, void* lpDestObj,
                              ULONG ulFlags, void** lppProblems) = 0;
    virtual HRESULT GetNamesFromIDs(SPropTagArray** lppPropTags, const GUID* lpPropSetGuid,
                                    ULONG ulFlags, ULONG* lpcPropNames, void*** lpppPropNames) = 0;
    virtual HRESULT GetIDsFromNames(ULONG cPropNames, void** lppPropNames, ULONG ulFlags,
                                    SPropTagArray** lppPropTags) = 0;
};

// Extends IMAPIProp, so its own methods come after the 3 of IUnknown and the 11 of IMAPIProp.
struct IMAPIStatus : IMAPIProp {
    virtual HRESULT ValidateState(ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
    virtual HRESULT SettingsDialog(ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
    virtual HRESULT ChangePassword(const char* lpOldPass, const char* lpNewPass, ULONG ulFlags) = 0;
    virtual HRESULT FlushQueues(ULONG_PTR ulUIParam, ULONG cbTargetTransport,
                                const BYTE* lpTargetTransport, ULONG ulFlags) = 0;
};

// These three add no method. They are separate types so that the compiler refuses one where
// another is expected.
struct IProfSect : IMAPIProp {};
struct IMailUser : IMAPIProp {};
// The matching identifier is IID_IAttachment, which differs in name from the type.
struct IAttach : IMAPIProp {};

// Derives from IUnknown and not from IMAPIProp, which is why it declares a GetLastError of its
// own.
struct IMAPITable : IUnknown {
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, MAPIERROR** lppMAPIError) = 0;
    virtual HRESULT SetColumns(const SPropTagArray* lpPropTagArray, ULONG ulFlags) = 0;
    virtual HRESULT QueryColumns(ULONG ulFlags, SPropTagArray** lpPropTagArray) = 0;
    virtual HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
    // The row set belongs to the caller and goes back through FreeProws, which also frees the
    // properties of each row; MAPIFreeBuffer alone would leave those behind.
    virtual HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, SRowSet** lppRows) = 0;
};

struct IMessage : IMAPIProp {
    virtual HRESULT GetAttachmentTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    // Takes the number that CreateAttach handed out, which the attachment table shows as
    // PR_ATTACH_NUM.
    virtual HRESULT OpenAttach(ULONG ulAttachmentNum, const IID* lpInterface, ULONG ulFlags,
                               IAttach** lppAttach) = 0;
    virtual HRESULT CreateAttach(const IID* lpInterface, ULONG ulFlags, ULONG* lpulAttachmentNum,
                                 IAttach** lppAttach) = 0;
    virtual HRESULT DeleteAttach(ULONG ulAttachmentNum, ULONG_PTR ulUIParam, void* lpProgress,
                                 ULONG ulFlags) = 0;
    virtual HRESULT GetRecipientTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    // The MODRECIP_ flag says what to do with the listed rows. Existing recipients are recognised
    // by PR_ROWID, so entries to modify or remove have to carry it.
    virtual HRESULT ModifyRecipients(ULONG ulFlags, const ADRLIST* lpMods) = 0;
    virtual HRESULT SubmitMessage(ULONG ulFlags) = 0;
    virtual HRESULT SetReadFlag(ULONG ulFlags) = 0;
};

// What the host offers a provider during a session: memory, the status row, the profile, entry
// identifiers and a chance to yield.
struct IMAPISupport : IUnknown {
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, MAPIERROR** lppMAPIError) = 0;
    // The three names are function types, so each argument is the address of a function pointer to
    // be filled in.
    virtual HRESULT GetMemAllocRoutines(ALLOCATEBUFFER** lpAllocateBuffer,
                                        ALLOCATEMORE** lpAllocateMore,
                                        FREEBUFFER** lpFreeBuffer) = 0;
    virtual HRESULT ModifyStatusRow(ULONG cValues, const SPropValue* lpColumnVals,
                                    ULONG ulFlags) = 0;
    virtual HRESULT OpenProfileSection(const MAPIUID* lpUid, ULONG ulFlags,
                                       IProfSect** lppProfileObj) = 0;
    // Can answer MAPI_W_CANCEL_MESSAGE to have the current message given up. That is a warning, so
    // a test with MapiFailed misses it and long loops have to compare the result.
    virtual HRESULT SpoolerYield(ULONG ulReserved) = 0;
    // A host may answer MAPI_E_NO_SUPPORT, so a caller needs a way to go on without the entry
    // identifier.
    virtual HRESULT CreateOneOff(const char* lpszName, const char* lpszAdrType,
                                 const char* lpszAddress, ULONG ulFlags, ULONG* lpcbEntryID,
                                 BYTE** lppEntryID) = 0;
    virtual HRESULT OpenEntry(ULONG cbEntryID, const BYTE* lpEntryID, const IID* lpInterface,
                              ULONG ulOpenFlags, ULONG* lpulObjType, IUnknown** lppUnk) = 0;
    virtual HRESULT WrapStoreEntryID(ULONG cbOrigEntry, const BYTE* lpOrigEntry,
                                     ULONG* lpcbWrappedEntry, BYTE** lppWrappedEntry) = 0;
};

struct IProviderAdmin : IUnknown {
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, MAPIERROR** lppMAPIError) = 0;
    // Unlike the method of the same name in IMAPISupport, this one also takes an interface
    // identifier.
    virtual HRESULT OpenProfileSection(const MAPIUID* lpUID, const IID* lpInterface, ULONG ulFlags,
                                       IProfSect** lppProfSect) = 0;
};

// Declared ahead because TransportLogon returns a pointer to it, while its definition comes after
// IXPProvider.
struct IXPLogon;
struct IXPProvider : IUnknown {
    virtual HRESULT Shutdown(ULONG* lpulFlags) = 0;
    // Turns the provider into a session: the support object goes in, the IXPLogon comes out. The
    // flags travel both ways, LOGON_NO_ bits from the host and LOGON_SP_ bits back from the
    // provider.
    virtual HRESULT TransportLogon(IMAPISupport* lpMAPISup, ULONG_PTR ulUIParam,
                                   const char* lpszProfileName, ULONG* lpulFlags,
                                   MAPIERROR** lppMAPIError, IXPLogon** lppXPLogon) = 0;
};

struct IXPLogon : IUnknown {
    virtual HRESULT AddressTypes(ULONG* lpulFlags, ULONG* lpcAdrType, char*** lpppAdrTypeArray,
                                 ULONG* lpcMAPIUID, MAPIUID*** lpppUIDArray) = 0;
    virtual HRESULT RegisterOptions(ULONG* lpulFlags, ULONG* lpcOptions,
                                    OPTIONDATA** lppOptions) = 0;
    virtual HRESULT TransportNotify(ULONG* lpulFlags, void** lppvData) = 0;
    // Called only for a provider that returned LOGON_SP_IDLE from TransportLogon.
    virtual HRESULT Idle(ULONG ulFlags) = 0;
    virtual HRESULT TransportLogoff(ULONG ulFlags) = 0;
    // The reference stored in lpulMsgRef identifies the message in the later EndMessage, which
    // closes the transfer.
    virtual HRESULT SubmitMessage(ULONG ulFlags, IMessage* lpMessage, ULONG* lpulMsgRef,
                                  ULONG* lpulReturnParm) = 0;
    virtual HRESULT EndMessage(ULONG ulMsgRef, ULONG* lpulFlags) = 0;
    // Asked only of a provider that set LOGON_SP_POLL; a nonzero lpulIncoming leads the host on to
    // StartMessage.
    virtual HRESULT Poll(ULONG* lpulIncoming) = 0;
    // The inbound counterpart of SubmitMessage: the provider fills the message it is given.
    // EndMessage follows with the same reference.
    virtual HRESULT StartMessage(ULONG ulFlags, IMessage* lpMessage, ULONG* lpulMsgRef) = 0;
    virtual HRESULT OpenStatusEntry(const IID* lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                                    IMAPIStatus** lppEntry) = 0;
    virtual HRESULT ValidateState(ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
    virtual HRESULT FlushQueues(ULONG_PTR ulUIParam, ULONG cbTargetTransport,
                                const BYTE* lpTargetTransport, ULONG ulFlags) = 0;
};

// The provider's two entry points.
using XPPROVIDERINIT = HRESULT(HINSTANCE hInstance, IMalloc* lpMalloc,
                               ALLOCATEBUFFER* lpAllocateBuffer, ALLOCATEMORE* lpAllocateMore,
                               FREEBUFFER* lpFreeBuffer, ULONG ulFlags, ULONG ulMAPIVer,
                               ULONG* lpulProviderVer, IXPProvider** lppXPProvider);
using MSGSERVICEENTRY = HRESULT(HINSTANCE hInstance, IMalloc* lpMalloc, IMAPISupport* lpMAPISup,
                                ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulContext, ULONG cValues,
                                const SPropValue* lpProps, IProviderAdmin* lpProviderAdmin,
                                MAPIERROR** lppMapiError);

// Keeps a symbol visible outside the shared library even when it is built with hidden visibility
// by default.
#define MAPI_EXPORT __attribute__((visibility("default")))

// MAPI32: memory (a root block and the blocks allocated more on it go together), row sets and
// the compressed RTF stream ("LZFu" with its CRC, or "MELA", uncompressed).
extern "C" {
MAPI_EXPORT SCODE MAPIAllocateBuffer(ULONG cb, void** buffer);
// The object has to be a root block; a block that itself came from this function is refused.
MAPI_EXPORT SCODE MAPIAllocateMore(ULONG cb, void* object, void** buffer);
MAPI_EXPORT ULONG MAPIFreeBuffer(void* buffer);
MAPI_EXPORT void FreeProws(SRowSet* rows);
MAPI_EXPORT void FreePadrlist(ADRLIST* list);
MAPI_EXPORT HRESULT WrapCompressedRTFStream(IStream* compressed, ULONG flags, IStream** plain);
// Deep copy of one value, its data allocated more on root.
MAPI_EXPORT SCODE PropCopyMore(SPropValue* destination, const SPropValue* source,
                               ALLOCATEMORE* allocate_more, void* root);
// The value of the tag (PT_UNSPECIFIED: of the id), or null.
MAPI_EXPORT SPropValue* PpropFindProp(SPropValue* values, ULONG count, ULONG tag);
}
