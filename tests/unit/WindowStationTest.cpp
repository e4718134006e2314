#include "WindowStation.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowStationTest, OnlyAStationKnownToBeVisibleShowsBoxes) {
    struct Case {
        bool flagsRead;
        DWORD flags;
        bool visible;
    };
    for (const Case& c :
         {Case{true, WSF_VISIBLE, true}, Case{true, WSF_VISIBLE | 0x2, true}, Case{true, 0, false},
          Case{true, 0x2, false}, Case{false, WSF_VISIBLE, false}, Case{false, 0, false}}) {
        EXPECT_EQ(IsVisibleWindowStation(c.flagsRead, c.flags), c.visible)
            << "read " << c.flagsRead << ", flags " << c.flags;
    }
}

TEST(WindowStationTest, TheTestsRunInAVisibleStation) {
    // The tests that look at boxes rely on it; the launcher in a station of its own is an end-to-end case.
    EXPECT_TRUE(BoxesCanBeSeen());
}

} // namespace
