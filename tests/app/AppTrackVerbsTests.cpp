// The lane verbs' window side: a rename carried into the views' state (the device view's folds
// and banks, the Engineer panel's tokens). The panel's tokens of a renamed or gone track are
// tests/daw/DawEngineerPanelTokensTests.cpp. Deleting, duplicating and renaming lanes, a
// return lane's rename reaching the brain among them, are tested headless
// (tests/core/CoreLaneVerbsTests.cpp, CoreTrackCopiesTests.cpp, CoreRoutingErrandsTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTrackVerbs.h"


namespace
{
    using namespace app_routing;

    class AppTrackVerbs : public AppTrackVerbsTest {};
}

TEST_F (AppTrackVerbs, ARenameCarriesTheLanesViewStateAndADeleteForgetsItsFolds)
{
    // The deck state and the snapshots a rename carries are the session's
    // (tests/core/CoreLaneVerbsTests.cpp); the views' state follows here.
    auto& w = window();
    ASSERT_NE (w.deviceView, nullptr);
    ASSERT_NE (w.engineerPanel, nullptr);
    w.deviceView->foldedDevices = { "Kick|comp#0", "Kicker|eq#0", "Snare|plugin:Verb#1" };
    w.deviceView->bankEnabled = { { "Kick|eq", { true, false } }, { "Snare|eq", { true } } };
    // The tokens name a device and a track this song does not hold: the window's resolver,
    // which drops the tokens of things gone (tested with the panel's actions), stays out of
    // what is checked here, the rename moving each token's target.
    w.engineerPanel->resolveToken = nullptr;
    w.engineerPanel->addToken ("track", "Kick", "Kick", {}, "also work on the track \"Kick\"");
    w.engineerPanel->addToken ("device", "Kick:comp", "comp", {}, {});
    w.engineerPanel->addToken ("track", "Kicker", "Kicker", {}, {});

    ASSERT_EQ (dawsession::renameTrack (w, "Kick", "Kick In", nullptr), "Kick In");

    EXPECT_EQ (w.deviceView->foldedDevices.joinIntoString (","), "Kick In|comp#0,Kicker|eq#0,Snare|plugin:Verb#1");
    EXPECT_EQ (w.deviceView->bankEnabled.count ("Kick In|eq"), 1u);
    EXPECT_EQ (w.deviceView->bankEnabled.count ("Kick|eq"), 0u);

    juce::StringArray targets;
    for (const auto& token : w.engineerPanel->getTokens())
        targets.add (token.kind + "=" + token.target);
    EXPECT_EQ (targets.joinIntoString (","), "track=Kick In,device=Kick In:comp,track=Kicker");

    // A deleted lane's folds and bank memory go with it; another lane's that merely start
    // with its name stay.
    w.deviceView->foldedDevices = { "Snare|comp#0", "Snare 2|comp#0", "Snare|eq#0", "Vox|comp#1" };
    w.deleteTrack ("Snare", true);
    EXPECT_EQ (w.deviceView->foldedDevices.joinIntoString (","), "Snare 2|comp#0,Vox|comp#1");
    EXPECT_EQ (w.deviceView->bankEnabled.count ("Snare|eq"), 0u);
}
