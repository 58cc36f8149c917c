// A hundred tracks made by the engineer's commands: every one gets its mixer strip, its
// header row and its arrangement lane.
#include "tests/app/AppLivePlaybackFixture.h"

// The tracks go in through commands run while the agent-turn flag is set, and the window's views
// are checked once the flag is cleared and the message loop has been pumped.
class AppManyTracksLanes : public AppLivePlayback {};

TEST_F (AppManyTracksLanes, AHundredTracksFromTheEngineerAllGetLanes)
{
    w->setBounds (0, 0, 1600, 1000);
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    // The edit may already hold tracks, so the total is checked against this count plus 100.
    const int before = te::getAudioTracks (edit()).size();

    dawsession::agentTurnActiveFlag() = true;
    // Odd numbers are blank tracks and even ones MIDI, so T1 and T100, the two names waited for
    // below, cover both kinds.
    for (int i = 1; i <= 100; ++i)
        runOk (i % 2 == 0 ? "track.add_midi" : "track.add_blank", R"({"name": "T)" + juce::String (i) + R"("})");
    dawsession::agentTurnActiveFlag() = false;

    const int wanted = before + 100;
    ASSERT_EQ (te::getAudioTracks (edit()).size(), wanted);
    EXPECT_TRUE (qtest::pumpUntil ([&]
    {
        return w->arrangeView != nullptr && w->arrangeView->laneNames.contains ("T1") && w->arrangeView->laneNames.contains ("T100")
               && w->stripFor ("T100") != nullptr && w->headRowIds().contains ("T100");
    }, 20000)) << "lanes " << (w->arrangeView != nullptr ? w->arrangeView->laneNames.size() : -1) << ", rows " << w->headRowIds().size()
               << ", strip " << (w->stripFor ("T100") != nullptr);

    for (int i = 1; i <= 100; ++i)
        EXPECT_TRUE (w->arrangeView->laneNames.contains ("T" + juce::String (i))) << "T" << i << " has a lane";

    w->removeFromDesktop();
}
