// The launcher watchers on a headless session: where a snapshot's follow action leads, the
// follow firing on the launch grid while the deck plays on a fake device, the file a pad played
// becoming the channel's source for the brain, the deck handing back to the arrangement past its
// end, the launch-state signature and the owed note-offs.
#include "daw/core/DeckWatch.h"
#include "daw/core/project/SessionClock.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawLauncherWatch.h"

#include "daw/snapshot/TrackQueries.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/LauncherTestSupport.h"
#include "tests/support/QueuedRegistrations.h"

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
        // The base SetUp must run first, since it makes the home folder and the session that
        // home() and edit() reach. Afterwards each track has a four-beat MIDI pad in slot 0 and an
        // empty slot 1, which several tests fill with a clip of their own.
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            wav = qtest::sineFileIn (home(), "tone4s.wav", 4.0);
            edit().ensureNumberOfAudioTracks (2);

            for (int t = 0; t < 2; ++t)
            {
                // Two slots although one is filled here: tests index getClipSlots()[1] directly
                // and need it to exist.
                track (t).getClipSlotList().ensureNumberOfSlots (2);
                // The clip is made on the track's timeline first, and setClip then takes it into
                // the slot. The beat range 0 to 4 goes through the tempo sequence because clip
                // positions are given in time, so the pad stays four beats long at whatever tempo
                // the new edit has.
                auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (
                    te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
                // A fatal failure here leaves SetUp early, and GoogleTest then skips the test
                // body, so no test runs with a half-filled deck.
                ASSERT_TRUE (track (t).getClipSlotList().getClipSlots()[0]->setClip (clip.get()));
            }
        }

        // Looks the track up afresh on each call and dereferences it unchecked, so the index must
        // belong to an existing track: 0 or 1 after SetUp.
        te::AudioTrack& track (int i)       { return *te::getAudioTracks (edit())[i]; }
        te::TransportControl& transport()   { return edit().getTransport(); }

        /** A wave clip of the 4 s file at [start, end). */
        void addWave (int t, double start, double end)
        {
            // The empty second part of the clip position is a zero offset, so the clip plays the
            // file from its beginning. Keep end minus start within the file's 4 s if the whole
            // clip is to hold sound.
            track (t).insertWaveClip ("Tone", wav, { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} },
                                      te::DeleteExistingClips::no);
        }

        juce::File wav;
    };

    /** The same channels, named "Audio 1" and "Audio 2", with a snapshot's follow watched as
        the timer of whatever shows the session watches it. */
    class CoreLauncherFollow : public CoreLauncherWatch
    {
    protected:
        // The names matter to the tests of played sources: the deck's map is keyed by channel
        // name, and they look for "Audio 1" and "Audio 2" in it.
        void SetUp() override
        {
            CoreLauncherWatch::SetUp();

            for (int t = 0; t < 2; ++t)
                track (t).setName ("Audio " + juce::String (t + 1));
        }

        // Stops the transport while the session still exists, since the base TearDown comes after
        // it and a test may end, or fail, in the middle of playback.
        void TearDown() override
        {
            transport().stop (false, false);
            CoreLauncherWatch::TearDown();
        }

        // The launch handle of the pad in slot 0. The chain is unchecked, so the slot must hold a
        // clip, as SetUp arranges.
        std::shared_ptr<te::LaunchHandle> pad (int t)
        {
            return track (t).getClipSlotList().getClipSlots()[0]->getClip()->getLaunchHandle();
        }

        // Writes two snapshots into the edit, of which just the first, "S0", gets the follow
        // object parsed from the JSON text. "S1" stays without one and gives "next" somewhere to
        // lead.
        void snapshotWithFollow (const juce::String& followJson)
        {
            auto list = snapshotList (2);
            // The list element is a juce::var around a reference-counted object, so setting the
            // property through the pointer changes the element inside the list; nothing has to be
            // put back.
            list[0].getDynamicObject()->setProperty ("follow", juce::JSON::parse (followJson));
            dawsession::writeLauncherSnapshots (edit(), list);
        }

        // Opens the fake device, then allocates the playback context, goes to time 0 and starts.
        // The tests then push audio through the returned device block by block, and so decide how
        // far playback gets between two calls of watch().
        qtest::FakeAudioIODevice* playOnFakeDevice()
        {
            auto* fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, {});
            // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
            // function that returns a pointer. The callers that use the device assert on the
            // result themselves.
            EXPECT_NE (fake, nullptr);
            transport().ensureContextAllocated();
            transport().setPosition (te::TimePosition());
            transport().play (false);
            return fake;
        }

        // The playback position in monotonic beats, or -1 when there is no context or it has no
        // sync point yet. No check for a position after beat 0 can pass on that -1.
        double syncBeat()
        {
            auto* context = transport().getCurrentPlaybackContext();
            const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;
            return sync ? sync->monotonicBeat.v.inBeats() : -1.0;
        }

        // Arms without a start beat. Unless a test sets the start itself, the follow takes it
        // during a later watch(), and latched tells whether that has happened.
        void armFollow (const juce::String& snapshot)  { session->deckFollow().arm (edit(), snapshot, std::nullopt); }
        // One timer step. The false says that nothing holds the session;
        // AHeldSessionLeavesTheFollowArmed passes true instead.
        void watch()                                   { dawcore::deckwatch::watchFollow (*session, false); }
        dawcore::DeckFollow& follow()                  { return session->deckFollow(); }
    };
}

using namespace core_launcher_watch_tests;

TEST (CoreLauncherWatchTargets, FollowActionsLeadToTheirSnapshot)
{
    // Named variables rather than temporaries, because the table below keeps pointers to them.
    const auto three = snapshotList (3), one = snapshotList (1);

    struct Case { const juce::var* list; int current; const char* action; int expected; };
    // With three snapshots "next" from 2 wraps to 0 and "previous" from 0 wraps to 2. "other" with
    // a single snapshot has nowhere else to go and gives that one again. "none" and an unknown
    // word give -1, and so does a current index outside the list (3 or -1), even for "first",
    // whose answer would not depend on it.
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

    // An empty list has no first snapshot, and a var that holds a string instead of an array is
    // treated as no list at all.
    EXPECT_EQ (dawsession::snapshotFollowTarget (snapshotList (0), 0, "first"), -1);
    EXPECT_EQ (dawsession::snapshotFollowTarget (juce::var ("S0"), 0, "first"), -1);

    // "any" stays in range and reaches every snapshot; "other" never the current one.
    std::set<int> anySeen, otherSeen;

    // The choice is random, so reach is tested by repetition. If the three were equally likely,
    // 300 draws would miss one of them with a chance of about 3 * (2/3)^300, less than 1 in 10^50.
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
    // This clip sets the arrangement's end at 2 s: the pads sit in slots and not on the timeline.
    // With the margin of 1 s the limit is 3 s, so 3.5 is past it and 2.9 is not.
    addWave (0, 0.0, 2.0);
    // Slot mode is switched on for the second track while the arrangement's clip is on the first,
    // so one track in slot mode is enough.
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
    // The same position and slot mode that gave true in the first case, so the launch alone makes
    // the difference.
    transport().setPosition (te::TimePosition::fromSeconds (3.5));
    // Beat 64 lies far ahead, so the pad is merely queued here; a queued launch already counts as
    // something launched.
    ASSERT_TRUE (dawsession::launchSlot (track (1), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) }));
    EXPECT_FALSE (dawsession::shouldParkAfterLauncher (edit()));

    transport().stop (false, false);
    dawsession::stopAllClips (edit());
    EXPECT_FALSE (dawsession::shouldParkAfterLauncher (edit())) << "stopped";
}


TEST_F (CoreLauncherWatch, TheLaunchStateSignatureMovesWithThePadsAndSlotMode)
{
    // Two readings with no change in between must be equal, since a watcher finds changes by
    // comparing one signature with the next.
    const auto quiet = dawsession::launchStateSignature (edit());
    EXPECT_EQ (dawsession::launchStateSignature (edit()), quiet);

    transport().play (false);
    // The pad is queued for beat 64 and does not sound yet, but the signature has to move already
    // at this point.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) }));
    const auto queued = dawsession::launchStateSignature (edit());
    EXPECT_NE (queued, quiet);

    track (1).playSlotClips = true;
    EXPECT_NE (dawsession::launchStateSignature (edit()), queued);

    track (1).playSlotClips = false;
    // Going back to the earlier state gives the earlier value again, so the signature describes
    // the state itself and is no counter of changes.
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
    // Counts drains: every call of drainPendingNoteOffs sends the note-off once more, and the
    // twelfth is the last.
    off.ticksLeft = 12;
    session->pendingOffs().push_back (off);

    // This entry has no track, like one whose track was deleted while its note-off was waiting. It
    // must leave the queue without a message being sent.
    dawcore::PendingOff gone;
    gone.note = 61;
    session->pendingOffs().push_back (gone);

    te::MidiMessageArray taken;

    for (int tick = 1; tick <= 12; ++tick)
    {
        // Emptied before each tick, so that the sizes below count the messages of this tick alone.
        taken.clear();
        session->drainPendingNoteOffs();
        track (0).takeLiveMidiMessages (taken);
        ASSERT_GE (taken.size(), 1) << tick;
        EXPECT_TRUE (taken.messages[0].message.isNoteOff());
        EXPECT_EQ (taken.messages[0].message.getNoteNumber(), 60);
        EXPECT_EQ (taken.messages[0].message.getChannel(), 3);
        // Ticks 1 to 11 bring one message each; tick 12 brings two, the note-off and then the
        // all-notes-off.
        EXPECT_EQ (taken.size(), tick == 12 ? 2 : 1) << tick;

        if (tick == 12)
            EXPECT_TRUE (taken.messages[1].message.isAllNotesOff());

        // Two entries were queued. The first drain drops the one without a track, leaving 1 until
        // the twelfth drain removes the other.
        EXPECT_EQ (session->pendingOffs().size(), tick == 12 ? 0u : 1u) << "the entry whose track is gone goes at once";
    }

    taken.clear();
    // A thirteenth drain finds an empty queue and sends nothing.
    session->drainPendingNoteOffs();
    track (0).takeLiveMidiMessages (taken);
    EXPECT_EQ (taken.size(), 0);
}

//==============================================================================
TEST_F (CoreLauncherFollow, AFollowAfterFourBarsFiresWhenTheNextLaunchBeatReachesSixteen)
{
    // A fixed tempo makes the distance known: four bars of four beats are 16 beats, which is 8 s
    // at 120 bpm.
    edit().tempoSequence.getTempo (0)->setBpm (120.0);
    snapshotWithFollow (R"({"after_bars": 4, "action": "stop"})");
    // A pad long enough to play through the follow's four bars.
    auto longPad = track (0).insertMIDIClip ("long", edit().tempoSequence.toTime (
        te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (32.0))));
    ASSERT_TRUE (track (0).getClipSlotList().getClipSlots()[1]->setClip (longPad.get()));
    auto* fake = playOnFakeDevice();
    ASSERT_NE (fake, nullptr);
    // No launch beat is given, so the pad starts at once instead of being queued for a later beat.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 1, true, std::nullopt));

    // Armed with playback starting at beat 0.
    armFollow ("S0");
    // Start and latch are set by hand, so that the count begins at exactly 0 and the follow is due
    // at exactly beat 16. Left alone, the start would be taken from the pad's played range.
    follow().latched = true;
    follow().start = 0.0;

    double lastRef = -1.0, refAtFire = -1.0;

    // Runs until the follow disarms itself; the limit of 2000 blocks ends the loop if it never
    // fires, and the assertion after it then fails.
    for (int block = 0; block < 2000 && follow().armed; ++block)
    {
        ASSERT_TRUE (fake->processBlock());
        // Read before watch() and with no audio processed in between, so it is the same launch
        // beat that the watch goes by.
        const auto next = dawsession::nextLaunchQBeat (edit());
        ASSERT_TRUE (next.has_value());
        const double ref = next->v.inBeats();
        watch();

        if (follow().armed)
            lastRef = ref;
        else
            refAtFire = ref;
    }

    ASSERT_FALSE (follow().armed);
    // Firing depends on the next launch beat, not on the playback position. On the one-bar grid
    // that beat turns from 12 to 16 just after playback passes beat 12, so the follow fires there,
    // with a bar left in which to queue its action for beat 16.
    EXPECT_NEAR (refAtFire, 16.0, 1.0e-6);
    EXPECT_LT (lastRef, 16.0 - 1.0e-6) << "not a launch beat earlier";
    EXPECT_GT (syncBeat(), 12.0);
    EXPECT_LT (syncBeat(), 12.1);

    // "stop" ran the command that stops the deck's clips (its refusal shows while it is not built).
    auto longHandle = track (0).getClipSlotList().getClipSlots()[1]->getClip()->getLaunchHandle();
    // A stop may be carried out or still wait for its beat, and no further blocks are processed
    // here, so a queued state counts as well.
    const auto padStopped = [&]
    {
        return longHandle->getPlayingStatus() == te::LaunchHandle::PlayState::stopped || longHandle->getQueuedStatus().has_value();
    };
    EXPECT_TRUE (qtest::pumpUntil ([&] { return padStopped() || host.saw ("transport.stop_clips is not available yet"); }, 2000))
        << host.statusText();
}

TEST_F (CoreLauncherFollow, StoppingBeforeTheFollowFiresDisarmsItForGood)
{
    snapshotWithFollow (R"({"after_bars": 4, "action": "next"})");
    auto* fake = playOnFakeDevice();
    ASSERT_NE (fake, nullptr);
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    // Armed without a start beat: the watch calls below have to find it from the pad that is
    // playing.
    armFollow ("S0");

    for (int i = 0; i < 20; ++i)
    {
        fake->processBlock();
        watch();
    }

    ASSERT_TRUE (follow().armed);
    ASSERT_TRUE (follow().latched);
    // Launched at once: the follow counts from where the pad began to play.
    const auto played = pad (0)->getPlayedMonotonicRange();
    ASSERT_TRUE (played.has_value());
    EXPECT_DOUBLE_EQ (follow().start, played->getStart().inBeats());

    // One watch on a stopped transport is enough to disarm.
    transport().stop (false, false);
    watch();
    EXPECT_FALSE (follow().armed);

    transport().play (false);
    // Playback runs again and the snapshot still has its follow, yet nothing but a new arm() may
    // start the count again.
    for (int i = 0; i < 5; ++i)
    {
        fake->processBlock();
        watch();
    }
    EXPECT_FALSE (follow().armed) << "starting again does not bring it back";
}

TEST_F (CoreLauncherFollow, AFollowEndsWhenNothingPlaysOrItsSnapshotLostItsFollow)
{
    snapshotWithFollow (R"({"after_bars": 1, "action": "next"})");
    auto* fake = playOnFakeDevice();
    ASSERT_NE (fake, nullptr);
    armFollow ("S0");

    // No pad plays: a quarter beat after the start the follow lets go.
    for (int i = 0; i < 40 && follow().armed; ++i)
    {
        fake->processBlock();
        watch();
    }

    EXPECT_FALSE (follow().armed);
    // The limit is 0.25 beat. The check allows 0.3, since the watch runs between blocks and sees
    // the limit passed a little late. It is far below the one bar at which the action would be
    // due.
    EXPECT_LT (syncBeat() - follow().start, 0.3);

    // A snapshot without a follow object disarms at once.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    // A pad has been launched, so the lack of a playing pad cannot be what disarms the follow this
    // time; the rewritten list, in which "S0" has no follow object, is.
    dawsession::writeLauncherSnapshots (edit(), snapshotList (2));
    armFollow ("S0");
    fake->processBlock();
    watch();
    EXPECT_FALSE (follow().armed);
}

TEST_F (CoreLauncherFollow, AHeldSessionLeavesTheFollowArmed)
{
    snapshotWithFollow (R"({"after_bars": 1, "action": "next"})");
    auto* fake = playOnFakeDevice();
    ASSERT_NE (fake, nullptr);
    armFollow ("S0");

    // An export or a render has the edit: nothing is watched, so nothing lets go.
    for (int i = 0; i < 40; ++i)
    {
        fake->processBlock();
        dawcore::deckwatch::watchFollow (*session, true);
    }

    EXPECT_TRUE (follow().armed);
    // The start was not taken either, so a held session neither lets go of the follow nor begins
    // its count.
    EXPECT_FALSE (follow().latched);
}

TEST_F (CoreLauncherFollow, TheFileAPadPlayedBecomesTheChannelsSourceWhenPlaybackStops)
{
    // Slot 1 of the second channel, the empty one; slot 0 keeps its MIDI pad.
    auto& slot = *track (1).getClipSlotList().getClipSlots()[1];
    auto clip = track (1).insertWaveClip ("loop", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, {} },
                                          te::DeleteExistingClips::no);
    ASSERT_TRUE (slot.setClip (clip.get()));
    // With no clip on the timeline, the channel can get its source from the pad alone.
    ASSERT_TRUE (track (1).getClips().isEmpty()) << "the clip lives in the slot only";

    // A reference to the deck's own map. Its operator[] adds an entry for an unknown name, which
    // is why the checks ask count() first.
    auto& played = session->deck().playedSources;
    transport().play (false);
    ASSERT_TRUE (dawsession::launchSlot (track (1), 1, true, te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) }));
    // Must run while the transport plays: it notes the file of each launched pad under the
    // channel's name. The launch queued for beat 64 is enough.
    dawcore::deckwatch::samplePlayedSources (*session);
    ASSERT_EQ (played.count ("Audio 2"), 1u);
    EXPECT_EQ (played["Audio 2"], wav.getFullPathName());
    EXPECT_EQ (played.count ("Audio 1"), 0u) << "a MIDI pad plays no file";

    transport().stop (false, false);
    dawsession::stopAllClips (edit());
    // Called after the stop: it makes the noted file the channel's source, queues the registration
    // and empties the map.
    dawcore::deckwatch::syncPlayedSources (*session);
    EXPECT_EQ (dawsession::brainAudioSource (track (1)), wav.getFullPathName());
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Audio 2 " + wav.getFullPathName() + " replace"))
        << "the brain takes it";
    EXPECT_TRUE (played.empty()) << "spent at the end of the playback";

    // Once it is the channel's source, a second playback of it registers nothing again.
    dawcore::deckwatch::samplePlayedSources (*session);
    // Puts the entry in by hand, as if the pad had played again. The source already equals this
    // path, so the sync leaves the queue at one registration.
    played["Audio 2"] = wav.getFullPathName();
    dawcore::deckwatch::syncPlayedSources (*session);
    EXPECT_EQ (qtest::queuedRegistrations (*session).size(), 1);
}

TEST_F (CoreLauncherFollow, TheSessionsClockMakesTheFileAPadPlayedTheChannelsSourceAtTheStop)
{
    // What the window's timer does from its deck step, the clock of a session no window
    // holds does too: it notes the pad's file while the transport plays and hands it on at
    // the stop.
    session->clock()->stop();
    auto& slot = *track (1).getClipSlotList().getClipSlots()[1];
    auto clip = track (1).insertWaveClip ("loop", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, {} },
                                          te::DeleteExistingClips::no);
    ASSERT_TRUE (slot.setClip (clip.get()));
    auto& played = session->deck().playedSources;

    playOnFakeDevice();
    ASSERT_TRUE (transport().isPlaying());
    ASSERT_TRUE (dawsession::launchSlot (track (1), 1, true, te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) }));
    // The clock's own timer was stopped above, so these explicit ticks are the ones that do the
    // work. The first sees a playing transport and samples the pad's file.
    session->clock()->tick();
    ASSERT_EQ (played.count ("Audio 2"), 1u);
    EXPECT_EQ (played["Audio 2"], wav.getFullPathName());
    EXPECT_TRUE (dawsession::brainAudioSource (track (1)).isEmpty()) << "not while it plays";

    transport().stop (false, false);
    dawsession::stopAllClips (edit());
    // This tick sees that the transport has stopped since the previous one, and that change makes
    // it hand the file on.
    session->clock()->tick();
    EXPECT_EQ (dawsession::brainAudioSource (track (1)), wav.getFullPathName());
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Audio 2 " + wav.getFullPathName() + " replace"));
    EXPECT_TRUE (played.empty()) << "spent at the end of the playback";

    // A still transport hands nothing on again.
    session->clock()->tick();
    EXPECT_EQ (qtest::queuedRegistrations (*session).size(), 1);
}
