/*
 * Pins down how addresses of the form zone:net/node.point@domain are read and written. Two tables
 * drive the parser: one compares each field of a successful parse, the other holds text that
 * raises EConvertError and lists what the target contains by then. The formatting tests cover the
 * full, 4D, 3D and FTN forms and feed some texts through StrToAddr and back. A missing zone reads
 * as UnknownZone, and such an address formats as an empty string.
 */
#include <gtest/gtest.h>

#include "model/Errors.h"
#include "model/FtnAddr.h"

namespace {

struct ParseCase {
    const char* text;
    uint16_t zone, net, node, point;
    const char* domain;
};

// Numbers keep their low 16 bits: 70000 - 65536 gives 4464, 65536 gives 0, and -1 gives 65535,
// which is UnknownZone. Leading spaces, a plus sign and leading zeros are accepted, an empty node
// or point counts as 0, and a space ends the domain.
const ParseCase kParseCases[] = {
    {"2:5020/1234.5@fidonet", 2, 5020, 1234, 5, "fidonet"},
    {"2:5020/1234", 2, 5020, 1234, 0, ""},
    {"5020/1234", UnknownZone, 5020, 1234, 0, ""},
    {"2:5020/", 2, 5020, 0, 0, ""},
    {"1234", UnknownZone, 0, 1234, 0, ""},
    {"2:5020/1234@net.x", 2, 5020, 1234, 0, "net.x"},
    {"2:5020/1234.5@fidonet rest", 2, 5020, 1234, 5, "fidonet"},
    {"2:70000/1", 2, 4464, 1, 0, ""},
    {"-1:5020/1", UnknownZone, 5020, 1, 0, ""},
    {" 2: 5020/ 1. 7", 2, 5020, 1, 7, ""},
    {"+2:5020/1", 2, 5020, 1, 0, ""},
    {"2:5020/1.", 2, 5020, 1, 0, ""},
    {"", UnknownZone, 0, 0, 0, ""},
    {"2:5020/1.2@", 2, 5020, 1, 2, ""},
    {"02:05020/0100.007", 2, 5020, 100, 7, ""},
    {"2:99999/65535.65536", 2, 34463, 65535, 0, ""},
    {"2:5020/1234567", 2, 5020, 54919, 0, ""},
};

class StrToAddrParses : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToAddrParses, FieldByField) {
    const ParseCase& c = GetParam();
    const FtnAddr a = StrToAddr(c.text);
    EXPECT_EQ(a.zone, c.zone);
    EXPECT_EQ(a.net, c.net);
    EXPECT_EQ(a.node, c.node);
    EXPECT_EQ(a.point, c.point);
    EXPECT_EQ(a.domain, c.domain);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToAddrParses, ::testing::ValuesIn(kParseCases));

struct ErrorCase {
    const char* text;
    // What stays set when the parse stops.
    uint16_t zone, net, node;
};

// The field that fails stays 0 and the ones before it keep their values: in "2:5020/1234 John" the
// whole node text is refused, so node is not 1234. An empty net raises, unlike an empty node, and
// 99999999999 is refused rather than cut to 16 bits.
const ErrorCase kErrorCases[] = {
    {"2:5020/1234 John", 2, 5020, 0},
    {"x:5020/1", UnknownZone, 0, 0},
    {"2:/1", 2, 0, 0},
    {"2:5020/x.1", 2, 5020, 0},
    {"2:5020/1.x", 2, 5020, 1},
    {"2:5020/@fidonet", 2, 5020, 0},
    {"2:5020/1.5x", 2, 5020, 1},
    {"2:99999999999/1", 2, 0, 0},
    {"2:5020/100.5.6", 2, 5020, 100},
};

class StrToAddrFails : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StrToAddrFails, RaisesAndKeepsFieldsParsedSoFar) {
    const ErrorCase& c = GetParam();
    // The nines show that the parser resets the target first; without that, fields after the
    // failing one would still read 9.
    FtnAddr a = MakeAddr(9, 9, 9, 9, "old");
    EXPECT_THROW(StrToAddr(c.text, a), EConvertError);
    EXPECT_EQ(a.zone, c.zone);
    EXPECT_EQ(a.net, c.net);
    EXPECT_EQ(a.node, c.node);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToAddrFails, ::testing::ValuesIn(kErrorCases));

TEST(FtnAddrFormat, AllThreeForms) {
    const FtnAddr a = MakeAddr(2, 5020, 1234, 5, "fidonet");
    EXPECT_EQ(AddrToStr(a), "2:5020/1234.5@fidonet");
    EXPECT_EQ(AddrToStr4D(a), "2:5020/1234.5");
    EXPECT_EQ(AddrToStr3D(a), "2:5020/1234");
    const FtnAddr node = MakeAddr(2, 5020, 1234, 0);
    // AddrToStr writes a zero point as ".0"; the 3D form has no point at all.
    EXPECT_EQ(AddrToStr(node), "2:5020/1234.0");
    EXPECT_EQ(AddrToStr3D(node), "2:5020/1234");
    EXPECT_EQ(AddrToStr(MakeAddr(0, 0, 0, 0)), "0:0/0.0");
    // The zone stops one short of 65535, because that value stands for UnknownZone and would give
    // an empty string.
    EXPECT_EQ(AddrToStr(MakeAddr(65535 - 1, 65535, 65535, 65535)), "65534:65535/65535.65535");
}

TEST(FtnAddrFormat, UnknownZoneHasNoTextForm) {
    const FtnAddr a = StrToAddr("5020/1234.1@fidonet");
    EXPECT_EQ(AddrToStr(a), "");
    EXPECT_EQ(AddrToStr4D(a), "");
    EXPECT_EQ(AddrToStr3D(a), "");
    // A default-constructed address has no known zone either.
    EXPECT_EQ(AddrToStr(FtnAddr{}), "");
}

// Unlike AddrToStr, this form drops a zero point together with its dot, and the caller can leave
// out the domain.
TEST(FtnAddrFormat, FtnFormWritesNoZeroPoint) {
    const struct {
        FtnAddr Addr;
        bool WithDomain;
        const char* Expected;
    } cases[] = {
        {MakeAddr(2, 5098, 7, 0), true, "2:5098/7"},
        {MakeAddr(2, 5098, 7, 7), true, "2:5098/7.7"},
        {MakeAddr(2, 5020, 100, 0, "fidonet"), true, "2:5020/100@fidonet"},
        {MakeAddr(2, 5020, 100, 5, "fidonet"), true, "2:5020/100.5@fidonet"},
        {MakeAddr(2, 5020, 100, 5, "fidonet"), false, "2:5020/100.5"},
        {MakeAddr(0, 0, 0, 0), true, "0:0/0"},
        {StrToAddr("5020/1234.1@fidonet"), true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddrToFtnStr(c.Addr, c.WithDomain), c.Expected) << c.Expected;
    // With the second argument left out the domain is kept, so "1:1/1@fidonet" comes back whole.
    for (const char* text : {"2:5098/7", "2:5098/7.7", "1:1/1@fidonet"})
        EXPECT_EQ(AddrToFtnStr(StrToAddr(text)), text);
}

TEST(FtnAddrFormat, RoundTripsThroughParser) {
    for (const char* text : {"2:5020/1234.5@fidonet", "1:1/0.0", "65534:65535/65535.65535"})
        EXPECT_EQ(AddrToStr(StrToAddr(text)), text);
}

TEST(StrToAddr, CutsTextTo255Characters) {
    // The domain is whatever survives the cut.
    const std::string text = "2:5020/1@" + std::string(300, 'd');
    // The prefix "2:5020/1@" takes 9 of the 255 characters, so 246 of the 300 letters remain.
    EXPECT_EQ(StrToAddr(text).domain.size(), 255u - 9u);
}

} // namespace
