// Generates a *.MSG area for the benchmarks and for trying the program on a large area:
//   gen_msgarea DIR COUNT [SEED]
// writes COUNT messages 2.msg ... (COUNT+1).msg into DIR (created when missing), each with
// the kludges, text, tearline, origin and SEEN-BY/PATH lines of a typical echomail message
// and a text of a few hundred bytes to a few kilobytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bases/FidoBase.h"
#include "model/FileStream.h"
#include "model/FtnDates.h"

namespace {

void WriteMessage(const std::string& path, unsigned number, std::mt19937& rng) {
    FidoMessage m;
    m.FromName = "Sender " + std::to_string(rng() % 500);
    m.ToName = "All";
    m.Subject = "Topic number " + std::to_string(rng() % 2000);
    m.FromAddr = MakeAddr(2, 5020, uint16_t(rng() % 9000), 0);
    m.ToAddr = MakeAddr(2, 5020, 1, 0);
    m.DateWritten = EncodeDateTime(2012, 1 + int(rng() % 12), 1 + int(rng() % 28), int(rng() % 24),
                                   int(rng() % 60), int(rng() % 60));
    m.DateArrived = m.DateWritten + 0.01;
    m.Attr = kAttrLocal;
    char serial[16];
    std::snprintf(serial, sizeof serial, "%08x", unsigned(rng()));
    m.Kludges = {"\x01MSGID: 2:5020/" + std::to_string(m.FromAddr.node) + " " + serial,
                 "\x01REPLY: 2:5020/1 4f00" + std::to_string(number % 10000),
                 "\x01"
                 "CHRS: CP866 2",
                 "\x01TZUTC: 0400", "\x01TID: hpt/lnx 1.9.0"};
    const int lines = 5 + int(rng() % 60);
    for (int i = 0; i < lines; ++i) {
        std::string line = (i % 7 == 3) ? " XY> " : "";
        const int words = 3 + int(rng() % 10);
        for (int w = 0; w < words; ++w)
            line += std::string(1 + rng() % 9, char('a' + rng() % 26)) + " ";
        m.Body.push_back(line);
    }
    m.Body.push_back("--- hpt/lnx 1.9.0");
    m.Body.push_back(" * Origin: A generated station (2:5020/" + std::to_string(m.FromAddr.node) +
                     ")");
    m.Tail = {"SEEN-BY: 5020/1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
              "\x01PATH: 5020/1"};
    BufferedStream out(path, 65536, fmCreate);
    m.WriteTo(out);
    out.Flush();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR COUNT [SEED]\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const unsigned count = unsigned(std::strtoul(argv[2], nullptr, 10));
    std::mt19937 rng(argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : 1u);
    std::filesystem::create_directories(dir);
    try {
        for (unsigned i = 0; i < count; ++i)
            WriteMessage(dir + std::to_string(i + 2) + ".msg", i + 2, rng);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
