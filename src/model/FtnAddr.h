// FTN addresses: the record, its parser and its text forms.
#pragma once

#include <cstdint>
#include <string>

#include "model/RareString.h"

/// The zone value that marks a whole address as unknown; such an address has no text form.
constexpr uint16_t UnknownZone = 0xFFFF;

struct FtnAddr {
    uint16_t zone = UnknownZone;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;
    RareString domain; ///< at most 255 characters; empty when absent (nearly always)

    bool operator==(const FtnAddr&) const = default;
};

/// Parses "zone:net/node.point@domain" into `result`, field by field. Raises EConvertError
/// when a numeric part is empty or not an integer; the fields parsed before stay set in
/// `result`. Numbers are stored modulo 65536.
void StrToAddr(const std::string& text, FtnAddr& result);
/// The same, into a fresh record (zone UnknownZone until parsed).
FtnAddr StrToAddr(const std::string& text);

/// "z:n/f.p" plus "@domain" when there is a domain; empty for an unknown address.
std::string AddrToStr(const FtnAddr& addr);
/// "z:n/f.p"; empty for an unknown address.
std::string AddrToStr4D(const FtnAddr& addr);
/// "z:n/f"; empty for an unknown address.
std::string AddrToStr3D(const FtnAddr& addr);
/// The form of the MSGID and origin lines: "z:n/f" for a node, "z:n/f.p" for a point (no
/// ".0"), then "@domain" when `withDomain` and there is a domain; empty for an unknown address.
std::string AddrToFtnStr(const FtnAddr& addr, bool withDomain = true);
/// An address with exactly these values.
FtnAddr MakeAddr(uint16_t zone, uint16_t net, uint16_t node, uint16_t point,
                 const std::string& domain = std::string());
