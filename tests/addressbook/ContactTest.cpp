/*
 * Checks that a default-constructed Contact starts with a zero address, a zero birthday and empty
 * fields elsewhere.
 */
#include <gtest/gtest.h>

#include "addressbook/Contact.h"

TEST(Contact, NewEntryIsEmptyWithAllZeroAddress) {
    Contact r;
    EXPECT_EQ(r.FidoAddr, MakeAddr(0, 0, 0, 0));
    EXPECT_EQ(r.BirthDay, 0.0);
    EXPECT_TRUE(r.EMails.empty() && r.StreetAddr.empty() && r.CompStrAddr.empty());
    EXPECT_TRUE(r.FirstName.empty() && r.NikName.empty() && r.CompWeb.empty());
}
