// gen_squish AREA.sqd N: writes a Squish echo area of N messages (with its .sqi and .sql).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SquishGen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s AREA.sqd MESSAGES\n", argv[0]);
        return 2;
    }
    const long n = std::strtol(argv[2], nullptr, 10);
    if (n < 0 || n > 10000000) {
        std::fprintf(stderr, "%s: message count out of range\n", argv[0]);
        return 2;
    }
    if (!sqgen::WriteSquishArea(argv[1], static_cast<uint32_t>(n))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
