// gen_jam BASE N: writes a JAM echo area of N messages (BASE.jhr, BASE.jdt, BASE.jdx), laid out
// as hpt tosses it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "JamGen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BASE MESSAGES\n", argv[0]);
        return 2;
    }
    const long n = std::strtol(argv[2], nullptr, 10);
    if (n < 0 || n > 10000000) {
        std::fprintf(stderr, "%s: message count out of range\n", argv[0]);
        return 2;
    }
    if (!jamgen::WriteJamArea(argv[1], static_cast<uint32_t>(n))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
