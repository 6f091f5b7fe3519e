// skdr_bench_post QUEUE TEXT: puts the text into the queue (as the mail router posts a new-mail
// event) and prints the core clock's time of day at the put, in seconds ("HH:MM:SS"), so that a
// benchmark under the fast clock can measure from it.
#include <cstdio>
#include <cstring>

#include "vlcore/vlcore.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skdr_bench_post QUEUE TEXT\n");
        return 64;
    }
    if (CoreInit(argc, argv) != 0) return 1;
    CoreHandle queue = 0;
    int result = 1;
    if (CoreQueueOpen(argv[1], 0, &queue) == 0) {
        TIMEDATE now;
        CoreTimeNow(&now);
        if (CoreQueuePut(queue, 0, argv[2], static_cast<uint16_t>(std::strlen(argv[2])), 0) == 0) {
            const uint32_t seconds = CoreTimeOfDayValue(&now) / 100;
            std::printf("%02u:%02u:%02u\n", seconds / 3600, seconds / 60 % 60, seconds % 60);
            result = 0;
        }
        CoreQueueClose(queue, 0);
    }
    CoreTerm();
    return result;
}
