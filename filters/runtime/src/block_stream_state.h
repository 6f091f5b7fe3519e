// The state of an in-process block-streaming run; one set per loaded library.
//
// Two threads share it without a lock: the host's thread inside the block exports and the
// converter thread that runs the document routine. They take strict turns through the two
// events, and each side touches the state only during its own turn, so every write of one
// is seen by the other after the event that hands the turn over.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/named_event.h"
#include "platform/thread.h"
#include "pvx/filter.h"

namespace pvx::detail {

struct TempBlockStream {
    bool started = false;
    Direction direction = Direction::From;
    bool converter_set_up = false;  // the first block call has run
    bool finished = false;          // the document routine has come to its end
    int result = 0;                 // its ExitCode, once finished
    bool abort = false;             // the stop asks the converter to end

    // "From": the host's current block, room for output, and what the last turn put there.
    uint8_t* out_block = nullptr;
    int32_t out_size = 0;
    int32_t count = 0;
    // "To": the bytes the host handed in, and how far the converter has read them.
    const uint8_t* in_block = nullptr;
    int32_t in_length = 0;
    int32_t in_pos = 0;
    bool input_ended = false;  // a block of length 0 came: the intermediate data has ended

    // ConvertEvent lets the converter go on; OemEvent gives the turn back to the host.
    std::unique_ptr<plat::NamedEvent> convert_event;
    std::unique_ptr<plat::NamedEvent> oem_event;
    std::unique_ptr<plat::Thread> thread;
};

TempBlockStream& BlockState();

// Host side: gives the converter its turn (setting it up on the first call) and waits until
// the turn comes back. False when the converter cannot be set up.
bool ConverterTurn();
// Converter side: gives the turn to the host and waits for the next one. A stop ends the run
// from here, through the run's exit.
void HandToHost();
// Host side: ends a converter that has not finished, waits for its thread and closes the
// events. No thread is ever killed.
void StopConverter();

}  // namespace pvx::detail
