// The font pool: one node per face name, with the packets each new font adds, and the font
// change functions.
#pragma once

#include <string>

#include "writer/writer_run.h"

namespace pvx::wp6::writer {

inline constexpr size_t kFaceNameMax = 57;

// The first node with exactly this name, or null.
const FontNode* FindFontNode(const std::string& face);
// Appends the template to the pool and adds its packets; its position.
int AddFontNode(FontNode node);
// The position of the node named as the template, added when missing.
int FindOrAddFontNode(const FontNode& node);
// Family and character set by the keywords of the face name.
void ClassifyFace(FontNode& node);
// The two font functions; the font becomes current.
void WriteFontChange(const FontNode& node);

void HandleFontChange(int code);
void HandleFontTable(int code);

}  // namespace pvx::wp6::writer
