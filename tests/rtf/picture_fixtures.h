// Small pictures and objects made in code for the RTF picture tests of both directions: a
// Windows metafile that draws one rectangle, a 4 x 4 PNG, and OLE 1.0 objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picfix {

using Bytes = std::string;

inline void Le16(Bytes& b, uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(Bytes& b, uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
inline void Be32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b += static_cast<char>((v >> shift) & 0xFF);
}

// Upper-case hexadecimal digits of the bytes, as the intermediate stream carries them.
inline std::string Hex(const Bytes& bytes, bool lower = false) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One metafile record: its size in words, the function, the 16-bit parameters.
inline void MetaRecord(Bytes& b, uint16_t function, std::vector<int16_t> params) {
    Le32(b, static_cast<uint32_t>(3 + params.size()));
    Le16(b, function);
    for (int16_t p : params)
        Le16(b, static_cast<uint16_t>(p));
}

// A 200 x 100 window with a red rectangle in it.
inline Bytes TinyWmf() {
    Bytes body;
    MetaRecord(body, 0x020B, {0, 0});      // SetWindowOrg
    MetaRecord(body, 0x020C, {100, 200});  // SetWindowExt
    Le32(body, 7);                         // CreateBrushIndirect: solid red
    Le16(body, 0x02FC);
    Le16(body, 0);
    Le32(body, 0x000000FF);
    Le16(body, 0);
    MetaRecord(body, 0x012D, {0});                // SelectObject
    MetaRecord(body, 0x041B, {90, 190, 10, 10});  // Rectangle
    MetaRecord(body, 0x0000, {});                 // end
    Bytes wmf;
    Le16(wmf, 1);  // a memory metafile
    Le16(wmf, 9);
    Le16(wmf, 0x0300);
    Le32(wmf, static_cast<uint32_t>((18 + body.size()) / 2));
    Le16(wmf, 1);  // one object
    Le32(wmf, 7);  // the largest record
    Le16(wmf, 0);
    return wmf + body;
}

inline uint32_t Crc32(const Bytes& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline uint32_t Adler32(const Bytes& data) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

inline void PngChunk(Bytes& png, const char* type, const Bytes& data) {
    Be32(png, static_cast<uint32_t>(data.size()));
    Bytes typed = std::string(type, 4) + data;
    png += typed;
    Be32(png, Crc32(typed));
}

// A 4 x 4 blue PNG; its image data is one stored deflate block.
inline Bytes TinyPng() {
    Bytes raw;
    for (int row = 0; row < 4; ++row) {
        raw += '\0';  // no filter
        for (int x = 0; x < 4; ++x)
            raw += std::string("\x00\x00\xFF", 3);
    }
    Bytes zlib = "\x78\x01";
    zlib += '\x01';  // the last block, stored
    Le16(zlib, static_cast<uint32_t>(raw.size()));
    Le16(zlib, static_cast<uint32_t>(~raw.size() & 0xFFFF));
    zlib += raw;
    Be32(zlib, Adler32(raw));
    Bytes header;
    Be32(header, 4);
    Be32(header, 4);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    Bytes png = "\x89PNG\r\n\x1A\n";
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", zlib);
    PngChunk(png, "IEND", "");
    return png;
}

// An OLE 1.0 name: its length with the NUL, its bytes and the NUL.
inline void OleName(Bytes& b, const std::string& name) {
    Le32(b, static_cast<uint32_t>(name.size() + 1));
    b += name;
    b += '\0';
}

// A presentation part of kind 5 holding a METAFILEPICT with the metafile.
inline Bytes MetafilePresentation(const Bytes& metafile, uint32_t width, uint32_t height) {
    Bytes b;
    Le32(b, 0x0501);
    Le32(b, 5);
    OleName(b, "METAFILEPICT");
    Le32(b, width);
    Le32(b, height);
    Bytes picture;
    Le16(picture, 8);  // MM_ANISOTROPIC
    Le16(picture, static_cast<uint16_t>(width));
    Le16(picture, static_cast<uint16_t>(height));
    Le16(picture, 0);
    picture += metafile;
    Le32(b, static_cast<uint32_t>(picture.size()));
    return b + picture;
}

// An embedded object of class "Paint" whose native data is native and whose presentation is
// a METAFILEPICT holding the metafile, width and height in its own units.
inline Bytes EmbeddedObject(const Bytes& native, const Bytes& metafile, uint32_t width = 2000,
                            uint32_t height = 1000) {
    Bytes b;
    Le32(b, 0x0501);
    Le32(b, 2);
    OleName(b, "Paint");
    OleName(b, "");
    OleName(b, "");
    Le32(b, static_cast<uint32_t>(native.size()));
    b += native;
    return b + MetafilePresentation(metafile, width, height);
}

// An object of class "Paint" linked to the file, shown by the metafile.
inline Bytes LinkedObject(const std::string& file, const Bytes& metafile) {
    Bytes b;
    Le32(b, 0x0501);
    Le32(b, 1);
    OleName(b, "Paint");
    OleName(b, file);
    OleName(b, "");
    OleName(b, "");
    Le16(b, 0);
    Le16(b, 0);
    Le32(b, 0);
    return b + MetafilePresentation(metafile, 2000, 1000);
}

}  // namespace picfix
