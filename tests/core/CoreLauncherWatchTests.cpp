// The launcher watchers' parts that need no window, on a headless session: where a
// snapshot's follow action leads, the deck handing back to the arrangement past its end, the
// launch-state signature and the owed note-offs.
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawLauncherWatch.h"

#include "engine/model/PluginRenderContext.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LauncherTestSupport.h"

#include <set>

namespace core_launcher_watch_tests
{
    namespace te = tracktion::engine;

    /** Stored snapshots "S0", "S1" … */
    juce::var snapshotList (int n)   { return launcher_test_support::namedSnapshotList (n); }

    /** Two channels with a MIDI pad each in slot 0. */
    class CoreLauncherWatch : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            wav = qtest::sineFileIn (home(), "tone4s.wav", 4.0);
            edit().ensureNumberOfAudioTracks (2);

            for (int t = 0; t < 2; ++t)
            {
                track (t).getClipSlotList().ensureNumberOfSlots (2);
                auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (
                    te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
                ASSERT_TRUE (track (t).getClipSlotList().getClipSlots()[0]->setClip (clip.get()));
            }
        }

        te::AudioTrack& track (int i)       { return *te::getAudioTracks (edit())[i]; }
        te::TransportControl& transport()   { return edit().getTransport(); }

        /** A wave clip of the 4 s file at [start, end). */
        void addWave (int t, double start, double end)
        {
            track (t).insertWaveClip ("Tone", wav, { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} },
                                      te::DeleteExistingClips::no);
        }

        juce::File wav;
    };
}

using namespace core_launcher_watch_tests;

TEST (CoreLauncherWatchTargets, FollowActionsLeadToTheirSnapshot)
{
    const auto three = snapshotList (3), one = snapshotList (1);

    struct Case { const juce::var* list; int current; const char* action; int expected; };
    const Case cases[] = {
        { &three, 2, "next", 0 },     { &three, 0, "next", 1 },
        { &three, 0, "previous", 2 }, { &three, 2, "previous", 1 },
        { &three, 1, "first", 0 },    { &three, 1, "last", 2 },
        { &three, 1, "again", 1 },    { &one, 0, "other", 0 },
        { &three, 1, "none", -1 },    { &three, 1, "sideways", -1 },
        { &three, 3, "next", -1 },    { &three, -1, "first", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawsession::snapshotFollowTarget (*c.list, c.current, c.action), c.expected) << c.action << " from " << c.current;

    EXPECT_EQ (dawsession::snapshotFollowTarget (snapshotList (0), 0, "first"), -1);
    EXPECT_EQ (dawsession::snapshotFollowTarget (juce::var ("S0"), 0, "first"), -1);

    // "any" stays in range and reaches every snapshot; "other" never the current one.
    std::set<int> anySeen, otherSeen;

    for (int i = 0; i < 300; ++i)
    {
        const int any = dawsession::snapshotFollowTarget (three, 1, "any");
        const int other = dawsession::snapshotFollowTarget (three, 1, "other");
        ASSERT_TRUE (any >= 0 && any < 3) << any;
        ASSERT_TRUE (other == 0 || other == 2) << other;
        anySeen.insert (any);
        otherSeen.insert (other);
    }

    EXPECT_EQ (anySeen.size(), 3u);
    EXPECT_EQ (otherSeen.size(), 2u);
}

TEST_F (CoreLauncherWatch, PlayingPastTheEndWithSlotModeAndNothingLaunchedHandsBack)
{
    addWave (0, 0.0, 2.0);
    track (1).playSlotClips = true;
    transport().play (false);
    ASSERT_TRUE (transport().isPlaying());

    struct Case { double at; bool slotMode; bool expected; };
    const Case cases[] = {
        { 3.5, true, true },      // more than 1 s past the end
        { 2.9, true, false },     // not yet
        { 3.5, false, false },    // nothing in slot mode
    };

    for (const auto& c : cases)
    {
        track (1).playSlotClips = c.slotMode;
        transport().setPosition (te::TimePosition::fromSeconds (c.at));
        EXPECT_EQ (dawsession::shouldParkAfterLauncher (edit()), c.expected) << c.at << " " << c.slotMode;
    }

    // A launched clip keeps the deck playing.
    track (1).playSlotClips = true;
    transport().setPosition (te::TimePosition::fromSeconds (3.5));
    ASSERT_TRUE (dawsession::launchSlot (track (1), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) }));
    EXPECT_FALSE (dawsession::shouldParkAfterLauncher (edit()));

    transport().stop (false, false);
    dawsession::stopAllClips (edit());
    EXPECT_FALSE (dawsession::shouldParkAfterLauncher (edit())) << "stopped";
}


TEST_F (CoreLauncherWatch, TheLaunchStateSignatureMovesWithThePadsAndSlotMode)
{
    const auto quiet = dawsession::launchStateSignature (edit());
    EXPECT_EQ (dawsession::launchStateSignature (edit()), quiet);

    transport().play (false);
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) }));
    const auto queued = dawsession::launchStateSignature (edit());
    EXPECT_NE (queued, quiet);

    track (1).playSlotClips = true;
    EXPECT_NE (dawsession::launchStateSignature (edit()), queued);

    track (1).playSlotClips = false;
    EXPECT_EQ (dawsession::launchStateSignature (edit()), queued);
    transport().stop (false, false);
    dawsession::stopAllClips (edit());
}


TEST_F (CoreLauncherWatch, AQueuedNoteOffIsSentOnTwelveTicksTheLastWithAllNotesOff)
{
    dawcore::PendingOff off;
    off.track = &track (0);
    off.note = 60;
    off.channel = 3;
    off.ticksLeft = 12;
    session->pendingOffs().push_back (off);

    dawcore::PendingOff gone;
    gone.note = 61;
    session->pendingOffs().push_back (gone);

    te::MidiMessageArray taken;

    for (int tick = 1; tick <= 12; ++tick)
    {
        taken.clear();
        session->drainPendingNoteOffs();
        track (0).takeLiveMidiMessages (taken);
        ASSERT_GE (taken.size(), 1) << tick;
        EXPECT_TRUE (taken.messages[0].message.isNoteOff());
        EXPECT_EQ (taken.messages[0].message.getNoteNumber(), 60);
        EXPECT_EQ (taken.messages[0].message.getChannel(), 3);
        EXPECT_EQ (taken.size(), tick == 12 ? 2 : 1) << tick;

        if (tick == 12)
            EXPECT_TRUE (taken.messages[1].message.isAllNotesOff());

        EXPECT_EQ (session->pendingOffs().size(), tick == 12 ? 0u : 1u) << "the entry whose track is gone goes at once";
    }

    taken.clear();
    session->drainPendingNoteOffs();
    track (0).takeLiveMidiMessages (taken);
    EXPECT_EQ (taken.size(), 0);
}
