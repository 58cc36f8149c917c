// A clip command of the assistant through the real stand-in brain: when its reply arrives
// the moved clip and its track glow in the window. (The clips sorted into place are the
// core's: tests/core/CoreBrainTurnCommandsTests.cpp.)
#include "daw/agent/SharedBrain.h"
#include "daw/agent/AgentGlow.h"
#include "tests/support/FeedListing.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/app/AppStandInBrainFixture.h"

namespace te = tracktion::engine;

class AppClipBrain : public AppStandInBrainTest {};

TEST_F (AppClipBrain, AMovedClipAndItsTrackGlowWhenTheReplyArrives)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"daw_request":"clip.move","args":{"track":"Audio 1","clip":1,"start_s":0.5},"turn":1}
    ]}}})"));

    const auto wav = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));

    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->armed; }, 10000)) << "the posted load settled";
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (1);
    auto& track = *te::getAudioTracks (edit)[0];
    track.setName ("Audio 1");

    const auto place = [&] (double start, const char* name)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (start + 1.0) }, {} };
        return track.insertWaveClip (name, wav, where, te::DeleteExistingClips::no).get();
    };

    place (4.0, "A");
    auto* moved = place (8.0, "B");
    w->arrangeView->rebuildClips();

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);

    // The reply's read-back is posted to the message thread: the glows start with it.
    const auto glows = [] (const juce::String& key) { return agentglow::Registry::global().level (key) > 0.0f; };
    EXPECT_TRUE (qtest::pumpUntil ([&] { return glows ("clip:" + moved->itemID.toString()); }, 5000));
    EXPECT_TRUE (glows ("track:Audio 1"));
}
