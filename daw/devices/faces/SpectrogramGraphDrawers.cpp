// The spectrogram face's readouts: the BANDS drawer (the band histories and momentary
// loudness the assistant reads), the NOTES drawer (the chroma tape and the key), the glass
// rail with the live slice, and the glass overlay of the full-picture mode.
#include "SpectrogramGraph.h"

#include "FacePainters.h"
#include "FaceReadouts.h"
#include "FaceText.h"

#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour sgdInk { 0xffe8ecef };
    const juce::Colour sgdOrange { 0xffe8913a };
    const juce::Colour sgdTeal { 0xff53dac2 };
    const juce::Colour sgdDeepBlue { 0xff1d3a5e };
    // The dash is built from its code point because juce::String expects plain ASCII from a narrow
    // literal.
    const juce::String sgdDash = juce::String::charToString ((juce::juce_wchar) 0x2014);

    /** The peak frequency as the readouts write it: "4.52K" from 1 kHz, else whole hertz. */
    juce::String sgdPeakText (double hz)
    {
        // The branch tests the unrounded value: 4520 gives "4.52K", 440.4 gives "440", and 999.7
        // rounds to "1000" without turning into "1.00K".
        return hz >= 1000.0 ? juce::String (hz / 1000.0, 2) + "K" : juce::String (juce::roundToInt (hz));
    }

    /** The last loudness row with one decimal while the BANDS drawer holds rows, else a dash. */
    juce::String sgdLufsText (const SpectrogramGraph& face)
    {
        // The empty test comes first so that back() is not reached on an empty vector. With NOTES
        // or no drawer chosen the result is a dash even if rows are still held.
        return ! face.lufsRows.empty() && face.under == SpectrogramGraph::Under::bands
                   ? juce::String (face.lufsRows.back(), 1)
                   : sgdDash;
    }

    juce::Font sgdFont (float height, bool bold) { return bold ? boldFaceFont (height) : juce::Font (height); }
}

// Writes the caption into the strip between picture and drawer. faceLayout leaves up to 10 pixels
// there in the panel layout but at most 2 in the full one, so the 7 pixel test drops the caption
// in full mode.
void SpectrogramGraph::drawerCaption (juce::Graphics& g, const Face& f, const juce::String& text)
{
    const int gap = f.drawerArea.getY() - f.pictureArea.getBottom();

    if (gap <= 7)
        return;

    drawFaceText (g, text, { f.drawerArea.getX() + 4, f.pictureArea.getBottom(), f.drawerArea.getWidth() - 8, gap },
                  sgdFont (8.0f, true), PelPalette::textFaint, juce::Justification::centredLeft);
}

// Draws nine stacked lanes, eight bands and then loudness, with the oldest row at the left and the
// newest at the right edge of the plot. From 360 pixels up, the right side is given over to a mean
// and a maximum per lane.
void SpectrogramGraph::paintBands (juce::Graphics& g, const Face& f)
{
    const auto d = f.drawerArea;
    const int x = d.getX(), y = d.getY(), w = d.getWidth(), h = d.getHeight();
    g.setColour (kFloorCol);
    g.fillRect (d);
    // The middle dot is written as UTF-8 bytes, so the literal has to go through CharPointer_UTF8
    // to be decoded as one character.
    drawerCaption (g, f, juce::String (juce::CharPointer_UTF8 ("BANDS  \xc2\xb7  WHAT THE AGENT READS")));

    const int n = (int) lufsRows.size();
    const bool stats = w >= 360;
    // The 76 pixels hold both number columns: the mean spans P + 4 to P + 38 and the maximum P +
    // 40 to P + 72, leaving 4 at the edge.
    const int P = stats ? w - 76 : w;

    // One row is not enough for a curve, and the x formula below divides by n - 1, so this return
    // has to stay ahead of the lanes.
    if (n <= 1)
    {
        drawFaceText (g, "no played audio yet", { x, y, P, h }, sgdFont (9.0f, false), PelPalette::textFaint,
                      juce::Justification::centred);
        return;
    }

    // faceLayout gives a drawer at least 54 pixels, so a lane is at least 6 high and the 4 pixels
    // of padding taken from it below still leave room for the curve.
    const float e = (float) h / 9.0f;
    // The numbers cover the last 40 rows at most, while the curve shows every row. With 100 rows
    // the sums start at row 60; with 25 they start at 0.
    const int from = juce::jmax (n - 40, 0);

    for (int lane = 0; lane < 9; ++lane)
    {
        const float top = (float) y + (float) lane * e;
        const bool lufs = lane == 8;
        // bandRows is one flat list with eight values per row, so row 3 of lane 2 is at index 26.
        // It must hold eight values for every entry of lufsRows, since n comes from lufsRows
        // alone.
        const auto value = [&] (int row) { return lufs ? lufsRows[(size_t) row] : bandRows[(size_t) row * 8 + (size_t) lane]; };

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawHorizontalLine ((int) (top + e) - 1, (float) x, (float) (x + P));

        juce::Path curve;

        for (int k = 0; k < n; ++k)
        {
            const float v = value (k);
            // Bands map -70 to -10 onto 0 to 1, loudness maps -30 to -6. A band at -40 and a
            // loudness of -18 both land at 0.5; anything outside is held at the lane's edge.
            const float norm = juce::jlimit (0.0f, 1.0f, lufs ? (v + 30.0f) / 24.0f : (v + 70.0f) / 60.0f);
            // The curve keeps 2 pixels clear at both lane edges: a norm of 0 gives top + e - 2 and
            // a norm of 1 gives top + 2.
            const juce::Point<float> p ((float) x + (float) k / (float) (n - 1) * (float) P, (top + e - 2.0f) - (e - 4.0f) * norm);

            if (k == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }

        const auto curveColour = lufs ? sgdOrange.withAlpha (0.95f) : sgdInk.withAlpha (0.75f);
        g.setColour (curveColour);
        g.strokePath (curve, juce::PathStrokeType (lufs ? 1.5f : 1.0f));

        drawFaceText (g, laneName (lane), { x + 4, (int) top, 52, (int) e }, sgdFont (juce::jmin (e * 0.5f, 8.0f), true),
                      lufs ? sgdOrange.withAlpha (0.8f) : PelPalette::textFaint, juce::Justification::centredLeft);

        if (stats)
        {
            double sum = 0.0, largest = -200.0;

            for (int k = from; k < n; ++k)
            {
                sum += value (k);
                largest = juce::jmax (largest, (double) value (k));
            }

            // This is a plain average of the decibel figures, not of the energy behind them.
            const double mean = n > from ? sum / (n - from) : 0.0;
            const auto statFont = sgdFont (juce::jmin (e * 0.62f, 9.0f), false);
            drawFaceText (g, juce::String (mean, 1), { x + P + 4, (int) top, 34, (int) e }, statFont,
                          curveColour.withAlpha (0.85f), juce::Justification::centredRight);
            drawFaceText (g, juce::String (largest, 1), { x + P + 40, (int) top, 32, (int) e }, statFont,
                          PelPalette::textFaint, juce::Justification::centredRight);
        }
    }

    if (stats)
    {
        // The headings stand above the drawer's top edge, in the same strip the caption uses, so
        // they take no height from the first lane.
        drawFaceText (g, "MEAN", { x + P + 4, y - 9, 34, 9 }, sgdFont (7.0f, true), PelPalette::textFaint,
                      juce::Justification::centredRight);
        drawFaceText (g, "MAX", { x + P + 40, y - 9, 32, 9 }, sgdFont (7.0f, true), PelPalette::textFaint,
                      juce::Justification::centredRight);
    }

    // The bright bar marks the present: the newest row of each curve ends at x + P.
    g.setColour (sgdInk.withAlpha (0.5f));
    g.fillRect (x + P - 2, y, 2, h);
}

// Draws the chroma history as twelve lanes with C at the bottom, the newest column at the right,
// then the lane names and the key on top. With fewer than two columns only the floor and the
// caption appear.
void SpectrogramGraph::paintNotes (juce::Graphics& g, const Face& f)
{
    const auto d = f.drawerArea;
    const int x = d.getX(), y = d.getY(), w = d.getWidth(), h = d.getHeight();
    const float B = (float) d.getBottom(), R = (float) d.getRight();
    g.setColour (kFloorCol);
    g.fillRect (d);
    drawerCaption (g, f, juce::String (juce::CharPointer_UTF8 ("NOTES  \xc2\xb7  CHROMA")));

    const int n = validColumns();

    if (n < 2)
        return;

    // Column width comes from the full capacity and not from n, so a short history fills from the
    // right at a constant scale. Drawn width is at least one pixel, which keeps columns narrower
    // than that from fading.
    const float colW = (float) w / (float) columns, drawW = juce::jmax (colW, 1.0f);
    const float laneH = (float) h / 12.0f;

    // Runs from the oldest column to the newest, so where columns are widened to a pixel the newer
    // one covers the older.
    for (int back = n - 1; back >= 0; --back)
    {
        const float cx = R - (float) (back + 1) * colW;
        const auto* row = chroma.data() + (size_t) slotBack (back) * 12;

        for (int k = 0; k < 12; ++k)
        {
            const float c = row[k];

            // Faint entries are skipped, which leaves the floor colour visible and saves a fill
            // for each of them.
            if (c < 0.1f)
                continue;

            // The power of 0.7 lifts middling values: 0.5 becomes about 0.616 and picks entry 156
            // instead of 127. The clamp keeps the index within 0 to 255 when c is above 1.
            g.setColour (juce::Colour (colourOfByte[(int) juce::jlimit (0.0f, 255.0f, std::pow (c, 0.7f) * 255.0f)]));
            // Lane k reaches from k to k + 1 lane heights above the bottom. The half pixel taken
            // off the height leaves a thin seam between neighbouring lanes.
            g.fillRect (cx, B - (float) (k + 1) * laneH, drawW, laneH - 0.5f);
        }
    }

    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    for (int k = 0; k < 12; ++k)
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawHorizontalLine ((int) (B - (float) k * laneH) - 1, (float) x, R);

        // Names need lanes of 7 pixels, which means a drawer at least 84 high. Below that only the
        // lane lines are drawn.
        if (laneH >= 7.0f)
        {
            const bool sharp = juce::String (names[k]).containsChar ('#');
            drawFaceText (g, names[k], { x + 3, (int) (B - (float) (k + 1) * laneH), 20, (int) laneH },
                          sgdFont (juce::jmin (laneH * 0.66f, 8.0f), true), sgdInk.withAlpha (sharp ? 0.3f : 0.62f),
                          juce::Justification::centredLeft);
        }
    }

    // The key is not asked for in drawers under 200 pixels wide. An empty answer means there is
    // nothing to show, and the box is left out with it.
    const auto key = w >= 200 ? keyEstimate() : juce::String();

    if (key.isNotEmpty())
    {
        // Starting at x + 24 keeps the box clear of the note names, which end at x + 23.
        const juce::Rectangle<int> box (x + 24, y + 3, 118, 15);
        g.setColour (PelPalette::panel.withAlpha (0.85f));
        g.fillRoundedRectangle (box.toFloat(), 3.0f);
        g.setColour (PelPalette::accent.withAlpha (0.45f));
        g.drawRoundedRectangle (box.toFloat(), 3.0f, 1.0f);
        phosphorText (g, key, box, 9.0f, sgdInk, juce::Justification::centred);
    }

    g.setColour (sgdInk.withAlpha (0.5f));
    g.fillRect ((int) R - 2, y, 2, h);
}

// Lays the rail out from the bottom up: the chips are fixed by zones(), the peak readout sits
// above them, and the live slice takes what is left below the rail's head. The chips and readouts
// are drawn even when the slice has no room.
void SpectrogramGraph::paintRail (juce::Graphics& g, const Face& f)
{
    const auto rail = f.railArea;
    const int x = rail.getX(), y = rail.getY(), w = rail.getWidth();
    paintGlassCard (g, rail);

    // Text sizes follow the rail's width within limits: a rail of 150 gives 8.25 for labels and 14
    // for the value, one of 230 gives 11 and 18.
    const float gs = juce::jlimit (8.0f, 11.0f, (float) w * 0.055f);
    const float u = juce::jlimit (14.0f, 18.0f, (float) w * 0.09f);
    const bool shortLabels = w < 100;
    const auto z = zones (f);

    chipCell (g, z.enhancedChip, shortLabels ? "ENH" : "ENHANCED", enhanced, enhancedHover, PelPalette::accent, juce::jmax (gs, 8.0f));
    chipCell (g, z.freezeChip, shortLabels ? "FRZ" : "FREEZE", frozen, freezeHover, sgdOrange, juce::jmax (gs, 8.0f));
    paintChips (g, z, false);

    // max_element returns the first of equal values, and index 0 is the highest frequency, so a
    // tie reads as the higher one.
    const int p = (int) (std::max_element (slice, slice + 44) - slice);
    // The 44 points are spaced evenly over three decades: index 43 is 20 Hz and index 0 is 20 kHz.
    const double F = 20.0 * std::pow (10.0, 3.0 * juce::jlimit (0.0, 1.0, 1.0 - p / 43.0));
    // A slice value of 1 stands for 0 dB and 0 for floorDb, linear in between.
    double levelDb = floorDb * (1.0 - slice[p]);

    if (std::abs (levelDb) < 0.05)
        levelDb = 0.0;   // full scale reads "0.0", not "-0.0"

    // T is the top of the highest chip row, so the readout moves down when the view chips are
    // absent.
    const int T = z.viewChips ? z.pictureChip.getY() : z.enhancedChip.getY();
    // The tilt and loudness boxes appear only in a rail of 100 or more with over 150 pixels
    // between its head and the chips; otherwise their height goes to the slice.
    const int tiltH = (w >= 100 && T > f.railHead.getBottom() + 150) ? 26 : 0;
    const int b = tiltH + (int) gs;
    // The block ends 2 pixels above the chips, since T - b - 42 plus b + 40 is T - 2.
    const int blockTop = T - b - 42, blockH = b + 40;
    const int labelH = juce::jmin (blockH, (int) gs + 3);
    drawFaceText (g, juce::String (juce::CharPointer_UTF8 ("PEAK \xc2\xb7 HZ")), { x, blockTop, w, labelH }, sgdFont (gs, false),
                  PelPalette::textFaint, juce::Justification::centred);

    // Each row takes its height out of rest, so the rows cannot run past the block. With gs 8, u
    // 14 and the boxes shown, the block is 74: label 11, value 20, note 9, leaving 34 for boxes of
    // 24.
    int rest = blockH - labelH, at = blockTop + labelH;
    const int valueH = juce::jmin (rest, (int) u + 6);
    phosphorText (g, sgdPeakText (F), { x, at, w, valueH }, u, sgdInk, juce::Justification::centred);
    at += valueH;
    rest -= valueH;
    const int noteH = juce::jmin (rest, juce::jmax ((int) (u - 5.0f), 9));
    phosphorText (g, noteName (F) + centsText (F) + "  " + juce::String (levelDb, 1), { x, at, w, noteH },
                  juce::jmax (u - 5.0f, 8.0f), PelPalette::accent.withAlpha (0.9f), juce::Justification::centred);
    at += noteH;
    rest -= noteH;

    if (tiltH > 0)
    {
        const int boxH = juce::jmin (juce::jmax (rest, 0), 24);
        const int m = juce::jmax (w - 12, 0);
        const int k = juce::jmin (m, m / 2 - 2);
        const juce::Rectangle<int> tiltBox (x + 6, at, k, boxH), lufsBox (x + 6 + k, at, m - k, boxH);
        const auto labelFont = sgdFont (juce::jmax (gs - 1.5f, 7.0f), false);
        const float valueSize = juce::jmax (gs + 0.5f, 8.0f);

        for (const auto& box : { tiltBox, lufsBox })
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRoundedRectangle (box.toFloat(), 3.0f);
        }

        drawFaceText (g, "BAND TILT", tiltBox.withHeight (9), labelFont, PelPalette::textFaint, juce::Justification::centred);
        drawFaceText (g, "LUFS", lufsBox.withHeight (9), labelFont, PelPalette::textFaint, juce::Justification::centred);
        const auto tiltText = bandTiltValid ? juce::String (bandTilt, 1) : sgdDash;
        phosphorText (g, tiltText, tiltBox.withTrimmedTop (8), valueSize,
                      bandTiltValid && bandTilt < -6.0f ? sgdOrange : sgdInk, juce::Justification::centred);
        phosphorText (g, sgdLufsText (*this), lufsBox.withTrimmedTop (8), valueSize, sgdInk, juce::Justification::centred);
    }

    // The live slice: the highest frequency at the top, the level growing to the right.
    const int plotBottom = T - b - 46;
    // The jmin keeps the top from passing the bottom in a short rail, so the height is never
    // negative and the test below can reject it.
    const int plotTop = juce::jmin (plotBottom, y + f.railHead.getHeight() + 2);

    if (plotBottom - plotTop < 40 || columnsSeen == 0)
        return;

    const float X = (float) (x + (shortLabels ? 5 : 8));
    const float W = (float) (shortLabels ? w - 10 : juce::jmax (w - 16, 0));
    const float top = (float) plotTop, height = (float) (plotBottom - plotTop);
    const juce::Rectangle<float> plot (X, top, W, height);
    // Maps a point to the plot with index 0 at the top. The factor 1.02 makes values from about
    // 0.981 up touch the right edge, where the clamp holds them.
    const auto pointOf = [&] (const float* values, int j)
    {
        return juce::Point<float> (X + juce::jlimit (0.0f, 1.0f, 1.02f * values[j]) * W, top + (float) j / 43.0f * height);
    };

    {
        // The clip lasts only for this block, so the frame drawn after it is not cut at its outer
        // half.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plot.getSmallestIntegerContainer());

        juce::Path hold;
        hold.startNewSubPath (pointOf (sliceHold, 0));

        for (int j = 1; j < 44; ++j)
            hold.lineTo (pointOf (sliceHold, j));

        g.setColour (PelPalette::textFaint.withAlpha (0.45f));
        g.strokePath (hold, juce::PathStrokeType (1.0f));

        juce::Path live;
        live.startNewSubPath (pointOf (slice, 0));

        // Each point is the control of a curve that ends midway to the next, which rounds the
        // trace. The loop stops at 42 because it reads j + 1; the last point is joined by a
        // straight line.
        for (int j = 1; j <= 42; ++j)
        {
            const auto c = pointOf (slice, j), next = pointOf (slice, j + 1);
            live.quadraticTo (c, (c + next) / 2.0f);
        }

        live.lineTo (pointOf (slice, 43));
        // The fill works on a copy closed along the left edge. The live path stays open, so its
        // stroke does not run down that edge.
        juce::Path area (live);
        area.lineTo (X, top + height);
        area.lineTo (X, top);
        area.closeSubPath();

        // The gradient runs only sideways, so a colour stands for a level and is the same at every
        // frequency.
        juce::ColourGradient fill (sgdDeepBlue.withAlpha (0.55f), X, 0.0f, sgdOrange.withAlpha (0.55f), X + W, 0.0f, false);
        fill.addColour (0.45, PelPalette::accent.withAlpha (0.4f));
        fill.addColour (0.72, sgdTeal.withAlpha (0.45f));
        g.setGradientFill (fill);
        g.fillPath (area);
        g.setColour (sgdInk.withAlpha (0.85f));
        g.strokePath (live, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const float py = top + (float) p / 43.0f * height;
        g.setColour (PelPalette::accent.withAlpha (0.3f));
        g.drawLine (X + 2.0f, py, X + W - 2.0f, py, 1.0f);
        // The dot uses the measured value, while the rounded curve cuts inside a peak, so the dot
        // can sit a little to the right of the line.
        const auto dot = pointOf (slice, p);
        g.setColour (sgdOrange.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (dot));
        g.setColour (sgdOrange.withAlpha (0.95f));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot));
    }

    g.setColour (PelPalette::accent.withAlpha (0.25f));
    g.drawRoundedRectangle (plot, 2.0f, 1.0f);
}

// Lays the readouts over the picture in full mode. W is the width still free: the slice at the
// right edge narrows it, and the cards are then placed from its right end.
void SpectrogramGraph::paintHud (juce::Graphics& g, const Face& f)
{
    const auto pic = f.pictureArea;
    const int x = pic.getX(), y = pic.getY(), w = pic.getWidth(), h = pic.getHeight();
    const bool wide = f.wide;
    int W = w;

    if (picture == Picture::tape)
    {
        const int s = wide ? 96 : 38;

        // The slice is left out until a column has arrived, and in pictures no wider than twice
        // its own width, 192 or 76 pixels. W then stays at the full width.
        if (columnsSeen > 0 && w > 2 * s)
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRect (x + w - s, y, s, h);
            juce::Path path;
            path.startNewSubPath ((float) (x + w), (float) y);

            // The same 44 points as on the rail, but growing leftwards from the right edge.
            for (int j = 0; j < 44; ++j)
                path.lineTo ((float) (x + w) - juce::jlimit (0.0f, 1.0f, slice[j]) * (float) s, (float) y + (float) j / 43.0f * (float) h);

            path.lineTo ((float) (x + w), (float) (y + h));
            path.closeSubPath();
            g.setGradientFill (juce::ColourGradient (PelPalette::accent.withAlpha (0.1f), (float) (x + w - s), 0.0f,
                                                     sgdInk.withAlpha (0.55f), (float) (x + w), 0.0f, false));
            g.fillPath (path);
            g.setColour (sgdInk.withAlpha (0.8f));
            g.strokePath (path, juce::PathStrokeType (1.0f));
            W = w - s;
        }

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (x, y, wide ? 42 : 20, h);
        const char* const names[] = { "100", "1k", "10k" };
        // Heights are log10(hz / 20) / 3, the scale the picture uses: for 100 Hz that is 0.69897 /
        // 3 = 0.23299. Changing the frequency range means recomputing them.
        const float heights[] = { 0.23299f, 0.56632334f, 0.89965665f };

        for (int i = 0; i < 3; ++i)
            drawFaceText (g, names[i], { x, (int) ((float) (y + h) - heights[i] * (float) h) - 10, wide ? 38 : 16, 10 },
                          sgdFont (wide ? 9.5f : 7.5f, false), sgdInk.withAlpha (0.8f), juce::Justification::centredRight);
    }

    const juce::Rectangle<int> card = wide ? juce::Rectangle<int> (x + W - 204, y + 12, 190, 84)
                                           : juce::Rectangle<int> (x + W - 101, y + 5, 96, 44);
    paintGlassCard (g, card);
    const int inset = wide ? 10 : 5, textW = wide ? 170 : 86;
    drawFaceText (g, juce::String (juce::CharPointer_UTF8 ("PEAK \xc2\xb7 HZ")),
                  { card.getX() + inset, y + (wide ? 19 : 9), textW, wide ? 11 : 8 }, sgdFont (wide ? 8.5f : 6.5f, true),
                  PelPalette::textFaint, juce::Justification::centredLeft);
    const juce::Rectangle<int> valueBox (card.getX() + inset, y + (wide ? 30 : 17), textW, wide ? 34 : 20);
    // Without a slice the value is a dash and the note line is dropped, so no pitch is named for
    // an empty display.
    const bool live = hasSlice();
    const double hz = peakHz();
    phosphorText (g, live ? sgdPeakText (hz) : sgdDash, valueBox, wide ? 30.0f : 17.0f, sgdInk, juce::Justification::centredRight);

    if (live)
        phosphorText (g, noteName (hz) + centsText (hz), { valueBox.getX(), valueBox.getBottom(), textW, wide ? 14 : 8 },
                      wide ? 11.0f : 8.0f, PelPalette::accent.withAlpha (0.9f), juce::Justification::centredLeft);

    if (wide)
    {
        // The card is 190 wide and starts 202 to the left, which leaves 12 pixels between the two.
        const juce::Rectangle<int> lufsCard (card.getX() - 202, card.getY(), 190, 84);
        paintGlassCard (g, lufsCard);
        drawFaceText (g, juce::String (juce::CharPointer_UTF8 ("LUFS \xc2\xb7 M")), { lufsCard.getX() + 10, lufsCard.getY() + 7, 170, 11 },
                      sgdFont (8.5f, true), PelPalette::textFaint, juce::Justification::centredLeft);
        phosphorText (g, sgdLufsText (*this), { lufsCard.getX() + 10, lufsCard.getY() + 18, 170, 34 }, 26.0f, sgdInk,
                      juce::Justification::centredRight);
        phosphorText (g, "band tilt " + (bandTiltValid ? juce::String (bandTilt, 1) : sgdDash) + " dB/oct",
                      { lufsCard.getX() + 10, lufsCard.getY() + 52, 170, 14 }, 10.0f, PelPalette::textDim,
                      juce::Justification::centredLeft);
    }

    // The chips come last so that they stay on top of the glass.
    paintChips (g, zones (f), true);
}

}
