// A click on a channel taken into the session's track selection by its modifier keys: alone,
// a range from the anchor over the rows shown, or a toggle; the anchor, the clips' pick and
// the channel the focus goes to.
#include "daw/core/SelectionClicks.h"

#include <gtest/gtest.h>

// Runs each case on a fresh selection and checks the four results of a click: the channel returned
// for the focus, the selected keys in order, the anchor and the emptied clip pick.
TEST (CoreSelectionClicks, ClicksSelectAloneInRangesOrByToggle)
{
    // The order of the rows is what a range runs over. A range upwards from Bass to Kick still
    // comes out in row order, Kick first.
    const juce::StringArray rows { "Kick", "Snare", "Bass", "bus:Drums" };
    const juce::StringArray firstThree { rows[0], rows[1], rows[2] };
    // The first flag asks for a range, the second for a toggle; the third marks a click on a clip
    // and stays false in this test.
    const dawcore::selectionclicks::Click plain, shift { true, false, false }, ctrl { false, true, false };

    struct Case
    {
        const char* what;
        juce::StringArray before;
        juce::String anchor, key;
        dawcore::selectionclicks::Click how;
        juce::StringArray after;
        juce::String anchorAfter, focused;
    };

    // A range keeps its anchor, so the next one starts from the same row; the other clicks move it
    // to the key clicked. In the last case Bass is removed and still becomes the anchor, while the
    // focus goes to Snare. If the anchor or the clicked key is not among the rows, the range falls
    // back to selecting that key alone.
    const Case cases[] = {
        { "plain click", { rows[0], rows[1] }, rows[0], rows[2], plain, { rows[2] }, rows[2], rows[2] },
        { "shift range down", { rows[0] }, rows[0], rows[2], shift, firstThree, rows[0], rows[2] },
        { "shift range up", { rows[2] }, rows[2], rows[0], shift, firstThree, rows[2], rows[0] },
        { "shift without the anchor among the rows", { "vca:Lead" }, "vca:Lead", rows[1], shift, { rows[1] }, rows[1], rows[1] },
        { "shift on a key the rows do not show", { rows[0] }, rows[0], "return:A", shift, { "return:A" }, "return:A", "return:A" },
        { "ctrl adds", { rows[0] }, rows[0], rows[2], ctrl, { rows[0], rows[2] }, rows[2], rows[2] },
        { "ctrl leaves the only one", { rows[1] }, rows[1], rows[1], ctrl, { rows[1] }, rows[1], rows[1] },
        { "ctrl removes and focuses the last left", firstThree, rows[0], rows[2], ctrl, { rows[0], rows[1] }, rows[2], rows[1] },
    };

    for (const auto& c : cases)
    {
        dawcore::TrackSelection selection;
        selection.selected = c.before;
        selection.anchor = c.anchor;
        // A leftover from an earlier clip click. Each click on a track must clear it, even one
        // that leaves the selection as it was.
        selection.clipPicked = { "stale" };

        EXPECT_EQ (dawcore::selectionclicks::click (selection, rows, c.key, c.how), c.focused) << c.what;
        EXPECT_EQ (selection.selected.joinIntoString (","), c.after.joinIntoString (",")) << c.what;
        EXPECT_EQ (selection.anchor, c.anchorAfter) << c.what;
        EXPECT_TRUE (selection.clipPicked.isEmpty()) << "picked as tracks: " << c.what;
    }
}

TEST (CoreSelectionClicks, AClipsClickLeavesTheSelectionAsTheClipsPick)
{
    dawcore::TrackSelection selection;
    selection.selected = { "Kick" };
    selection.anchor = "Kick";
    const juce::StringArray rows { "Kick", "Snare", "Bass" };

    // The same range click with the clip flag set: Kick to Bass takes in Snare, and the whole
    // resulting selection is copied into clipPicked instead of being cleared there. The two lists
    // must agree in order as well as in content.
    EXPECT_EQ (dawcore::selectionclicks::click (selection, rows, "Bass", { true, false, true }), "Bass");
    EXPECT_EQ (selection.clipPicked, juce::StringArray ({ "Kick", "Snare", "Bass" }));
    EXPECT_EQ (selection.clipPicked, selection.selected);
}
