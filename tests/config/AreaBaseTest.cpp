/*
 * Checks how an Area comes to own its message base: BaseType picks the class, GetBase creates the
 * object once and keeps it, CreateBase replaces it, and opening, closing or destroying the area
 * acts on that same object.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/AreaBase.h"
#include "bases/FidoBase.h"
#include "bases/SquishBase.h"

using AreaBase = ConfigTest;

TEST_F(AreaBase, BaseTypeChoosesTheKindOfBase) {
    Area fido;
    fido.BaseType = kBaseFido;
    EXPECT_NE(dynamic_cast<FidoBase*>(GetBase(fido)), nullptr);
    EXPECT_EQ(GetBase(fido)->Echo, &fido);

    Area squish;
    squish.BaseType = kBaseSquish;
    EXPECT_NE(dynamic_cast<SquishBase*>(GetBase(squish)), nullptr);

    Area unknown;
    unknown.BaseType = 7;
    EXPECT_EQ(GetBase(unknown), nullptr);
    OpenArea(unknown); // nothing to open, and no failure
    CloseArea(unknown);
}

TEST_F(AreaBase, GetBaseKeepsItsObjectAndCreateBaseReplacesIt) {
    Area e;
    MessageBase* first = GetBase(e);
    EXPECT_EQ(GetBase(e), first);
    e.BaseType = kBaseSquish;
    EXPECT_NE(dynamic_cast<FidoBase*>(GetBase(e)), nullptr); // not re-created by itself
    CreateBase(e);
    EXPECT_NE(dynamic_cast<SquishBase*>(GetBase(e)), nullptr);
    // An unknown type leaves null instead of the old object.
    e.BaseType = 9;
    CreateBase(e);
    EXPECT_EQ(e.Base, nullptr);
}

TEST_F(AreaBase, OpenAndCloseMarkTheBase) {
    TempDir dir;
    Area e;
    e.Path = dir.Str() + "/";
    OpenArea(e);
    ASSERT_NE(e.Base, nullptr);
    EXPECT_TRUE(e.Base->Opened);
    EXPECT_TRUE(e.Base->Scanned);
    EXPECT_EQ(e.Base->Count(), 0);
    // Closing clears the Opened mark but keeps the object, which the next line still reads.
    CloseArea(e);
    EXPECT_FALSE(e.Base->Opened);
}

namespace {
// A *.MSG base that notes, as it is destroyed, the path of its area: a scan thread still
// running at that moment reads the same path.
class PathProbeBase : public FidoBase {
public:
    PathProbeBase(Area* echo, std::string& seen) : FidoBase(echo), Seen_(seen) {}
    ~PathProbeBase() override { Seen_ = Echo->Path; }

private:
    std::string& Seen_;
};
} // namespace

TEST_F(AreaBase, ReleasingAnAreaReleasesItsBaseWhileThePathIsStillThere) {
    std::string seen;
    auto echo = std::make_unique<Area>();
    // The path is too long for the buffer inside a string, so destroying it frees heap memory. The
    // area must release Base while Path still lives, or the probe's destructor would read freed
    // text.
    echo->Path = "/a/path/long/enough/to/live/on/the/heap/";
    echo->Base = std::make_unique<PathProbeBase>(echo.get(), seen);
    echo.reset();
    EXPECT_EQ(seen, "/a/path/long/enough/to/live/on/the/heap/");
}
