// The font list the prefix builds, and the document's packet and style lists.
#pragma once

#include <cstdint>
#include <string>

#include "reader/reader_state.h"

namespace pvx::wp6 {

// FindWp6Font modes.
inline constexpr int kFindByNumber = 1;
inline constexpr int kFindByPacketId = 2;
inline constexpr int kFindByAlternateKey = 4;
inline constexpr int kFindByName = 0x20;

// AddWp6Font copy mask.
inline constexpr int kCopyNumber = 0x01;
inline constexpr int kCopyPacketId = 0x02;
inline constexpr int kCopyAlternateKey = 0x04;
inline constexpr int kCopyFlag08 = 0x08;
inline constexpr int kCopyFlag10 = 0x10;
inline constexpr int kCopyName = 0x20;

// The index of the first font matching key, or -1: by number, packet ID or alternate key;
// FindWp6FontByName: the first whose name begins with key, byte for byte.
// A lookup costs the same whatever the list's length; whoever changes a font's number,
// packet ID or alternate key in place calls FontsChanged with that value's mode.
int FindWp6Font(const Wp6Reader& r, int32_t key, int mode);
void FontsChanged(Wp6Reader& r, int mode);
int FindWp6FontByName(const Wp6Reader& r, const std::string& key);
// Appends a font copied from the template by the mask (its packet ID starts as -1); a name
// holding " Regular" (in any case) is cut there. The new font's index.
int AddWp6Font(Wp6Reader& r, const Wp6FontEntry& from, int mask);
// A face name without the size or pitch word that follows it: from its first digit to the next
// blank is removed, then the blanks at both ends.
std::string CleanFontName(const std::string& name);

// Keeps a packet for lookup; FindQueuedPacket: the packet kept under an index number (the
// newest), or null. Both take the same time whatever the size of the index.
void AddQueuedPacket(Wp6Reader& r, const Wp6QueuedPacket& p);
const Wp6QueuedPacket* FindQueuedPacket(const Wp6Reader& r, int32_t index);
void AddWp6Style(Wp6Reader& r, Wp6StyleEntry style);
const Wp6StyleEntry* FindWp6Style(const Wp6Reader& r, int32_t index);

// The formatting defaults; the paragraph indents, the relative-size flags, the alignment kind
// and the columns keep their values.
void ResetDocumentState(DocumentState& s);
// Back to the document's initial font, as a sub-document starts.
void ResetCharacterState(const Wp6Reader& r, DocumentState& s);
// Chooses the initial font for s (and for kept, when given): the font of the initial-font
// packet's descriptor, else font number 0, else the first.
void SelectInitialFont(Wp6Reader& r, DocumentState& s, DocumentState* kept);

}  // namespace pvx::wp6
