// The three-band compressor's face: layout and texts, the threshold law it reads from the
// engine's tables, drags and double-clicks with their ranges, the live readings and what they
// repaint, the fourteen controls and the tips.
#include "daw/devices/DeviceChainDesign.h"
#include "daw/devices/faces/OttFaceGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // The face writes negative dB values with the typographic minus U+2212, so an expectation
    // spelled with an ASCII hyphen would not match. The dash below is U+2014 and stands in for a
    // reading that has no value.
    const juce::String ottTestMinus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const juce::String ottTestDash = juce::String::charToString ((juce::juce_wchar) 0x2014);

    // Each test drives one face directly and reads back either what it painted or what it reported
    // through its callbacks. The log keeps every report as text, while lastValue keeps the full
    // double that the text rounds to four decimals.
    class DawFaceDynOtt : public qtest::TempHomeTest
    {
    protected:
        // Replaces the face with a new one at its default parameters and empties the log.
        // lastValue is left alone, so read it only after a gesture that is known to report.
        void makeFace (int w, int h)
        {
            log.clear();
            face = std::make_unique<OttFaceGraph>();
            face->setSize (w, h);
            // A report becomes one line such as "low_gain_db 12.0000 final". Tests match its start
            // for the key and its end for the phase: "step" while a drag is under way, "final"
            // when the edit is complete.
            face->onEdit = [this] (const juce::String& key, double v, bool final)
            {
                log.add (key + " " + juce::String (v, 4) + (final ? " final" : " step"));
                lastValue = v;
            };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        static juce::Point<float> mid (juce::Rectangle<int> r) { return r.getCentre().toFloat(); }

        std::unique_ptr<OttFaceGraph> face;
        facekit::CallLog log;
        double lastValue = 0.0;
    };

    /** Records every region a component asks to repaint. */
    struct OttRepaintRegions : juce::CachedComponentImage
    {
        // Not owned. It has to be set before the recorder is installed on a component, since both
        // invalidate calls write through it without a check.
        std::vector<juce::Rectangle<int>>* regions = nullptr;
        void paint (juce::Graphics&) override {}
        // A whole repaint arrives without a rectangle, so it is stored as an empty one at -1, -1,
        // which cannot equal a real region. Returning false tells JUCE not to pass the repaint on
        // to the parent or the window.
        bool invalidateAll() override { regions->push_back ({ -1, -1, 0, 0 }); return false; }
        bool invalidate (const juce::Rectangle<int>& r) override { regions->push_back (r); return false; }
        void releaseResources() override {}
    };

    // Finds a text by place instead of content: the first one whose area has its centre inside the
    // rectangle. The result is empty when nothing was painted there, which keeps a missing readout
    // distinct from one showing "0.0 dB".
    juce::String ottTestText (const facekit::Texts& texts, juce::Rectangle<int> inside)
    {
        for (const auto& item : texts)
            if (inside.contains (item.area.getCentre()))
                return item.text;

        return {};
    }
}

TEST_F (DawFaceDynOtt, TextsOfHzDbAndRanges)
{
    EXPECT_EQ (ottHzText (88.3), "88 Hz");
    EXPECT_EQ (ottHzText (2500.0), "2.5 kHz");
    EXPECT_EQ (ottHzText (2000.0), "2 kHz");
    // The unit is chosen from the unrounded value: 999.6 is still below 1000, so it stays in Hz
    // even though it rounds to 1000.
    EXPECT_EQ (ottHzText (999.6), "1000 Hz");
    EXPECT_EQ (ottDbText (0.04), "0.0");
    // The sign follows the rounded value, so a small negative number shows neither a minus nor a
    // plus.
    EXPECT_EQ (ottDbText (-0.04), "0.0");
    EXPECT_EQ (ottDbText (1.26), "+1.3");
    EXPECT_EQ (ottDbText (-3.0), ottTestMinus + "3.0");

    makeFace (600, 300);
    EXPECT_EQ (face->rangeText (0), "TO 88 Hz");
    // The escaped bytes are the UTF-8 form of an en dash. The two frequencies are the default
    // crossovers, 88.3 and 2500 Hz.
    EXPECT_EQ (face->rangeText (1), juce::String::fromUTF8 ("88 Hz \xe2\x80\x93 2.5 kHz"));
    EXPECT_EQ (face->rangeText (2), "FROM 2.5 kHz");
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "TO 88 Hz"), nullptr);
    EXPECT_NE (facekit::find (texts, "FROM 2.5 kHz"), nullptr);
    for (const char* name : { "LOW", "MID", "HIGH", "UP", "DOWN", "GAIN", "IN", "OUT", "CHANGE" })
        EXPECT_NE (facekit::find (texts, name), nullptr) << name;
}

TEST_F (DawFaceDynOtt, TheThresholdLawReadsTheEngineTable)
{
    // At 100 percent the logarithm is zero, which leaves the table's base value unchanged.
    EXPECT_DOUBLE_EQ (ottUpThresholdDb (1, 100.0), ottlaw::kUpThrDb[1]);
    // The law is base + slope * 20 * log10 (percent / 100). Doubling the percent adds 2.538 * 6.02
    // = 15.28 dB, giving about -29.8 dB. The numbers are written out, so a change to the engine's
    // table shows up here.
    EXPECT_DOUBLE_EQ (ottUpThresholdDb (1, 200.0), -45.08 + 2.538 * 20.0 * std::log10 (2.0));
    // Halving the percent moves the other way: 2.659 * -6.02 = -16.01 dB, giving about -49.3 dB.
    EXPECT_DOUBLE_EQ (ottDownThresholdDb (1, 50.0), -33.314 + 2.659 * 20.0 * std::log10 (0.5));
    EXPECT_DOUBLE_EQ (ottUpThresholdDb (0, 100.0), -44.964);
    EXPECT_DOUBLE_EQ (ottDownThresholdDb (2, 100.0), -38.622);
    // A percent of 0 counts as 1: finite thresholds.
    EXPECT_DOUBLE_EQ (ottUpThresholdDb (0, 0.0), ottUpThresholdDb (0, 1.0));
    EXPECT_TRUE (std::isfinite (ottDownThresholdDb (2, 0.0)));
}

TEST_F (DawFaceDynOtt, LayoutCellsLabelsAndHitTest)
{
    struct Case { int w, h; bool oneRow; };
    // 900x300 keeps two rows despite its width, and 600x130 gets a single row where 600x300 does
    // not, so both width and height take part in the choice.
    const Case cases[] = { { 1200, 480, true }, { 600, 300, false }, { 300, 160, false }, { 900, 300, false }, { 600, 130, true } };

    for (const auto& c : cases)
    {
        const auto l = ottFaceLayout ({ 0, 0, c.w, c.h }, false, false);

        for (int b = 0; b < 3; ++b)
        {
            const auto& cells = l.cells[b];
            // Cells 0 and 3 share a top edge only when all four stand in one row. Otherwise they
            // form a two by two block with cell 2 directly below cell 0.
            const bool oneRow = cells[0].getY() == cells[3].getY();
            EXPECT_EQ (oneRow, c.oneRow) << c.w << "x" << c.h;
            // One row needs a block at least 280 px wide, or a lane of at most 40 px in height.
            EXPECT_EQ (oneRow, l.cellsBlockWidth[b] >= 280 || l.lane[b].getHeight() <= 40);
            if (! oneRow)
            {
                EXPECT_EQ (cells[0].getY(), cells[1].getY());
                EXPECT_EQ (cells[2].getX(), cells[0].getX());
                EXPECT_GT (cells[2].getY(), cells[0].getY());
            }
            EXPECT_TRUE (l.lane[b].contains (l.meter[b]));
            EXPECT_LE (l.lane[b].getRight(), l.column.getX());
        }
    }

    // Labels only on a face taller than 219, and only under the HIGH meter.
    for (int h : { 219, 220, 300 })
    {
        makeFace (600, h);
        const auto texts = facekit::paintedTexts (*face);
        const auto* label = facekit::find (texts, ottTestMinus + "72");
        EXPECT_EQ (label != nullptr, h > 219) << h;
        if (label != nullptr)
        {
            // A count of exactly one shows that the scale is not repeated under the other two
            // meters.
            EXPECT_EQ (facekit::count (texts, ottTestMinus + "54"), 1);
            EXPECT_EQ (label->area.getY(), face->layout().meter[2].getBottom() + 1);
        }
    }

    makeFace (600, 300);
    const auto l = face->layout();
    EXPECT_TRUE (face->hitTest (l.lane[1].getCentreX(), l.lane[1].getCentreY()));
    EXPECT_TRUE (face->hitTest (l.column.getCentreX(), l.column.getCentreY()));
    // The margin is not part of the hit area, so the face does not claim the mouse there.
    EXPECT_FALSE (face->hitTest (1, 1));
}

TEST_F (DawFaceDynOtt, UnlitAndSilentReadoutsShowDashes)
{
    makeFace (600, 300);
    // One value per band in the order low, mid, high: the level in dB, then the change applied to
    // it in dB.
    const float levels[3] = { -20.0f, -18.0f, -30.0f }, changes[3] = { 3.0f, -2.0f, 0.01f };
    face->setLive (levels, changes);
    auto texts = facekit::paintedTexts (*face);
    const auto l = face->layout();
    EXPECT_EQ (ottTestText (texts, l.gain[0]), "+3.0 dB");
    EXPECT_EQ (ottTestText (texts, l.gain[1]), ottTestMinus + "2.0 dB");
    EXPECT_EQ (ottTestText (texts, l.gain[2]), "0.0 dB");     // under 0.05: no sign

    OttFaceGraph::Row rows[3];
    face->rowTexts (rows);
    EXPECT_TRUE (rows[0].value.startsWith (ottTestMinus));
    EXPECT_TRUE (rows[2].value.endsWith (" dB"));

    // The readings passed next are the same as before, so whatever differs afterwards comes from
    // the lit flag alone. The gain readouts fall back to "0.0 dB", while the three rows show a
    // dash.
    face->lit = false;
    face->setLive (levels, changes);
    texts = facekit::paintedTexts (*face);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ (ottTestText (texts, face->layout().gain[b]), "0.0 dB");
    face->rowTexts (rows);
    for (const auto& row : rows)
        EXPECT_EQ (row.value, ottTestDash);

    face->lit = true;
    // The loudest band is at -101 dB and the rows still treat the whole input as silent.
    const float silent[3] = { -120.0f, -120.0f, -101.0f };
    face->setLive (silent, changes);
    face->rowTexts (rows);
    EXPECT_EQ (rows[0].value, ottTestDash);
    EXPECT_EQ (rows[2].value, ottTestDash);
}

TEST_F (DawFaceDynOtt, TheDeckShowsDepthAndTimeAsPercent)
{
    makeFace (600, 300);
    // The callback supplies raw parameter text. Depth and time are scaled by 100 for display, so
    // "1.5" becomes "150%", while the input gain keeps its text, ASCII hyphen included, and gains
    // a unit.
    facekit::fillDeck (*face, { "depth", "time", "in_gain_db" }, { "DEPTH", "TIME", "IN" },
                       [] (const juce::String& key) { return key == "depth" ? "0.73" : (key == "time" ? "1.5" : "-2.0"); });
    const auto slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 3);
    // The caption areas must fill the deck exactly, with no pixels lost when its width is divided
    // by three.
    EXPECT_EQ (slots[0].captionArea.getWidth() + slots[1].captionArea.getWidth() + slots[2].captionArea.getWidth(),
               face->layout().deck.getWidth());
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "73%"), nullptr);
    EXPECT_NE (facekit::find (texts, "150%"), nullptr);
    EXPECT_NE (facekit::find (texts, "-2.0 dB"), nullptr);
}

TEST_F (DawFaceDynOtt, DragsOfCellsCrossoversAndThresholds)
{
    makeFace (600, 300);
    auto l = face->layout();

    // dy counts upwards in pixels; the drag below negates it because screen y grows downwards.
    struct CellCase { int band, cell; float dy; double expected; const char* key; };
    // A travel of 150 px covers a cell's full range: 24 dB for gain, 200 for the threshold percent
    // and 1.0 for up and down. So -50 px on a gain is -50 / 150 * 24 = -8 dB, and a down cell
    // already at 1.0 stays there.
    const CellCase cells[] = {
        { 0, 3, 150.0f, 12.0, "low_gain_db" },          // 0 + full range stops at 12
        { 1, 3, 75.0f, 12.0, "mid_gain_db" },           // half the range from 0 = +12
        { 2, 3, -50.0f, -8.0, "high_gain_db" },
        { 1, 2, -75.0f, 0.0, "mid_threshold_pct" },     // 100 - 100
        { 0, 0, -75.0f, 0.5, "low_up" },
        { 2, 1, 150.0f, 1.0, "high_down" },
    };

    for (const auto& c : cells)
    {
        // Every case needs a face at its defaults, because an edited value stays in the face and
        // would become the start of the next drag.
        face = nullptr;
        makeFace (600, 300);
        l = face->layout();
        const auto from = mid (l.cells[c.band][c.cell]);
        facekit::drag (*face, from, from.translated (0.0f, -c.dy), 5);
        EXPECT_TRUE (log.last().startsWith (c.key)) << log.last();
        EXPECT_TRUE (log.last().endsWith ("final"));
        EXPECT_NEAR (lastValue, c.expected, 1e-9) << c.key;
        // Five moves report as steps and the release adds the final one. The count also holds for
        // the down cell pinned at its limit, so unchanged values are still reported.
        EXPECT_EQ (log.count (c.key), 6);
    }

    // Crossovers: 60 px right doubles, with the bounds of each.
    makeFace (600, 300);
    l = face->layout();
    // One octave per 60 px: 88.3 becomes 176.6. The crossovers are stored as floats, hence the
    // wider tolerance.
    facekit::drag (*face, mid (l.range[0]), mid (l.range[0]).translated (60.0f, 0.0f));
    EXPECT_NEAR (lastValue, 88.3 * 2.0, 1e-3);
    EXPECT_TRUE (log.last().startsWith ("crossover_lo_hz"));
    // Ten octaves would overshoot by far. The low crossover stops at three quarters of the high
    // one, 0.75 * 2500 = 1875 Hz.
    facekit::drag (*face, mid (l.range[0]), mid (l.range[0]).translated (600.0f, 0.0f));
    EXPECT_NEAR (lastValue, 2500.0 * 0.75, 1e-9);

    // With the high crossover at 10 kHz the relative limit would be 7500 Hz, so the fixed ceiling
    // of 4000 Hz applies first.
    face->highCrossover = 10000.0f;
    facekit::drag (*face, mid (l.range[0]), mid (l.range[0]).translated (900.0f, 0.0f));
    EXPECT_NEAR (lastValue, 4000.0, 1e-9);

    face->lowCrossover = 100.0f;
    face->highCrossover = 2500.0f;
    // The low crossover at 100 Hz would allow about 133 Hz, so here the fixed floor of 200 Hz
    // decides.
    facekit::drag (*face, mid (l.range[2]), mid (l.range[2]).translated (-900.0f, 0.0f));
    EXPECT_NEAR (lastValue, 200.0, 1e-9);
    face->lowCrossover = 1000.0f;
    const auto midRange = l.range[1];
    // The mid band's range text serves both crossovers, and its right half takes the high one. The
    // press lands 3 px inside the right edge. The limit is 1.333 times the low crossover, exactly
    // 1333.0; a true 4/3 would miss the tolerance.
    facekit::drag (*face, juce::Point<float> ((float) midRange.getRight() - 3.0f, (float) midRange.getCentreY()),
                   juce::Point<float> ((float) midRange.getRight() - 903.0f, (float) midRange.getCentreY()));
    EXPECT_TRUE (log.last().startsWith ("crossover_hi_hz"));
    EXPECT_NEAR (lastValue, 1333.0, 1e-6);

    // Threshold across the meter: the upward threshold follows the pointer on the dB scale.
    makeFace (600, 300);
    l = face->layout();
    const auto meter = l.meter[1];
    // The meter spans 90 dB, so 5 percent of its width is 4.5 dB. On the mid band's slope that
    // takes the threshold from 100 to about 122.6 percent. The move counts from the press point,
    // so grabbing the meter does not make the threshold jump.
    const float dx = 0.05f * (float) meter.getWidth();
    facekit::drag (*face, mid (meter), mid (meter).translated (dx, 0.0f));
    EXPECT_TRUE (log.last().startsWith ("mid_threshold_pct"));
    EXPECT_NEAR (ottUpThresholdDb (1, lastValue) - ottUpThresholdDb (1, 100.0), 90.0 * dx / (double) meter.getWidth(), 1e-4);

    // A press and release without moving reports nothing.
    log.clear();
    facekit::click (*face, mid (l.cells[0][0]));
    facekit::click (*face, mid (meter));
    facekit::click (*face, mid (l.range[1]));
    EXPECT_TRUE (log.lines.empty());
}

TEST_F (DawFaceDynOtt, DoubleClicksResetAndZoom)
{
    makeFace (600, 300);
    const auto l = face->layout();
    // The whole log line is compared, so a reset must report as final. The values are already at
    // their defaults, which means a reset reports even when it changes nothing.
    struct Case { juce::Point<float> at; const char* line; };
    const Case cases[] = {
        { mid (l.meter[0]), "low_threshold_pct 100.0000 final" },
        { mid (l.range[0]), "crossover_lo_hz 88.3000 final" },
        { mid (l.range[2]), "crossover_hi_hz 2500.0000 final" },
        { mid (l.cells[1][0]), "mid_up 1.0000 final" },
        { mid (l.cells[1][1]), "mid_down 1.0000 final" },
        { mid (l.cells[2][2]), "high_threshold_pct 100.0000 final" },
        { mid (l.cells[2][3]), "high_gain_db 0.0000 final" },
        { { 2.0f, 2.0f }, "zoom" },
    };

    for (const auto& c : cases)
    {
        facekit::doubleClick (*face, c.at);
        EXPECT_EQ (log.last(), c.line);
    }

    facekit::doubleClick (*face, mid (l.range[0]));
    // The default is a float widened to double, so this exact comparison expects the nearest float
    // to 88.3 and not 88.3 itself.
    EXPECT_EQ (lastValue, 88.30000305175781);
}

TEST_F (DawFaceDynOtt, ANarrowMeterLeavesItsCellsUnpaintedButLive)
{
    makeFace (300, 160);
    const auto l = face->layout();
    // Below 20 px of meter width the face keeps the band's name and range but leaves out the cell
    // texts. The cell areas still exist in the layout and answer the mouse.
    ASSERT_LT (l.meter[0].getWidth(), 20);
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "LOW"), nullptr);
    EXPECT_NE (facekit::find (texts, "TO 88 Hz"), nullptr);
    EXPECT_EQ (facekit::find (texts, "UP"), nullptr);
    facekit::doubleClick (*face, mid (l.cells[0][3]));
    EXPECT_EQ (log.last(), "low_gain_db 0.0000 final");
    facekit::drag (*face, mid (l.cells[0][3]), mid (l.cells[0][3]).translated (0.0f, -25.0f));
    // 25 px of the 150 px travel is a sixth of 24 dB, counted from the 0 dB that the double-click
    // set.
    EXPECT_NEAR (lastValue, 4.0, 1e-9);
}

TEST_F (DawFaceDynOtt, InputsSpareWhatADragOwns)
{
    makeFace (600, 300);
    const auto l = face->layout();
    OttFaceGraph::Band fresh[3];
    for (auto& b : fresh)
        b = { 0.5, 0.25, 150.0, 6.0 };

    const auto from = mid (l.cells[1][3]);
    // The gesture is sent event by event so that new parameters can arrive between the press and
    // the release.
    face->mouseDown (facekit::event (*face, from, from));
    face->mouseDrag (facekit::event (*face, from.translated (0.0f, -30.0f), from, 1, true));
    face->setParams (fresh, 0.5, 2.0, 50.0, 60.0, 1.0f, 2.0f);
    // The dragged value wins over the incoming 6 dB: 30 / 150 * 24 = 4.8 dB.
    EXPECT_NEAR (face->bands[1].gainDb, 4.8, 1e-9);
    // Ownership covers the whole band, so its up amount also keeps the old 1.0 although only the
    // gain is being dragged. The other bands and the global values take the new settings at once.
    EXPECT_EQ (face->bands[1].up, 1.0);
    EXPECT_EQ (face->bands[0].up, 0.5);
    EXPECT_EQ (face->bands[2].thresholdPct, 150.0);
    EXPECT_EQ (face->depth, 0.5);
    EXPECT_EQ (face->outGainDb, 2.0f);
    face->mouseUp (facekit::event (*face, from.translated (0.0f, -30.0f), from, 1, true, {}));
    // After the release the same call gets through, so the host has to send its values again for
    // the band to catch up.
    face->setParams (fresh, 0.5, 2.0, 50.0, 60.0, 1.0f, 2.0f);
    EXPECT_EQ (face->bands[1].gainDb, 6.0);

    const auto r = mid (l.range[0]);
    face->mouseDown (facekit::event (*face, r, r));
    face->mouseDrag (facekit::event (*face, r.translated (60.0f, 0.0f), r, 1, true));
    face->setCrossovers (120.0f, 3000.0f);
    // Crossovers are owned one by one: the dragged low one keeps its 176.6 Hz while the high one
    // accepts 3000 Hz.
    EXPECT_NEAR (face->lowCrossover, 176.6f, 0.01f);
    EXPECT_EQ (face->highCrossover, 3000.0f);
    face->mouseUp (facekit::event (*face, r.translated (60.0f, 0.0f), r, 1, true, {}));
    face->setCrossovers (120.0f, 3000.0f);
    EXPECT_EQ (face->lowCrossover, 120.0f);
}

TEST_F (DawFaceDynOtt, LiveReadingsRepaintOnlyTheirRegions)
{
    makeFace (600, 300);
    // JUCE drops repaint requests of an invisible component, so without this the recorder would
    // stay empty.
    face->setVisible (true);
    std::vector<juce::Rectangle<int>> regions;
    auto* recorder = new OttRepaintRegions();
    recorder->regions = &regions;
    // The component takes ownership of the recorder, which is why it is created with a bare new
    // and never deleted here.
    face->setCachedComponentImage (recorder);
    regions.clear();     // installing the recorder asks for one whole repaint

    float levels[3] = { -20.0f, -20.0f, -20.0f }, changes[3] = { 0.0f, 0.0f, 0.0f };
    face->setLive (levels, changes);
    const auto l = face->layout();
    // Two regions per band, the meter and its gain readout, plus one for the shared column. An
    // extra whole repaint would raise the count.
    ASSERT_EQ (regions.size(), 7u);
    for (int b = 0; b < 3; ++b)
    {
        // The meter's region carries a margin of 2 px on each side, so the bare meter rectangle
        // would not be found.
        EXPECT_NE (std::find (regions.begin(), regions.end(), l.meter[b].expanded (2)), regions.end());
        EXPECT_NE (std::find (regions.begin(), regions.end(), l.gain[b]), regions.end());
    }
    EXPECT_NE (std::find (regions.begin(), regions.end(), l.column), regions.end());

    struct Step { float level, change; bool repaints; };
    // The steps build on each other, because both arrays keep their values between rounds. A level
    // shift of 0.04 dB or a change shift of 0.015 dB is too small to repaint; the larger moves in
    // the third and fourth steps are not, and repeating the same readings asks for nothing.
    const Step steps[] = { { -20.04f, 0.0f, false }, { -20.04f, 0.015f, false }, { -19.9f, 0.015f, true },
                           { -19.9f, 0.04f, true }, { -19.9f, 0.04f, false } };

    for (const auto& s : steps)
    {
        regions.clear();
        levels[1] = s.level;
        changes[2] = s.change;
        face->setLive (levels, changes);
        EXPECT_EQ (! regions.empty(), s.repaints) << s.level << " " << s.change;
    }

    // Deletes the recorder while the vector it points to still exists; the face belongs to the
    // fixture and outlives this function.
    face->setCachedComponentImage (nullptr);
}

TEST_F (DawFaceDynOtt, ControlsAndTips)
{
    makeFace (600, 300);
    auto controls = face->faceControls();
    // Four cells for each of three bands, then the two crossovers. A cell's index is band * 4 +
    // cell, so mid threshold is 1 * 4 + 2 = 6.
    ASSERT_EQ (controls.size(), 14u);
    EXPECT_EQ (controls[0].name, "low up");
    EXPECT_EQ (controls[6].name, "mid threshold");
    EXPECT_EQ (controls[11].name, "high gain");
    EXPECT_EQ (controls[12].name, "low crossover, Hz");
    EXPECT_EQ (controls[13].name, "high crossover, Hz");
    EXPECT_DOUBLE_EQ (controls[0].step(), 0.05);
    EXPECT_DOUBLE_EQ (controls[6].step(), 5.0);
    EXPECT_DOUBLE_EQ (controls[11].step(), 0.5);
    EXPECT_DOUBLE_EQ (controls[11].minimum, -12.0);
    // The step is a function because a crossover moves by 6 percent of its current value: about
    // 5.3 Hz at 88.3 Hz, and 24 Hz once it is set to 400 Hz below.
    EXPECT_NEAR (controls[12].step(), 0.06 * 88.3, 1e-4);
    EXPECT_DOUBLE_EQ (controls[13].minimum, 200.0);

    // A value beyond the range is clamped before it is stored and reported, and it goes out as one
    // final edit without steps.
    controls[11].setValue (20.0);
    EXPECT_EQ (log.last(), "high_gain_db 12.0000 final");
    EXPECT_DOUBLE_EQ (controls[11].getValue(), 12.0);
    controls[12].setValue (400.0);
    EXPECT_EQ (log.last(), "crossover_lo_hz 400.0000 final");
    EXPECT_NEAR (controls[12].step(), 24.0, 1e-4);

    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (l.cells[0][0].getCentre()),
               "Up (low band)\nHow much of the upward side this band takes: 100 % lifts quiet material as far as the law "
               "does, 0 leaves it. Drag up or down; double-click for 100 %.");
    EXPECT_EQ (face->tooltipAt (l.range[1].getCentre()),
               "Crossovers\nWhere the mid band starts (the left half) and ends (the right half). Drag sideways; "
               "double-click for 88.3 Hz / 2.5 kHz.");
    EXPECT_EQ (face->tooltipAt (l.rows[2].getCentre()), "Change\nWhat OTT is doing to the level now: out minus in.");
    EXPECT_TRUE (face->tooltipAt (l.meter[2].getCentre()).startsWith ("HIGH level\n"));
    EXPECT_TRUE (face->zoneTipAt (l.gain[1].getCentre()).startsWith ("MID gain\n"));
    // The margin has no tip, in line with the hit test.
    EXPECT_TRUE (face->tooltipAt ({ 1, 1 }).isEmpty());
}

TEST_F (DawFaceDynOtt, OutputMarkerRedWhenCutWarmWhenLifted)
{
    makeFace (600, 300);
    // The output markers belong at level plus change: -36 dB for the low band and -24 dB for the
    // mid band.
    const float levels[3] = { -30.0f, -30.0f, -30.0f }, changes[3] = { -6.0f, 6.0f, 0.0f };
    face->setLive (levels, changes);
    const auto image = facekit::paint (*face).image;
    const auto l = face->layout();

    const auto markerHas = [&] (int band, juce::Colour colour)
    {
        // Looks at two neighbouring pixel columns around the expected position, since rounding can
        // shift the marker by one. The sample is taken at 30 percent of the meter's height, and
        // alpha is ignored so that only the colour counts.
        const auto m = l.meter[band];
        const int x = (int) ((float) m.getX() + (float) ottMeterPos (-30.0 + (band == 0 ? -6.0 : 6.0)) * (float) m.getWidth()) - 1;
        const int y = m.getY() + (int) (0.3f * (float) m.getHeight());
        return image.getPixelAt (x, y).withAlpha ((juce::uint8) 255) == colour
            || image.getPixelAt (x + 1, y).withAlpha ((juce::uint8) 255) == colour;
    };

    EXPECT_TRUE (markerHas (0, juce::Colour (0xffe5564e)));
    EXPECT_TRUE (markerHas (1, juce::Colour (0xffe8913a)));
    // Guards against a marker drawn in the lifted colour whatever the sign of the change.
    EXPECT_FALSE (markerHas (0, juce::Colour (0xffe8913a)));
}
