// One contact of the address book. Its file layout belongs to the configuration files.
#pragma once

#include <string>

#include "model/DateTime.h"
#include "model/FtnAddr.h"
#include "model/TextUtils.h"

struct Contact {
    FtnAddr FidoAddr{0, 0, 0, 0, {}}; ///< all zero until its creator sets it
    std::string FirstName;
    std::string MiddleName;
    std::string LastName;
    std::string NikName; ///< nickname, used for the composer's recipient look-up
    StringList EMails;
    DateTime BirthDay = 0; ///< 0: no date
    std::string VoicePhone;
    std::string FaxPhone;
    std::string DataPhone;
    std::string BBSName;
    std::string WebPage;
    StringList StreetAddr;
    std::string City;
    std::string State;
    std::string ZIP;
    std::string Country;
    std::string CompName;
    std::string JobTitle;
    std::string Dep;
    std::string CompVoice;
    std::string CompFax;
    StringList CompStrAddr;
    std::string CompCity;
    std::string CompState;
    std::string CompZIP;
    std::string CompCountry;
    std::string CompWeb;
};
