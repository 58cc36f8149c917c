// The track a command's text names, found from the edit (dawcore::ClipOps::track), against
// the arrangement view's own lookup through its lanes: the same track for plain, grouped
// and folded, bus and return tracks, the sink and repeated names, with nothing on the
// screen deciding which; and the clip selection the session holds, the same whether the view
// or a command selected the clip.
#include "tests/app/AppClipFixture.h"

#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"

#include "engine/model/TrackOutput.h"

class AppClipOpsLookup : public AppClipFixture
{
};

TEST_F (AppClipOpsLookup, TheEditFindsTheTrackTheLanesFound)
{
    // Edit order: Audio 1, Audio 2, X and a second "Audio 2" routed into bus:Drums, the bus,
    // a return and the sink.
    setTrackCount (7);
    track (2).setName ("X");
    track (3).setName ("Audio 2");
    track (4).setName ("bus:Drums");
    track (5).setName ("return:Verb");
    track (6).setName ("sink:null");
    track (2).getOutput().setOutputToTrack (&track (4));
    track (3).getOutput().setOutputToTrack (&track (4));

    struct Case
    {
        const char* text;
        bool folded;
        /** The track the edit names (an index of the edit's audio tracks), -1 for none. */
        int expected;
        /** The view's lanes name the same track. */
        bool lanesAgree;
    };

    const Case cases[] = {
        { "Audio 1", false, 0, true },        // plain
        { "X", false, 2, true },              // inside the group
        { "X", true, 2, true },               // inside the folded group: no lane, the edit finds it
        { "bus:Drums", false, 4, true },      // a bus: its group's head lane
        { "bus:Drums", true, 4, true },
        { "return:Verb", false, 5, true },    // a return: its lane
        { "sink:null", false, -1, true },     // never the sink
        { "Nobody", false, -1, true },
        // Two tracks named "Audio 2": the plain one's row comes first, folded or not.
        { "Audio 2", false, 1, true },
        { "Audio 2", true, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.folded ? " (folded)" : ""));
        w->foldedGroups = c.folded ? juce::StringArray ("Drums") : juce::StringArray();
        w->buildTrackUI();
        ASSERT_NE (w->arrangeView, nullptr);
        view().rebuildClips();
        EXPECT_EQ (view().laneIndexOf ("X") >= 0, ! c.folded) << "the fold shows on the lanes";

        const auto tracks = te::getAudioTracks (edit());
        auto* expected = c.expected >= 0 ? tracks[c.expected] : nullptr;
        EXPECT_EQ (dawcore::ClipOps (edit()).track (c.text), expected);

        if (c.lanesAgree)
            EXPECT_EQ (view().commandTrack (c.text), expected) << "the lanes found the same track";
    }

    // Where the lanes and the edit part: the group's rows stand where its first member does,
    // so once the first track joins the group the grouped "Audio 2" comes before the plain
    // one. Unfolded the lanes show that order too; folded the grouped one has no lane and the
    // lanes fell back to edit order. The edit's answer no longer depends on the fold.
    track (0).getOutput().setOutputToTrack (&track (4));

    for (const bool folded : { false, true })
    {
        SCOPED_TRACE (folded ? "folded" : "unfolded");
        w->foldedGroups = folded ? juce::StringArray ("Drums") : juce::StringArray();
        w->buildTrackUI();
        view().rebuildClips();
        EXPECT_EQ (dawcore::ClipOps (edit()).track ("Audio 2"), &track (3));
        EXPECT_EQ (view().commandTrack ("Audio 2"), folded ? &track (1) : &track (3));
    }
}

TEST_F (AppClipOpsLookup, TheViewAndTheCommandsSelectTheSameClips)
{
    // A plain track, a track inside the group of bus:Drums (shown or folded), the Engineer's
    // return and the sink, each with a clip at 1..2 s.
    setTrackCount (5);
    track (1).setName ("X");
    track (2).setName ("bus:Drums");
    track (3).setName ("return:Verb");
    track (4).setName ("sink:null");
    track (1).getOutput().setOutputToTrack (&track (2));

    for (const int i : { 0, 1, 3, 4 })
        addWave (i, 1.0, 2.0);

    struct Case
    {
        const char* text;
        int trackIndex;
        bool folded;
        /** The view has a box of the clip to click. */
        bool shown;
        /** clip.duplicate finds the track. */
        bool found;
    };

    const Case cases[] = {
        { "Audio 1", 0, false, true, true },
        { "X", 1, false, true, true },
        { "X", 1, true, false, true },
        { "return:Verb", 3, false, true, true },
        { "sink:null", 4, false, false, false },
    };

    auto& selection = w->getSession().arrangeSelection().clips;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.folded ? " (folded)" : ""));
        w->foldedGroups = c.folded ? juce::StringArray ("Drums") : juce::StringArray();
        w->buildTrackUI();
        view().rebuildClips();
        view().selectClipBox (nullptr);
        ASSERT_TRUE (selection.isEmpty());

        auto* clip = track (c.trackIndex).getClips()[0];
        ArrangeView::ClipBox* box = nullptr;

        for (auto* candidate : view().clipBoxes)
            if (candidate->clip == clip)
                box = candidate;

        EXPECT_EQ (box != nullptr, c.shown) << "the view shows the clip";

        if (box != nullptr)
        {
            // The view's own pick of the clip (what a press on its title band makes) is the
            // session's selection.
            view().selectClipBox (box);
            ASSERT_NE (view().selectedBox, nullptr);
            EXPECT_EQ (view().selectedBox->clip.get(), clip);
            EXPECT_EQ (selection.first (edit()), clip);
        }

        // A command's copy is the clip the session and the view select; one the view cannot
        // show (in a folded group) is selected nowhere, and the sink is no command's track.
        const auto reply = run ("clip.duplicate", "{\"track\": \"" + juce::String (c.text) + "\", \"clip\": 0}");
        EXPECT_EQ ((bool) reply.getProperty ("ok", false), c.found) << juce::JSON::toString (reply);
        auto* copy = c.found ? track (c.trackIndex).getClips()[1] : nullptr;
        ASSERT_EQ (copy != nullptr, c.found);
        auto* shownClip = view().selectedBox != nullptr ? view().selectedBox->clip.get() : nullptr;
        EXPECT_EQ (selection.first (edit()), shownClip) << "the session holds what the view shows";
        EXPECT_EQ (shownClip, c.shown ? copy : nullptr);

        // The copy gone (an undo), the selection lets go of it.
        if (c.found)
        {
            edit().getUndoManager().undo();
            EXPECT_EQ (track (c.trackIndex).getClips().size(), 1);
            EXPECT_EQ (selection.first (edit()), nullptr) << "the copy's id went";
            selection.prune (edit());
            EXPECT_TRUE (selection.isEmpty());
        }
    }
}
