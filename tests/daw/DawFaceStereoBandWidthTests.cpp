// The band width device's face: its compact, wide and large layouts, the preset ruler's
// picks, the lens drags and their limits, the texts it writes, what a small box lets through,
// the live band, samples, lamp and backdrop and the areas they repaint.
#include "daw/devices/faces/BandWidthGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using namespace devicegraphs;

    // Sizes a BandWidthGraph by hand, feeds it mouse events and live values, and checks its
    // fields, callbacks, painted texts and repaint areas. Size and the hero flag together choose
    // the layout, so both must be set before points are taken from it. Edits leave through
    // onPreset and onEdges, and the band in use comes back through setBand. A ruler click only
    // reports a name, whereas a lens drag changes the edges on the face itself and turns the band
    // to custom.
    class DawFaceStereoBandWidth : public qtest::TempHomeTest {};

    using BwRect = juce::Rectangle<int>;

    // Needed for texts with bytes above 127, which juce::String does not read as UTF-8 from a
    // plain char pointer.
    juce::String bwTestUtf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    /** Records the areas a component asks to repaint (installed as its cached image). */
    struct BwRepaintAreas : juce::CachedComponentImage
    {
        std::shared_ptr<std::vector<BwRect>> areas = std::make_shared<std::vector<BwRect>>();
        // Reported for a full repaint, which comes without an area. It is a snapshot from the time
        // of installing and does not follow a later setSize.
        BwRect whole;

        void paint (juce::Graphics&) override {}
        // Returning false tells JUCE that the repaint is dealt with here, so it goes no further
        // than this list.
        bool invalidateAll() override { areas->push_back (whole); return false; }
        bool invalidate (const BwRect& r) override { areas->push_back (r); return false; }
        void releaseResources() override {}
    };

    // The component takes ownership of the recorder, while the list is shared and stays valid for
    // the caller after the recorder is gone. The component must be visible, since JUCE drops
    // repaint requests of hidden ones before they reach the cached image.
    std::shared_ptr<std::vector<BwRect>> bwRecordRepaints (juce::Component& c)
    {
        auto* recorder = new BwRepaintAreas();
        recorder->whole = c.getLocalBounds();
        auto areas = recorder->areas;
        c.setVisible (true);
        c.setCachedComponentImage (recorder);
        areas->clear();   // installing the recorder repaints once
        return areas;
    }

    juce::Point<float> bwLensPoint (const BandWidthGraph& face, double hz)
    {
        // Reads the layout at the time of the call, so a point taken before a change of size or
        // hero no longer matches the face. The y is the middle of the lens; only x carries the
        // frequency.
        const auto lens = face.layout().lens;
        return { (float) lens.getX() + (float) lens.getWidth() * (float) bwFaceFrac (hz), (float) lens.getCentreY() };
    }

    int bwColourDistance (juce::Colour a, juce::Colour b)
    {
        // The largest difference of a single channel, from 0 to 255, with alpha left out. Red 229
        // against 220 with equal green and blue gives 9.
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }
}

TEST_F (DawFaceStereoBandWidth, CompactLayoutAt300x160)
{
    // The numbers hang together: dial, width cell and width caption share the centre x = 54, and
    // the ruler, correlation bar, lamp and high cell all end at x = 288. Moving one of them alone
    // breaks that alignment.
    const auto l = bwFaceLayout ({ 0, 0, 300, 160 }, false);
    EXPECT_EQ (l.tier, 0);
    EXPECT_EQ (l.bandCard, BwRect (106, 4, 188, 152));
    EXPECT_EQ (l.ruler, BwRect (112, 8, 176, 22));
    EXPECT_EQ (l.scope, BwRect (112, 34, 87, 87));
    EXPECT_EQ (l.corrBar, BwRect (207, 34, 81, 18));
    EXPECT_EQ (l.lamp, BwRect (207, 56, 81, 18));
    EXPECT_EQ (l.corrCell, BwRect (215, 78, 64, 16));
    EXPECT_EQ (l.chooserSeat, BwRect (112, 127, 88, 18));
    EXPECT_EQ (l.loCell, BwRect (206, 125, 39, 16));
    EXPECT_EQ (l.hiCell, BwRect (249, 125, 39, 16));
    EXPECT_EQ (l.loCaption, BwRect (206, 143, 39, 9));
    EXPECT_EQ (l.hiCaption, BwRect (249, 143, 39, 9));
    EXPECT_EQ (l.dial, BwRect (23, 39, 62, 62));
    EXPECT_EQ (l.widthCell, BwRect (22, 113, 64, 16));
    EXPECT_EQ (l.widthCaption, BwRect (4, 131, 100, 10));

    // Areas the compact tier does not have must be empty, so that nothing is drawn or hit there.
    for (const auto& empty : { l.stereoCard, l.bandHead, l.lens, l.stereoHead })
        EXPECT_TRUE (empty.isEmpty());

    BandWidthGraph face;
    face.setSize (300, 160);
    EXPECT_EQ (face.comboSeat(), l.chooserSeat);
}

TEST_F (DawFaceStereoBandWidth, WideAndLargeLayouts)
{
    // The cards mirror each other about the middle of the box: 8..248 on the left and 452..692 on
    // the right of x = 350, which is also the centre of the dial (294 + 56).
    const auto l = bwFaceLayout ({ 0, 0, 700, 300 }, false);
    EXPECT_EQ (l.tier, 1);
    EXPECT_EQ (l.bandCard, BwRect (8, 6, 240, 288));
    EXPECT_EQ (l.stereoCard, BwRect (452, 6, 240, 288));
    EXPECT_EQ (l.bandHead, BwRect (16, 12, 120, 18));
    EXPECT_EQ (l.chooserSeat, BwRect (136, 12, 104, 18));
    EXPECT_EQ (l.lens, BwRect (16, 32, 224, 186));
    EXPECT_EQ (l.ruler, BwRect (16, 224, 224, 24));
    EXPECT_EQ (l.loCell, BwRect (38, 254, 68, 20));
    EXPECT_EQ (l.hiCell, BwRect (150, 254, 68, 20));
    EXPECT_EQ (l.loCaption, BwRect (16, 276, 112, 12));
    EXPECT_EQ (l.hiCaption, BwRect (128, 276, 112, 12));
    EXPECT_EQ (l.dial, BwRect (294, 77, 112, 112));
    EXPECT_EQ (l.widthCell, BwRect (312, 219, 76, 20));
    EXPECT_EQ (l.widthCaption, BwRect (290, 241, 120, 12));
    EXPECT_EQ (l.stereoHead, BwRect (460, 12, 224, 18));
    EXPECT_EQ (l.scope, BwRect (462, 32, 220, 226));
    EXPECT_EQ (l.corrBar, BwRect (460, 266, 90, 22));
    EXPECT_EQ (l.corrCell, BwRect (556, 266, 48, 22));
    EXPECT_EQ (l.lamp, BwRect (610, 266, 74, 22));

    // The smallest box tested for the large tier. The dial is centred again, at 236 + 44 = 280,
    // half of 560.
    const auto h = bwFaceLayout ({ 0, 0, 560, 220 }, true);
    EXPECT_EQ (h.tier, 2);
    EXPECT_EQ (h.bandCard.getWidth(), 156);
    EXPECT_EQ (h.stereoCard.getWidth(), 156);
    EXPECT_EQ (h.dial, BwRect (236, 50, 88, 88));
    EXPECT_EQ (h.lens, BwRect (24, 40, 132, 72));
    EXPECT_EQ (h.ruler, BwRect (24, 120, 132, 30));

    struct Case { int w, h; bool hero; int tier; };
    // Each pair sits on a limit. Tier 1 starts at 440 x 220, so 439 wide or 219 high falls back to
    // compact even with hero set. Tier 2 needs hero as well as a width of 560; 559 with hero stays
    // at tier 1.
    const Case tiers[] = { { 560, 220, false, 1 }, { 559, 220, true, 1 }, { 440, 220, false, 1 },
                           { 439, 220, true, 0 }, { 700, 219, true, 0 } };

    for (const auto& c : tiers)
        EXPECT_EQ (bwFaceLayout ({ 0, 0, c.w, c.h }, c.hero).tier, c.tier) << c.w << "x" << c.h;
}

TEST_F (DawFaceStereoBandWidth, RulerClicksPickTheNamedBands)
{
    BandWidthGraph face;
    face.setSize (300, 160);
    std::vector<juce::String> picked;
    face.onPreset = [&] (const juce::String& b) { picked.push_back (b); };
    const auto ruler = face.layout().ruler;
    // The segments start 6 px inside the ruler at both ends. For the compact ruler at x 112 with
    // width 176 that makes left 118 and w 164, so a click 3 px outside this span still lands on
    // the ruler but must pick nothing.
    const float left = (float) ruler.getX() + 6.0f, w = (float) ruler.getWidth() - 12.0f, y = (float) ruler.getCentreY();

    struct Case { float x; const char* band; };
    const Case cases[] = {
        { left + 0.5f, "sub" },          { left + 0.2f * w, "bass" },     { left + 0.5f * w, "mid" },
        { left + 0.44f * w, "mid" },     { left + 0.56f * w, "mid" },     { left + 0.6f * w, "high_mid" },
        { left + 0.7f * w, "presence" }, { left + 0.8f * w, "brilliance" }, { left + 0.87f * w, "air" },
        { left + w - 1.0f, "air" },      { left - 3.0f, "" },             { left + w + 3.0f, "" },
    };

    for (const auto& c : cases)
    {
        // Emptied before each click, so a size of 1 proves a single callback per click.
        picked.clear();
        facekit::click (face, { c.x, y });

        if (juce::String (c.band).isEmpty())
            EXPECT_TRUE (picked.empty()) << c.x;
        else
        {
            // ASSERT stops the test here, as picked[0] below may not be read from an empty list.
            ASSERT_EQ (picked.size(), 1u) << c.x;
            EXPECT_EQ (picked[0], c.band) << c.x;
        }
    }

    EXPECT_EQ (face.band, "presence");   // the new band arrives through the feed
    face.onPreset = nullptr;
    facekit::click (face, { left + 0.5f * w, y });   // no callback installed: nothing happens
    EXPECT_EQ (face.band, "presence");
}

TEST_F (DawFaceStereoBandWidth, LensDragsStopAtTheirLimits)
{
    BandWidthGraph face;
    face.setSize (1200, 480);
    // Without hero the lens ignores the mouse, as SmallBoxesTakeOnlyTheRuler shows. It also
    // changes the layout, so it has to come before the lens is read.
    face.hero = true;
    facekit::CallLog log;
    face.onEdges = [&] (double lo, double hi, bool final)
    {
        log.add (juce::String (lo, 3) + " " + juce::String (hi, 3) + (final ? " final" : " step"));
    };
    const auto lens = face.layout().lens;
    // Both targets lie 40 px beyond the lens, so the pointer asks for more than the scale holds
    // and the face's own limits decide where the edge stops.
    const auto farRight = juce::Point<float> ((float) lens.getRight() + 40.0f, (float) lens.getCentreY());
    const auto farLeft = juce::Point<float> ((float) lens.getX() - 40.0f, (float) lens.getCentreY());

    // The low grip towards the high edge stops at hiHz / 1.1.
    facekit::drag (face, bwLensPoint (face, face.loHz), farRight, 4);
    EXPECT_NEAR (face.loHz, 4000.0 / 1.1, 1e-9);
    EXPECT_EQ (face.hiHz, 4000.0);
    EXPECT_EQ (log.count (""), 6);   // the press, four steps and the release
    EXPECT_EQ (log.count ("") - 1, (int) std::count_if (log.lines.begin(), log.lines.end(), [] (const juce::String& s) { return s.endsWith ("step"); }));
    EXPECT_TRUE (log.last().endsWith ("final"));
    // The face sets this itself during the drag; no setBand call is involved.
    EXPECT_EQ (face.band, "custom");
    EXPECT_EQ (face.dragMode, 0);
    EXPECT_NE (facekit::find (facekit::paintedTexts (face), "CUSTOM"), nullptr);

    // The high grip stops at 100 x loHz, or at 20 kHz.
    struct High { double lo, hi, stop; };
    // 100 x 150 = 15000 lies below 20 kHz, so the ratio limits the first case. 100 x 2000 would be
    // 200000, so the second one stops at 20 kHz.
    const High highs[] = { { 150.0, 1000.0, 15000.0 }, { 2000.0, 4000.0, 20000.0 } };

    for (const auto& c : highs)
    {
        face.loHz = c.lo;
        face.hiHz = c.hi;
        facekit::drag (face, bwLensPoint (face, c.hi), farRight, 3);
        EXPECT_NEAR (face.hiHz, c.stop, 1e-6) << c.lo;
        EXPECT_EQ (face.loHz, c.lo);
    }

    // Moving a 2000..4000 band keeps the ratio 2 and stops at 20 Hz or 20 kHz.
    for (const bool right : { false, true })
    {
        face.loHz = 2000.0;
        face.hiHz = 4000.0;
        // 2828 is close to the square root of 2000 x 4000, halfway between the grips on a ratio
        // scale, so the press takes the whole band and not one edge. The stops are then
        // 10000..20000 on the right and 20..40 on the left.
        facekit::drag (face, bwLensPoint (face, 2828.0), right ? farRight : farLeft, 5);
        EXPECT_NEAR (face.hiHz / face.loHz, 2.0, 1e-9);
        EXPECT_NEAR (right ? face.hiHz : face.loHz, right ? 20000.0 : 20.0, 1e-6);
    }

    // A small move keeps the grabbed point under the pointer: 2828 Hz moved to 1414 Hz halves both edges.
    face.loHz = 2000.0;
    face.hiHz = 4000.0;
    facekit::drag (face, bwLensPoint (face, 2828.0), bwLensPoint (face, 1414.0), 2);
    // The tolerances allow 1.5 percent on either edge.
    EXPECT_NEAR (face.loHz, 1000.0, 15.0);
    EXPECT_NEAR (face.hiHz, 2000.0, 30.0);
}

TEST_F (DawFaceStereoBandWidth, TextsOfTheFace)
{
    struct Freq { double hz; const char* text; };
    // Below 1000 the text is whole hertz, so 999.4 gives 999. Above it, thousands carry one
    // decimal, as in 2.0K and 12.5K, but 20000 is written without one.
    const Freq freqs[] = { { 2000.0, "2.0K" }, { 150.0, "150" }, { 20000.0, "20K" }, { 12500.0, "12.5K" },
                           { 999.4, "999" }, { 60.0, "60" }, { 4000.0, "4.0K" } };

    for (const auto& f : freqs)
        EXPECT_EQ (bwFaceFreq (f.hz), f.text) << f.hz;

    BandWidthGraph face;
    face.setSize (700, 300);
    // The escapes are the UTF-8 bytes of a middle dot and an en dash.
    EXPECT_EQ (face.headLine(), bwTestUtf8 ("BAND \xc2\xb7 2.0K \xe2\x80\x93 4.0K HZ"));
    auto texts = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (texts, face.headLine()), nullptr);
    EXPECT_NE (facekit::find (texts, "PRESENCE"), nullptr);
    EXPECT_NE (facekit::find (texts, "THIS BAND"), nullptr);
    EXPECT_NE (facekit::find (texts, "2.0K HZ"), nullptr);
    EXPECT_NE (facekit::find (texts, "LOW EDGE"), nullptr);
    EXPECT_NE (facekit::find (texts, "MONO"), nullptr);
    EXPECT_NE (facekit::find (texts, "WIDE"), nullptr);
    EXPECT_NE (facekit::find (texts, "1.00"), nullptr);
    EXPECT_NE (facekit::find (texts, bwTestUtf8 ("WIDTH \xc3\x97")), nullptr);

    struct Corr { float c; const char* text; };
    // The sign is written even for 0.00, and values outside -1..1 are clamped, so 1.7 reads +1.00.
    // The minus is the Unicode sign, not a hyphen. Its literal is split because a hex escape runs
    // on through following hex digits and would swallow the 0 of "0.50".
    const Corr corrs[] = { { 0.004f, "+0.00" }, { -0.5f, "\xe2\x88\x92" "0.50" }, { 1.7f, "+1.00" }, { -3.0f, "\xe2\x88\x92" "1.00" } };

    for (const auto& c : corrs)
    {
        face.correlation = c.c;
        EXPECT_EQ (face.corrText(), bwTestUtf8 (c.text)) << c.c;
    }

    // Compact: the band label stands in the chooser seat, the readouts are short.
    face.setSize (300, 160);
    // A name that is not one of the known bands is shown as CUSTOM.
    face.band = "whatever";
    texts = facekit::paintedTexts (face);
    EXPECT_NE (facekit::find (texts, "CUSTOM"), nullptr);
    EXPECT_NE (facekit::find (texts, "LO"), nullptr);
    EXPECT_NE (facekit::find (texts, "2.0K"), nullptr);
    EXPECT_EQ (facekit::find (texts, "THIS BAND"), nullptr);
}

TEST_F (DawFaceStereoBandWidth, SmallBoxesTakeOnlyTheRuler)
{
    BandWidthGraph face;
    face.setSize (700, 300);
    facekit::CallLog log;
    face.onEdges = [&] (double lo, double hi, bool final) { log.add (juce::String (lo) + " " + juce::String (hi) + (final ? " final" : "")); };
    const auto l = face.layout();
    // The last spot is on the ruler, so the loop expects one hit and four misses. Tooltips stay
    // empty on all five, the ruler included.
    const juce::Point<int> spots[] = { l.lens.getCentre(), l.dial.getCentre(), l.scope.getCentre(), l.lamp.getCentre(), l.ruler.getCentre() };

    for (const auto& p : spots)
    {
        EXPECT_EQ (face.hitTest (p.x, p.y), l.ruler.contains (p)) << p.toString();
        EXPECT_TRUE (face.tooltipAt (p).isEmpty()) << p.toString();
    }

    facekit::drag (face, l.lens.getCentre().toFloat(), l.lens.getTopLeft().toFloat());
    EXPECT_TRUE (log.lines.empty());
    EXPECT_EQ (face.loHz, 2000.0);

    face.hero = true;
    const auto h = face.layout();   // the large layout of the zoom view
    // Taken afresh, because hero moves the same 700 x 300 box from tier 1 to tier 2 and the areas
    // shift.
    const juce::Point<int> heroSpots[] = { h.lens.getCentre(), h.dial.getCentre(), h.scope.getCentre(), h.lamp.getCentre(), h.ruler.getCentre() };

    for (const auto& p : heroSpots)
    {
        EXPECT_TRUE (face.hitTest (p.x, p.y));
        EXPECT_FALSE (face.tooltipAt (p).isEmpty()) << p.toString();
    }

    EXPECT_EQ (face.tooltipAt (h.ruler.getCentre()),
               "Band presets\nThe eight named bands, sub to air. Click one to snap the band to it; the lit segment is the "
               "band in use, the bright span is where the edges actually sit.");
    EXPECT_TRUE (face.tooltipAt (h.lens.getCentre()).endsWith ("a free band shows as \"custom\"."));
    EXPECT_TRUE (face.tooltipAt (h.dial.getCentre()).startsWith ("Width\nThe knob inside is WIDTH"));
    EXPECT_TRUE (face.tooltipAt (h.corrCell.getCentre()).startsWith ("Correlation\nThe band's correlation as a number."));
    EXPECT_EQ (face.zoneTipAt (h.scope.getCentre()), face.tooltipAt (h.scope.getCentre()));

    int zooms = 0;
    face.onZoom = [&] { ++zooms; };
    facekit::doubleClick (face, l.scope.getCentre().toFloat());
    // Exactly one call, although a double click consists of two presses.
    EXPECT_EQ (zooms, 1);
}

TEST_F (DawFaceStereoBandWidth, DeckWidthKnobSitsOnTheDial)
{
    BandWidthGraph face;
    face.setSize (300, 160);
    EXPECT_TRUE (face.faceSlots().isEmpty());
    // Only width has a place on the face; mix and band are in the deck but must not produce a
    // slot.
    facekit::fillDeck (face, { "mix", "width", "band" }, {}, [] (const juce::String& k) { return k == "width" ? juce::String ("1.25x") : juce::String(); });
    const auto slots = face.faceSlots();
    ASSERT_EQ (slots.size(), 1);
    EXPECT_EQ (slots[0].key, "width");
    EXPECT_EQ (slots[0].caption, "WIDTH");
    EXPECT_EQ (slots[0].knobArea, face.layout().dial);
    // No area for the knob's own value text, since the face paints that text in its width cell.
    EXPECT_TRUE (slots[0].valueArea.isEmpty());

    // With a deck the cell shows the deck's value text.
    EXPECT_NE (facekit::find (facekit::paintedTexts (face), "1.25x"), nullptr);
}

TEST_F (DawFaceStereoBandWidth, LampHoldsPhaseAndClearsAboveOneTenth)
{
    BandWidthGraph face;
    face.setSize (300, 160);
    const float l[] = { 0.5f, 0.2f }, r[] = { -0.5f, 0.1f };
    face.setGonio (l, r, 2, -0.05f);
    EXPECT_TRUE (face.phaseLatch);

    // The hold counts setGonio calls, not time. After the negative reading, 18 good ones leave the
    // latch on and the 19th, below, releases it.
    for (int i = 0; i < 18; ++i)
    {
        face.setGonio (l, r, 2, 0.9f);
        EXPECT_TRUE (face.phaseLatch) << i;
    }

    face.setGonio (l, r, 2, 0.9f);
    EXPECT_FALSE (face.phaseLatch);

    // A one-tick dip to -0.2, then readings between 0 and 0.1 keep PHASE until one above 0.1.
    face.setGonio (l, r, 2, -0.2f);

    // Forty calls outlast the hold of 18, so only the threshold can keep the latch on here. It is
    // strict: 0.1 itself does not clear it, and 0.11 afterwards does so at once.
    for (int i = 0; i < 40; ++i)
        face.setGonio (l, r, 2, i % 2 == 0 ? 0.0f : 0.1f);

    EXPECT_TRUE (face.phaseLatch);
    auto painted = facekit::paint (face);
    EXPECT_NE (facekit::find (painted.texts, "PHASE"), nullptr);
    const auto lamp = face.layout().lamp;
    // A point near the lamp's top left corner shows the fill rather than the text in the middle.
    // The tolerance of 24 per channel leaves room for blending.
    EXPECT_LE (bwColourDistance (painted.image.getPixelAt (lamp.getX() + 3, lamp.getY() + 2), juce::Colour (0xffe5564e)), 24);

    face.setGonio (l, r, 2, 0.11f);
    EXPECT_FALSE (face.phaseLatch);
    painted = facekit::paint (face);
    EXPECT_NE (facekit::find (painted.texts, "MONO SAFE"), nullptr);
    EXPECT_LE (bwColourDistance (painted.image.getPixelAt (lamp.getX() + 3, lamp.getY() + 2), PelPalette::accent), 24);
}

TEST_F (DawFaceStereoBandWidth, LiveSettersRepaintOnlyWhatTheyChange)
{
    BandWidthGraph face;
    face.setSize (300, 160);
    // Installed after setSize, so that the recorded full area is the real 300 x 160.
    auto areas = bwRecordRepaints (face);
    std::vector<float> left (400, 0.25f), right (400, -0.1f);

    face.setGonio (left.data(), right.data(), 400, 0.3f);
    // The scope keeps at most 256 points; the other 144 of the 400 are not counted.
    EXPECT_EQ (face.scopeCount, 256);
    ASSERT_EQ (areas->size(), 1u);
    EXPECT_EQ (areas->back(), face.layout().bandCard);   // compact: the band card

    face.setSize (700, 300);
    // Resizing can ask for repaints of its own, which must not count towards the next check.
    areas->clear();
    face.setGonio (left.data(), right.data(), 10, 0.3f);
    // A shorter block lowers the count again, so no points of the earlier 256 remain in use.
    EXPECT_EQ (face.scopeCount, 10);
    ASSERT_EQ (areas->size(), 1u);
    EXPECT_EQ (areas->back(), face.layout().stereoCard);

    // The backdrop: an equal spectrum does nothing, a changed one repaints the lens.
    areas->clear();
    juce::Array<float> spectrum;

    for (int i = 0; i < 64; ++i)
        spectrum.add (-20.0f - (float) i * 0.5f);

    face.setBackdrop (spectrum);
    ASSERT_EQ (areas->size(), 1u);
    EXPECT_EQ (areas->back(), face.layout().lens);
    face.setBackdrop (spectrum);
    EXPECT_EQ (areas->size(), 1u);

    // The band: stored and repainted when it differs, ignored while a lens drag runs.
    areas->clear();
    // These are the values a new face starts with, so nothing differs and nothing may be
    // repainted.
    face.setBand ("presence", 2000.0, 4000.0);
    EXPECT_TRUE (areas->empty());
    face.setBand ("air", 8000.0, 20000.0);
    EXPECT_EQ (face.band, "air");
    EXPECT_EQ (face.loHz, 8000.0);
    EXPECT_EQ (areas->size(), 1u);

    face.hero = true;
    // 12000 Hz lies inside the band 8000..20000. The press alone starts the drag and already makes
    // the band custom, before any movement.
    face.mouseDown (facekit::event (face, bwLensPoint (face, 12000.0), bwLensPoint (face, 12000.0)));
    EXPECT_EQ (face.dragMode, 1);
    // A value from the feed during a drag would pull the edges away from under the pointer, so it
    // is dropped, not kept for later: the call has to be made again after the release.
    face.setBand ("sub", 20.0, 60.0);
    EXPECT_EQ (face.band, "custom");
    EXPECT_NE (face.loHz, 20.0);
    face.mouseUp (facekit::event (face, bwLensPoint (face, 12000.0), bwLensPoint (face, 12000.0)));
    face.setBand ("sub", 20.0, 60.0);
    EXPECT_EQ (face.band, "sub");
    EXPECT_EQ (face.hiHz, 60.0);
    // Deletes the recorder, which the face owns. The list itself lives on through areas.
    face.setCachedComponentImage (nullptr);
}
