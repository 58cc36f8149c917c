// What a channel strip's keys and readings ask of a headless session: the arm key across a
// selection that moves together (buses and returns left out, a refusal said once), whether a
// fader is automated (its chain's fader lane or, without a chain, its track's volume curve),
// a VCA strip's level, when the meters move, a channel's delay, latency, freeze and return
// letter as the strips show them, and the co-edits a strip sends (of a return only its pan and
// mute).
#include "daw/core/ChannelReads.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/session/DawTurnState.h"
#include "tests/core/CoreChannelFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/SteadyInput.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/automation/AutomationCurve.h"

namespace core_strip_answers_tests
{
    namespace te = tracktion::engine;

    /** The channel song on the fake stereo input device. */
    class CoreStripAnswers : public core_channel::ChannelSessionTest
    {
    protected:
        void SetUp() override
        {
            core_channel::ChannelSessionTest::SetUp();

            if (HasFatalFailure())
                return;

            ASSERT_NE (qtest::openFakeStereoInputDevice (engine->getDeviceManager().deviceManager, 48000.0), nullptr);
        }

        bool armed (const char* key) { return dawcore::channelreads::isArmed (*session, key); }
    };
}

using namespace core_strip_answers_tests;

TEST_F (CoreStripAnswers, TheArmKeyArmsTheTracksOfTheSelectionAndLeavesBusesAndReturnsOut)
{
    // Alone: the key's own track.
    EXPECT_EQ (dawcore::channelflags::arm (*session, "Vox"), "");
    EXPECT_TRUE (armed ("Vox"));
    EXPECT_FALSE (armed ("Kick"));
    EXPECT_EQ (dawcore::channelflags::arm (*session, "Vox"), "");
    EXPECT_FALSE (armed ("Vox")) << "the key disarms an armed track";

    // A selection that moves together: every plain track in it, no bus, return or master.
    session->selection().selected = juce::StringArray ({ "Vox", "Kick", "bus:Drums", "return:A", "master" });
    EXPECT_EQ (dawcore::channelflags::arm (*session, "Vox"), "");
    EXPECT_TRUE (armed ("Vox"));
    EXPECT_TRUE (armed ("Kick"));
    EXPECT_FALSE (armed ("bus:Drums"));
    EXPECT_FALSE (armed ("return:A"));
    EXPECT_EQ (dawcore::channelflags::arm (*session, "Kick"), "");
    EXPECT_FALSE (armed ("Vox"));
    EXPECT_FALSE (armed ("Kick"));

    // The track the focus armed by itself counts as not armed: the key arms it for good.
    session->selection().selected.clear();
    ASSERT_TRUE ((bool) ok ("record.arm", R"({"track": "Vox", "on": true})")["armed"]);
    session->recordArms().implicitArmTrack = "Vox";
    EXPECT_EQ (dawcore::channelflags::arm (*session, "Vox"), "");
    EXPECT_TRUE (armed ("Vox"));
    session->recordArms().implicitArmTrack.clear();

    // The first refusal is the answer.
    const auto refusal = refused ("record.arm", R"({"track": "Nobody", "on": true})");
    ASSERT_FALSE (refusal.isEmpty());
    EXPECT_EQ (dawcore::channelflags::arm (*session, "Nobody"), refusal);
}

TEST_F (CoreStripAnswers, AFaderIsAutomatedByItsChainsFaderLaneElseByItsTracksVolume)
{
    EXPECT_FALSE (dawcore::channelreads::volumeAutomated (*session, "Vox"));

    chainOf ("Vox").setLanes ({ { "comp.ratio", { { 0.0, 2.0f, 0.0f } } } });
    EXPECT_FALSE (dawcore::channelreads::volumeAutomated (*session, "Vox")) << "another lane is no fader automation";
    chainOf ("Vox").setLanes ({ { "gain.gain_db", { { 0.0, -6.0f, 0.0f } } } });
    EXPECT_TRUE (dawcore::channelreads::volumeAutomated (*session, "Vox"));
    chainOf ("Vox").setLanes ({ { "gain.gain_db", {} } });
    EXPECT_FALSE (dawcore::channelreads::volumeAutomated (*session, "Vox"));
    trackNamed ("Vox")->getVolumePlugin()->volParam->getCurve().addPoint (te::TimePosition::fromSeconds (0.5), 0.5f, 0.0f);
    EXPECT_FALSE (dawcore::channelreads::volumeAutomated (*session, "Vox")) << "with a chain, the chain's lane decides, not the volume curve";

    // A track without a chain: its volume curve.
    edit().ensureNumberOfAudioTracks (te::getAudioTracks (edit()).size() + 1);
    auto* plain = te::getAudioTracks (edit()).getLast();
    plain->setName ("Plain");
    ASSERT_EQ (session->tracks().trackById ("Plain"), plain);
    EXPECT_FALSE (dawcore::channelreads::volumeAutomated (*session, "Plain"));
    plain->getVolumePlugin()->volParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 0.5f, 0.0f);
    EXPECT_TRUE (dawcore::channelreads::volumeAutomated (*session, "Plain"));
    EXPECT_FALSE (dawcore::channelreads::volumeAutomated (*session, "Nobody"));
}

TEST_F (CoreStripAnswers, AVcaStripShowsItsFoldersLevelAndTheMetersMoveWhileTheEditPlays)
{
    const auto made = ok ("vca.create", R"({"members": ["Vox", "Kick"]})");
    const auto name = made["name"].toString();
    ASSERT_TRUE (name.isNotEmpty());
    EXPECT_EQ (dawcore::channelreads::vcaGainDb (*session, name), 0.0f);
    ok ("vca.set", R"({"name": ")" + name + R"(", "gain_db": -6})");
    EXPECT_NEAR (dawcore::channelreads::vcaGainDb (*session, name), -6.0f, 0.01f);
    EXPECT_EQ (dawcore::channelreads::vcaGainDb (*session, "nobody"), 0.0f);

    // Stopped with no chain metering: nothing moves; playing: every channel does, until the
    // launcher deck has taken playback over.
    auto& transport = edit().getTransport();
    transport.ensureContextAllocated (true);

    for (auto* key : { "master", "Vox", "bus:Drums" })
        EXPECT_FALSE (dawcore::channelreads::metersLive (*session, key)) << key;

    transport.play (false);
    ASSERT_TRUE (transport.isPlaying());

    for (auto* key : { "master", "Vox", "bus:Drums" })
        EXPECT_TRUE (dawcore::channelreads::metersLive (*session, key)) << key;

    session->deck().playback = true;
    session->deck().pending = true;
    EXPECT_TRUE (dawcore::channelreads::metersLive (*session, "Vox")) << "a deck still waiting to start leaves them moving";
    session->deck().pending = false;
    EXPECT_FALSE (dawcore::channelreads::metersLive (*session, "Vox"));
    EXPECT_TRUE (dawcore::channelreads::metersLive (*session, "master")) << "the master's meter always moves while playing";
    session->deck().playback = false;
    transport.stop (false, false);
}

TEST_F (CoreStripAnswers, TheStripsReadTheirChannelsDelayLatencyFreezeAndReturnLetter)
{
    auto& nodes = session->mixResults().chainNodes;
    nodes["Kick"] = &chainOf ("Kick");
    chainOf ("Kick").setTrackDelayMs (4.5, nullptr);
    dawsession::setTrackKeepsLatency (*vox, false, nullptr);
    lane ("return:B");

    struct Case { const char* key; double delay; bool keeps, shows, freezes; const char* letter; };

    const Case cases[] = {
        { "Kick",      4.5, true,  true,  true,  "" },
        { "Vox",       0.0, false, true,  true,  "" },
        { "bus:Drums", 0.0, true,  false, true,  "" },
        { "return:A",  0.0, true,  false, true,  "A" },
        { "return:B",  0.0, true,  false, true,  "B" },
        { "master",    0.0, true,  false, false, "" },
        { "Nobody",    0.0, true,  false, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const juce::String key (c.key);
        EXPECT_DOUBLE_EQ (dawcore::channelreads::delayMs (*session, key), c.delay);
        EXPECT_EQ (dawcore::channelreads::keepsLatency (*session, key), c.keeps);
        EXPECT_EQ (dawcore::channelreads::showsKeepLatency (*session, key), c.shows);
        EXPECT_EQ (dawcore::channelreads::canFreeze (*session, key), c.freezes);
        EXPECT_EQ (dawcore::channelreads::returnLetter (*session, key.fromFirstOccurrenceOf ("return:", false, false)),
                   juce::String (c.letter));
    }
}

TEST_F (CoreStripAnswers, AReturnStripQueuesOnlyItsPanAndMuteCoedits)
{
    struct Case { const char* key; const char* text; bool queued; };

    const Case cases[] = {
        { "return:A", "/api/set_stem?stem=return%3AA&gain_db=-3.0", false },
        { "return:A", "/api/set_stem?stem=return%3AA&pan=0.2", true },
        { "return:A", "/api/set_stem?stem=return%3AA&muted=1", true },
        { "Kick", "/api/set_stem?stem=Kick&gain_db=-3.0", true },
    };

    for (const auto& c : cases)
    {
        const int before = dawsession::userEditCount().load();
        EXPECT_EQ (dawcore::channelflags::coedit (*session, c.key, c.text), c.queued) << c.text;
        EXPECT_EQ (dawsession::userEditCount().load() - before, c.queued ? 1 : 0) << c.text;
        EXPECT_EQ (session->brain().queued().contains (c.text), c.queued) << c.text;
    }
}
