/*
 * Puts contacts in order and builds a new contact from a message's name and address. Sorting runs
 * from SortAddressBook through AddrEntryLess, which picks the column's key, to CompareNameText or
 * CompareFtnAddr. Texts are compared by decoding one character at a time and ranking it by a
 * weight. EntryFromMail splits the name, looks the address up in the node index and then reads
 * nodelist lines for the places and phone it finds.
 */
#include "addressbook/AddressBookRules.h"

#include <algorithm>

#include "model/TextUtils.h"
#include "model/Utf8.h"
#include "nodelist/NodeIndex.h"

namespace {

// The dictionary weight of one character: class in the high bits (symbols, digits, Latin,
// Cyrillic, the letters of other scripts), the case-folded position inside the class below.
uint32_t CollationWeight(char32_t u) {
    // Folding first gives both cases one weight and lets the ranges below name small letters only.
    // Code points need 21 bits, so they never reach the class bits from 24 up.
    u = LowerChar(u);
    if (u >= U'0' && u <= U'9')
        return (1u << 24) | static_cast<uint32_t>(u);
    if (u >= U'a' && u <= U'z')
        return (2u << 24) | static_cast<uint32_t>(u);
    // The accented Latin letters after z (the multiplication and division signs are none).
    if ((u >= 0x00C0 && u <= 0x024F) && u != 0x00D7 && u != 0x00F7)
        return (2u << 24) | static_cast<uint32_t>(0x100 + u);
    // Doubling leaves a free odd slot after each letter: YE gets 10, YO takes 11 and the next
    // letter has 12.
    if (u >= 0x0430 && u <= 0x044F) // the 32 letters of the Russian alphabet but YO
        return (3u << 24) | static_cast<uint32_t>((u - 0x0430) * 2);
    if (u == 0x0451) // YO follows YE
        return (3u << 24) | static_cast<uint32_t>(5 * 2 + 1);
    // The added 0x1000 lifts these well above 62, the position of YA.
    if (u >= 0x0400 && u <= 0x052F) // the other Cyrillic letters after YA
        return (3u << 24) | static_cast<uint32_t>(0x1000 + u);
    // Having a different upper-case form is the test for a letter here, so characters of scripts
    // without case fall through to the symbols.
    if (u >= 0x0250 && UpperChar(u) != u) // a letter of another script
        return (4u << 24) | static_cast<uint32_t>(u);
    return static_cast<uint32_t>(u);
}

/// The character at s[i] (U+FFFD for a malformed byte); advances i past it.
char32_t NextChar(const std::string& s, size_t& i) {
    char32_t cp = kReplacementCharacter;
    const size_t n = DecodeUtf8At(s, i, cp);
    // A length of 0 marks a malformed byte. Stepping over one byte keeps the callers' loops
    // moving.
    i += n == 0 ? 1 : n;
    return n == 0 ? kReplacementCharacter : cp;
}

// Compares instead of subtracting, so unsigned values cannot wrap round.
template <class T> int Compare3(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::string FirstEMail(const Contact& entry) {
    return entry.EMails.empty() ? std::string() : entry.EMails.front();
}

int CompareNameText(const std::string& a, const std::string& b) {
    // Two positions are needed because characters of equal weight may differ in byte length.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t wa = CollationWeight(NextChar(a, i));
        const uint32_t wb = CollationWeight(NextChar(b, j));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // When one text is the beginning of the other, the shorter sorts first: "Ann" comes before
    // "Anna".
    return Compare3(i < a.size(), j < b.size());
}

int CompareFtnAddr(const FtnAddr& a, const FtnAddr& b) {
    if (int c = Compare3(a.zone, b.zone))
        return c;
    if (int c = Compare3(a.net, b.net))
        return c;
    if (int c = Compare3(a.node, b.node))
        return c;
    if (int c = Compare3(a.point, b.point))
        return c;
    return CompareNameText(a.domain, b.domain);
}

// Equal keys give false both ways, the strict ordering that the sort requires.
bool AddrEntryLess(const Contact& a, const Contact& b, ContactColumn column) {
    switch (column) {
    case ContactColumn::FirstName:
        return CompareNameText(a.FirstName, b.FirstName) < 0;
    case ContactColumn::LastName:
        return CompareNameText(a.LastName, b.LastName) < 0;
    case ContactColumn::NikName:
        return CompareNameText(a.NikName, b.NikName) < 0;
    case ContactColumn::FidoAddr:
        return CompareFtnAddr(a.FidoAddr, b.FidoAddr) < 0;
    case ContactColumn::EMail:
        return CompareNameText(FirstEMail(a), FirstEMail(b)) < 0;
    }
    // Reached only for a value outside the enumeration. All entries then count as equal and keep
    // their order.
    return false;
}

// Only the owning pointers move, so a plain pointer to a contact stays valid. No element may be
// null, as the comparison dereferences both.
void SortAddressBook(std::vector<std::unique_ptr<Contact>>& book, ContactColumn column) {
    std::stable_sort(
        book.begin(), book.end(),
        [column](const std::unique_ptr<Contact>& a, const std::unique_ptr<Contact>& b) {
            return AddrEntryLess(*a, *b, column);
        });
}

MailNameParts SplitMailName(const std::string& name) {
    MailNameParts parts;
    const size_t first = name.find(' ');
    if (first == std::string::npos) {
        parts.FirstName = Trim(name);
        return parts;
    }
    // For "Ivan P. Petrov" the spaces are at 4 and 7, so the middle part is the 2 characters from
    // position 5.
    const size_t last = name.rfind(' ');
    parts.FirstName = Trim(name.substr(0, first));
    parts.LastName = Trim(name.substr(last + 1));
    if (last != first)
        parts.MiddleName = Trim(name.substr(first + 1, last - first - 1));
    return parts;
}

// Stops at the first value below 100: 99 stays as it is, 100 becomes 10, and 0 stays 0.
uint16_t NetRegion(uint16_t net) {
    while (net >= 100)
        net /= 10;
    return net;
}

std::unique_ptr<Contact> EntryFromMail(const std::string& mailName, const FtnAddr& mailAddr,
                                       const std::string& nodelistDir) {
    auto entry = std::make_unique<Contact>();
    MailNameParts parts = SplitMailName(mailName);
    entry->FirstName = std::move(parts.FirstName);
    entry->MiddleName = std::move(parts.MiddleName);
    entry->LastName = std::move(parts.LastName);
    entry->FidoAddr = mailAddr;
    // Region and node are found independently, so an unlisted address can still get a country
    // while its city and phone stay empty.
    const NodeRegionMatch match = FindNodeAndRegion(mailAddr, NetRegion(mailAddr.net));
    if (match.Region)
        entry->Country = NodeSystemName(nodelistDir, *match.Region);
    if (match.Node) {
        entry->City = NodeLocation(nodelistDir, *match.Node);
        entry->DataPhone = NodePhone(nodelistDir, *match.Node);
    }
    return entry;
}
