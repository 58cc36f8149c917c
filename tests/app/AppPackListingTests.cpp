// The packs root joins the browser's places of the session window once.
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/SamplePacks.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace pack_listing_tests
{
    class AppPackListing : public qtest::TempHomeTest
    {
    protected:
        void TearDown() override
        {
            TempHomeTest::TearDown();
            // Refreshing after the base tear-down keeps this test's packs root from being carried
            // into the next test.
            samplepacks::refresh();
        }
    };

    TEST_F (AppPackListing, ThePacksRootJoinsTheBrowsersPlacesOnce)
    {
        auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
        const auto marker = FileBrowserPanel::dataDir().getChildFile ("sample_packs_place.txt");
        const auto root = samplepacks::userRoot();

        EXPECT_FALSE (w->showPacksPlaceOnce()) << "no root yet";
        // The early call must leave no marker, or the root would count as already added once it
        // does exist.
        EXPECT_FALSE (marker.exists());

        ASSERT_TRUE (root.createDirectory());
        EXPECT_TRUE (w->showPacksPlaceOnce());
        // The marker holds the root's full path and a line end.
        EXPECT_EQ (marker.loadFileAsString(), root.getFullPathName() + "\n");
        EXPECT_TRUE (w->browser->places.contains (root));
        EXPECT_TRUE (FileBrowserPanel::listFilePath ("browser_places.txt").loadFileAsString().contains (root.getFullPathName()));

        w->browser->removePlace (root);
        // The marker decides, not the list of places, so a place that the user has removed is not
        // brought back.
        EXPECT_FALSE (w->showPacksPlaceOnce()) << "the marker says it was added once";
        EXPECT_FALSE (w->browser->places.contains (root));
        // The window is closed here, before tear-down removes its home folder.
        w.reset();
    }
}
