// Setting many tracks' mute and solo flags in one batch: the statuses are worked out once,
// when the outermost batch ends, and come out as if each change had been worked out alone.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MuteSoloBatch.h"
#include "tests/support/GtestFixtures.h"

namespace mute_solo_batch_tests
{
    namespace te = tracktion::engine;

    // Three audio tracks with a fixed routing: track 0 outputs to track 2, which acts as a bus,
    // while track 1 stands apart. The tests flip flags inside or outside a MuteSoloBatch and
    // compare the outcome for all tracks through audible().
    class EngineMuteSoloBatch : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            engine = std::make_unique<te::Engine> ("QuorvelEngineMuteSoloBatch");
            edit = te::createEmptyEdit (*engine, {});
            edit->ensureNumberOfAudioTracks (3);
            tracks = te::getAudioTracks (*edit);
            bus = tracks[2];
            // From here the statuses of tracks 0 and 2 depend on each other: a muted bus mutes
            // track 0, and a soloed track 0 has to keep the bus open.
            tracks[0]->getOutput().setOutputToTrack (bus);
        }

        void TearDown() override
        {
            // The edit was made with a reference to the engine, so it goes first. The pointers in
            // tracks and bus dangle from here on.
            edit.reset();
            engine.reset();
            qtest::TempHomeTest::TearDown();
        }

        // One digit per track in track order: "101" means tracks 0 and 2 are heard and track 1 is
        // not.
        juce::String audible()
        {
            juce::StringArray on;
            for (int i = 0; i < tracks.size(); ++i)
                on.add (tracks[i]->isAudible() ? "1" : "0");
            return on.joinIntoString ("");
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        juce::Array<te::AudioTrack*> tracks;
        te::AudioTrack* bus = nullptr;
    };
}

using namespace mute_solo_batch_tests;

TEST_F (EngineMuteSoloBatch, TheStatusesWaitForTheOutermostBatchThenMatchTheUnbatchedOnes)
{
    {
        const te::MuteSoloBatch outer (*edit);
        {
            // The inner batch ends while the outer one is still open, so its end must not work
            // anything out; the checks that follow it rely on that.
            const te::MuteSoloBatch inner (*edit);
            tracks[0]->setSolo (true);
            bus->setMute (true);
        }

        EXPECT_EQ (audible(), "111") << "nothing is worked out while a batch is open";
        EXPECT_FALSE (tracks[0]->isMuted (true));
    }

    EXPECT_TRUE (tracks[0]->isMuted (true)) << "muted by its destination";
    // Track 2 is muted itself, track 0 through its output, and track 1 because another track is
    // soloed.
    EXPECT_EQ (audible(), "000");

    // The same changes one by one give the same statuses.
    bus->setMute (false);
    // Solo is cleared first so that setting it again is a real change, made in the same order as
    // in the batch.
    tracks[0]->setSolo (false);
    tracks[0]->setSolo (true);
    bus->setMute (true);
    EXPECT_EQ (audible(), "000");
    EXPECT_TRUE (tracks[0]->isMuted (true));

    bus->setMute (false);
    EXPECT_EQ (audible(), "101") << "the bus carrying the soloed track stays open";
}

TEST_F (EngineMuteSoloBatch, ABatchWithoutChangesOrOfAnotherEditChangesNothing)
{
    auto other = te::createEmptyEdit (*engine, {});
    auto* lone = te::getAudioTracks (*other)[0];

    {
        const te::MuteSoloBatch batch (*edit);
        // Opened while the batch on the first edit is still open, this one does not hold back the
        // mute below.
        const te::MuteSoloBatch unrelated (*other);
        lone->setMute (true);
        EXPECT_FALSE (lone->isAudible()) << "the other edit's changes are worked out at once";
    }

    EXPECT_EQ (audible(), "111");
    other.reset();
}

TEST_F (EngineMuteSoloBatch, ClearingAFlagThatWasNeverSetChangesNothingAndMakesNoUndoStep)
{
    // Mute, solo and solo-isolate alike: a track with none stored has the flag off already.
    struct Flag
    {
        const char* name;
        juce::Identifier id;
        std::function<void (te::Track&, bool)> set;
        std::function<bool (te::Track&)> on;
    };

    const Flag flags[] = {
        { "mute", te::IDs::mute, [] (te::Track& t, bool v) { t.setMute (v); }, [] (te::Track& t) { return t.isMuted (false); } },
        { "solo", te::IDs::solo, [] (te::Track& t, bool v) { t.setSolo (v); }, [] (te::Track& t) { return t.isSolo (false); } },
        { "soloIsolate", te::IDs::soloIsolate, [] (te::Track& t, bool v) { t.setSoloIsolate (v); },
          [] (te::Track& t) { return t.isSoloIsolate (false); } },
    };

    auto& um = edit->getUndoManager();

    for (const auto& flag : flags)
    {
        SCOPED_TRACE (flag.name);
        auto& track = *tracks[1];
        // History of an earlier round would make the canUndo() checks meaningless.
        um.clearUndoHistory();
        ASSERT_FALSE (track.state.hasProperty (flag.id));

        // A transaction becomes an undo step only once an action is performed in it.
        um.beginNewTransaction ("off");
        flag.set (track, false);
        EXPECT_FALSE (track.state.hasProperty (flag.id)) << "none was stored and none is";
        EXPECT_FALSE (flag.on (track));
        EXPECT_FALSE (um.canUndo()) << "a change that changes nothing is no undo step";

        // A real change and its reverse are a step each, and undo back through both.
        um.beginNewTransaction ("on");
        flag.set (track, true);
        um.beginNewTransaction ("off");
        flag.set (track, false);
        EXPECT_FALSE (flag.on (track));
        // Descriptions come newest first, so the first undo brings the flag back on and the second
        // removes the property.
        EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "off|on");
        ASSERT_TRUE (um.undo());
        EXPECT_TRUE (flag.on (track));
        ASSERT_TRUE (um.undo());
        EXPECT_FALSE (flag.on (track));
        EXPECT_FALSE (um.canUndo());
        EXPECT_FALSE (track.state.hasProperty (flag.id)) << "undone to the track as it was";
    }
}
