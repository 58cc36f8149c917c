// Clip order, placement and the arrangement's clip cache on a real edit: the state-tree
// order sortClipsNow keeps, the edge cases of placing clips, the lanes and boxes of the
// cache with its resync, and the small key and take-guard helpers.
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawTakeHold.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/playback/TransportControl.h"

namespace clip_order_tests_detail
{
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
        return -1;
    }
}

using namespace clip_order_tests_detail;

class AppClipOrder : public AppClipFixture
{
protected:
    /** A wave clip added without rebuilding the view (as another part of the program would). */
    te::Clip* addRaw (int trackIndex, double start, double end, const juce::String& name)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} };
        return track (trackIndex).insertWaveClip (name, wav, where, te::DeleteExistingClips::no).get();
    }

    ArrangeView::ClipBox* boxOf (const te::Clip* clip)
    {
        for (auto* box : view().clipBoxes)
            if (box->clip == clip)
                return box;

        return nullptr;
    }
};

TEST_F (AppClipOrder, SortingPutsClipsInTimeOrderInOneStepAndKeepsTheRanksOfOtherChildren)
{
    addRaw (0, 6.0, 7.0, "C");
    addRaw (0, 2.0, 3.0, "A");
    addRaw (0, 2.0, 2.5, "B");                          // the same start as A: stays after it
    auto& state = track (0).state;
    state.appendChild (juce::ValueTree (te::IDs::AUTOMATIONTRACK), nullptr);
    state.appendChild (juce::ValueTree ("QORTEST"), nullptr);
    state.addChild (juce::ValueTree (te::IDs::LFOS), 0, nullptr);
    EXPECT_EQ (clipNames (track (0)), "C,A,B");

    auto& undo = edit().getUndoManager();
    undo.beginNewTransaction ("sort");
    dawsession::sortClipsNow (track (0));
    EXPECT_EQ (clipNames (track (0)), "A,B,C");

    // Other kinds, automation tracks, clips, plug-ins, outputs, modifiers.
    juce::Array<int> ranks;
    for (const auto& child : state)
        ranks.add (childRank (child));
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
    EXPECT_EQ (clipNames (track (0)), "C,A,B");
}

TEST_F (AppClipOrder, PlacementEdgeCases)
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
    EXPECT_NE (copyOnce->itemID, oneShot->itemID);
    EXPECT_EQ (track (0).getClips().size(), 2) << "the arrangement keeps its clips";

    struct Case { const char* what; std::function<te::Clip*()> make; double newStart; double start, end, offset; };
    const Case cases[] = {
        { "plain audio stops at its file's first sample", [&] { return addWave (1, 2.0, 4.0, 1.0); }, 0.5, 1.0, 4.0, 0.0 },
        { "a start that keeps the content is taken as is", [&] { return addWave (1, 2.0, 4.0, 1.0); }, 1.5, 1.5, 4.0, 0.5 },
        { "a looping clip goes back to 0, its loop aligned", [&]
            {
                auto* c = addWave (1, 3.0, 7.0, 0.5);
                c->setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
                return c;
            }, 0.0, 0.0, 7.0, 1.5 },
        { "a MIDI clip is extended", [&]
            {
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
        clip->removeFromParent();
    }

    EXPECT_DOUBLE_EQ (dawsession::clipEarliestStartSeconds (*addWave (1, 2.0, 4.0, 1.0)), 1.0);
}

TEST_F (AppClipOrder, DropsMakeNewTracksWithTheFreeAudioNumbers)
{
    setTrackCount (3);
    track (2).setName ("Audio 3");
    track (1).setName ("Bass");
    auto* a = addWave (0, 0.0, 1.0, 0.0, "a");
    auto* b = addWave (0, 2.0, 3.0, 0.0, "b");

    // No new track: nothing changes.
    EXPECT_EQ (dawsession::dropClipsToTracks (edit(), { a, b }, { &track (1), &track (2) }, { -1, -1 }, nullptr, true), 0);
    EXPECT_EQ (dawsession::dropClipsToTracks (edit(), { a }, { &track (1), &track (2) }, { 0 }, nullptr, true), 0);
    EXPECT_EQ (track (0).getClips().size(), 2);
    EXPECT_EQ (te::getAudioTracks (edit()).size(), 3);

    juce::StringArray told;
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
    EXPECT_EQ (track (0).getClips().size(), 0);
}

TEST_F (AppClipOrder, TheCacheFollowsTracksLanesAndClips)
{
    setTrackCount (0);
    EXPECT_EQ (view().laneTracks.size(), 0);
    EXPECT_EQ (view().clipBoxes.size(), 0);
    EXPECT_EQ (view().returnLaneCount, 0);
    EXPECT_EQ (ArrangeView::quickFingerprint (edit()), 0u);

    // New lanes: 120 px for a track, 44 for a return; older lanes keep the user's heights.
    setTrackCount (2);
    w->laneLayout.setHeight (0, 200);
    edit().ensureNumberOfAudioTracks (3);
    track (2).setName ("Audio 3");
    view().rebuildClips();
    ASSERT_EQ (view().laneTracks.size(), 3);
    EXPECT_EQ (w->laneLayout.heights, (std::vector<int> { 200, 120, 120 }));

    edit().ensureNumberOfAudioTracks (4);
    track (3).setName ("return:A");
    view().rebuildClips();
    EXPECT_EQ (view().returnLaneCount, 1);
    EXPECT_EQ (view().laneNames.joinIntoString (","), "Audio 1,Audio 2,Audio 3,return:A");
    EXPECT_EQ (w->laneLayout.heights, (std::vector<int> { 200, 120, 120, 44 }));
    EXPECT_EQ (w->laneLayout.pinnedCount, 1);

    // A clip moved to another track, the count unchanged: the signature sees it.
    auto* clip = addRaw (0, 0.0, 1.0, "x");
    view().resyncIfEditChanged();
    ASSERT_EQ (view().clipBoxes.size(), 1);
    EXPECT_EQ (view().clipBoxes[0]->lane, 0);
    ASSERT_TRUE (clip->moveTo (track (1)));
    view().resyncIfEditChanged();
    ASSERT_EQ (view().clipBoxes.size(), 1);
    EXPECT_EQ (view().clipBoxes[0]->lane, 1);
    EXPECT_EQ (view().clipBoxes[0]->file, wav);
    EXPECT_NE (view().clipBoxes[0]->thumbnail, nullptr);

    // Nothing changed: the resync keeps the boxes it has; what it keeps of each track
    // gives the same marks as reading every clip afresh.
    auto* before = view().clipBoxes[0];
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes[0], before);
    EXPECT_EQ (view().trackClipHash, ArrangeView::quickFingerprint (edit()));
    EXPECT_EQ (view().clipIdSignatureAtRebuild, view().clipIdSignature());
    addRaw (2, 3.0, 4.0, "y");
    view().resyncIfEditChanged();
    EXPECT_EQ (view().trackClipHash, ArrangeView::quickFingerprint (edit()));
    EXPECT_EQ (view().clipIdSignatureAtRebuild, view().clipIdSignature());
    EXPECT_EQ (view().clipBoxes.size(), 2);
}

TEST_F (AppClipOrder, ADragSurvivesAnUndoUnderneathAndPutsOffWhatItDoesNotNeed)
{
    auto& undo = edit().getUndoManager();
    undo.beginNewTransaction ("two clips");
    auto* a = addRaw (0, 0.0, 1.0, "a");
    addRaw (0, 4.0, 5.0, "c");
    undo.beginNewTransaction ("one more");
    auto* b = addRaw (0, 2.0, 3.0, "b");
    view().rebuildClips();

    view().pressedBox = boxOf (a);
    view().pressMode = ArrangeView::Mode::move;
    view().groupSibs = { { a, 0.0, 0, 1.0 }, { b, 2.0, 0, 3.0 } };

    // Undo takes b away while a is dragged: rebuilt at once, the drag goes on without b.
    undo.undo();
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes.size(), 2);
    ASSERT_NE (view().pressedBox, nullptr);
    EXPECT_EQ (view().pressedBox->clip, a);
    EXPECT_EQ (view().pressMode, ArrangeView::Mode::move);
    ASSERT_EQ (view().groupSibs.size(), 1u);
    EXPECT_EQ (view().groupSibs[0].clip, a);

    // A clip added during the drag waits for the gesture's end.
    addRaw (1, 0.0, 1.0, "new");
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes.size(), 2);
    EXPECT_TRUE (view().resyncPending);

    view().mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &view(), &view(), juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FALSE (view().gestureUnderway());
    view().resyncIfEditChanged();
    EXPECT_EQ (view().clipBoxes.size(), 3);
    EXPECT_FALSE (view().resyncPending);
}

TEST_F (AppClipOrder, TheLaneAreaLeavesRoomForTheBands)
{
    view().setSize (1000, 900);
    view().bottomRulerShown = false;   // the window shows it by default (the time-ruler preference)
    auto r = view().laneArea();
    EXPECT_EQ (r.getY(), 4 + 62);
    EXPECT_EQ (r.getHeight(), 892 - 62);
    EXPECT_EQ (view().sectionH(), 0);

    auto* section = edit().ensureArrangerTrack()->insertNewClip (te::TrackItem::Type::arranger, "Verse",
                                                                 { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    ASSERT_NE (section, nullptr);
    auto* chord = dynamic_cast<te::ChordClip*> (edit().ensureChordTrack()->insertNewClip (
        te::TrackItem::Type::chord, "Chords", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }));
    ASSERT_NE (chord, nullptr);
    EXPECT_EQ (view().sectionH(), 18) << "a chord clip without chords draws no band";
    chord->getPatternGenerator()->setChordProgressionFromChordNames ({ "C", "Am" });
    view().tempoLaneShown = true;
    view().bottomRulerShown = true;

    r = view().laneArea();
    EXPECT_EQ (r.getY(), 138);
    EXPECT_EQ (r.getHeight(), 736);
    EXPECT_EQ (r.getX(), 4);
    EXPECT_EQ (r.getWidth(), 992);

    view().resized();
    EXPECT_EQ (w->laneLayout.lanesTop, 138);
    EXPECT_EQ (w->laneLayout.lanesBottom, 138 + 736 - w->laneLayout.masterHeight) << "the master strip closes the lane area";
}

TEST_F (AppClipOrder, KeyNamesAndTheTakeGuard)
{
    struct Case { const char* name; int pitch; };
    for (const auto& c : { Case { "Bb", 10 }, { "F#", 6 }, { "Fs", 6 }, { "Cb", 11 }, { "B#", 0 }, { "H", 0 }, { " e ", 4 },
                           { "", 0 }, { "A", 9 }, { "g##", 9 } })
        EXPECT_EQ (dawsession::tonicToPitch (c.name), c.pitch) << "\"" << c.name << "\"";

    juce::StringArray said;
    dawsession::TakeHold hold;
    hold.report = [&] (const juce::String& text) { said.add (text); };
    EXPECT_FALSE (hold.holds (edit(), true));
    EXPECT_TRUE (said.isEmpty());

    ASSERT_TRUE (edit().getTransport().record (false, true));
    ASSERT_TRUE (edit().getTransport().isRecording());
    EXPECT_TRUE (hold.holds (edit(), true));
    EXPECT_TRUE (hold.holds (edit(), false));
    edit().getTransport().stop (true, false);
    EXPECT_FALSE (hold.holds (edit(), false));

    ASSERT_EQ (said.size(), 2);
    EXPECT_EQ (said[0], juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)"));
    EXPECT_EQ (said[1], juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));

    // The view's own guard asks the same way.
    hold.isRecording = [] (te::Edit&) { return true; };
    EXPECT_TRUE (hold.holds (edit(), false));

    const auto key = view().editKey();
    EXPECT_TRUE (key.startsWith (edit().getProjectItemID().toString() + "@")) << key;
}

TEST_F (AppClipOrder, CommandsAreEnabledWithTheViewAndFrozenSelectionsAreRefused)
{
    const int split = dawcmd::idForKey ("clip.split"), takeSelect = dawcmd::idForKey ("take.select");
    EXPECT_TRUE (w->commandEnabled (split));
    EXPECT_TRUE (w->commandEnabled (takeSelect));

    addWave (0, 0.0, 4.0);
    view().reselect (track (0).getClips()[0]);
    view().setFrozenPlayhead (2.0);
    track (0).setFrozen (true, te::FreezeType::individualFreeze);
    w->statusText = "before";

    const auto expected = dawsession::frozenRefusal (track (0), "an edit of its clips");
    ASSERT_TRUE (expected.isNotEmpty());
    EXPECT_EQ (errorOf (run ("clip.split")), expected);
    EXPECT_EQ (w->statusText, expected);
    EXPECT_EQ (spans (0), "0.000-4.000");

    // Nothing selected: the focused track answers.
    view().clearClipSelection();
    w->focusedNode = "Audio 1";
    EXPECT_EQ (errorOf (run ("clip.delete")), dawsession::frozenRefusal (track (0), "an edit of its clips or devices"));
    track (0).setFrozen (false, te::FreezeType::individualFreeze);

    w->arrangeView.reset();
    EXPECT_FALSE (w->commandEnabled (split));
    // A named clip is found from the edit, view or none; the bare form needs the view's selection.
    expectOk (run ("clip.move", R"({"track":"Audio 1","clip":0,"start_s":1})"));
    EXPECT_EQ (spans (0), "1.000-5.000");
    EXPECT_EQ (errorOf (run ("clip.split")), "no arrange view");
}
