// The rules of the address book windows that need no window: the sort orders of the book's
// columns, the splitting of a message's name into a contact's names, and the new contact
// made from a message's sender or recipient and completed from the node index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/Contact.h"
#include "model/FtnAddr.h"

/// The columns of the book's list, in their order on screen.
enum class ContactColumn : int { FirstName = 0, LastName, NikName, FidoAddr, EMail };

/// The first line of the entry's e-mail addresses; empty when there is none.
std::string FirstEMail(const Contact& entry);

/// Compares two UTF-8 texts character by character without regard to case, in dictionary
/// order: symbols and blanks first, then digits, then Latin letters (A to Z, then the
/// accented ones), then Cyrillic letters in alphabet order (YO right after YE; the letters
/// beyond the Russian alphabet after YA), then the letters of other scripts. Negative, zero
/// or positive as `a` sorts before, with or after `b`.
int CompareNameText(const std::string& a, const std::string& b);

/// Compares zone, then net, then node, then point (unsigned), then the domain text as
/// CompareNameText does.
int CompareFtnAddr(const FtnAddr& a, const FtnAddr& b);

/// True when `a` sorts before `b` by the key of `column`.
bool AddrEntryLess(const Contact& a, const Contact& b, ContactColumn column);

/// Sorts the book itself in ascending order of the column's key. Equal keys keep their
/// order.
void SortAddressBook(std::vector<std::unique_ptr<Contact>>& book, ContactColumn column);

/// The names of a contact taken from a message's name.
struct MailNameParts {
    std::string FirstName;  ///< before the first space; the whole name without a space
    std::string MiddleName; ///< between the first and the last space (two spaces or more)
    std::string LastName;   ///< after the last space (one space or more)
};
/// Splits `name` at its spaces; each part has its leading and trailing blanks removed.
MailNameParts SplitMailName(const std::string& name);

/// The region of a net: its number divided by 10 until it is below 100 (its leading two
/// digits: 5020 gives 50, 463 gives 46, 7 gives 7).
uint16_t NetRegion(uint16_t net);

/// A new contact from a message's name and address: the names split from `mailName`,
/// FidoAddr = `mailAddr`, City and DataPhone from the first node index entry of the
/// address, Country from the region entry (same zone, net = NetRegion, node 0, point 0)
/// last seen before it in index order (or anywhere when the address is not listed).
/// Nodelist lines are read from `nodelistDir`; raises EFileError (as ReadNodeLine) when a
/// needed line cannot be read.
std::unique_ptr<Contact> EntryFromMail(const std::string& mailName, const FtnAddr& mailAddr,
                                       const std::string& nodelistDir);
