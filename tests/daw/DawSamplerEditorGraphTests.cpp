// The sampler editor's section graphs (node layout, drag laws, the inset, drawing), its value
// texts, typed values and note names, and the global cells and rows.
#include "tests/support/SamplerEditorFixture.h"

#include "daw/instruments/sampleredit/NoteNames.h"
#include "daw/look/PelPalette.h"

#include <cmath>

using namespace sampler_editor_test;

namespace
{
    // Reads the sampler's state afresh on each call, so the point follows parameters that an
    // earlier gesture or setParamByName changed. With amp true the node comes from the amp plot,
    // otherwise from the filter envelope's inset. The cases below use 0 for attack, 1 for decay
    // and 2 for release; the index is not checked.
    juce::Point<float> samplerNode (SimplerEditorView& v, bool amp, int which)
    {
        const auto state = v.getSampler()->getSamplerVar();
        const auto nodes = amp ? SimplerEditorView::envNodes (SimplerEditorView::plotOf (v.ampArea), SimplerEditorView::ampEnv (state))
                               : SimplerEditorView::envNodes (v.insetArea(), SimplerEditorView::filtEnv (state));
        return nodes[(size_t) which];
    }

}

TEST_F (DawSamplerEditorTest, AmpNodesSitOnTheLogTimeAxis)
{
    auto& v = open();
    const auto plot = SimplerEditorView::plotOf (v.ampArea);
    // Fractions of the plot's width, so the check does not depend on the pixel size the fixture
    // gives the editor.
    const float expected[] { 0.079f, 0.435f, 0.725f };
    for (int i = 0; i < 3; ++i)
    {
        const auto n = samplerNode (v, true, i);
        EXPECT_NEAR ((n.x - plot.getX()) / plot.getWidth(), expected[i], 0.001f) << i;
        EXPECT_FLOAT_EQ (n.y, plot.getY()) << "sustain 1 puts the nodes at the top";
    }
}

TEST_F (DawSamplerEditorTest, GraphDragLaws)
{
    auto& v = open();
    const auto amp = SimplerEditorView::plotOf (v.ampArea);
    const auto filt = SimplerEditorView::plotOf (v.filterArea);
    const auto lfo = SimplerEditorView::plotOf (v.lfoArea);

    // Pressing the attack node and letting go commits once what the node shows.
    const auto attack = samplerNode (v, true, 0);
    // The press point is the node itself, so the hit test has to name the attack drag before the
    // gesture can mean anything.
    EXPECT_EQ (v.hitGraph (attack), SimplerEditorView::dragAttack);
    Gesture { v, attack }.press().release();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "attack_ms");
    // The value comes back from the node's x, so a small tolerance covers the trip from time to
    // pixels and back.
    EXPECT_NEAR ((double) commits[0].second, 3.0, 0.05);

    // The start is a function because the rows share one view: a node that an earlier row moved
    // must be looked up again when its own row runs. The keys are the expected commits in order;
    // only the one named by key has its value checked.
    struct Case { const char* name; std::function<juce::Point<float>()> from; juce::Point<float> to; std::vector<const char*> keys; const char* key; double value, tolerance; };
    // Release is dragged onto the right edge and decay onto the attack node; with no length left,
    // each commits 1 ms and not 0. The cutoff axis is logarithmic: the middle of 20 to 20000 Hz is
    // 20 * sqrt(1000), about 632.5. Resonance runs from 1 at the top down to 0 at 50 px above the
    // plot's bottom, not at the bottom itself.
    const Case cases[] {
        { "attack to the right edge", [&] { return samplerNode (v, true, 0); }, { amp.getRight(), amp.getY() }, { "attack_ms" }, "attack_ms", 5000.0, 0.01 },
        { "release onto the right edge", [&] { return samplerNode (v, true, 2); }, { amp.getRight(), amp.getY() }, { "release_ms", "sustain" }, "release_ms", 1.0, 1e-9 },
        { "decay onto the attack node", [&] { return samplerNode (v, true, 1); }, {}, { "decay_ms", "sustain" }, "decay_ms", 1.0, 1e-9 },
        { "filter left edge", [&] { return juce::Point<float> (filt.getX() + 1.0f, filt.getY() + 5.0f); }, { filt.getX(), filt.getY() }, { "cutoff_hz", "resonance" }, "cutoff_hz", 20.0, 0.5 },
        { "filter middle", [&] { return juce::Point<float> (filt.getX() + 1.0f, filt.getY() + 5.0f); }, { filt.getCentreX(), filt.getY() }, { "cutoff_hz", "resonance" }, "cutoff_hz", 632.5, 1.0 },
        { "filter right edge", [&] { return juce::Point<float> (filt.getX() + 1.0f, filt.getY() + 5.0f); }, { filt.getRight(), filt.getY() }, { "cutoff_hz", "resonance" }, "cutoff_hz", 20000.0, 1.0 },
        { "filter top", [&] { return juce::Point<float> (filt.getX() + 1.0f, filt.getY() + 5.0f); }, { filt.getX() + 10.0f, filt.getY() }, { "cutoff_hz", "resonance" }, "resonance", 1.0, 1e-6 },
        { "filter field bottom", [&] { return juce::Point<float> (filt.getX() + 1.0f, filt.getY() + 5.0f); }, { filt.getX() + 10.0f, filt.getBottom() - 50.0f }, { "cutoff_hz", "resonance" }, "resonance", 0.0, 1e-6 },
        { "lfo free middle", [&] { return juce::Point<float> (lfo.getX() + 1.0f, lfo.getY() + 5.0f); }, { lfo.getCentreX(), lfo.getY() }, { "lfo_rate_hz", "lfo_amount" }, "lfo_rate_hz", 0.632, 0.002 },
    };

    for (const auto& c : cases)
    {
        // Cleared for each row, so the count below covers this gesture alone.
        commits.clear();
        auto to = c.to;
        // The target of this row hangs on where the attack node is by now, which the table can't
        // know when it is built; its empty point is replaced here.
        if (juce::String (c.name) == "decay onto the attack node")
            to = samplerNode (v, true, 0).withY (amp.getY());
        // The drag stops halfway before it reaches the target, so a commit made on each move, not
        // once per gesture, would break the count below.
        Gesture { v, c.from() }.press().drag ({ (to.x + c.from().x) / 2.0f, to.y }).drag (to).release();
        // Stops the test on a wrong count, since the loop after it indexes commits by the number
        // of expected keys.
        ASSERT_EQ (commits.size(), c.keys.size()) << c.name;
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ (commits[i].first, c.keys[i]) << c.name;
        for (auto& k : commits)
            if (k.first == c.key)
                EXPECT_NEAR ((double) k.second, c.value, c.tolerance) << c.name;
    }

    // Synced LFO: powers of two from 16 beats to 1/16.
    sampler->setParamByName ("lfo_sync", true);
    // The mode was set on the sampler and not through the view, so the editor gets a tick before
    // the next gesture.
    tick();
    // The beats are 2 to the power of (4 - 8 * xn), with the exponent rounded: xn 0.5 gives 2^0 =
    // 1, and xn 0.3 gives 2^1.6, which rounds to 2^2 = 4.
    for (auto [xn, beats] : { std::pair { 0.0f, 16.0 }, std::pair { 0.5f, 1.0 }, std::pair { 1.0f, 0.0625 }, std::pair { 0.3f, 4.0 } })
    {
        Gesture { v, { lfo.getX() + 1.0f, lfo.getY() + 5.0f } }.press().drag ({ lfo.getX() + xn * lfo.getWidth(), lfo.getY() + 5.0f }).release();
        const auto b = (double) state()["lfo_rate_beats"];
        EXPECT_NEAR (b, beats, 1e-9) << xn;
        // Rounding the exponent must give back exactly the same number, so the stored value is a
        // true power of two and not merely close to one.
        EXPECT_DOUBLE_EQ (std::exp2 (std::round (std::log2 (b))), b);
    }
}

TEST_F (DawSamplerEditorTest, InsetZonesAndTheCursor)
{
    auto& v = open();
    const auto inset = v.insetArea();
    // The points below are offsets of a few pixels from the inset's edges; in a collapsed inset
    // they would fall in other zones and prove nothing.
    ASSERT_GT (inset.getWidth(), 20.0f);
    ASSERT_GT (inset.getHeight(), 10.0f);
    const auto before = state();

    // The first point lies inside the inset, 2 px above its bottom; the second lies 4 px to the
    // left of it. Neither may start a filter drag, although both are in or next to the filter's
    // graph.
    for (auto p : { juce::Point<float> (inset.getCentreX(), inset.getBottom() - 2.0f), juce::Point<float> (inset.getX() - 4.0f, inset.getCentreY()) })
    {
        EXPECT_EQ (v.hitGraph (p), SimplerEditorView::dragNone);
        // The move is long enough to change the cutoff visibly, had the press been taken as a
        // filter drag.
        Gesture { v, p }.press().drag (p.translated (-30.0f, 10.0f)).release();
    }
    EXPECT_TRUE (commits.empty());
    // Checked besides the commits, because a drag can also write to the state before it commits.
    EXPECT_EQ ((double) state()["cutoff_hz"], (double) before["cutoff_hz"]);
    EXPECT_EQ (v.hitGraph (samplerNode (v, false, 0)), SimplerEditorView::dragFAttack);

    // The drag state is set by hand so the cursor can be asked for without a gesture, then put
    // back so the view is not left in the middle of a drag.
    v.graphDrag = SimplerEditorView::dragFilter;
    EXPECT_EQ (v.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor));
    v.graphDrag = SimplerEditorView::dragNone;
}

TEST_F (DawSamplerEditorTest, FilterCardAndAmpReleaseDrawing)
{
    auto& v = open();
    const auto filt = SimplerEditorView::plotOf (v.filterArea).toNearestInt();
    const auto inset = v.insetArea().toNearestInt();
    const juce::Colour amber (0xffe8913a);

    // Off: a flat line at mid height, and still the inset, dim while filter_env is 0.
    auto image = painted (v);
    const auto midY = filt.getY() + filt.getHeight() / 2;
    // Compares the line with the background 12 px above it in the same column, so the test rests
    // on contrast and not on an exact colour.
    EXPECT_GT (image.getPixelAt (filt.getX() + 20, midY).getRed(), image.getPixelAt (filt.getX() + 20, midY - 12).getRed() + 10);
    // The pixel is chosen once and read in both images, so the two brightness values belong to the
    // same spot.
    const auto node = samplerNode (v, false, 1).toInt();
    const auto dim = image.getPixelAt (node.x, node.y);
    EXPECT_GT (dim.getRed(), 40) << "the inset is drawn with the filter off";

    sampler->setParamByName ("filter_env", 0.5);
    tick();
    const auto bright = painted (v).getPixelAt (node.x, node.y);
    EXPECT_GT (bright.getRed(), dim.getRed() + 60) << "the inset is bright once the envelope acts";
    juce::ignoreUnused (amber, inset);

    // One-shot: a thin release with "END"; slice: the release drops 2 px after its node.
    const auto amp = SimplerEditorView::plotOf (v.ampArea);
    // Counts the pixels whose green is above 60; each comparison adds 0 or 1. The right and bottom
    // edges of the rectangle are left out.
    auto litIn = [] (const juce::Image& im, juce::Rectangle<int> r)
    {
        int lit = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                lit += im.getPixelAt (x, y).getGreen() > 60;
        return lit;
    };
    // Taken before the mode changes, so all three images are measured at the same pixels.
    const auto rel = samplerNode (v, true, 2);
    // One pixel wide, halfway between the release node and the right edge. It starts 4 px below
    // the plot's top and, with 54 px taken off its height, ends 50 px above the bottom. A release
    // that runs on to the right edge crosses it; one that ends just after its node does not.
    const juce::Rectangle<int> column ((int) (rel.x + (amp.getRight() - rel.x) * 0.5f), (int) amp.getY() + 4, 1, (int) amp.getHeight() - 54);
    // A small box just right of the release node at the top of the plot, where the one-shot label
    // is looked for.
    const juce::Rectangle<int> endBox ((int) rel.x + 3, (int) amp.getY() + 2, 24, 9);
    const auto classic = painted (v);
    sampler->setParamByName ("mode", "slice");
    tick();
    const auto slice = painted (v);
    sampler->setParamByName ("mode", "one_shot");
    tick();
    const auto oneShot = painted (v);

    EXPECT_GT (litIn (classic, column), 0);
    EXPECT_EQ (litIn (slice, column), 0) << "the slice release ends 2 px after its node";
    EXPECT_GT (litIn (oneShot, column), 0);
    EXPECT_LT (litIn (oneShot, column), litIn (classic, column)) << "a thin line";
    // The slice image serves as the baseline for the box, so the label must add at least six lit
    // pixels to what the plot shows there anyway.
    EXPECT_GT (litIn (oneShot, endBox), litIn (slice, endBox) + 5) << "END";
}

//==============================================================================
TEST_F (DawSamplerEditorTest, KnobTexts)
{
    struct Case { const char* name; double value; const char* text; };
    // The unit is chosen from the value before rounding: 999.6 still reads as 1000ms, while 1000
    // turns to 1.0s. Beats go to the nearest power of two on a log scale and are then limited:
    // 0.75 has log2 -0.415, which rounds to 0 and gives 1bt, while 24 would round up to 32 and
    // stops at 16bt. A transpose that rounds to zero has no sign.
    const Case cases[] {
        { "attack_ms", 999.6, "1000ms" }, { "attack_ms", 1000.0, "1.0s" }, { "glide_ms", 250.0, "250ms" }, { "decay_ms", 1500.0, "1.5s" },
        { "cutoff_hz", 999.0, "999" }, { "cutoff_hz", 20000.0, "20.0k" },
        { "lfo_rate_hz", 9.94, "9.9Hz" }, { "lfo_rate_hz", 10.0, "10Hz" }, { "lfo_rate_hz", 12.345678, "12.3457Hz" },
        { "lfo_rate_beats", 0.01, "1/16" }, { "lfo_rate_beats", 0.06, "1/16" }, { "lfo_rate_beats", 0.75, "1bt" }, { "lfo_rate_beats", 24.0, "16bt" },
        { "transpose_st", 0.0, "0st" }, { "transpose_st", 0.4, "0st" }, { "transpose_st", -0.6, "-1st" }, { "transpose_st", 12.0, "+12st" },
        { "root_note", 60.0, "C3" }, { "root_note", 61.0, "C#3" },
        { "filter_env", 0.5, "+50%" }, { "filter_env", -0.25, "-25%" }, { "sustain", 0.5, "50%" },
        { "gain_db", -3.5, "-3.5" }, { "gain_db", 12.0, "12.0" }, { "voices", 7.6, "8" }, { "detune_ct", 3.0, "+3ct" }, { "start", 0.25, "0.25" },
    };
    // knobTextFor takes a parameter name and returns the function that formats its values, so no
    // editor has to be opened here.
    for (const auto& c : cases)
        EXPECT_EQ (SimplerEditorView::knobTextFor (c.name) (c.value), c.text) << c.name << " " << c.value;
}

TEST_F (DawSamplerEditorTest, TypedValuesAndNoteNames)
{
    auto& v = open();
    // Finds a cell by its parameter key. An unknown key throws, which fails the test with that
    // key's name, as there is no cell to return a reference to.
    auto cell = [&v] (const char* key) -> const SimplerEditorView::GlobalWell::Cell&
    {
        for (auto& c : v.globalWell->cells)
            if (c.key == key)
                return c;
        throw std::runtime_error (key);
    };

    struct Case { const char* key; const char* typed; double value; };
    // A bare glide number is in milliseconds, an "s" multiplies by 1000, and 3s is cut to the 2000
    // limit. For vel_amount 50 is read as a percentage but 0.5 as the fraction itself. Notes count
    // from C-2 = 0, so F#2 is 4 * 12 + 6 = 54; G#8 would be 128, one past the last note, and ends
    // as 0. Voices are rounded and kept at 1 or more.
    const Case cases[] {
        { "glide_ms", "1.5s", 1500 }, { "glide_ms", "1.5", 1.5 }, { "glide_ms", "250ms", 250 }, { "glide_ms", "3s", 2000 },
        { "vel_amount", "50", 0.5 }, { "vel_amount", "0.5", 0.5 }, { "vel_amount", "120%", 1 },
        { "root_note", "F#2", 54 }, { "root_note", "c3", 60 }, { "root_note", "Bb-1", 22 }, { "root_note", "G#8", 0 }, { "root_note", "72", 72 },
        { "voices", "16.6", 17 }, { "voices", "0", 1 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (SimplerEditorView::GlobalWell::parseCell (cell (c.key), c.typed), c.value) << c.key << " " << c.typed;

    struct Name { const char* text; int note; };
    // C-2 and G8 are the two ends of the note range. An unknown letter, a missing octave or
    // trailing text gives -1, while outer spaces and lower case are accepted.
    for (auto n : { Name { "C-2", 0 }, Name { "G8", 127 }, Name { "H3", -1 }, Name { "C", -1 }, Name { "C3x", -1 }, Name { " db3 ", 61 } })
        EXPECT_EQ (notenames::parse (n.text), n.note) << n.text;
}

TEST_F (DawSamplerEditorTest, GlobalCellsDragResetTypeAndDraw)
{
    auto& v = open();
    auto& well = *v.globalWell;
    const int n = (int) well.cells.size();
    // The tests below address cells by fixed index, up to 7, so another number of cells must stop
    // them here.
    ASSERT_EQ (n, 8);
    // The cells share the well's width equally, so the centre of cell i is at (i + 0.5) / 8 of it.
    auto centreOf = [&well, n] (int i) { return juce::Point<float> ((i + 0.5f) * (float) well.getWidth() / (float) n, well.getHeight() / 2.0f); };

    // 180 px cross the whole range (TRANSP, linear), 1800 px with shift.
    Gesture { well, centreOf (0) }.press().drag (centreOf (0).translated (0.0f, -90.0f)).release();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "transpose_st");
    EXPECT_NEAR ((double) commits[0].second, 48.0, 1e-9);
    commits.clear();
    // This drag starts from the 48 that the previous one left. TRANSP spans 96 semitones, so 180
    // px down at the fine rate is 96 * 180 / 1800 = 9.6 off.
    Gesture { well, centreOf (0), juce::ModifierKeys::shiftModifier }.press().drag (centreOf (0).translated (0.0f, 180.0f)).release();
    EXPECT_NEAR ((double) commits.at (0).second, 48.0 - 9.6, 1e-6);

    // A drag back to its start commits nothing; Alt-click on FADE sets 0.05.
    commits.clear();
    // The value does change on the way, so this shows that start and end are compared, not whether
    // the mouse moved.
    Gesture { well, centreOf (1) }.press().drag (centreOf (1).translated (0.0f, -20.0f)).drag (centreOf (1)).release();
    EXPECT_TRUE (commits.empty());
    // Moves the value away from 0.05 first; otherwise the reset would have nothing to change.
    sampler->setParamByName ("loop_xfade", 0.3);
    tick();
    Gesture { well, centreOf (7), juce::ModifierKeys::altModifier }.press().release();
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "loop_xfade");
    EXPECT_DOUBLE_EQ ((double) commits[0].second, 0.05);

    // While a cell is dragged, a refresh keeps its value; and it is drawn brightened.
    auto loopOffFade = painted (well);
    // Kept in a variable because the press must stay down while the value is refreshed and the
    // well is painted.
    Gesture held { well, centreOf (7) };
    held.press().drag (centreOf (7).translated (0.0f, -30.0f));
    const auto dragged = well.cells[7].value;
    sampler->setParamByName ("loop_xfade", 0.01);
    // The stored fade is now 0.01, so a refresh that overwrote the held cell would show at once.
    well.refresh (state());
    EXPECT_DOUBLE_EQ (well.cells[7].value, dragged);
    auto draggedImage = painted (well);
    held.release();

    // The brightest green among a cell's accent-coloured pixels (the grey captions left out).
    auto brightest = [&well, n] (const juce::Image& im, int i)
    {
        int best = 0;
        const int x0 = i * well.getWidth() / n;
        for (int y = 0; y < well.getHeight(); ++y)
            for (int x = x0; x < x0 + well.getWidth() / n; ++x)
                {
                const auto p = im.getPixelAt (x, y);
                // In grey the channels are about equal, so asking for green well above red drops
                // the captions. A cell without accent pixels yields 0.
                if (p.getGreen() - p.getRed() > 60)
                    best = juce::jmax (best, (int) p.getGreen());
            }
        return best;
    };
    // Cell 6 in the same image is the yardstick, so no absolute brightness is assumed.
    EXPECT_LT (brightest (loopOffFade, 7), brightest (loopOffFade, 6)) << "FADE is dim while the loop is off";
    EXPECT_GT (brightest (draggedImage, 7), brightest (loopOffFade, 6)) << "the dragged cell is bright even when dimmed";

    // Tooltip over the fourth cell.
    EXPECT_EQ (well.tooltipAt (centreOf (3).toInt()),
               juce::String ("Voices\nHow many notes can sound at once, 1 to 32. 1 = mono, with GLIDE. Drag up or down (Shift fine); double-click types; Alt-click resets."));
    EXPECT_TRUE (well.tooltipAt ({ -5, 3 }).isEmpty());
}

TEST_F (DawSamplerEditorTest, RowsAndTargetChipWriteAndCommit)
{
    auto& v = open();
    // Calls the row's callback directly, as a click on its second entry would.
    v.filterType.onPick (1);
    EXPECT_EQ (state()["filter_type"].toString(), "lp");
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (commits[0].first, "filter_type");
    EXPECT_EQ (commits[0].second.toString(), "lp");

    // SYNC turns the rate knob to beats, showing the stored beats, writing nothing.
    sampler->setParamByName ("lfo_rate_beats", 4.0);
    commits.clear();
    v.lfoClock.onPick (1);
    EXPECT_TRUE ((bool) state()["lfo_sync"]);
    auto& rate = v.lfoKnobs[0]->slider;
    EXPECT_EQ (v.lfoKnobs[0]->param, "lfo_rate_beats");
    EXPECT_DOUBLE_EQ (rate.getMinimum(), 0.0625);
    EXPECT_DOUBLE_EQ (rate.getMaximum(), 16.0);
    EXPECT_DOUBLE_EQ (rate.getValue(), 4.0);
    // Giving the slider a new range and value must not count as an edit, or lfo_rate_beats would
    // be committed too.
    ASSERT_EQ (commits.size(), 1u) << "only lfo_sync";
    EXPECT_EQ (commits[0].first, "lfo_sync");

    // The order matters: each click moves on from the target the previous one left, and the fourth
    // arrives at cutoff.
    const char* cycle[] { "pitch", "pan", "volume", "cutoff" };
    for (auto* next : cycle)
    {
        commits.clear();
        v.lfoTarget.onClick();
        EXPECT_EQ (state()["lfo_target"].toString(), next);
        ASSERT_EQ (commits.size(), 1u);
        EXPECT_EQ (commits[0].second.toString(), next);
    }
}
