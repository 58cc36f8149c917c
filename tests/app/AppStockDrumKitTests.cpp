// Opening a project writes the stock drum kit, and a folder without an edit does not (the
// kit on disk and in the sampler is tests/core/CoreStockDrumKitTests.cpp).
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawHealing.h"
#include "daw/window/DawComponent.h"

#include "tests/app/AppProjectFolders.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

class AppStockDrumKitOpening : public app_project_folders::EngineHomeTest
{
};

TEST_F (AppStockDrumKitOpening, OpeningAProjectWritesTheKitAndAFolderWithoutAnEditDoesNot)
{
    const auto kitDir = dawsession::drumKitDir();
    ASSERT_TRUE (kitDir.isAChildOf (home())) << "the kit lives in the test's own home";

    {
        auto w = std::make_unique<DawComponent> (folder ("New"));
        ASSERT_NE (w->getEdit(), nullptr);
    }
    EXPECT_FALSE (kitDir.getChildFile ("kit.version").exists()) << "no edit file, no kit";

    const auto project = folder ("Song");
    ASSERT_TRUE (project.getChildFile ("session.tracktionedit").create());
    {
        auto w = std::make_unique<DawComponent> (project);
        ASSERT_NE (w->getEdit(), nullptr);
    }
    EXPECT_EQ (kitDir.getChildFile ("kit.version").loadFileAsString(), "2");
    for (auto& piece : dawsession::drumKitPieces())
        EXPECT_TRUE (dawsession::isUsableKitSample (kitDir.getChildFile (piece.name + ".wav"))) << piece.name;
}
