// Clip order and placement on a headless session's edit: the state-tree order sortClipsNow
// keeps, the edge cases of placing clips (copies into launcher slots, a start that keeps the
// content), drops into new tracks, and the small key and take-guard helpers. (The
// arrangement's clip cache and its lanes are the window's: tests/app/AppClipOrderTests.cpp.)
#include "tests/support/CoreClipFixture.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawTakeHold.h"
#include "engine/model/Identifiers.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/playback/TransportControl.h"

#include <functional>

namespace core_clip_order_tests
{
    namespace te = tracktion::engine;

    // Joins the names in the order getClips() returns them, so a test can compare a whole track's
    // order with one string such as "C,A,B".
    juce::String clipNames (te::AudioTrack& track)
    {
        juce::StringArray names;

        for (auto* c : track.getClips())
            names.add (c->getName());

        return names.joinIntoString (",");
    }

    /** The rank the order gives each kind of child, for reading a track's state. */
    int childRank (const juce::ValueTree& v)
    {
        if (te::Clip::isClipState (v))                 return 1;
        if (v.getType() == te::IDs::AUTOMATIONTRACK)   return 0;
        if (v.getType() == te::IDs::PLUGIN)            return 2;
        if (v.getType() == te::IDs::OUTPUTDEVICES)     return 3;
        if (v.getType() == te::IDs::LFOS)              return 4;
        // A kind without a rank of its own gets -1, which the sort test expects ahead of
        // automation tracks at 0.
        return -1;
    }

    class CoreClipOrder : public qtest::ClipSessionTest
    {
    protected:
        void TearDown() override
        {
            // TearDown also runs after a failed ASSERT, so a take that a test left recording is
            // ended before the base class takes the session down.
            edit().getTransport().stop (false, false);
            qtest::ClipSessionTest::TearDown();
        }

        /** A wave clip added with nothing told of it. */
        te::Clip* addRaw (int trackIndex, double start, double end, const juce::String& name)
        {
            // The empty second member gives the clip a zero offset. The clip goes straight to the
            // track's insertWaveClip, so it stays where it was inserted until a test sorts the
            // track.
            const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
            return track (trackIndex).insertWaveClip (name, wav, where, te::DeleteExistingClips::no).get();
        }
    };
}

using namespace core_clip_order_tests;

TEST_F (CoreClipOrder, SortingPutsClipsInTimeOrderInOneStepAndKeepsTheRanksOfOtherChildren)
{
    addRaw (0, 6.0, 7.0, "C");
    addRaw (0, 2.0, 3.0, "A");
    addRaw (0, 2.0, 2.5, "B");                          // the same start as A: stays after it
    auto& state = track (0).state;
    // The three extra children start out of place: the automation track goes in behind the clips
    // and the modifier list in front of them, so the sort has to move both. The null undo manager
    // keeps these additions out of the undo history.
    state.appendChild (juce::ValueTree (te::IDs::AUTOMATIONTRACK), nullptr);
    state.appendChild (juce::ValueTree ("QORTEST"), nullptr);
    state.addChild (juce::ValueTree (te::IDs::LFOS), 0, nullptr);
    EXPECT_EQ (clipNames (track (0)), "C,A,B");

    auto& undo = edit().getUndoManager();
    // A fresh transaction separates the sort from the inserts before it, so the undo at the end
    // can't take the clips away too.
    undo.beginNewTransaction ("sort");
    dawsession::sortClipsNow (track (0));
    EXPECT_EQ (clipNames (track (0)), "A,B,C");

    // Other kinds, automation tracks, clips, plug-ins, outputs, modifiers.
    juce::Array<int> ranks;
    for (const auto& child : state)
        ranks.add (childRank (child));
    // Neighbours may share a rank, as the three clips do at 1, but a rank must not fall from one
    // child to the next.
    for (int i = 1; i < ranks.size(); ++i)
        EXPECT_LE (ranks[i - 1], ranks[i]) << "child " << i << " " << state.getChild (i).getType().toString();
    EXPECT_LT (state.indexOf (state.getChildWithName ("QORTEST")), state.indexOf (state.getChildWithName (te::IDs::AUTOMATIONTRACK)));
    EXPECT_EQ (state.getChild (state.getNumChildren() - 1).getType(), te::IDs::LFOS);

    // A sorted track records nothing.
    undo.beginNewTransaction ("again");
    dawsession::sortClipsNow (track (0));
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0);

    // One undo step takes the whole sort back.
    undo.undo();
    // The "again" transaction recorded no action and so made no undo step; the single undo
    // therefore reaches the first sort and must reverse all its moves.
    EXPECT_EQ (clipNames (track (0)), "C,A,B");
}

TEST_F (CoreClipOrder, PlacementEdgeCases)
{
    setBpm (120.0);

    // Copies into a launcher slot: a one-shot stays one-shot, a loop keeps looping.
    track (0).getClipSlotList().ensureNumberOfSlots (2);
    auto* oneShot = addWave (0, 0.0, 2.0, 0.0, "Once");
    auto* looped = addWave (0, 4.0, 6.0, 0.0, "Loop");
    looped->setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (1.0) });
    ASSERT_TRUE (looped->isLooping());
    auto slots = track (0).getClipSlotList().getClipSlots();
    auto* copyOnce = dawsession::cloneClipInto (*slots[0], *oneShot);
    auto* copyLoop = dawsession::cloneClipInto (*slots[1], *looped);
    ASSERT_NE (copyOnce, nullptr);
    ASSERT_NE (copyLoop, nullptr);
    EXPECT_FALSE (copyOnce->isLooping());
    EXPECT_TRUE (copyLoop->isLooping());
    // The copy needs an ID of its own, because the original stays in the same edit.
    EXPECT_NE (copyOnce->itemID, oneShot->itemID);
    EXPECT_EQ (track (0).getClips().size(), 2) << "the arrangement keeps its clips";

    // make runs inside the loop, so a case's clip doesn't exist until its turn; start, end and
    // offset are the values expected after the move.
    struct Case { const char* what; std::function<te::Clip*()> make; double newStart; double start, end, offset; };
    // In both plain audio cases the clip starts at 2.0 with offset 1.0, so its file begins at 2.0
    // - 1.0 = 1.0. Asking for 0.5 stops at 1.0 with offset 0; asking for 1.5 moves the start back
    // 0.5 and leaves offset 0.5.
    const Case cases[] = {
        { "plain audio stops at its file's first sample", [&] { return addWave (1, 2.0, 4.0, 1.0); }, 0.5, 1.0, 4.0, 0.0 },
        { "a start that keeps the content is taken as is", [&] { return addWave (1, 2.0, 4.0, 1.0); }, 1.5, 1.5, 4.0, 0.5 },
        { "a looping clip goes back to 0, its loop aligned", [&]
            {
                // Moving the start from 3.0 to 0 takes the offset from 0.5 to -2.5, which wraps in
                // the 2 second loop to 1.5, so the audio heard from 3.0 on stays in place.
                auto* c = addWave (1, 3.0, 7.0, 0.5);
                c->setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
                return c;
            }, 0.0, 0.0, 7.0, 1.5 },
        { "a MIDI clip is extended", [&]
            {
                // With offset 0 an audio clip would have to stay at 2.0; the MIDI clip may start
                // earlier, and its offset stays 0 rather than becoming -1.
                return track (1).insertMIDIClip ("m", { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (4.0) }).get();
            }, 1.0, 1.0, 4.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto* clip = c.make();
        ASSERT_NE (clip, nullptr) << c.what;
        const auto position = dawsession::setClipStartKeepingContent (*clip, c.newStart);
        EXPECT_NEAR (position.getStart().inSeconds(), c.start, 1e-6) << c.what;
        EXPECT_NEAR (position.getEnd().inSeconds(), c.end, 1e-6) << c.what;
        EXPECT_NEAR (position.getOffset().inSeconds(), c.offset, 1e-6) << c.what;
        // The cases share one track, so each clip is removed before the next is made.
        clip->removeFromParent();
    }

    EXPECT_DOUBLE_EQ (dawsession::clipEarliestStartSeconds (*addWave (1, 2.0, 4.0, 1.0)), 1.0);
}

TEST_F (CoreClipOrder, DropsMakeNewTracksWithTheFreeAudioNumbers)
{
    setTrackCount (3);
    // With "Audio 3" taken and the second track renamed to "Bass", number 2 is free and 3 is not,
    // so two new tracks become "Audio 2" and "Audio 4".
    track (2).setName ("Audio 3");
    track (1).setName ("Bass");
    auto* a = addWave (0, 0.0, 1.0, 0.0, "a");
    auto* b = addWave (0, 2.0, 3.0, 0.0, "b");

    // No new track: nothing changes.
    EXPECT_EQ (dawsession::dropClipsToTracks (edit(), { a, b }, { &track (1), &track (2) }, { -1, -1 }, nullptr, true), 0);
    // The lists run in parallel, one entry per clip. Here one clip meets two targets, and the call
    // returns 0 and changes nothing, although index 0 asks for a new track.
    EXPECT_EQ (dawsession::dropClipsToTracks (edit(), { a }, { &track (1), &track (2) }, { 0 }, nullptr, true), 0);
    EXPECT_EQ (track (0).getClips().size(), 2);
    EXPECT_EQ (te::getAudioTracks (edit()).size(), 3);

    juce::StringArray told;
    // A null target with an index of 0 or more sends the clip to the new track of that index; the
    // callback hears of the new tracks in the same order.
    const int made = dawsession::dropClipsToTracks (edit(), { a, b }, { nullptr, nullptr }, { 0, 1 },
                                                    [&] (const juce::String& name, te::DeviceChainPlugin* chain)
                                                    {
                                                        told.add (name + (chain != nullptr ? "+chain" : ""));
                                                    }, true);
    EXPECT_EQ (made, 2);
    EXPECT_EQ (told.joinIntoString (","), "Audio 2+chain,Audio 4+chain");
    EXPECT_EQ (undoName(), "drop into new track");
    ASSERT_EQ (te::getAudioTracks (edit()).size(), 5);
    EXPECT_EQ (clipNames (track (3)), "a");
    EXPECT_EQ (clipNames (track (4)), "b");
    // The drop moves the clips rather than copying them.
    EXPECT_EQ (track (0).getClips().size(), 0);
}

TEST_F (CoreClipOrder, KeyNamesAndTheTakeGuard)
{
    struct Case { const char* name; int pitch; };
    // Pitches run from 0 to 11 and wrap: "Cb" is 0 - 1, giving 11, and "B#" is 11 + 1, giving 0.
    // Case and outer spaces don't matter, "s" counts as a sharp, and an unknown or empty name
    // gives 0.
    for (const auto& c : { Case { "Bb", 10 }, { "F#", 6 }, { "Fs", 6 }, { "Cb", 11 }, { "B#", 0 }, { "H", 0 }, { " e ", 4 },
                           { "", 0 }, { "A", 9 }, { "g##", 9 } })
        EXPECT_EQ (dawsession::tonicToPitch (c.name), c.pitch) << "\"" << c.name << "\"";

    juce::StringArray said;
    dawsession::TakeHold hold;
    hold.report = [&] (const juce::String& text) { said.add (text); };
    EXPECT_FALSE (hold.holds (edit(), true));
    EXPECT_TRUE (said.isEmpty());

    // The second argument lets recording start with no input armed, as this test arms none.
    ASSERT_TRUE (edit().getTransport().record (false, true));
    ASSERT_TRUE (edit().getTransport().isRecording());
    EXPECT_TRUE (hold.holds (edit(), true));
    EXPECT_TRUE (hold.holds (edit(), false));
    // The first argument discards the take, so no recorded clip is left behind.
    edit().getTransport().stop (true, false);
    EXPECT_FALSE (hold.holds (edit(), false));

    // Two messages from four calls: the guard reports when it holds and stays silent when idle.
    // The flag picks the text, true for the loop and false for the playhead.
    ASSERT_EQ (said.size(), 2);
    EXPECT_EQ (said[0], juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)"));
    EXPECT_EQ (said[1], juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));

    // The view's own guard asks the same way.
    hold.isRecording = [] (te::Edit&) { return true; };
    // The transport is stopped by now, so the true comes from the replaced isRecording function
    // alone.
    EXPECT_TRUE (hold.holds (edit(), false));
}
