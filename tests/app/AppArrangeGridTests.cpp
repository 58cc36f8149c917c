// The arrangement's snap grid on a view of the test's own: the one snapping rule with its
// origin, the grid menu's entries and results, the stored grid origin; and the view's first
// span, its zoom limits and the rescaling after a tempo change.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/app/StoredIds.h"
#include "engine/model/tempo/TimeSigSetting.h"

class AppArrangeGrid : public AppArrangeViewFixture {};

TEST_F (AppArrangeGrid, SnappingRoundsToTheGridCountedFromTheOrigin)
{
    setBpm (120.0);     // half a second a beat; the new edit is in 4/4
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);

    struct Case
    {
        const char* what;
        bool snap, triplet;
        double origin, t, expected;
    };

    const std::vector<Case> cases {
        { "snapping off, before 0", false, false, 0.0, -3.0, 0.0 },
        { "snapping off", false, false, 0.0, 2.37, 2.37 },
        { "below a half step", true, false, 0.0, 0.74, 0.5 },
        { "above a half step", true, false, 0.0, 0.76, 1.0 },
        { "a half step away from the origin", true, false, 0.0, 0.75, 1.0 },
        { "a half step with a later origin", true, false, 0.3, 0.55, 0.8 },
        { "steps counted from the origin", true, false, 0.3, 1.0, 0.8 },
        { "the nearest line before beat 0", true, false, 0.3, 0.01, 0.0 },
        { "a negative time", true, false, 0.0, -4.0, 0.0 },
        { "triplet quarters: 2/3 beat", true, true, 0.0, 0.4, 1.0 / 3.0 },
        { "triplet quarters, the second step", true, true, 0.0, 0.6, 2.0 / 3.0 },
    };

    for (const auto& c : cases)
    {
        v.snapOn = c.snap;
        v.gridFixed = true;
        v.fixedGridIndex = 5;       // "1/4": one beat in 4/4
        v.tripletGrid = c.triplet;
        layout.gridOriginS = c.origin;
        EXPECT_NEAR (v.snapTime (c.t, length), c.expected, 1e-9) << c.what;
    }
}

TEST_F (AppArrangeGrid, TheGridMenuListsItsEntriesAndItsResultsChangeOnlyTheGrid)
{
    auto& v = makeView (1000, 600);

    const auto entries = [&v]
    {
        juce::PopupMenu menu;
        v.buildGridMenu (menu);
        juce::StringArray out;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                continue;

            out.add (item.isSectionHeader ? "[" + item.text + "]"
                                          : juce::String (item.itemID) + ":" + item.text + (item.isTicked ? "*" : ""));
        }

        return out.joinIntoString ("|");
    };

    v.snapOn = true;
    v.gridFixed = false;
    v.adaptiveGridLevel = 3;
    v.tripletGrid = false;
    EXPECT_EQ (entries(), "1:Snap to Grid*|[Adaptive Grid]|10:Widest|11:Wide|12:Medium|13:Narrow*|14:Narrowest"
                          "|[Fixed Grid]|20:8 Bars|21:4 Bars|22:2 Bars|23:1 Bar|24:1/2|25:1/4|26:1/8|27:1/16|28:1/32"
                          "|2:Triplet Grid");

    auto& undo = edit().getUndoManager();
    undo.clearUndoHistory();

    v.gridMenuChosen (26);
    EXPECT_EQ (entries(), "1:Snap to Grid*|[Adaptive Grid]|10:Widest|11:Wide|12:Medium|13:Narrow|14:Narrowest"
                          "|[Fixed Grid]|20:8 Bars|21:4 Bars|22:2 Bars|23:1 Bar|24:1/2|25:1/4|26:1/8*|27:1/16|28:1/32"
                          "|2:Triplet Grid") << "only 1/8 is ticked";

    const double plain = v.gridBeats (1.0);
    v.gridMenuChosen (2);
    EXPECT_TRUE (v.tripletGrid);
    EXPECT_NEAR (v.gridBeats (1.0), plain * 2.0 / 3.0, 1e-12);
    v.gridMenuChosen (2);
    EXPECT_FALSE (v.tripletGrid);
    EXPECT_NEAR (v.gridBeats (1.0), plain, 1e-12) << "twice restores the plain grid";

    // Each mode remembers its own setting (switching modes by command tells the window).
    v.gridMenuChosen (11);
    v.gridMenuChosen (23);
    EXPECT_EQ (lanesChanged, 0) << "the menu calls no window callback";
    v.setGridFixed (false);
    EXPECT_EQ (v.adaptiveGridLevel, 1);
    v.setGridFixed (true);
    EXPECT_EQ (v.fixedGridIndex, 3);
    lanesChanged = 0;

    v.gridMenuChosen (1);
    EXPECT_FALSE (v.snapOn);
    v.gridMenuChosen (0);
    v.gridMenuChosen (99);
    EXPECT_FALSE (v.snapOn);
    EXPECT_TRUE (v.gridFixed);
    EXPECT_EQ (v.fixedGridIndex, 3) << "results that match no entry change nothing";

    EXPECT_FALSE (undo.canUndo()) << "no choice makes an undo step";
    EXPECT_EQ (lanesChanged, 0) << "the menu calls no window callback";
}

TEST_F (AppArrangeGrid, TheGridOriginIsOneStoredValueWithoutAnUndoStep)
{
    auto& v = makeView (1000, 600);
    auto& undo = edit().getUndoManager();
    undo.clearUndoHistory();
    edit().resetChangedStatus();

    v.setGridOrigin (-2.0);
    EXPECT_EQ (layout.gridOriginS, 0.0);
    EXPECT_FALSE (edit().state.hasProperty (storedids::gridOrigin)) << "an origin not stored reads 0: nothing to write";
    EXPECT_FALSE (edit().hasChangedSinceSaved()) << "0 was already the stored origin";
    EXPECT_EQ (lanesChanged, 1) << "the same value still tells the window";

    v.setGridOrigin (2.5);
    EXPECT_EQ (layout.gridOriginS, 2.5);
    EXPECT_EQ ((double) edit().state.getProperty (storedids::gridOrigin), 2.5);
    EXPECT_TRUE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (lanesChanged, 2);

    // The new origin is in the saved edit file.
    ASSERT_TRUE (w->saveSession());
    juce::ValueTree saved;
    for (auto& f : home().getChildFile ("Song").findChildFiles (juce::File::findFiles, true))
        if (auto tree = juce::ValueTree::fromXml (f.loadFileAsString()); tree.hasType (edit().state.getType()))
            saved = tree;
    ASSERT_TRUE (saved.isValid()) << "the saved edit file";
    EXPECT_EQ ((double) saved.getProperty (storedids::gridOrigin, -1.0), 2.5);

    edit().resetChangedStatus();
    v.setGridOrigin (2.5);
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_EQ (lanesChanged, 3);

    // The origin moves the beat count of the snapping rule.
    setBpm (120.0);
    v.snapOn = true;
    v.gridFixed = true;
    v.fixedGridIndex = 5;
    v.tripletGrid = false;
    EXPECT_NEAR (v.snapTime (2.7, std::max (v.viewLen, 1.0)), 2.5, 1e-9);
}

TEST_F (AppArrangeGrid, TheFirstSpanTheZoomLimitsAndATempoChange)
{
    // An empty edit opens on sixteen bars: 32 s at 120 BPM in 4/4.
    setBpm (120.0);
    auto& empty = makeView (1000, 600);
    EXPECT_NEAR (empty.visibleSeconds(), 32.0, 1e-6);

    // Sixteen bars of 2/4 at 200 BPM last 9.6 s; of 1/4 at 240 BPM 4 s, shown as 8 s.
    edit().tempoSequence.getTimeSig (0)->setNumerator (2);
    setBpm (200.0);
    EXPECT_NEAR (makeView (1000, 600).visibleSeconds(), 9.6, 1e-6);
    edit().tempoSequence.getTimeSig (0)->setNumerator (1);
    setBpm (240.0);
    EXPECT_NEAR (makeView (1000, 600).visibleSeconds(), 8.0, 1e-6);
    edit().tempoSequence.getTimeSig (0)->setNumerator (4);

    // A 10-minute edit: at most 900 s and at least 0.25 s visible.
    setBpm (120.0);
    track (0).insertWaveClip ("long", wav, { { te::TimePosition::fromSeconds (596.0), te::TimePosition::fromSeconds (600.0) }, {} },
                              te::DeleteExistingClips::no);
    auto& v = makeView (1000, 600);
    EXPECT_NEAR (v.viewLen, 600.0, 1e-6);
    EXPECT_NEAR (v.visibleSeconds(), 630.0, 1e-6) << "the edit and 5 % more";
    EXPECT_NEAR (ArrangeView::zMin (v.viewLen), 600.0 / 900.0, 1e-12);
    EXPECT_NEAR (ArrangeView::zMax (v.viewLen), 2400.0, 1e-12);
    v.zoom = v.clampZoom (1.0e-6);
    EXPECT_NEAR (v.visibleSeconds(), 900.0, 1e-6);
    v.zoom = v.clampZoom (1.0e9);
    EXPECT_NEAR (v.visibleSeconds(), 0.25, 1e-9);

    // Growing the edit keeps the visible span.
    v.zoom = 10.0;
    v.ensureViewLen (1200.0, false);
    EXPECT_NEAR (v.visibleSeconds(), 60.0, 1e-6);
    EXPECT_NEAR (v.viewLen, 1200.0, 1e-9);

    // Shrinking happens only when asked for, and keeps the span too.
    v.ensureViewLen (600.0, false);
    EXPECT_NEAR (v.viewLen, 1200.0, 1e-9);
    v.ensureViewLen (600.0, true);
    EXPECT_NEAR (v.viewLen, 600.0, 1e-9);
    EXPECT_NEAR (v.visibleSeconds(), 60.0, 1e-6);

    // Twice the tempo from the start halves the span and the start.
    v.viewStart = 100.0;
    v.tempoRescaledFrom (0.0, 120.0, 240.0);
    EXPECT_NEAR (v.visibleSeconds(), 30.0, 1e-6);
    EXPECT_NEAR (v.viewStart, 50.0, 1e-9);

    // An anchor later than the view's start leaves the view; one before it rescales around it.
    v.tempoRescaledFrom (80.0, 120.0, 240.0);
    EXPECT_NEAR (v.visibleSeconds(), 30.0, 1e-6);
    EXPECT_NEAR (v.viewStart, 50.0, 1e-9);
    v.tempoRescaledFrom (40.0, 100.0, 200.0);
    EXPECT_NEAR (v.visibleSeconds(), 15.0, 1e-6);
    EXPECT_NEAR (v.viewStart, 45.0, 1e-9);

    // Tempos of 1 BPM or less, or no change, do nothing.
    for (const auto& bpms : { std::pair { 1.0, 120.0 }, std::pair { 120.0, 0.5 }, std::pair { 120.0, 120.0 } })
    {
        v.tempoRescaledFrom (0.0, bpms.first, bpms.second);
        EXPECT_NEAR (v.visibleSeconds(), 15.0, 1e-6);
        EXPECT_NEAR (v.viewStart, 45.0, 1e-9);
    }
}
