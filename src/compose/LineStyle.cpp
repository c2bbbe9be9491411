/*
 * Decides how message lines are styled and builds the header's attribute text. LineStyle
 * classifies a whole line by the first test that matches, and StyleLine repeats that one result
 * for every byte. AttrText works apart from them, joining names for the set attribute bits with
 * the words found in the FLAGS kludge.
 */
#include "compose/LineStyle.h"
#include "compose/KludgeFlags.h"

#include <cstdint>

#include "config/Config.h"
#include "model/TextUtils.h"

namespace {

// Bits may combine several attributes, and any one of them is enough to show Text: sent or scanned
// alone gives "Scn ", and both together still give it once.
struct AttrName {
    uint16_t Bits;
    const char* Text;
};

// The header's order, which is not the order of the bits.
constexpr AttrName kAttrNames[] = {
    {kAttrCrash, "Cra "},        {kAttrHold, "Hld "},
    {kAttrFileAttached, "Att "}, {kAttrReceiptReq, "RRq "},
    {kAttrPrivate, "Pvt "},      {kAttrKillSent, "K/S "},
    {kAttrFileRequest, "Frq "},  {kAttrFileUpdateReq, "URq "},
    {kAttrReceived, "Rcv "},     {uint16_t(kAttrSent | kAttrScanned), "Scn "},
    {kAttrLocal, "Loc "},        {kAttrOrphan, "Orp "},
    {kAttrInTransit, "Trs "},    {kAttrAuditReq, "Arq "},
    {kAttrIsReceipt, "RRc "},
};

} // namespace

int LineStyle(const std::string& line) {
    // Quotes are tested first, so a line with a quote prefix is styled as a quote whatever follows
    // the prefix. The level is the number of '>' within the prefix only; later ones in the text do
    // not count. Three give kTextQuote3, four kTextQuote4, five kTextQuote3 again.
    const size_t q = QuotePrefixLength(line);
    if (q > 0) {
        size_t level = 0;
        for (size_t i = 0; i < q && i < line.size(); ++i)
            if (line[i] == '>')
                ++level;
        if (level == 1)
            return kTextQuote1;
        if (level == 2)
            return kTextQuote2;
        return (level % 2 == 1) ? kTextQuote3 : kTextQuote4;
    }
    if ((!line.empty() && line[0] == '\x01') || StartsWithNoCase(line, "SEEN-BY:"))
        return kTextHidden;
    if (StartsWithNoCase(line, "--- ") || StartsWithNoCase(line, " * Origin:"))
        return kTextTearOrigin;
    return kTextPlain;
}

std::string StyleLine(const std::string& line) {
    if (line.empty())
        return std::string();
    return std::string(line.size(), char(LineStyle(line)));
}

std::string AttrText(const Message& msg) {
    std::string text;
    for (const AttrName& attr : kAttrNames)
        if ((msg.Attr & attr.Bits) != 0)
            text += attr.Text;
    const int flags = FindFlagsKludge(msg.Kludges);
    if (flags < 0)
        return text;
    std::string upper = msg.Kludges[static_cast<size_t>(flags)];
    for (char& c : upper)
        c = UpperAscii(c);
    // Words are added in table order, not in the order they have on the line.
    for (const KludgeFlagWord& w : kKludgeFlagRead)
        if (upper.find(w.Word) != std::string::npos)
            text += std::string(w.Word) + " ";
    return text;
}
