// The spectrogram face as it is seen and clicked: its layout and chips, the switches and what
// they report, the tape's bar and seconds ruler, the cursor card, the ridge, the drawers, the
// rail and the full-picture overlay, the tips, and the pixels the face makes certain.
#include "daw/devices/faces/FaceReadouts.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sgview
{
    using devicegraphs::SpectrogramGraph;
    using Picture = SpectrogramGraph::Picture;
    using Under = SpectrogramGraph::Under;
    using Bytes = std::vector<juce::uint8>;

    // Drives the spectrogram face as a user would and checks what it shows and reports. Columns,
    // band rows and switch states go in through the face's own setters and fields; faceLayout,
    // zones and tapeAreas then give the rectangles that the clicks and the text and pixel checks
    // use. Those rectangles depend on size, hero, full and the drawer, so they have to be taken
    // again after a change that moves them. Many cases come in pairs one pixel or one step apart,
    // to pin the exact value at which the face changes.
    class DawFaceMetersSpectrogramView : public qtest::TempHomeTest {};

    using facekit::colourDistance;
    using facekit::pixelsNear;

    /** `count` columns of one loud partial wandering over the mid range, each with a bar when
        `barEvery` is above 0 (a new bar every `barEvery` columns, counted from `firstBar`). */
    void feedColumns (SpectrogramGraph& face, int count, int barEvery = 0, int firstBar = 1)
    {
        // One block holds all the columns, each with its bins side by side, so bin b of column j
        // is at j * bins + b. The background byte 40 is quiet but not zero.
        Bytes bytes ((size_t) (count * face.bins), 40);
        std::vector<int> bars ((size_t) count);
        std::vector<float> beats ((size_t) count);

        for (int j = 0; j < count; ++j)
        {
            // The loud bin stays within 150 to 229: column 11 is at 227 and column 12 wraps round
            // to 154. The face therefore needs at least 230 bins.
            const int bin = 150 + (j * 7) % 80;
            bytes[(size_t) (j * face.bins + bin)] = 230;
            // With barEvery 12 and firstBar 3, columns 0 to 11 belong to bar 3 and column 12
            // starts bar 4. The beat runs from 0 to just under 4 within a bar; column 6 is at beat
            // 2.
            bars[(size_t) j] = barEvery > 0 ? firstBar + j / barEvery : SpectrogramGraph::kNoBar;
            beats[(size_t) j] = barEvery > 0 ? 4.0f * (float) (j % barEvery) / (float) barEvery : 0.0f;
        }

        // Null pointers, not arrays of placeholders, are passed when there are no bars, so the
        // face takes its own path for columns without a bar.
        face.appendColumns (bytes.data(), count, barEvery > 0 ? bars.data() : nullptr, barEvery > 0 ? beats.data() : nullptr);
    }

    // Calls the handler directly, so no real pointer is needed. The face stays hovered until a
    // test sends mouseExit.
    void moveTo (SpectrogramGraph& face, juce::Point<int> p)
    {
        face.mouseMove (facekit::event (face, p.toFloat(), p.toFloat(), 0, false, juce::ModifierKeys()));
    }

    bool holds (const facekit::Texts& texts, const juce::String& text) { return facekit::find (texts, text) != nullptr; }

    // Stands in a readout that has no value to show. It is built from its code point so that the
    // source file's encoding plays no part.
    const juce::String dash = juce::String::charToString ((juce::juce_wchar) 0x2014);
}

using namespace sgview;

TEST_F (DawFaceMetersSpectrogramView, RailWidthsByFaceWidthAndHero)
{
    struct Case { int w; bool hero; int rail; bool wide; };
    // Without hero the rail is a quarter of the width but at least 72 (300 gives 75), and 112 from
    // 440 on. With hero it turns wide at 560 and is a fifth of the width held between 150 and 230:
    // 1000 gives 200, while 1200 would give 240 and is held at 230.
    const Case cases[] = {
        { 239, false, 0, false },  { 239, true, 0, false },   { 240, false, 72, false }, { 300, false, 75, false },
        { 439, false, 109, false }, { 440, false, 112, false }, { 900, false, 112, false }, { 559, true, 112, false },
        { 560, true, 150, true },  { 749, true, 150, true },  { 750, true, 150, true },   { 1000, true, 200, true },
        { 1200, true, 230, true },
    };

    for (const auto& c : cases)
    {
        SpectrogramGraph face;
        face.hero = c.hero;
        face.setSize (c.w, 300);
        const auto f = face.faceLayout();
        EXPECT_EQ (f.railArea.getWidth(), c.rail) << c.w << " hero " << c.hero;
        EXPECT_EQ (f.wide, c.wide) << c.w;
        EXPECT_EQ (f.narrow, c.rail > 0 && ! c.wide) << c.w;

        // A face below 240 has no rail, so its edges and the gap to the picture mean nothing
        // there.
        if (c.rail > 0)
        {
            EXPECT_EQ (f.railArea.getRight(), c.w - 3) << c.w;
            // The conditional takes the whole "wide or at least 440" test as its condition: the
            // head is 20 high in either case and 16 in a smaller rail.
            EXPECT_EQ (f.railHead.getHeight(), c.wide || c.w >= 440 ? 20 : 16) << c.w;
            EXPECT_EQ (f.railArea.getX() - f.pictureArea.getRight(), c.wide ? 8 : (c.w < 440 ? 4 : 6)) << c.w;
        }
    }

    // Full-picture mode: the picture is the whole face, `wide` follows the hero flag.
    SpectrogramGraph full;
    full.full = true;
    full.hero = true;
    // The drawer has to be off here, because it would take the bottom of the face and the picture
    // would no longer equal the local bounds.
    full.setUnder (Under::off);
    full.setSize (700, 300);
    EXPECT_EQ (full.faceLayout().pictureArea, full.getLocalBounds());
    EXPECT_TRUE (full.faceLayout().wide);
    EXPECT_TRUE (full.faceLayout().railArea.isEmpty());
}

TEST_F (DawFaceMetersSpectrogramView, DrawerNeedsAPictureOf108AndViewChipsARailOf100By200)
{
    struct DrawerCase { int h; bool full; Under under; bool drawer; };
    // Outside full mode 27 px of the height go to other parts, so 135 leaves the 108 the drawer
    // needs and 134 leaves 107. In full mode the height counts as it is.
    const DrawerCase drawers[] = {
        { 134, false, Under::bands, false }, { 135, false, Under::bands, true }, { 135, false, Under::off, false },
        { 107, true, Under::notes, false },  { 108, true, Under::notes, true },
    };

    for (const auto& c : drawers)
    {
        SpectrogramGraph face;
        face.full = c.full;
        face.setUnder (c.under);
        face.setSize (500, c.h);
        const auto f = face.faceLayout();
        EXPECT_EQ (! f.drawerArea.isEmpty(), c.drawer) << c.h << " full " << c.full;

        if (c.drawer)
        {
            const int H = c.full ? c.h : c.h - 27;
            // The drawer takes 34 % of the height but at least 54. Both cases with a drawer have H
            // = 108, where 34 % is 36, so the minimum decides and the drawer is 54 high.
            const int d = juce::jmin (H, juce::jmax (H * 34 / 100, 54));
            EXPECT_EQ (f.drawerArea.getHeight(), d);
            EXPECT_EQ (f.drawerArea.getBottom(), f.pictureArea.getY() + H);
            // The gap is part of H: of 108 px the picture keeps 44 in rail mode and 52 in full
            // mode. The wider gap is where the drawer's caption goes.
            EXPECT_EQ (f.drawerArea.getY() - f.pictureArea.getBottom(), c.full ? 2 : 10);
        }
    }

    struct ChipCase { int w, h; bool viewChips; };
    // A width of 400 gives a rail of 100, and 227 less the 27 px gives 200. The second and third
    // cases miss one of the two limits by a single pixel.
    const ChipCase chips[] = { { 400, 227, true }, { 400, 226, false }, { 399, 300, false }, { 1200, 480, true } };

    for (const auto& c : chips)
    {
        SpectrogramGraph face;
        face.hero = c.w >= 560;
        face.setSize (c.w, c.h);
        const auto z = face.zones (face.faceLayout());
        EXPECT_EQ (z.viewChips, c.viewChips) << c.w << "x" << c.h;
        EXPECT_EQ (z.pictureChip.isEmpty(), ! c.viewChips) << c.w << "x" << c.h;
        // Freeze and enhanced keep their chips in the rails that are too small for the view chips.
        EXPECT_FALSE (z.freezeChip.isEmpty());
        EXPECT_FALSE (z.enhancedChip.isEmpty());
    }

    // Without view chips a click where they would stand changes no view choice.
    SpectrogramGraph face;
    // One pixel too low for view chips. Six clicks go to two rows and three columns near the
    // rail's bottom, and the log listens just to the three view callbacks.
    face.setSize (400, 226);
    facekit::CallLog log;
    face.onPicture = [&] (Picture) { log.add ("picture"); };
    face.onUnder = [&] (Under) { log.add ("under"); };
    face.onFull = [&] (bool) { log.add ("full"); };
    const auto rail = face.faceLayout().railArea;

    for (int dy : { 65, 86 })
        for (int dx : { 12, 45, 80 })
            facekit::click (face, { (float) (rail.getX() + dx), (float) (rail.getBottom() - dy + 8) });

    EXPECT_TRUE (log.lines.empty());
    EXPECT_EQ (face.picture, Picture::tape);
    EXPECT_EQ (face.under, Under::bands);
}

TEST_F (DawFaceMetersSpectrogramView, RailChipsReportTheirChoices)
{
    SpectrogramGraph face;
    face.hero = true;
    face.setSize (1200, 480);
    facekit::CallLog log;
    // The log holds the enum values as numbers: tape is 0 and ridge 1; off is 0, bands 1 and notes
    // 2.
    face.onPicture = [&] (Picture p) { log.add ("picture " + juce::String ((int) p)); };
    face.onUnder = [&] (Under u) { log.add ("under " + juce::String ((int) u)); };
    face.onFull = [&] (bool on) { log.add ("full " + juce::String ((int) on)); };
    face.onEnhanced = [&] (bool on) { log.add ("enhanced " + juce::String ((int) on)); };
    face.onFreeze = [&] (bool on) { log.add ("freeze " + juce::String ((int) on)); };
    // One set of zones serves all the steps, since switching the picture or the drawer leaves the
    // rail's chips in place. It no longer fits once full is on, which is why that chip is clicked
    // last.
    const auto z = face.zones (face.faceLayout());
    ASSERT_TRUE (z.viewChips);

    struct Step { juce::Rectangle<int> chip; const char* told; };
    // The steps build on one another. Freeze starts off and enhanced starts on, so their first
    // clicks tell 1 and 0, and the sequence ends with the values the face began with.
    const Step steps[] = {
        { z.pictureChip, "picture 0" },   // already tape: still told
        { z.ridgeChip, "picture 1" },    { z.pictureChip, "picture 0" }, { z.notesChip, "under 2" },
        { z.underChip, "under 0" },      { z.bandsChip, "under 1" },     { z.freezeChip, "freeze 1" },
        { z.freezeChip, "freeze 0" },    { z.enhancedChip, "enhanced 0" }, { z.enhancedChip, "enhanced 1" },
    };

    for (const auto& s : steps)
    {
        const auto before = log.lines.size();
        facekit::click (face, s.chip.getCentre().toFloat());
        // Asks for exactly one callback per click, and stops the test before last() could return
        // the line of an earlier step.
        ASSERT_EQ (log.lines.size(), before + 1) << s.told;
        EXPECT_EQ (log.last(), s.told);
    }

    EXPECT_EQ (face.picture, Picture::tape);
    EXPECT_EQ (face.under, Under::bands);
    EXPECT_FALSE (face.frozen);
    EXPECT_TRUE (face.enhanced);

    facekit::click (face, z.fullChip.getCentre().toFloat());
    EXPECT_EQ (log.last(), "full 1");
    EXPECT_TRUE (face.full);

    // What the owner writes (as setSpectrogramView does) fires no callback.
    log.clear();
    // Writing the state from outside must stay silent; otherwise an owner that stores a reported
    // choice back into the face would be called again for its own write.
    face.picture = Picture::ridge;
    face.full = false;
    face.setUnder (Under::notes);
    face.setUnder (Under::off);
    EXPECT_TRUE (log.lines.empty());
}

TEST_F (DawFaceMetersSpectrogramView, OverlayChipsCycleAndDoubleClicksAskForTheZoomOutsideSwitches)
{
    SpectrogramGraph face;
    face.full = true;
    face.setUnder (Under::off);
    face.setSize (700, 300);
    std::vector<int> unders;
    face.onUnder = [&] (Under u) { unders.push_back ((int) u); };
    int pictures = 0;
    face.onPicture = [&] (Picture) { ++pictures; };
    // The chips stand at the picture's bottom, which moves up when a drawer opens.
    const auto chips = [&face] { return face.zones (face.faceLayout()); };

    for (int i = 0; i < 3; ++i)
        facekit::click (face, chips().underChip.getCentre().toFloat());

    // The single chip steps from off to bands, to notes and back to off, unlike the rail, where
    // each choice has its own chip.
    EXPECT_EQ (unders, (std::vector<int> { 1, 2, 0 }));
    facekit::click (face, chips().pictureChip.getCentre().toFloat());
    EXPECT_EQ (face.picture, Picture::ridge);
    EXPECT_EQ (pictures, 1);

    // PANEL in the overlay brings the rail back.
    facekit::click (face, chips().fullChip.getCentre().toFloat());
    EXPECT_FALSE (face.full);

    // Double clicks in the rail: RIDGE, BAND and NOTE also zoom; the switches do not.
    SpectrogramGraph rail;
    rail.hero = true;
    rail.setSize (1200, 480);
    int zooms = 0;
    rail.onZoom = [&] { ++zooms; };
    const auto rz = rail.zones (rail.faceLayout());

    struct Case { juce::Rectangle<int> chip; bool zooms; };
    // All rectangles are read before the first double click, so what an earlier case switches
    // can't shift a later target. The picture is included as the plain place to zoom from.
    const Case cases[] = { { rz.ridgeChip, true },     { rz.bandsChip, true },  { rz.notesChip, true },
                           { rz.pictureChip, false },  { rz.underChip, false }, { rz.fullChip, false },
                           { rz.enhancedChip, false }, { rz.freezeChip, false },
                           { rail.faceLayout().pictureArea, true } };

    for (const auto& c : cases)
    {
        const int before = zooms;
        facekit::doubleClick (rail, c.chip.getCentre().toFloat());
        EXPECT_EQ (zooms > before, c.zooms) << c.chip.toString();
    }
}

TEST_F (DawFaceMetersSpectrogramView, ANarrowFaceShowsItsSwitchesOnlyOnHoverOrFrozen)
{
    SpectrogramGraph face;
    face.setSize (239, 200);
    ASSERT_TRUE (face.faceLayout().railArea.isEmpty());
    const auto z = face.zones (face.faceLayout());
    // Without a rail the two words lie over the top right corner: freeze covers x 177 to 235,
    // leaving 4 px at the edge, and enhanced covers 91 to 173, leaving 4 px between them.
    EXPECT_EQ (z.freezeChip, juce::Rectangle<int> (239 - 62, 4, 58, 16));
    EXPECT_EQ (z.enhancedChip, juce::Rectangle<int> (239 - 148, 4, 82, 16));

    auto texts = facekit::paintedTexts (face);
    EXPECT_FALSE (holds (texts, "FREEZE"));
    EXPECT_FALSE (holds (texts, "ENHANCED"));

    // The pointer is far from both chips: hovering anywhere on the picture is enough to show them.
    moveTo (face, { 40, 100 });
    texts = facekit::paintedTexts (face);
    EXPECT_TRUE (holds (texts, "FREEZE"));
    EXPECT_TRUE (holds (texts, "ENHANCED"));

    face.mouseExit (facekit::event (face, { 300.0f, 100.0f }, { 300.0f, 100.0f }, 0, false, juce::ModifierKeys()));
    EXPECT_FALSE (holds (facekit::paintedTexts (face), "FREEZE"));

    // Clicks on the hidden words still toggle; frozen shows them.
    bool told = false;
    face.onFreeze = [&] (bool on) { told = on; };
    facekit::click (face, z.freezeChip.getCentre().toFloat());
    EXPECT_TRUE (face.frozen);
    EXPECT_TRUE (told);
    // Takes the hover away again, so that the word seen next is there because of the frozen state
    // alone.
    face.mouseExit (facekit::event (face, { 300.0f, 100.0f }, { 300.0f, 100.0f }, 0, false, juce::ModifierKeys()));
    EXPECT_TRUE (holds (facekit::paintedTexts (face), "FREEZE"));
    facekit::click (face, z.enhancedChip.getCentre().toFloat());
    EXPECT_FALSE (face.enhanced);
}

TEST_F (DawFaceMetersSpectrogramView, SecondsTicksGiveWayToBarLines)
{
    SpectrogramGraph face;
    face.hero = true;
    face.setUnder (Under::off);
    face.setSize (1200, 480);
    // Fills the whole ring: 1024 columns of 0.06 s are 61.44 s. Ticks stand every 15 s up to 45,
    // and the one at 60 is not drawn although the columns reach that far.
    feedColumns (face, 1024);
    auto texts = facekit::paintedTexts (face);

    for (const auto* tick : { "-15s", "-30s", "-45s" })
        EXPECT_TRUE (holds (texts, tick)) << tick;

    EXPECT_FALSE (holds (texts, "-60s"));

    // A young ring draws only the ticks over its columns.
    SpectrogramGraph young;
    young.hero = true;
    young.setSize (1200, 480);
    feedColumns (young, 400);   // 24 s
    texts = facekit::paintedTexts (young);
    // 400 columns cover 24 s, so 15 s lies over recorded columns and 30 s does not.
    EXPECT_TRUE (holds (texts, "-15s"));
    EXPECT_FALSE (holds (texts, "-30s"));

    // The newest column has a bar: bar lines replace the ticks.
    feedColumns (face, 1024, 12, 3);
    texts = facekit::paintedTexts (face);
    EXPECT_FALSE (holds (texts, "-15s"));

    // Bar labels are picked out of the recorded texts by the strip's top edge and by holding
    // digits alone. A label begins 3 px right of its bar line, so taking 3 off gives the line's
    // position.
    const auto strip = face.tapeAreas (face.faceLayout().pictureArea).strip;
    const int right = face.tapeAreas (face.faceLayout().pictureArea).waterfall.getRight();
    std::vector<int> labelXs;

    for (const auto& t : texts)
        if (t.area.getY() == strip.getY() && t.text.containsOnly ("0123456789"))
            labelXs.push_back (t.area.getX() - 3);

    // Guards the indexing below, which reads the first two labels, and keeps the spacing loop from
    // passing with nothing to compare.
    ASSERT_GE (labelXs.size(), 5u);

    for (size_t i = 0; i < labelXs.size(); ++i)
    {
        // No label stands within 18 px of the newest edge, and neighbours are at least 40 px
        // apart, so bars that would crowd the strip go unlabelled.
        EXPECT_GT (right - labelXs[i], 18);

        if (i > 0)
            EXPECT_GE (labelXs[i - 1] - labelXs[i], 40);   // walked from the newest leftwards
    }

    // The bar lines at every bar change, labelled or not, a 12-column (7.4 px) stride.
    EXPECT_LT (labelXs[0] - labelXs[1], 60);
}

TEST_F (DawFaceMetersSpectrogramView, CursorCardReadsFrequencyLevelAndBar)
{
    SpectrogramGraph face;
    face.hero = true;
    face.setUnder (Under::off);
    face.setSize (1200, 480);

    // 100 columns without bars, then 60 with bar 5 running beat 0 to 4.
    feedColumns (face, 100);
    Bytes bytes (60 * 360, 0);
    std::vector<int> bars (60, 5);
    std::vector<float> beats (60);

    for (int j = 0; j < 60; ++j)
    {
        // Beats count from 0 in the data and from 1 in the card: 2.4 lies in the third beat and
        // reads as "bar 5.3".
        beats[(size_t) j] = 2.4f;
        // The byte scale runs from -84 dB at 0 to 0 dB at 255, which is where the "0.0 dB" below
        // comes from.
        bytes[(size_t) (j * 360 + 180)] = 255;
    }

    face.appendColumns (bytes.data(), 60, bars.data(), beats.data());
    const auto area = face.tapeAreas (face.faceLayout().pictureArea).waterfall;
    // The waterfall spreads the full ring over its width with the newest column at the right edge,
    // even while the ring is partly empty.
    const double colW = area.getWidth() / 1024.0;

    // Over the newest columns, at the height of bin 180.
    const int x = area.getRight() - (int) std::lround (10 * colW);
    // One pixel above the lower edge of bin 180, so that rounding can't land the cursor in the
    // silent bin beneath it.
    const int y = area.getBottom() - (int) std::lround (180.0 / 360.0 * area.getHeight()) - 1;
    auto lines = face.cursorLines (area, { x, y });
    ASSERT_EQ (lines.size(), 4);
    // Frequency follows the cursor's pixel and not the bin's centre. Exactly half way up would be
    // 20 * 10^1.5, about 632 Hz; this pixel reads slightly more.
    const double hz = 20.0 * std::pow (10.0, 3.0 * (double) (area.getBottom() - y) / area.getHeight());
    EXPECT_EQ (lines[0], juce::String (juce::roundToInt (hz)) + " Hz");
    EXPECT_TRUE (lines[1].startsWith (devicegraphs::noteName (hz)));
    EXPECT_EQ (lines[2], "0.0 dB");
    EXPECT_EQ (lines[3], "bar 5.3");

    // Over the older columns without a bar: the seconds ago.
    const int older = area.getRight() - (int) std::lround (120 * colW);
    lines = face.cursorLines (area, { older, y });
    // 120 columns back is past the 60 with a bar and within the 100 fed before them. The time is
    // about 7.2 s, worked out from the rounded pixel so that the printed decimal agrees.
    const double s = 0.06 * 1024 * (area.getRight() - older) / area.getWidth();
    EXPECT_EQ (lines[3], "-" + juce::String (s, 1) + " s");

    // Left of the oldest column: the floor.
    lines = face.cursorLines (area, { area.getX() + 5, y });
    // Only 160 of 1024 columns are filled, about the right sixth of the waterfall, so this point
    // has no data. The level reads the floor and the time is still given in seconds.
    EXPECT_EQ (lines[2], "-84.0 dB");
    EXPECT_TRUE (lines[3].endsWith (" s"));

    // The painted card shows the same lines while the cursor is over the waterfall.
    moveTo (face, { x, y });
    const auto texts = facekit::paintedTexts (face);
    EXPECT_TRUE (holds (texts, "bar 5.3"));
    EXPECT_TRUE (holds (texts, "0.0 dB"));
}

TEST_F (DawFaceMetersSpectrogramView, NoteRulerNeedsRoomAndTheRidgeThreeColumns)
{
    struct Case { int w, h; bool ruler; };
    // Non-hero, no drawer: picture = (w - 6 - rail - gap) x (h - 27); the strip is 12 high.
    const Case cases[] = { { 413, 100, true }, { 412, 100, false }, { 413, 99, false }, { 1200, 480, true } };

    for (const auto& c : cases)
    {
        SpectrogramGraph face;
        face.setUnder (Under::off);
        face.setSize (c.w, c.h);
        const auto pic = face.faceLayout().pictureArea;
        const auto t = face.tapeAreas (pic);
        EXPECT_EQ (! t.ruler.isEmpty(), c.ruler) << c.w << "x" << c.h << " picture " << pic.toString();
        EXPECT_EQ (t.waterfall.getWidth(), pic.getWidth() - (c.ruler ? 15 : 0)) << c.w;
    }

    SpectrogramGraph face;
    face.picture = Picture::ridge;
    face.setUnder (Under::off);
    face.setSize (600, 300);
    const auto pic = face.faceLayout().pictureArea;
    const Bytes loud (2 * 360, 230);
    face.appendColumns (loud.data(), 2, nullptr, nullptr);
    auto shot = facekit::paint (face);
    // Tolerance 0 over every pixel: with two columns the ridge paints nothing but the plain floor,
    // without even a label.
    EXPECT_EQ (pixelsNear (shot.image, pic, SpectrogramGraph::kFloorCol, 0), pic.getWidth() * pic.getHeight());
    // Appends just the first of the two columns in the buffer, which brings the face to the three
    // that the ridge needs.
    face.appendColumns (loud.data(), 1, nullptr, nullptr);
    shot = facekit::paint (face);
    EXPECT_LT (pixelsNear (shot.image, pic, SpectrogramGraph::kFloorCol, 0), pic.getWidth() * pic.getHeight() * 9 / 10);
    EXPECT_TRUE (holds (shot.texts, "NOW"));
}

TEST_F (DawFaceMetersSpectrogramView, WaterfallPeakThreadAndPowerOffPixels)
{
    SpectrogramGraph face;
    face.hero = true;
    face.setUnder (Under::off);
    face.setSize (1200, 480);

    // 512 quiet columns (peak byte 120) then 512 just loud enough (130), all peaking at bin 250:
    // both bytes paint the waterfall far from the thread's warm white.
    Bytes bytes (1024 * 360, 0);

    for (int j = 0; j < 1024; ++j)
        bytes[(size_t) (j * 360 + 250)] = j < 512 ? 120 : 130;

    face.appendColumns (bytes.data(), 1024, nullptr, nullptr);
    const auto area = face.tapeAreas (face.faceLayout().pictureArea).waterfall;
    // Divides by 359, not 360: the thread runs from the bottom edge for bin 0 to the top edge for
    // the last bin.
    const int threadY = area.getBottom() - (int) std::lround (area.getHeight() * 250.0 / 359.0);
    auto shot = facekit::paint (face);

    // Both strips are 150 px long and 5 high, centred on the thread and kept away from the edges
    // and from the middle, where the quiet and loud halves meet.
    const juce::Rectangle<int> loudBand (area.getRight() - 200, threadY - 2, 150, 5);
    const juce::Rectangle<int> quietBand (area.getX() + 100, threadY - 2, 150, 5);
    // Both bytes paint the waterfall with little red; the warm white thread brings it.
    const auto reddish = [&shot] (juce::Rectangle<int> band)
    {
        int n = 0;

        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < band.getRight(); ++x)
                if (shot.image.getPixelAt (x, y).getRed() > 90)   // the waterfall's own red stays under 0x30
                    ++n;

        return n;
    };

    // The strip has 750 pixels and the thread crosses it lengthwise. Asking for more than 120
    // wants a nearly unbroken line and still allows for soft edges.
    EXPECT_GT (reddish (loudBand), 120);
    EXPECT_EQ (reddish (quietBand), 0);

    // A band of loud bytes paints the waterfall in the byte's colour, far from the floor's.
    {
        SpectrogramGraph band;
        band.hero = true;
        band.setUnder (Under::off);
        band.setSize (1200, 480);
        Bytes loud (1024 * 360, 0);

        for (int j = 0; j < 1024; ++j)
            for (int b = 100; b <= 110; ++b)
                loud[(size_t) (j * 360 + b)] = 250;

        band.appendColumns (loud.data(), 1024, nullptr, nullptr);
        const auto wf = band.tapeAreas (band.faceLayout().pictureArea).waterfall;
        // Bin 106 lies well inside the loud band of 100 to 110, so scaling can't mix in the floor.
        // It also keeps clear of the thread: among equal bytes the lowest bin is the peak, which
        // puts the thread at bin 100.
        const auto painted = facekit::paint (band).image.getPixelAt (wf.getCentreX(), wf.getBottom() - (int) std::lround (wf.getHeight() * 106.0 / 360.0));
        EXPECT_LE (colourDistance (painted, juce::Colour (band.colourOfByte[250])), 8);
        EXPECT_GT (colourDistance (painted, SpectrogramGraph::kFloorCol), 150);
    }

    // Away from the thread the waterfall shows the floor colour, and a loud byte differs from it.
    const juce::Point<int> quietPixel (area.getRight() - 100, area.getBottom() - 40);
    EXPECT_LE (colourDistance (shot.image.getPixelAt (quietPixel.x, quietPixel.y), SpectrogramGraph::kFloorCol), 4);
    EXPECT_GT (colourDistance (juce::Colour (face.colourOfByte[250]), SpectrogramGraph::kFloorCol), 150);

    // Switched off: the picture is dimmed by the floor colour at alpha 0.66.
    int brightest = threadY;

    // Looks for the thread's brightest row, since smoothing may put it a pixel or two off. A
    // strongly lit pixel makes the dimming easy to measure.
    for (int y = threadY - 2; y <= threadY + 2; ++y)
        if (shot.image.getPixelAt (area.getRight() - 100, y).getBrightness()
            > shot.image.getPixelAt (area.getRight() - 100, brightest).getBrightness())
            brightest = y;

    // Read from the picture painted while the face was still on; the same pixel is painted again
    // after the switch.
    const auto lit = shot.image.getPixelAt (area.getRight() - 100, brightest);
    face.enabled = false;
    const auto dim = facekit::paint (face).image.getPixelAt (area.getRight() - 100, brightest);
    // Each channel keeps 34 % of itself: a value of 200 over a floor of 20 becomes about 81.
    const auto expected = lit.interpolatedWith (SpectrogramGraph::kFloorCol, 0.66f);
    EXPECT_LE (colourDistance (dim, expected), 3);
    // Makes sure that the pixel really changed; one already near the floor colour would meet the
    // previous check without any dimming.
    EXPECT_GT (colourDistance (lit, dim), 40);
}

TEST_F (DawFaceMetersSpectrogramView, BandsDrawerTextsAndStatistics)
{
    SpectrogramGraph face;
    face.full = true;
    face.setSize (700, 400);
    auto texts = facekit::paintedTexts (face);
    EXPECT_TRUE (holds (texts, "no played audio yet"));
    EXPECT_FALSE (holds (texts, "SUB"));

    // The caption shows in rail mode, where the gap over the drawer is 10.
    SpectrogramGraph railed;
    railed.setSize (700, 400);
    // One row is eight band levels and has one LUFS value beside it. A single row isn't enough:
    // the drawer still shows its waiting text and no lane names.
    const float one[8] = { -30, -30, -30, -30, -30, -30, -30, -30 };
    const float oneLufs = -12.0f;
    railed.setBandHistory (one, &oneLufs, 1);
    texts = facekit::paintedTexts (railed);
    EXPECT_TRUE (holds (texts, "no played audio yet"));
    EXPECT_TRUE (holds (texts, juce::String (juce::CharPointer_UTF8 ("BANDS  \xc2\xb7  WHAT THE AGENT READS"))));
    EXPECT_FALSE (holds (texts, "SUB"));

    // Row k of lane SUB is -60 + k dB: the mean and max of the window.
    struct Case { int rows; int width; bool stats; };
    // The row counts lie on both sides of the 40-row window, and the widths 359 and 360 on both
    // sides of the point where the statistics fit.
    const Case cases[] = { { 30, 700, true }, { 100, 700, true }, { 30, 359, false }, { 30, 360, true } };

    for (const auto& c : cases)
    {
        SpectrogramGraph f;
        f.full = true;
        f.setSize (c.width, 400);
        std::vector<float> rows ((size_t) c.rows * 8, -50.0f), lufs ((size_t) c.rows, -16.0f);

        // Only the first of each row's eight values rises, by 0.5 dB a row: row 0 is -60 and row
        // 29 is -45.5. The other lanes stay at -50, so numbers read from a wrong lane would
        // differ.
        for (int k = 0; k < c.rows; ++k)
            rows[(size_t) k * 8] = -60.0f + (float) k * 0.5f;

        f.setBandHistory (rows.data(), lufs.data(), c.rows);
        texts = facekit::paintedTexts (f);
        EXPECT_TRUE (holds (texts, "SUB")) << c.rows;
        EXPECT_TRUE (holds (texts, "LUFS")) << c.rows;
        EXPECT_EQ (holds (texts, "MEAN"), c.stats) << c.width;
        EXPECT_EQ (holds (texts, "MAX"), c.stats) << c.width;

        if (! c.stats)
            continue;

        // The statistics cover the newest 40 rows. With 100 rows they start at row 60: the mean is
        // -20.25 before rounding and the maximum -10.5. With 30 rows all count, giving -52.75 and
        // -45.5.
        const int from = juce::jmax (c.rows - 40, 0);
        double sum = 0.0;

        for (int k = from; k < c.rows; ++k)
            sum += -60.0 + k * 0.5;

        const auto drawer = f.faceLayout().drawerArea;
        // SUB is the top lane, so its numbers share the drawer's top edge and are told apart by
        // their left edge. When nothing stands there the result is empty and the comparison fails.
        const auto at = [&] (int x) -> juce::String
        {
            for (const auto& t : texts)
                if (t.area.getX() == x && t.area.getY() == drawer.getY())
                    return t.text;

            return {};
        };

        EXPECT_EQ (at (drawer.getX() + drawer.getWidth() - 76 + 4), juce::String (sum / (c.rows - from), 1)) << c.rows;
        // The levels rise with each row, so the last row is the maximum whatever the window's
        // start. The two numbers begin 4 and 40 px into the 76 px block at the drawer's right.
        EXPECT_EQ (at (drawer.getX() + drawer.getWidth() - 76 + 40), juce::String (-60.0 + (c.rows - 1) * 0.5, 1)) << c.rows;
    }
}

TEST_F (DawFaceMetersSpectrogramView, NotesDrawerNamesAndKeyBox)
{
    const double w[12] = { 1.0, 0, 0.5, 0, 0.7, 0.5, 0, 0.9, 0, 0.5, 0, 0.4 };
    Bytes column (360, 0);

    // Sets one bin per sounding pitch class in the octave from middle C. C lands on bin 134 with
    // byte 255; D at weight 0.5 is about -6 dB and gets byte 237.
    for (int k = 0; k < 12; ++k)
        if (w[k] > 0.0)
            column[(size_t) std::lround (std::log10 (261.6255599 * std::pow (2.0, k / 12.0) / 20.0) / 3.0 * 359)]
                = (juce::uint8) std::lround (255.0 * (1.0 + 20.0 * std::log10 (w[k]) / 84.0));

    struct Case { int w, h, columns; bool names, key; };
    // The drawer is 34 % of the height: 247 gives 83 and 248 gives 84, which is 7 px for each of
    // twelve note rows. The key box needs a width of 200, and 20 columns are 1.2 s, too short for
    // an estimate.
    const Case cases[] = { { 600, 247, 100, false, true }, { 600, 248, 100, true, true },
                           { 199, 400, 100, true, false }, { 200, 400, 100, true, true },
                           { 600, 400, 20, true, false } };

    for (const auto& c : cases)
    {
        SpectrogramGraph face;
        face.full = true;
        face.setUnder (Under::notes);
        face.setSize (c.w, c.h);

        for (int i = 0; i < c.columns; ++i)
            face.appendColumns (column.data(), 1, nullptr, nullptr);

        const auto texts = facekit::paintedTexts (face);
        EXPECT_EQ (holds (texts, "C#"), c.names) << c.w << "x" << c.h;
        EXPECT_EQ (holds (texts, "B"), c.names) << c.w << "x" << c.h;
        const auto key = face.keyEstimate();
        // The empty test comes first so that no search is made for an empty text. At 199 px there
        // is an estimate that isn't painted; with 20 columns there is none to paint.
        EXPECT_EQ (! key.isEmpty() && holds (texts, key), c.key) << c.w << "x" << c.h << " " << key;
    }
}

TEST_F (DawFaceMetersSpectrogramView, RailAndOverlayReadouts)
{
    // A narrow rail: short chip words, no tilt row.
    SpectrogramGraph narrow;
    narrow.setSize (399, 300);
    auto texts = facekit::paintedTexts (narrow);
    EXPECT_TRUE (holds (texts, "ENH"));
    EXPECT_TRUE (holds (texts, "FRZ"));
    EXPECT_FALSE (holds (texts, "BAND TILT"));

    // A hero rail with an all-zero slice reads the top of the scale; the overlay a dash.
    SpectrogramGraph face;
    face.hero = true;
    face.setSize (1200, 480);
    texts = facekit::paintedTexts (face);
    EXPECT_TRUE (holds (texts, "ENHANCED"));
    EXPECT_TRUE (holds (texts, "BAND TILT"));
    // With no columns yet the peak falls back to the top of the scale, 20 kHz, which the rail
    // prints as a number. The overlay shows a dash for the same state.
    EXPECT_TRUE (holds (texts, "20.00K"));
    EXPECT_EQ (facekit::count (texts, dash), 2);   // no tilt, no LUFS

    face.full = true;
    texts = facekit::paintedTexts (face);
    EXPECT_FALSE (holds (texts, "20.00K"));
    EXPECT_TRUE (holds (texts, dash));
    EXPECT_TRUE (holds (texts, juce::String (juce::CharPointer_UTF8 ("LUFS \xc2\xb7 M"))));

    // LUFS reads a value only while the BANDS drawer holds rows.
    std::vector<float> rows (8 * 4, -30.0f), lufs { -15.0f, -11.0f, -12.5f, -13.7f };
    // Rows are given oldest first, so the readout takes the last value, -13.7, and not the
    // loudest, -11.0.
    face.setBandHistory (rows.data(), lufs.data(), 4);
    face.setBandTilt (-4.5f, true);
    texts = facekit::paintedTexts (face);
    EXPECT_TRUE (holds (texts, "-13.7"));
    EXPECT_TRUE (holds (texts, "band tilt -4.5 dB/oct"));
    face.full = false;
    texts = facekit::paintedTexts (face);
    EXPECT_TRUE (holds (texts, "-13.7"));
    EXPECT_TRUE (holds (texts, "-4.5"));
    // Leaving the bands drawer empties its rows, and the LUFS value goes with them. Switching full
    // on afterwards shows that the overlay doesn't keep an old number either.
    face.setUnder (Under::notes);
    EXPECT_FALSE (holds (facekit::paintedTexts (face), "-13.7"));
    face.full = true;
    EXPECT_FALSE (holds (facekit::paintedTexts (face), "-13.7"));

    // The overlay of a face that is not wide has no LUFS card and no tilt line.
    face.hero = false;
    texts = facekit::paintedTexts (face);
    EXPECT_FALSE (holds (texts, juce::String (juce::CharPointer_UTF8 ("LUFS \xc2\xb7 M"))));
    EXPECT_FALSE (holds (texts, "band tilt -4.5 dB/oct"));
    EXPECT_TRUE (holds (texts, juce::String (juce::CharPointer_UTF8 ("PEAK \xc2\xb7 HZ"))));
}

TEST_F (DawFaceMetersSpectrogramView, TiltBelowMinusSixIsOrangeInTheRail)
{
    struct Case { float tilt; const char* text; bool orange; };
    // The limit itself isn't orange: -6.0 keeps the light text colour and -6.1 changes it.
    const Case cases[] = { { -6.1f, "-6.1", true }, { -6.0f, "-6.0", false } };

    for (const auto& c : cases)
    {
        SpectrogramGraph face;
        face.hero = true;
        face.setSize (1200, 480);
        face.setBandTilt (c.tilt, true);
        const auto shot = facekit::paint (face);
        const auto* item = facekit::find (shot.texts, c.text);
        ASSERT_NE (item, nullptr) << c.text;
        // Counts pixels near each of the two colours inside the number's own area, with some
        // tolerance for smoothed glyphs. Checking both means that a number painted in a third
        // colour fails too.
        EXPECT_EQ (pixelsNear (shot.image, item->area, juce::Colour (0xffe8913a), 60) > 3, c.orange) << c.text;
        EXPECT_EQ (pixelsNear (shot.image, item->area, juce::Colour (0xffe8ecef), 40) > 3, ! c.orange) << c.text;
    }
}

TEST_F (DawFaceMetersSpectrogramView, TipsOfTheChipsAndThePicture)
{
    SpectrogramGraph face;
    face.hero = true;
    face.setSize (1200, 480);
    auto z = face.zones (face.faceLayout());

    EXPECT_EQ (face.tooltipAt (z.freezeChip.getCentre()),
               "Freeze\nHold the picture where it is so you can read it. Unfreezing snaps back to live.");
    EXPECT_EQ (face.tooltipAt (z.fullChip.getCentre()),
               "Full\nDrop the rail and lay the readouts over the picture as glass. The biggest picture per pixel.");
    EXPECT_EQ (face.tooltipAt (face.faceLayout().pictureArea.getCentre()),
               "Spectrogram\nTime runs left to right (played audio, so a stopped transport holds the picture), frequency "
               "bottom to top. Hover to read frequency, note, cents, level and bar.");
    EXPECT_TRUE (face.tooltipAt (z.ridgeChip.getCentre()).startsWith ("Ridge\n"));
    EXPECT_TRUE (face.tooltipAt (z.bandsChip.getCentre()).startsWith ("Bands\n"));
    EXPECT_TRUE (face.tooltipAt (z.notesChip.getCentre()).startsWith ("Notes\n"));
    EXPECT_TRUE (face.tooltipAt (z.pictureChip.getCentre()).startsWith ("Tape\n"));
    EXPECT_TRUE (face.tooltipAt (z.underChip.getCentre()).startsWith ("Off\n"));
    EXPECT_TRUE (face.tooltipAt (z.enhancedChip.getCentre()).startsWith ("Enhanced\n"));
    // A point in the face's outer margin belongs to neither the picture nor a chip, so it has no
    // tip.
    EXPECT_TRUE (face.tooltipAt ({ 1, 1 }).isEmpty());

    face.full = true;
    // Full mode moves the chips and gives them other meanings: Full becomes Panel, and the single
    // picture and under chips now name the choice they cycle through.
    z = face.zones (face.faceLayout());
    EXPECT_EQ (face.tooltipAt (z.fullChip.getCentre()),
               juce::String (juce::CharPointer_UTF8 ("Panel\nBring the glass rail back \xe2\x80\x94 the live slice and the readouts beside the picture.")));
    EXPECT_TRUE (face.tooltipAt (z.pictureChip.getCentre()).startsWith ("Picture\n"));
    EXPECT_TRUE (face.tooltipAt (z.underChip.getCentre()).startsWith ("Under\n"));

    // Compares the two lookups at 299 points, 13 rows of 23. The uneven steps spread the points
    // over the picture, the chips and the spaces between them.
    for (int y = 0; y < 480; y += 37)
        for (int x = 0; x < 1200; x += 53)
            EXPECT_EQ (face.zoneTipAt ({ x, y }), face.tooltipAt ({ x, y }));

    // Both sides use the mouse position of the moment, so the check holds wherever the pointer
    // happens to be.
    EXPECT_EQ (face.getTooltip(), face.tooltipAt (face.getMouseXYRelative()));
}
