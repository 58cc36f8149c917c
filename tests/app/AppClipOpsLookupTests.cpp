// The track a command's text names, found from the edit (dawcore::ClipOps::track), against
// the arrangement view's own lookup through its lanes: the same track for plain, grouped
// and folded, bus and return tracks, the sink and repeated names, with nothing on the
// screen deciding which.
#include "tests/app/AppClipFixture.h"

#include "daw/core/ClipOps.h"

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
