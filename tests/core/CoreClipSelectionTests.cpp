// The arrangement's clip selection on a headless session: the clip a command makes is the one
// selected, a clip that goes leaves the selection, and the bare clip commands (delete, split,
// duplicate, copy, cut and paste) act on it with no view, each one named step; a host that
// shows an arrangement edits its own selection instead.
#include "tests/support/CoreClipFixture.h"

#include "daw/core/ClipClipboard.h"
#include "daw/core/Session.h"
#include "daw/session/DawTrackClipboard.h"

#include "engine/playback/TransportControl.h"

namespace core_clip_selection_tests_detail
{
    namespace te = tracktion::engine;
}

using namespace core_clip_selection_tests_detail;

class CoreClipSelection : public qtest::ClipboardSessionTest
{
protected:
    dawcore::ClipSelection& selection() { return session->arrangeSelection().clips; }

    void playheadAt (double seconds) { edit().getTransport().setPosition (te::TimePosition::fromSeconds (seconds)); }
};

TEST_F (CoreClipSelection, ACommandsClipIsSelectedAndAClipThatGoesLeavesTheSelection)
{
    auto* first = addWave (0, 1.0, 2.0);
    EXPECT_TRUE (selection().isEmpty());

    expectOk (run ("clip.duplicate", R"({"track": "Audio 1", "clip": 0})"));
    ASSERT_EQ (track (0).getClips().size(), 2);
    auto* copy = track (0).getClips()[1];
    EXPECT_EQ (selection().first (edit()), copy) << "the copy is what the command selected";
    EXPECT_TRUE (selection().contains (*copy));
    EXPECT_FALSE (selection().contains (*first));

    // An undo takes the copy away: the selection holds its id no more.
    edit().getUndoManager().undo();
    ASSERT_EQ (track (0).getClips().size(), 1);
    EXPECT_EQ (selection().first (edit()), nullptr);
    EXPECT_TRUE (selection().held (edit()).empty());
    EXPECT_TRUE (selection().prune (edit()));
    EXPECT_TRUE (selection().isEmpty());
}

TEST_F (CoreClipSelection, TheBareFormsActOnTheSessionsSelection)
{
    addWave (0, 1.0, 3.0);
    addWave (1, 5.0, 6.0);

    // Nothing selected: the user gets a plain success, the assistant how to name the target.
    expectOk (run ("clip.delete"));
    EXPECT_TRUE (host.saw ("nothing selected to delete: click a clip, a device, or a track header first"));
    EXPECT_EQ (errorOf (runAsAgent ("clip.delete")), "clip.delete: nothing is selected - name the clip: { track, clip }");
    EXPECT_EQ (errorOf (runAsAgent ("clip.split")), "clip.split: nothing was split - no selected clip lies under the playhead; "
                                                    "name the cut: { track, clip, at_s }");
    EXPECT_EQ (errorOf (runAsAgent ("clip.copy")),
               "clip.copy: nothing is selected - name it: { track, clip } for a clip, { track } for a track");
    expectOk (run ("clip.duplicate"));
    EXPECT_TRUE (host.saw ("nothing to duplicate: select a clip or a track header"));
    EXPECT_EQ (spans (0), "1.000-3.000");

    // The split cuts the selected clip at the playhead; its left piece stays selected.
    selection().select (track (0).getClips()[0]);
    playheadAt (2.0);
    expectOk (run ("clip.split"));
    EXPECT_EQ (spans (0), "1.000-2.000 2.000-3.000");
    EXPECT_EQ (undoName(), "split clip");

    // The duplicate places a copy right after the selected clip and selects it.
    selection().select (track (0).getClips()[1]);
    expectOk (run ("clip.duplicate"));
    EXPECT_EQ (spans (0), "1.000-2.000 2.000-3.000 3.000-4.000");
    EXPECT_EQ (selection().first (edit()), track (0).getClips()[2]);

    // The delete takes the selected copy, and the selection with it.
    expectOk (runAsAgent ("clip.delete"));
    EXPECT_EQ (spans (0), "1.000-2.000 2.000-3.000");
    EXPECT_TRUE (selection().isEmpty());

    // Copy and paste of the selected clip, at the playhead and onto its own track.
    selection().select (track (1).getClips()[0]);
    const auto copied = run ("clip.copy");
    EXPECT_EQ (juce::JSON::toString (copied, true), R"({"ok": true, "copied": "clip", "count": 1})");
    EXPECT_EQ (dawcore::ClipClipboard::shared().size(), 1u);
    playheadAt (8.0);
    const auto pasted = run ("clip.paste");
    EXPECT_EQ (juce::JSON::toString (pasted, true), R"({"ok": true, "pasted": "clip", "count": 1, "tracks": ["Audio 2"], "at_s": 8.0})");
    EXPECT_EQ (spans (1), "5.000-6.000 8.000-9.000");
    EXPECT_EQ (selection().first (edit()), track (1).getClips()[1]) << "the pasted clip is selected";

    // The cut takes the selected clip in one step "cut clips"; the paste brings it back.
    const auto cut = run ("clip.cut");
    EXPECT_EQ (juce::JSON::toString (cut, true), R"({"ok": true, "cut": "clip", "count": 1})");
    EXPECT_EQ (spans (1), "5.000-6.000");
    EXPECT_EQ (undoName(), "cut clips");
    EXPECT_TRUE (selection().isEmpty());
    expectOk (run ("clip.paste", R"({"at_s": 10})"));
    EXPECT_EQ (spans (1), "5.000-6.000 10.000-11.000");
}

TEST_F (CoreClipSelection, TheTimeSelectionIsDeletedOnItsLanesOnly)
{
    addWave (0, 1.0, 4.0);
    addWave (1, 1.0, 4.0);
    session->arrangeSelection().time = { true, 2.0, 3.0, 1, 1 };

    expectOk (run ("clip.delete"));
    EXPECT_EQ (spans (0), "1.000-4.000") << "the first lane is outside the selection";
    EXPECT_EQ (sortedSpans (1), "1.000-2.000 3.000-4.000");
    EXPECT_EQ (undoName(), "delete time selection");
    EXPECT_FALSE (session->arrangeSelection().time.active);
    EXPECT_GE (host.selectionShows, 1);
}

TEST_F (CoreClipSelection, AHostThatShowsAnArrangementEditsItsOwnSelection)
{
    using Edit = dawcore::SessionHost::SelectionEdit;
    addWave (0, 1.0, 3.0);
    selection().select (track (0).getClips()[0]);
    host.arrangementShown = true;

    const struct { const char* key; Edit edit; } bare[] {
        { "clip.delete", Edit::remove }, { "clip.split", Edit::split }, { "clip.duplicate", Edit::duplicate },
        { "clip.copy", Edit::copy }, { "clip.cut", Edit::cut },
    };

    for (auto& b : bare)
    {
        SCOPED_TRACE (b.key);
        host.selectionEdits.clear();
        host.selectionEdited = { true, {}, 0 };
        run (b.key);
        EXPECT_EQ (host.selectionEdits, (juce::Array<int> { (int) b.edit }));
    }

    EXPECT_EQ (spans (0), "1.000-3.000") << "the host's own selection edits, not the session's";

    // The host's copy of two clips is the reply's count.
    host.selectionEdited = { true, {}, 2 };
    EXPECT_EQ (juce::JSON::toString (run ("clip.copy"), true), R"({"ok": true, "copied": "clip", "count": 2})");
}

