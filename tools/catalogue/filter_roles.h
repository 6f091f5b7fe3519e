// The filters a catalogue row names by its letters: which readers write a code and which
// writers read it, with each built writer's own dispatch to hold the letters true.
#pragma once

#include <cstdint>
#include <span>

namespace catalogue_page {

struct ReaderRole {
    const char* filter;  // the deliverable, or the runtime's shared writers
    uint8_t from_bit;    // its kFrom... bit
};

struct WriterRole {
    const char* filter;
    uint8_t to_bit;  // its kTo... bit
    // Whether the writer's dispatch has a handler for a code; null while the writer is not
    // built.
    bool (*handles)(int code);
};

// The dispatch of each built writer, each in a file of its own, since every writer names its
// headers alike.
bool RtfWriterHandles(int code);
bool TarnlyWriterHandles(int code);
bool Word6WriterHandles(int code);

std::span<const ReaderRole> Readers();
std::span<const WriterRole> Writers();

}  // namespace catalogue_page
