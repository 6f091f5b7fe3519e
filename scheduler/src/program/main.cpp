// skdr: the agent scheduler's server task, the Manager or (with "-e" n) one of its Executives.
#include "program/skdr_main.h"

int main(int argc, char** argv) {
    return skdr::ProgramStart(argc, argv);
}
