// Random bytes through the compressed RTF decoder, whole and through WrapCompressedRTFStream.
//
// Properties checked beyond "no crash, no hang, no sanitizer report": both ways agree, a value
// that decodes comes out within its stated raw size, and what decodes compresses and decodes
// back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapi/standin.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ULONG out_size = 0;
    BYTE* out = nullptr;
    const HRESULT whole = mapistub::RtfDecompress(data, static_cast<ULONG>(size), &out_size, &out);
    IStream* compressed = nullptr;
    Require(mapistub::StreamOnBytes(data, static_cast<ULONG>(size), &compressed) == S_OK,
            "stream over the bytes");
    IStream* plain = nullptr;
    const HRESULT wrapped = WrapCompressedRTFStream(compressed, 0, &plain);
    Require((whole == S_OK) == (wrapped == S_OK), "both ways agree");
    if (whole == S_OK) {
        uint32_t raw = 0;
        std::memcpy(&raw, data + 4, 4);
        Require(out_size == raw, "raw size kept");
        std::string back(out_size, '\0');
        ULONG got = 0;
        plain->Read(back.data(), out_size, &got);
        Require(got == out_size && std::memcmp(back.data(), out, out_size) == 0,
                "stream gives the same bytes");
        ULONG packed_size = 0;
        BYTE* packed = nullptr;
        Require(mapistub::RtfCompress(out, out_size, true, &packed_size, &packed) == S_OK,
                "compresses");
        ULONG again_size = 0;
        BYTE* again = nullptr;
        Require(mapistub::RtfDecompress(packed, packed_size, &again_size, &again) == S_OK &&
                    again_size == out_size && std::memcmp(again, out, out_size) == 0,
                "round trip");
        MAPIFreeBuffer(again);
        MAPIFreeBuffer(packed);
    }
    if (plain != nullptr) plain->Release();
    compressed->Release();
    MAPIFreeBuffer(out);
    Require(mapistub::LiveAllocations() == 0 && mapistub::LiveObjects() == 0, "nothing left");
    return 0;
}
