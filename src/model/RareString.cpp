/*
 * Supplies the one shared empty string that str() refers to while no text is held.
 */
#include "model/RareString.h"

#include <ostream>

const std::string& RareString::Empty() {
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& out, const RareString& s) {
    return out << s.str();
}
