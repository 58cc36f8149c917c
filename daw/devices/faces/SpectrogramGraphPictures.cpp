// The spectrogram face's layout, its two pictures (the TAPE waterfall with its rulers, peak
// thread and hover card; the RIDGE of the last twelve seconds), its chips, gestures and tips.
#include "SpectrogramGraph.h"

#include "FacePainters.h"
#include "FaceReadouts.h"
#include "FaceText.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>
#include <limits>

namespace devicegraphs
{

namespace
{
    const juce::Colour sgInk { 0xffe8ecef };
    const juce::Colour sgOrange { 0xffe8913a };
    const juce::Colour sgWarmWhite { 0xfff6f1e8 };
    const juce::Colour sgDeepBlue { 0xff1d3a5e };

    juce::Font sgPlainFont (float height) { return juce::Font (height); }

    /** The y of a frequency in an area: 20 Hz at the bottom, 20 kHz at the top. */
    float sgFreqY (juce::Rectangle<int> area, double hz)
    {
        // Three decades fill the height, so 200 Hz in an area 300 high lies 100 above the bottom.
        // Values over 20 kHz stop at the top edge, but those under 20 Hz fall below the area, and
        // hz must be above zero.
        return (float) area.getBottom() - (float) area.getHeight() * (float) std::log10 (juce::jmin (hz, 20000.0) / 20.0) / 3.0f;
    }

    juce::String sgTipFreeze() { return "Freeze\nHold the picture where it is so you can read it. Unfreezing snaps back to live."; }
}

// Works out every area from the bounds, full, hero and under, and stores nothing. Painting, mouse
// handling and tips all call it afresh, which is what keeps the click areas on the drawn ones.
SpectrogramGraph::Face SpectrogramGraph::faceLayout() const
{
    Face f;
    const auto b = getLocalBounds();
    const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    if (full)
    {
        // In full mode the picture takes the whole component and railArea stays empty; the
        // readouts go over the picture instead.
        f.pictureArea = b;
        f.wide = hero;
    }
    else
    {
        // The jmin and jmax steps keep a tiny face from producing negative sizes. A height of 200
        // gives hPrime 192, top 6 and hh 173, with y0 at 10, so 17 pixels stay free below.
        const int hPrime = juce::jmax (h - 8, 0);
        const int top = juce::jmin (hPrime, 6);
        const int x0 = x + 3, y0 = y + top + 4;
        int wPrime = juce::jmax (w - 6, 0);
        const int hh = hPrime - top - juce::jmin (hPrime - top, 13);

        if (hero && w >= 560)
        {
            // The wide rail is 150 up to a face of 750, then a fifth of the width, capped at 230:
            // a face of 800 gives 160, and 1150 reaches the cap.
            const int railW = juce::jmin (w < 750 ? 150 : juce::jmin (w / 5, 230), wPrime);
            f.railArea = { x0 + wPrime - railW, y0, railW, hh };
            wPrime -= railW;
            // The gutter is limited to the width that is left, so wPrime stops at zero.
            wPrime -= juce::jmin (wPrime, 8);
            f.railHead = { f.railArea.getX(), y0, railW, 20 };
            f.wide = true;
        }
        else if (w >= 240)
        {
            const int railW = juce::jmin (w < 440 ? juce::jmax (w / 4, 72) : 112, wPrime);
            f.railArea = { x0 + wPrime - railW, y0, railW, hh };
            wPrime -= railW;
            wPrime -= juce::jmin (wPrime, w < 440 ? 4 : 6);
            f.railHead = { f.railArea.getX(), y0, railW, w < 440 ? 16 : 20 };
            f.narrow = true;
        }

        // The picture never gets narrower than 20 pixels; a narrower space keeps its right edge
        // and grows to the left.
        f.pictureArea = wPrime >= 20 ? juce::Rectangle<int> (x0, y0, wPrime, hh)
                                     : juce::Rectangle<int> (x0 + wPrime - 20, y0, 20, hh);
    }

    const int H = f.pictureArea.getHeight();

    // The drawer needs a picture area of 108, so its 54 pixel minimum takes at most half. In a
    // lower face the chosen drawer is remembered in under but drawerArea stays empty.
    if (under != Under::off && H >= 108)
    {
        // The drawer takes 34 percent, and the gap comes off the picture. At 200 high in the panel
        // layout the drawer is 68 and the picture 200 - 68 - 10 = 122.
        const int d = juce::jmin (H, juce::jmax (H * 34 / 100, 54));
        f.drawerArea = { f.pictureArea.getX(), f.pictureArea.getY() + H - d, f.pictureArea.getWidth(), d };
        const int rest = H - d;
        f.pictureArea.setHeight (rest - juce::jmin (rest, full ? 2 : 10));
    }

    return f;
}

// Places the chips for the three layouts. Chips a layout lacks are not assigned; chipCell skips an
// empty rectangle and contains() is false for it, so callers can test every chip without asking
// which layout is active.
SpectrogramGraph::Zones SpectrogramGraph::zones (const Face& f) const
{
    Zones z;

    if (full)
    {
        const int cw = f.wide ? 66 : 42, ch = f.wide ? 20 : 14;
        const int x = f.pictureArea.getX() + (f.wide ? 14 : 6);
        const int y = f.pictureArea.getBottom() - (f.wide ? 36 : 22);
        // One row of five chips stepped by their width plus 5. There are no separate ridge, bands
        // or notes chips here, because the picture chip switches and the under chip cycles.
        juce::Rectangle<int>* order[] = { &z.pictureChip, &z.underChip, &z.enhancedChip, &z.freezeChip, &z.fullChip };

        for (int i = 0; i < 5; ++i)
            *order[i] = { x + i * (cw + 5), y, cw, ch };

        return z;
    }

    if ((f.narrow || f.wide) && ! f.railArea.isEmpty())
    {
        const auto& rail = f.railArea;
        const int x = rail.getX() + 8, b = rail.getBottom(), c = juce::jmax (rail.getWidth(), 16) - 16;
        // Chip rows are stacked upwards from the rail's bottom with 3 pixels between them: freeze
        // spans b - 23 to b - 5 and enhanced b - 44 to b - 26.
        z.freezeChip = { x, b - 23, c, 18 };
        z.enhancedChip = { x, b - 44, c, 18 };

        // Two more rows of three need a rail of 100 by 200. viewChips records that they exist, and
        // it also changes what pictureChip and underChip do: here they mean TAPE and OFF.
        if (rail.getWidth() >= 100 && rail.getHeight() >= 200)
        {
            z.viewChips = true;
            // Three chips and two gaps of 3 fit in the inner width: a rail of 150 has 134 inside
            // and uses 3 * 42 + 6 = 132.
            const int t = (juce::jmax (rail.getWidth(), 16) - 22) / 3;
            z.underChip = { x, b - 65, t, 17 };
            z.bandsChip = { x + t + 3, b - 65, t, 17 };
            z.notesChip = { x + 2 * t + 6, b - 65, t, 17 };
            z.pictureChip = { x, b - 86, t, 17 };
            z.ridgeChip = { x + t + 3, b - 86, t, 17 };
            z.fullChip = { x + 2 * t + 6, b - 86, t, 17 };
        }

        return z;
    }

    const int W = getWidth();
    // Without a rail the two chips sit in the top right corner, 4 pixels apart, measured from the
    // component's width and not from the picture.
    z.enhancedChip = { W - 148, 4, 82, 16 };
    z.freezeChip = { W - 62, 4, 58, 16 };
    return z;
}

// Paints from back to front: screen, picture, drawer, the veil of a disabled face, then one of
// three sets of controls.
void SpectrogramGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);

    const auto f = faceLayout();

    if (f.pictureArea.isEmpty())
        return;

    g.setColour (kFloorCol);
    g.fillRect (f.pictureArea);

    if (picture == Picture::ridge)
        paintRidge (g, f.pictureArea);
    else
        paintTape (g, f);

    // faceLayout sets a drawer area only when under is not off, so the else branch can only mean
    // NOTES.
    if (! f.drawerArea.isEmpty())
    {
        if (under == Under::bands)
            paintBands (g, f);
        else
            paintNotes (g, f);
    }

    // The veil goes on before the controls, so a disabled face dims its picture and drawer while
    // rail, overlay and chips keep full strength.
    if (! enabled)
    {
        g.setColour (kFloorCol.withAlpha (0.66f));
        g.fillRect (f.pictureArea);

        if (! f.drawerArea.isEmpty())
            g.fillRect (f.drawerArea);
    }

    if (full)
        paintHud (g, f);
    else if (! f.railArea.isEmpty())
        paintRail (g, f);
    else
        paintBareChips (g);
}

// Splits the picture into the time strip on top, an optional note ruler at the left, and the
// waterfall. The overlays and the cursor must use the waterfall rectangle, because that is where
// the time and frequency scales hold.
SpectrogramGraph::TapeAreas SpectrogramGraph::tapeAreas (juce::Rectangle<int> pic) const
{
    const bool wide = faceLayout().wide;
    TapeAreas t;
    const int stripH = juce::jmin (pic.getHeight(), wide ? 15 : 12);
    t.strip = pic.withHeight (stripH);
    const auto below = pic.withTrimmedTop (stripH);

    // The ruler needs a picture 300 wide and 61 pixels below the strip. Otherwise it stays empty
    // and the waterfall takes its width.
    if (pic.getWidth() >= 300 && below.getHeight() >= 61)
    {
        const int rw = wide ? 26 : 15;
        t.ruler = below.withWidth (rw);
        t.waterfall = below.withTrimmedLeft (rw);
    }
    else
    {
        t.waterfall = below;
    }

    return t;
}

void SpectrogramGraph::paintTape (juce::Graphics& g, const Face& f)
{
    const auto t = tapeAreas (f.pictureArea);
    g.setColour (kFloorCol);
    g.fillRect (t.waterfall);
    paintWaterfall (g, t.waterfall);
    // The fine grid stands in for the note ruler when there is none. Labels are left to paintHud
    // in full mode, so they are not written twice.
    paintFreqLines (g, t.waterfall, t.ruler.isEmpty(), ! full);

    if (! t.ruler.isEmpty())
        paintNoteRuler (g, t.ruler, t.waterfall, f.wide);

    paintPeakThread (g, t.waterfall);
    paintRuler (g, t.strip, t.waterfall);
    paintCursor (g, t.waterfall);
}

// The image is a ring of columns, so once it has wrapped it is drawn in two runs, newest slots at
// the right. A history that is not full yet is one run ending at the right edge.
void SpectrogramGraph::paintWaterfall (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int n = validColumns();

    if (n == 0 || area.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    // JUCE's low quality picks the nearest pixel, so columns and bins keep hard edges when the
    // image is enlarged.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const float colW = (float) area.getWidth() / (float) columns;
    const float R = (float) area.getRight();

    const auto draw = [&] (int firstSlot, int count, float right)
    {
        if (count <= 0)
            return;

        // Both edges are rounded from the exact position instead of adding a rounded width. The
        // left edge of one run and the right edge of the next come from the same value, so no seam
        // or overlap shows between them.
        const int left = juce::roundToInt (right - colW * (float) count);
        const int r = juce::roundToInt (right);

        if (r > left)
            g.drawImage (image, left, area.getY(), r - left, area.getHeight(), firstSlot, 0, count, bins);
    };

    if (columnsSeen > columns)
    {
        // s is the slot to be written next and so holds the oldest column. With 100 slots and 130
        // columns seen, s is 30: slots 0 to 29 are the newest and go right, 30 to 99 go left of
        // them. When s is 0 the first call draws nothing and the second draws the whole ring.
        const int s = (int) (columnsSeen % columns);
        draw (0, s, R);
        draw (s, columns - s, R - colW * (float) s);
    }
    else
    {
        draw (0, n, R);
    }
}

void SpectrogramGraph::paintFreqLines (juce::Graphics& g, juce::Rectangle<int> area, bool minorLines, bool labels)
{
    const float x0 = (float) area.getX(), x1 = (float) area.getRight();

    if (minorLines)
    {
        g.setColour (juce::Colours::white.withAlpha (0.025f));

        // Covers the multiples 2 to 9 of each decade, from 20 Hz to 20 kHz; the range test drops
        // 30 kHz and up. The decades themselves are left to the stronger lines below.
        for (double decade : { 10.0, 100.0, 1000.0, 10000.0 })
            for (int m = 2; m <= 9; ++m)
            {
                const double hz = decade * m;

                if (hz >= 20.0 && hz <= 20000.0)
                    g.drawHorizontalLine ((int) sgFreqY (area, hz), x0, x1);
            }
    }

    g.setColour (juce::Colours::white.withAlpha (0.07f));

    for (double hz : { 100.0, 1000.0, 10000.0 })
        g.drawHorizontalLine ((int) sgFreqY (area, hz), x0, x1);

    if (labels)
    {
        const char* const names[] = { "100", "1k", "10k" };
        const double freqs[] = { 100.0, 1000.0, 10000.0 };

        for (int i = 0; i < 3; ++i)
            drawFaceText (g, names[i], { area.getX() + 3, (int) sgFreqY (area, freqs[i]) - 11, 26, 10 }, sgPlainFont (9.5f),
                          sgInk.withAlpha (0.55f), juce::Justification::centredLeft);
    }
}

// Draws a piano keyboard along the frequency axis, with a line across the waterfall at every C.
// The ruler and the waterfall must share top and bottom, since the key positions come from one and
// the lines run over the other.
void SpectrogramGraph::paintNoteRuler (juce::Graphics& g, juce::Rectangle<int> ruler, juce::Rectangle<int> area,
                                       bool labels)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (ruler);
    const float rx = (float) ruler.getX(), rw = (float) ruler.getWidth();

    // The range starts and ends on a C, as note % 12 is 0 for both 12 and 132. The lowest notes
    // fall under 20 Hz and are skipped; the first one drawn is 16, at about 20.6 Hz.
    for (int note = 12; note <= 132; ++note)
    {
        const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);

        if (hz < 20.0 || hz > 20000.0)
            continue;

        // The factors are close to half a semitone down and up, so neighbouring keys meet without
        // a gap.
        const float bottom = sgFreqY (ruler, hz * 0.9715), top = sgFreqY (ruler, hz * 1.0293);
        const float height = bottom - top;
        const int pc = note % 12;
        const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;

        // The range holds about 120 semitones, so keys reach 1.4 pixels only in a ruler some 168
        // high. Lower rulers show no keys, but the C lines below are still drawn.
        if (height >= 1.4f)
        {
            // Dark keys use the full width, light ones start a third of the way in, so the two
            // kinds can be told apart at small sizes.
            const float left = black ? rx : rx + 0.34f * rw;
            g.setColour (black ? juce::Colours::black.withAlpha (0.65f) : sgInk.withAlpha (0.16f));
            g.fillRect (left, top, rx + rw - 1.0f - left, juce::jmax (height - 0.5f, 1.0f));
        }

        if (pc == 0)
        {
            g.setColour (sgInk.withAlpha (0.14f));
            // The line lies on the lower edge of the C key, where it meets the B below, and not on
            // the pitch itself.
            g.drawHorizontalLine ((int) bottom, (float) area.getX(), (float) area.getRight());

            if (labels && height >= 7.0f)
                drawFaceText (g, "C" + juce::String (note / 12 - 2),
                              { ruler.getX(), (int) top - 1, ruler.getWidth() - 2, juce::jmax ((int) height, 8) },
                              sgPlainFont (7.5f), sgInk.withAlpha (0.65f), juce::Justification::centredRight);
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawVerticalLine (ruler.getRight() - 1, (float) ruler.getY(), (float) ruler.getBottom());
}

// Joins the loudest bin of each column into one line from oldest to newest, broken wherever the
// peak is too quiet.
void SpectrogramGraph::paintPeakThread (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int n = validColumns();

    if (n < 2)
        return;

    const float R = (float) area.getRight(), B = (float) area.getBottom();
    const float aw = (float) area.getWidth(), ah = (float) area.getHeight();
    juce::Path thread;
    bool open = false;

    for (int back = n - 1; back >= 0; --back)
    {
        const auto slot = (size_t) slotBack (back);
        const auto peak = peakBin[slot];

        // Bytes run from 0 at floorDb to 255 at 0 dB, so 128 is about the middle of that range.
        // Closing the subpath here keeps the thread from bridging a quiet stretch with a straight
        // line.
        if (history[slot * (size_t) bins + peak] < 128)
        {
            open = false;
            continue;
        }

        // Bin 0 lies on the bottom edge and the last bin on the top edge. The x is the column's
        // left side.
        const juce::Point<float> p (R - (float) (back + 1) * aw / (float) columns, B - ah * (float) peak / (float) (bins - 1));

        if (open)
            thread.lineTo (p);
        else
            thread.startNewSubPath (p);

        open = true;
    }

    g.setColour (sgWarmWhite.withAlpha (0.75f));
    g.strokePath (thread, juce::PathStrokeType (1.2f));
}

// Marks time along the strip in one of two ways: bar numbers when the newest column carries a bar,
// otherwise seconds back from the right edge.
void SpectrogramGraph::paintRuler (juce::Graphics& g, juce::Rectangle<int> strip, juce::Rectangle<int> area)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (strip);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawHorizontalLine (strip.getBottom() - 1, (float) strip.getX(), (float) strip.getRight());

    const auto font = sgPlainFont (8.5f);
    const int n = validColumns();
    const int R = area.getRight();
    const double aw = area.getWidth();
    // L is where the recorded part begins. Marks left of it are dropped, since no column lies
    // there.
    const double L = R - aw * n / columns;
    const float stripTop = (float) strip.getY(), stripBottom = (float) strip.getBottom();

    if (n == 0 || barOf[(size_t) slotBack (0)] == kNoBar)
    {
        const double span = hopSeconds * columns;

        // A mark every 15 seconds, ending 4 seconds short of the span: 60 seconds get 15, 30 and
        // 45.
        for (int t = 15; t < span - 4.0; t += 15)
        {
            const int x = R - juce::roundToInt (t / span * aw);

            if (x < L)
                continue;

            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.drawVerticalLine (x, stripTop + 2.0f, stripBottom);
            drawFaceText (g, "-" + juce::String (t) + "s", { x + 3, strip.getY(), 34, strip.getHeight() }, font,
                          sgInk.withAlpha (0.45f), juce::Justification::centredLeft);
        }
    }
    else
    {
        // Starting at the largest int lets the first candidate pass the distance test, as nothing
        // has been labelled yet.
        int lastLabelled = std::numeric_limits<int>::max();

        for (int k = 0; k + 1 < n; ++k)
        {
            const auto newer = barOf[(size_t) slotBack (k)], older = barOf[(size_t) slotBack (k + 1)];

            // A boundary needs a known bar on both sides, so a stretch without bars gets no mark
            // at either end.
            if (newer == kNoBar || older == kNoBar || newer == older)
                continue;

            // The mark sits on the middle of column k, the oldest column of the newer bar.
            const int x = R - juce::roundToInt ((k + 0.5) * aw / columns);

            if (x < area.getX() || x < L)
                continue;

            // Labels keep 18 pixels from the right edge and 40 from the last label; the rest get a
            // short tick. With the edge at 600 and bars at 590, 575, 560, 545 and 530, only 575
            // and 530 are numbered.
            if (R - x > 18 && lastLabelled - x >= 40)
            {
                g.setColour (PelPalette::accent.withAlpha (0.3f));
                g.drawVerticalLine (x, stripTop + 2.0f, stripBottom);
                drawFaceText (g, juce::String (newer), { x + 3, strip.getY(), 30, strip.getHeight() }, font,
                              sgInk.withAlpha (0.6f), juce::Justification::centredLeft);
                lastLabelled = x;
            }
            else
            {
                g.setColour (PelPalette::accent.withAlpha (0.12f));
                g.drawVerticalLine (x, (float) strip.getCentreY(), stripBottom);
            }
        }
    }

    g.setColour (sgInk.withAlpha (0.9f));
    g.fillRect (R - 2, strip.getY(), 2, strip.getHeight());
}

// Turns a point in the waterfall into the four lines of the hover card. The area must not be
// empty, because its width and height are divisors; paintCursor makes sure of it by testing that
// the area contains the cursor.
juce::StringArray SpectrogramGraph::cursorLines (juce::Rectangle<int> area, juce::Point<int> at) const
{
    const double B = area.getBottom(), R = area.getRight(), aw = area.getWidth(), ah = area.getHeight();
    // t runs from 0 at the bottom to 1 at the top and serves both the frequency and the bin, so
    // the two readings agree.
    const double t = (B - at.y) / ah;
    const double hz = 20.0 * std::pow (10.0, 3.0 * juce::jlimit (0.0, 1.0, t));
    const double s = hopSeconds * columns * (R - at.x) / aw;
    const auto back = (std::int64_t) std::llround (s / hopSeconds);
    // Columns are counted from the first one ever seen and reduced to a slot only afterwards. With
    // columns 2 pixels wide, a point 10 pixels from the right edge is 5 columns back.
    const auto column = columnsSeen - 1 - back;
    double level = floorDb;
    int bar = kNoBar;
    float beat = 0.0f;

    // Skips points before the first column and those a full ring back, whose slot already holds
    // newer data. Such points read floorDb and show seconds instead of a bar.
    if (column >= 0 && back < columns)
    {
        const auto slot = (size_t) (column % columns);
        bar = barOf[slot];
        beat = beatOf[slot];
        // At the very top t is 1 and the product equals bins, one past the end, so the clamp is
        // needed.
        const int bin = juce::jlimit (0, bins - 1, (int) (t * bins));
        level = floorDb * (1.0 - history[slot * (size_t) bins + (size_t) bin] / 255.0);

        if (std::abs (level) < 0.05)
            level = 0.0;   // full scale reads "0.0 dB", not "-0.0 dB"
    }

    juce::StringArray lines;
    lines.add (juce::String (juce::roundToInt (hz)) + " Hz");
    lines.add (noteName (hz) + centsText (hz));
    lines.add (juce::String (level, 1) + " dB");
    // beat counts from 0 with a fraction, so 2.4 in bar 12 is written "bar 12.3".
    lines.add (bar != kNoBar ? "bar " + juce::String (bar) + "." + juce::String ((int) std::floor (beat) + 1)
                             : "-" + juce::String (s, 1) + " s");
    return lines;
}

void SpectrogramGraph::paintCursor (juce::Graphics& g, juce::Rectangle<int> area)
{
    // mouseExit sets cursor.x to -1, which lies outside any area, so this one test also hides the
    // card when the pointer is gone.
    if (! area.contains (cursor) || validColumns() == 0)
        return;

    const auto lines = cursorLines (area, cursor);
    // The card stays in the lower left corner and does not follow the pointer. Four lines of 9.5
    // fill 38 of its 44 pixels, with 3 above and 3 below.
    const auto card = juce::Rectangle<float> ((float) area.getX() + 4.0f, (float) area.getBottom() - 62.0f, 68.0f, 44.0f);
    g.setColour (PelPalette::panel.withAlpha (0.9f));
    g.fillRoundedRectangle (card, 4.0f);
    g.setColour (PelPalette::accent.withAlpha (0.55f));
    g.drawRoundedRectangle (card, 4.0f, 1.0f);
    const auto font = boldFaceFont (9.5f);

    for (int i = 0; i < lines.size(); ++i)
    {
        const juce::Rectangle<float> box ((float) area.getX() + 8.0f, (float) area.getBottom() - 59.0f + 9.5f * (float) i, 60.0f, 9.5f);
        g.setFont (font);
        g.setColour (PelPalette::accent);
        g.drawText (lines[i], box, juce::Justification::centred, false);
        noteFaceText (lines[i], box.getSmallestIntegerContainer());
    }
}

// Stacks spectra from the ring into a perspective view, the newest at the front. Each older layer
// is narrower, lower in relief and set further up.
void SpectrogramGraph::paintRidge (juce::Graphics& g, juce::Rectangle<int> rect)
{
    g.setColour (kFloorCol);
    g.fillRect (rect);
    const int n = validColumns();

    if (n < 3)
        return;

    const float x = (float) rect.getX(), y = (float) rect.getY(), w = (float) rect.getWidth(), h = (float) rect.getHeight();
    const float B = (float) rect.getBottom(), cx = x + w / 2.0f;
    const int layers = hero ? 40 : 22;
    // Counts the columns in 12 seconds, but takes at least one per layer and no more than the ring
    // holds. The inner jmax keeps the upper limit from dropping below the lower one, which jlimit
    // requires.
    const int span = juce::jlimit (layers, juce::jmax (layers, columns), (int) std::round (12.0 / hopSeconds));
    // Spreads the layers over the time there is. 240 columns on 40 layers use every sixth; a
    // history shorter than the layer count uses every column, and the loop skips layers that have
    // none.
    const int stride = juce::jmax (juce::jmin (n, span) / layers, 1);
    const int binStep = hero ? 2 : 4;
    const float yF = B - 0.1f * h;

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (rect);

        // Goes from the back to the front, because each layer hides what lies behind it by being
        // filled with the floor colour.
        for (int u = layers - 1; u >= 0; --u)
        {
            if (stride * u >= n)
                continue;

            const auto slot = (size_t) slotBack (stride * u);
            const auto* column = history.data() + slot * (size_t) bins;
            const float depth = (float) u / (float) layers;
            // Halfway back the depth is 0.5: the layer is 85 percent as wide, its base is raised
            // by 31 percent of the height, and its relief is 0.42 * 0.775, about a third.
            const float W = w * (1.0f - 0.3f * depth);
            const float y0 = yF - 0.62f * h * depth;
            const float H = 0.42f * h * (1.0f - 0.45f * depth);
            juce::Path path;
            path.startNewSubPath (cx - W / 2.0f, y0);

            for (int bin = 0; bin < bins; bin += binStep)
            {
                const float v = (float) column[bin] / 255.0f;
                // Mostly squaring the level flattens the quiet parts so that peaks stand out: 0.5
                // rises to 0.275 of the relief, while 1 still reaches all of it.
                path.lineTo (cx + ((float) bin / (float) (bins - 1) - 0.5f) * W, y0 - H * (0.9f * v * v + 0.1f * v));
            }

            path.lineTo (cx + W / 2.0f, y0);

            if (u == 0)
            {
                // The front layer's fill is translucent, unlike the others, so the ridges behind
                // it shimmer through.
                juce::ColourGradient fill (sgOrange.withAlpha (0.45f), 0.0f, y0 - H, sgDeepBlue.withAlpha (0.25f), 0.0f, y0, false);
                fill.addColour (0.45, PelPalette::accent.withAlpha (0.35f));
                g.setGradientFill (fill);
                g.fillPath (path);
                g.setColour (sgInk.withAlpha (0.95f));
                g.strokePath (path, juce::PathStrokeType (1.6f));
            }
            else
            {
                g.setColour (kFloorCol.withAlpha (0.94f));
                g.fillPath (path);
                // The squared fade darkens the lines quickly: halfway back 0.25 of it is left, an
                // alpha of about 0.28 against almost 0.69 at the front.
                const float fade = (1.0f - depth) * (1.0f - depth);
                g.setColour (PelPalette::accent.withAlpha (0.14f + 0.55f * fade));
                g.strokePath (path, juce::PathStrokeType (1.0f));
            }
        }
    }

    const char* const names[] = { "100", "1k", "10k" };
    // These are the positions log10(hz / 20) / 3 less 0.5, measured from the centre: 0.23299 - 0.5
    // = -0.26701 for 100 Hz. They fit the front layer only, as the older ones are narrower.
    const float at[] = { -0.26701f, 0.06632334f, 0.39965665f };
    const auto font = sgPlainFont (9.0f);

    for (int i = 0; i < 3; ++i)
        drawFaceText (g, names[i], { (int) (cx + at[i] * w - 20.0f), (int) yF + 2, 40, 11 }, font, sgInk.withAlpha (0.5f),
                      juce::Justification::centred);

    drawFaceText (g, "-12 s", { (int) x + 6, (int) y + 4, 60, 11 }, font, sgInk.withAlpha (0.35f), juce::Justification::centredLeft);
    drawFaceText (g, "NOW", { (int) (x + w) - 46, (int) yF - 12, 40, 11 }, font, sgInk.withAlpha (0.35f),
                  juce::Justification::centredRight);
}

// Draws one chip. An active chip takes its colour and ignores the hover flag; only an inactive one
// brightens under the pointer.
void SpectrogramGraph::chipCell (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool active,
                                 bool hover, juce::Colour colour, float fontSize)
{
    // Callers pass chips the current layout may not have, so an empty rectangle must draw nothing.
    if (r.isEmpty())
        return;

    const auto rf = r.toFloat();
    g.setColour (active ? colour.withAlpha (0.16f) : juce::Colours::black.withAlpha (hover ? 0.55f : 0.35f));
    g.fillRoundedRectangle (rf, 3.0f);
    g.setColour (active ? colour.withAlpha (0.8f) : PelPalette::textFaint.withAlpha (hover ? 0.8f : 0.5f));
    // Half a pixel of inset puts the one pixel outline on whole pixels. The jmax guards against
    // negative sizes.
    g.drawRoundedRectangle (rf.getX() + 0.5f, rf.getY() + 0.5f, juce::jmax (rf.getWidth() - 1.0f, 0.0f),
                            juce::jmax (rf.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);
    phosphorText (g, text, r, fontSize, active ? sgInk : PelPalette::textDim, juce::Justification::centred);
}

// With overlay set it draws the five chips of the full mode, otherwise the two rows of view chips
// on the rail. There, paintRail has already drawn ENHANCED and FREEZE itself.
void SpectrogramGraph::paintChips (juce::Graphics& g, const Zones& z, bool overlay)
{
    if (overlay)
    {
        const float font = hero ? 9.0f : 7.0f;
        // One chip stands for both pictures here and names the current one, so it is always lit.
        chipCell (g, z.pictureChip, picture == Picture::ridge ? "RIDGE" : "TAPE", true, pictureHover, PelPalette::accent, font);
        chipCell (g, z.underChip, under == Under::bands ? "BANDS" : (under == Under::notes ? "NOTES" : "UNDER"),
                  under != Under::off, underHover, under == Under::notes ? sgOrange : PelPalette::accent, font);
        chipCell (g, z.enhancedChip, hero ? "ENHANCED" : "ENH", enhanced, enhancedHover, PelPalette::accent, font);
        chipCell (g, z.freezeChip, hero ? "FREEZE" : "FRZ", frozen, freezeHover, sgOrange, font);
        chipCell (g, z.fullChip, "PANEL", false, fullHover, PelPalette::accent, font);
        return;
    }

    if (! z.viewChips)
        return;

    // The freeze chip is 16 narrower than the rail, so adding 16 gives back the rail's width and
    // the same text size paintRail works out.
    const float font = juce::jlimit (8.0f, 11.0f, (float) (z.freezeChip.getWidth() + 16) * 0.055f);
    chipCell (g, z.pictureChip, "TAPE", picture == Picture::tape, pictureHover, PelPalette::accent, font);
    chipCell (g, z.ridgeChip, "RIDGE", picture == Picture::ridge, ridgeHover, PelPalette::accent, font);
    chipCell (g, z.fullChip, "FULL", false, fullHover, PelPalette::accent, font);
    chipCell (g, z.underChip, "OFF", under == Under::off, underHover, PelPalette::accent, font);
    chipCell (g, z.bandsChip, "BAND", under == Under::bands, bandsHover, PelPalette::accent, font);
    chipCell (g, z.notesChip, "NOTE", under == Under::notes, notesHover, sgOrange, font);
}

void SpectrogramGraph::paintBareChips (juce::Graphics& g)
{
    // The bare chips show only while the pointer is over the face, except that a frozen face keeps
    // them up so that the held picture can be recognised.
    if (! (isMouseOverOrDragging() || cursor.x >= 0 || frozen))
        return;

    const auto z = zones (faceLayout());
    const auto font = boldFaceFont (9.0f);

    if (freezeHover)
    {
        g.setColour (PelPalette::panelHi.withAlpha (0.45f));
        g.fillRoundedRectangle (z.freezeChip.toFloat(), 4.0f);
    }

    drawFaceText (g, "FREEZE", z.freezeChip, font, frozen ? sgOrange : PelPalette::textDim, juce::Justification::centred);

    if (enhancedHover)
    {
        g.setColour (PelPalette::panelHi.withAlpha (0.45f));
        g.fillRoundedRectangle (z.enhancedChip.toFloat(), 4.0f);
    }

    drawFaceText (g, "ENHANCED", z.enhancedChip, font, enhanced ? PelPalette::accent : PelPalette::textDim,
                  juce::Justification::centred);
}

// Stores the pointer and one flag per chip; painting reads them later. The layout is worked out
// anew on each move, so the flags match a face that has just been resized or switched.
void SpectrogramGraph::mouseMove (const juce::MouseEvent& e)
{
    cursor = e.getPosition();
    const auto z = zones (faceLayout());
    freezeHover = z.freezeChip.contains (cursor);
    enhancedHover = z.enhancedChip.contains (cursor);
    pictureHover = z.pictureChip.contains (cursor);
    ridgeHover = z.ridgeChip.contains (cursor);
    underHover = z.underChip.contains (cursor);
    bandsHover = z.bandsChip.contains (cursor);
    notesHover = z.notesChip.contains (cursor);
    fullHover = z.fullChip.contains (cursor);
    repaint();
}

void SpectrogramGraph::mouseExit (const juce::MouseEvent&)
{
    // Only x is changed: -1 is the mark for "no pointer" that paintBareChips and paintCursor rely
    // on.
    cursor.x = -1;
    freezeHover = enhancedHover = pictureHover = ridgeHover = underHover = bandsHover = notesHover = fullHover = false;
    repaint();
}

// The three chips found in several layouts are tested first, then the view chips or the full
// mode's chips. State changes before the callback runs, so the callback receives the new value.
void SpectrogramGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto z = zones (faceLayout());

    if (z.freezeChip.contains (p))
    {
        frozen = ! frozen;

        if (onFreeze)
            onFreeze (frozen);

        repaint();
    }
    else if (z.enhancedChip.contains (p))
    {
        enhanced = ! enhanced;

        if (onEnhanced)
            onEnhanced (enhanced);

        repaint();
    }
    else if (z.fullChip.contains (p))
    {
        // Switching full changes the whole layout, so the zones worked out above no longer apply
        // after this line and must not be used again.
        full = ! full;

        if (onFull)
            onFull (full);

        repaint();
    }
    else if (z.viewChips)
    {
        // Choosing the current picture again skips the repaint but still calls onPicture.
        const auto choosePicture = [this] (Picture chosen)
        {
            if (picture != chosen)
            {
                picture = chosen;
                repaint();
            }

            if (onPicture)
                onPicture (picture);
        };
        const auto chooseUnder = [this] (Under chosen)
        {
            setUnder (chosen);

            if (onUnder)
                onUnder (under);
        };

        if (z.pictureChip.contains (p))
            choosePicture (Picture::tape);
        else if (z.ridgeChip.contains (p))
            choosePicture (Picture::ridge);
        else if (z.underChip.contains (p))
            chooseUnder (Under::off);
        else if (z.bandsChip.contains (p))
            chooseUnder (Under::bands);
        else if (z.notesChip.contains (p))
            chooseUnder (Under::notes);
    }
    else if (full)
    {
        // In full mode the same rectangles act as switches: the picture chip flips between the two
        // pictures.
        if (z.pictureChip.contains (p))
        {
            picture = picture == Picture::ridge ? Picture::tape : Picture::ridge;
            repaint();

            if (onPicture)
                onPicture (picture);
        }
        else if (z.underChip.contains (p))
        {
            // Cycles off, bands, notes and back to off. The callback reads under afterwards, so
            // setUnder has to come first.
            setUnder (under == Under::off ? Under::bands : (under == Under::bands ? Under::notes : Under::off));

            if (onUnder)
                onUnder (under);
        }
    }
}

void SpectrogramGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto z = zones (faceLayout());

    // JUCE also sends mouseDown for both clicks, so a double click on FREEZE has already toggled
    // it twice and must not zoom as well.
    if (onZoom && ! z.freezeChip.contains (p) && ! z.enhancedChip.contains (p) && ! z.fullChip.contains (p)
        && ! z.pictureChip.contains (p) && ! z.underChip.contains (p))
        onZoom();
}

// Looks up the tip with the same zones the mouse handlers use. The chips come before the picture
// because in full mode they lie on top of it.
juce::String SpectrogramGraph::tooltipAt (juce::Point<int> p) const
{
    const auto f = faceLayout();
    const auto z = zones (f);

    if (z.freezeChip.contains (p))
        return sgTipFreeze();

    if (z.enhancedChip.contains (p))
        return "Enhanced\nFrequency-reassigned analysis: a harmonic renders as a one-bin thread instead of a "
               "window-blurred band. Off = the classic FFT view.";

    if (z.fullChip.contains (p))
        return full ? juce::String (juce::CharPointer_UTF8 ("Panel\nBring the glass rail back \xe2\x80\x94 the live slice and the readouts beside the picture."))
                    : juce::String ("Full\nDrop the rail and lay the readouts over the picture as glass. The biggest picture per pixel.");

    if (z.pictureChip.contains (p))
        return z.viewChips ? "Tape\nThe waterfall flat and measurable: bars along the top, the notes down the side, and the "
                             "loudest partial of every column traced as one thread."
                           : "Picture\nTAPE (flat and measurable) or RIDGE (the last twelve seconds in perspective). Click to "
                             "switch (also view.spectrogram_view).";

    if (z.ridgeChip.contains (p))
        return "Ridge\nThe last twelve seconds in perspective: the newest spectrum is the lit ridge at the front, older "
               "columns recede into the dark.";

    if (z.underChip.contains (p))
        return z.viewChips ? juce::String (juce::CharPointer_UTF8 ("Off\nNo drawer \xe2\x80\x94 the picture takes the whole face."))
                           : juce::String ("Under\nThe drawer below the picture: BANDS (the eight band histories the agent itself "
                                           "reads) or NOTES (the chroma tape and the key). Click to cycle.");

    if (z.bandsChip.contains (p))
        return juce::String (juce::CharPointer_UTF8 ("Bands\nThe eight band histories plus momentary LUFS over the last minute, "
                                                     "with each lane's mean and max \xe2\x80\x94 the same rows track.spectrogram "
                                                     "hands the agent."));

    if (z.notesChip.contains (p))
        return "Notes\nA lane per pitch class: which notes have been sounding, and the key they add up to.";

    if (f.pictureArea.contains (p))
        return "Spectrogram\nTime runs left to right (played audio, so a stopped transport holds the picture), frequency "
               "bottom to top. Hover to read frequency, note, cents, level and bar.";

    // An empty string makes JUCE show no tip, which is the case over the drawer and the rail's
    // readouts.
    return {};
}

juce::String SpectrogramGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String SpectrogramGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

}
