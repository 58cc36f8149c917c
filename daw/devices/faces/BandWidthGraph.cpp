/*
 * Draws and drives the face of a band-limited stereo width control: the band on a log frequency
 * axis, a width dial, and a vectorscope with correlation read-outs. A pure layout function turns
 * bounds and the hero flag into rectangles, and painting, hit tests, tooltips and the deck's slot
 * each ask for that layout anew, so they agree without stored geometry. New values come in through
 * setBand, setGonio and setBackdrop, which store them and repaint just the part they touch. Mouse
 * work goes out through callbacks: a ruler click reports a preset key, and a lens drag changes the
 * edges here and reports them through onEdges. While a drag runs, dragMode makes setBand ignore
 * values from outside.
 */
#include "BandWidthGraph.h"

#include "FacePainters.h"
#include "FaceText.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

// Both name lists, bwBandKeys and the segments between neighbouring kBwFaceEdges entries share one
// index from 0 to 7, so a change of order or count has to be made in all of them. Eight segments
// read nine edges.
const char* const kBwFaceLong[8] = { "SUB", "BASS", "LOW MID", "MID", "HIGH MID", "PRESENCE", "BRILLIANCE", "AIR" };
const char* const kBwFaceShort[8] = { "SUB", "BASS", "LO MID", "MID", "HI MID", "PRES", "BRIL", "AIR" };

namespace
{
    const juce::Colour bwPale { 0xffe8ecef };
    const juce::Colour bwRed { 0xffe5564e };
    const juce::Colour bwAmber { 0xffe8913a };
    const juce::Colour bwWell { 0xff07090b };
    // The keys onPreset is called with. "custom", which a lens drag sets, is deliberately not
    // among them.
    const char* const bwBandKeys[8] = { "sub", "bass", "low_mid", "mid", "high_mid", "presence", "brilliance", "air" };

    // Pixel measures of one roomy tier. The rows of bwTiers are filled by position, so a new
    // member needs its value at the same place in both. The members ending in Max are caps: the
    // piece takes a share of its card and stops growing there.
    struct BwTier
    {
        int pad, gap, head, ruler, readout, caption, dialGap, ringPad, reserve, offset, cardMax, seatMax, edgeMax,
            stereoRow, corrMax, lampMax, widthW, widthH;
    };

    constexpr BwTier bwTiers[2] = {
        { 6, 6, 18, 24, 20, 12, 30, 12, 30, -4, 240, 104, 68, 22, 54, 84, 76, 20 },
        { 10, 8, 20, 30, 28, 14, 42, 16, 44, -8, 470, 130, 88, 30, 70, 118, 104, 28 },
    };

    bool bwHas (juce::Rectangle<int> r) { return r.getWidth() > 0 && r.getHeight() > 0; }

    // Text with bytes above 127 has to be marked as UTF-8 for juce::String, whose plain char
    // pointer constructor expects ASCII. The middle dot, dashes, minus and times signs on this
    // face go through here.
    juce::String bwUtf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // Degrees run clockwise from straight up, because x takes the sine and y, which grows
    // downwards, subtracts the cosine. 0 is the top, 90 the right, 225 the lower left.
    juce::Point<float> bwPolar (juce::Point<float> centre, float radius, float degrees)
    {
        const float t = juce::degreesToRadians (degrees);
        return { centre.x + radius * std::sin (t), centre.y - radius * std::cos (t) };
    }

    // Fills the small tier: dial on the left, one card on the right. The lens, the stereo card and
    // both head lines are not assigned and stay empty, which is what bwHas tests for; an empty
    // lens also means there is nothing to grab or drag in this tier.
    void bwCompactLayout (BwFaceLayout& l, int X, int Y, int W, int H)
    {
        const int Wc = juce::jmax (W - 12, 0), Hc = juce::jmax (H - 8, 0);
        const int DW = juce::jmin (Wc / 3, 140), g = juce::jmin (Wc - DW, 4);
        // With H = 180, Hc is 172 and (172 - 64) * 0.36 gives 38, inside the 28 to 42 limits. The
        // spare height is then (172 - 76 - 61) / 2 = 17, which puts the centre 38 + 25 + 17 = 80
        // below Y.
        const int R = juce::jlimit (28, 42, (int) ((Hc - 64) * 0.36));
        l.dialRadius = (float) R;
        l.scaleRadius = (float) (R + 9);
        const int cx = X + 6 + DW / 2, cy = Y + R + 25 + juce::jmax ((Hc - 2 * R - 61) / 2, 0);
        l.dialCentre = { (float) cx, (float) cy };
        l.dial = { cx - R, cy - R, 2 * R, 2 * R };
        l.widthCell = { cx - 32, cy + R + 12, 64, 16 };
        l.widthCaption = { cx - 50, cy + R + 30, 100, 10 };

        l.bandCard = { X + 6 + DW + g, Y + 4, Wc - DW - g, Hc };
        const int ix = l.bandCard.getX() + 6, iy = Y + 8;
        const int IW = juce::jmax (l.bandCard.getWidth() - 12, 0), IH = juce::jmax (H - 16, 0);
        l.ruler = { ix, iy, IW, juce::jmin (IH, 22) };
        // Height is handed out in order: ruler, gap, bottom row, and the rest U to the scope area.
        // Each jmin takes no more than is left, so a face that is too low gives zero heights
        // rather than negative ones. For H = 180 that is 22, 4, 27 and 111.
        const int space = juce::jmin (IH - l.ruler.getHeight(), 4);
        const int rest = IH - l.ruler.getHeight() - space;
        const int BH = juce::jmin (rest, 27);
        const int U = rest - BH;
        const int rowTop = iy + l.ruler.getHeight() + space + U;

        const int half = juce::jmin (IW / 2, 110);
        l.chooserSeat = { ix, rowTop + 2, half, 18 };
        const int edgeSpace = juce::jmin (IW - half, 6);
        const int ax = ix + half + edgeSpace, aw = IW - half - edgeSpace;
        // The two edge cells are laid from the right, 4 px apart. With aw = 82 each is 41 - 2 = 39
        // wide, and 39 + 4 + 39 fills the 82 exactly; at 54 - 2 = 52 they stop growing and the
        // spare room stays on their left.
        const int cellW = juce::jmax (0, juce::jmin (aw / 2, 54) - 2);
        l.hiCell = { ax + aw - cellW, rowTop, cellW, juce::jmin (16, BH) };
        l.loCell = { l.hiCell.getX() - 4 - cellW, rowTop, cellW, juce::jmin (16, BH) };
        const int capH = juce::jmax (0, juce::jmin (BH - 16, 9));
        l.loCaption = { l.loCell.getX(), rowTop + BH - capH, cellW, capH };
        l.hiCaption = { l.hiCell.getX(), rowTop + BH - capH, cellW, capH };

        const int Ur = U - juce::jmin (U, 4);
        const int side = juce::jmin (half, Ur);
        l.scope = { ix, iy + l.ruler.getHeight() + space, juce::jmin (side, IW), side };
        const int sx = l.scope.getRight() + juce::jmin (IW - l.scope.getWidth(), 8);
        const int sw = juce::jmax (0, IW - (sx - ix));
        l.corrBar = { sx, l.scope.getY(), sw, juce::jmin (Ur, 18) };
        // What is left beside the scope under the correlation bar goes first to the lamp, then to
        // the number. With Ur = 107 the bar takes 18 and a gap of 4, leaving 85; lamp and gap take
        // 22, leaving 63, enough for the 16 px number cell. Below 16 the cell stays empty and
        // paint skips it.
        int left = Ur - l.corrBar.getHeight() - 4;
        l.lamp = { sx, l.corrBar.getBottom() + 4, sw, juce::jmax (0, juce::jmin (left, 18)) };
        left -= l.lamp.getHeight() + 4;

        if (left >= 16)
        {
            const int cw = juce::jmin (sw, 64);
            l.corrCell = { sx + (sw - cw) / 2, l.lamp.getBottom() + 4, cw, 16 };
        }
    }

    // Fills the roomy tiers: band card left, dial in the middle, stereo card right. It must be
    // called with tier 1 or 2, since tier - 1 indexes bwTiers.
    void bwWideLayout (BwFaceLayout& l, int X, int Y, int W, int H)
    {
        const auto& t = bwTiers[l.tier - 1];
        const int c = t.pad, c2 = t.pad + 2, G = t.gap;
        const int x0 = X + c2, y0 = Y + c, iw = W - 2 * c2, ih = H - 2 * c;
        const int R = l.tier == 1 ? juce::jlimit (34, 56, (int) ((ih - 80) * 0.32)) : juce::jlimit (44, 118, (int) ((ih - 110) * 0.36));
        l.dialRadius = (float) R;
        l.scaleRadius = (float) (R + t.ringPad);

        // The card width is half of what the dial with its ring and reserve leaves over, held
        // between 120 and cardMax. A 600 x 240 face in tier 1 has iw = 584 and R = 47, so (584 - 2
        // * 89) / 2 - 4 = 199. The stereo card gets the same width or whatever remains.
        const int K = juce::jmin (juce::jmax (t.offset + (iw - 2 * (t.reserve + R + t.ringPad)) / 2, 120), t.cardMax);
        l.bandCard = { x0, y0, juce::jmax (0, juce::jmin (K, iw)), ih };
        const int stereoW = juce::jmax (0, juce::jmin (iw - l.bandCard.getWidth(), K));
        l.stereoCard = { x0 + iw - stereoW, y0, stereoW, ih };

        // The dial is centred in the gap between the cards, so it stays in the middle of the face
        // even when the cards stop at their cap.
        const int cx = l.bandCard.getRight() + (l.stereoCard.getX() - l.bandCard.getRight()) / 2;
        // lift is the room above the dial's centre for the ring and its words. The height not
        // needed above or below is halved: for H = 240 in tier 1, ih is 228, lift 77 and the lower
        // part 109, so (228 - 109 - 77 - 2) / 2 = 20 px are added on top.
        const int lift = (t.ruler - 6) + R + t.ringPad;
        const int cy = y0 + lift + juce::jmax ((ih - (t.dialGap + t.caption + t.readout + R) - lift - 2) / 2, 0);
        l.dialCentre = { (float) cx, (float) cy };
        l.dial = { cx - R, cy - R, 2 * R, 2 * R };
        l.widthCell = { cx - t.widthW / 2, cy + R + t.dialGap, t.widthW, t.widthH };
        l.widthCaption = { cx - 60, l.widthCell.getBottom() + 2, 120, t.caption };

        // The band card: head and chooser seat, lens, ruler, edge readouts and captions.
        const int lx = x0 + c2, LW = l.bandCard.getWidth() - 2 * c2;
        const int seat = juce::jmin (LW / 2, t.seatMax);
        l.bandHead = { lx, y0 + G, LW - juce::jmin (LW, seat), t.head };
        l.chooserSeat = { l.bandHead.getRight(), y0 + G + (l.tier == 2 ? 1 : 0), seat, 18 };
        // From here the card is built upwards from its foot: captions, read-outs, ruler. The lens
        // then takes the height left under the head, so it alone grows with the face: 106 px at H
        // = 220 and 126 px at H = 240 in tier 1.
        const int capY = y0 + ih - G - t.caption;
        l.loCaption = { lx, capY, LW / 2, t.caption };
        l.hiCaption = { lx + LW / 2, capY, LW - LW / 2, t.caption };
        const int readTop = capY - 2 - t.readout;
        const int cellW = juce::jmin (LW / 2 - 6, t.edgeMax);
        l.loCell = { lx + (LW / 2 - cellW) / 2, readTop, cellW, t.readout };
        l.hiCell = { lx + LW / 2 + (l.hiCaption.getWidth() - cellW) / 2, readTop, cellW, t.readout };
        l.ruler = { lx, readTop - G - t.ruler, LW, t.ruler };
        const int lensY = y0 + G + t.head + 2;
        l.lens = { lx, lensY, LW, juce::jmax (0, l.ruler.getY() - G - lensY) };

        // The stereo card: head, scope and the bottom row of bar, read-out and lamp.
        const int rx = l.stereoCard.getX() + c2, RW = juce::jmax (stereoW - 2 * c2, 0);
        const int height = juce::jmax (ih - 2 * G, 0), top = y0 + G;
        l.stereoHead = { rx, top, RW, juce::jmin (height, t.head) };
        const int bh = juce::jmin (height - l.stereoHead.getHeight(), t.stereoRow);
        const int rowY = top + height - bh;
        const int A = rowY - l.stereoHead.getBottom();
        l.scope = { rx + 2, l.stereoHead.getBottom() + 2, juce::jmax (stereoW - 2 * c2, 4) - 4, juce::jmax (A - juce::jmin (A, c) - 4, 0) };

        // The row is shared out from the right: lamp, gap, number, gap, and the bar gets the rest.
        // With RW = 183 in tier 1 the lamp is 61, the number 116 / 3 = 38 and the bar 72, and 72 +
        // 6 + 38 + 6 + 61 makes 183 again.
        const int lampW = juce::jmin (RW / 3, t.lampMax);
        l.lamp = { rx + RW - lampW, rowY, lampW, bh };
        int left = RW - lampW;
        left -= juce::jmin (left, G);
        const int corrW = juce::jmin (left / 3, t.corrMax);
        l.corrCell = { rx + left - corrW, rowY, corrW, bh };
        left -= corrW;
        left -= juce::jmin (left, G);
        l.corrBar = { rx, rowY, left, bh };
    }
}

// Place of a frequency on the log axis, 0 at 20 Hz and 1 at 20 kHz, a third per decade: 200 Hz
// gives 0.333, 2 kHz gives 0.667. Values under 20, zero and negatives included, return 0 before
// the logarithm is taken, and values over 20 kHz are held to 1.
double bwFaceFrac (double hz)
{
    return hz < 20.0 ? 0.0 : std::log10 (juce::jmin (hz, 20000.0) / 20.0) / 3.0;
}

juce::String bwFaceFreq (double hz)
{
    // The range is chosen before rounding: 440.4 reads "440", 2500 reads "2.5K", and 12500 goes on
    // to the trimmed form below.
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz));

    if (hz < 10000.0)
        return juce::String (hz / 1000.0, 1) + "K";

    auto text = juce::String (hz / 1000.0, 5);   // at most six significant digits from 10K up

    // The zeros have to go before the point: "16.00000" becomes "16." and then "16". The point
    // stops the first trim, so 20 kHz keeps its own zero; without a point in the text, trimming
    // would turn "20" into "2".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text + "K";
}

BwFaceLayout bwFaceLayout (juce::Rectangle<int> bounds, bool hero)
{
    BwFaceLayout l;
    const int X = bounds.getX(), Y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    // Tier 2 needs the zoom view as well as 560 x 220. A large face outside the zoom view stays in
    // tier 1, and so does a zoomed one only 500 wide; anything lower than 220 or narrower than 440
    // gets the compact layout.
    l.tier = (H >= 220 && W >= 560 && hero) ? 2 : ((H >= 220 && W >= 440) ? 1 : 0);

    if (l.tier == 0)
        bwCompactLayout (l, X, Y, W, H);
    else
        bwWideLayout (l, X, Y, W, H);

    return l;
}

BandWidthGraph::BandWidthGraph()
{
    setInterceptsMouseClicks (true, false);
    // An opaque component promises to cover its whole area, as nothing behind it is drawn. paint
    // therefore begins with the frame over the full local bounds.
    setOpaque (true);
}

// Worked out afresh on each call from the current size and hero, so a resize or a change of view
// leaves no old rectangles behind.
BwFaceLayout BandWidthGraph::layout() const { return bwFaceLayout (getLocalBounds(), hero); }

juce::Rectangle<int> BandWidthGraph::comboSeat() const { return layout().chooserSeat; }

int BandWidthGraph::bandIndex() const { return bandwidthspec::labelIndex (band); }

juce::String BandWidthGraph::bandLabel() const
{
    const int i = bandIndex();
    return i < 0 ? juce::String ("CUSTOM") : juce::String (kBwFaceLong[i]);
}

juce::String BandWidthGraph::headLine() const
{
    return "BAND" + bwUtf8 (" \xc2\xb7 ") + bwFaceFreq (loHz) + bwUtf8 (" \xe2\x80\x93 ") + bwFaceFreq (hiHz) + " HZ";
}

juce::String BandWidthGraph::corrText() const
{
    // Clamped here rather than in setGonio, which keeps the raw value. The sign is written
    // separately so that a true minus sign is used and positive values show a plus: 0.5 reads
    // "+0.50".
    const float c = juce::jlimit (-1.0f, 1.0f, correlation);
    return (c < 0.0f ? bwUtf8 ("\xe2\x88\x92") : juce::String ("+")) + juce::String (std::abs (c), 2);
}

// Uses the full width of the lens, while the ruler insets its axis by 6 px at both ends. The same
// frequency therefore has a slightly different x on each, and positions must not be carried from
// one to the other.
float BandWidthGraph::lensX (const juce::Rectangle<int>& lens, double hz) const
{
    return (float) lens.getX() + (float) lens.getWidth() * (float) bwFaceFrac (hz);
}

int BandWidthGraph::presetAt (const BwFaceLayout& l, juce::Point<int> p) const
{
    if (! bwHas (l.ruler) || ! l.ruler.contains (p))
        return -1;

    // The same 6 px inset as in paintRuler; the two must change together or clicks would miss the
    // drawn segments. Each segment includes its left edge and excludes its right one, so a shared
    // edge belongs to the upper band, and the inset margins give -1.
    const double left = l.ruler.getX() + 6, w = juce::jmax (l.ruler.getWidth() - 12, 0);

    for (int i = 0; i < 8; ++i)
        if (p.x >= left + w * bwFaceFrac (kBwFaceEdges[i]) && p.x < left + w * bwFaceFrac (kBwFaceEdges[i + 1]))
            return i;

    return -1;
}

// Returns 0 for the low edge, 1 for the high edge, -1 for neither, and only in the zoom view. The
// low edge is tested first, so it wins when the edges are close enough for both to lie within 7
// px.
int BandWidthGraph::gripAt (const BwFaceLayout& l, juce::Point<int> p) const
{
    if (! hero || ! bwHas (l.lens) || ! l.lens.contains (p))
        return -1;

    if (std::abs ((float) p.x - lensX (l.lens, loHz)) <= 7.0f)
        return 0;

    if (std::abs ((float) p.x - lensX (l.lens, hiHz)) <= 7.0f)
        return 1;

    return -1;
}

// Turns a pointer position into new edges according to dragMode: 1 moves the band, 2 sets the low
// edge, 3 the high edge. The x is clamped to the lens, so a pointer outside it still gives 20 Hz
// to 20 kHz. Each call marks the band as custom and reports the edges; final is true just for the
// call from mouseUp.
void BandWidthGraph::applyBandDrag (const BwFaceLayout& l, juce::Point<float> p, bool final)
{
    const double w = l.lens.getWidth() < 2 ? 1.0 : (double) l.lens.getWidth();
    // The inverse of bwFaceFrac: a third of the way across gives 20 * 10 = 200 Hz.
    const double f = 20.0 * std::pow (10.0, 3.0 * juce::jlimit (0.0, 1.0, (p.x - l.lens.getX()) / w));

    if (dragMode == 1)
    {
        // The centre is the geometric mean and e the factor from it to either edge, so the span in
        // octaves is kept. For 200 to 800 Hz the span is 4 and e is 2; grabbed at 500 Hz the ratio
        // is 400 / 500 = 0.8, and at 1000 Hz the centre becomes 800 and the band 400 to 1600.
        // Limiting the centre to 40 to 10000 keeps both edges on the axis without changing the
        // span.
        const double e = std::sqrt (dragSpan);
        const double centre = juce::jlimit (20.0 * e, 20000.0 / e, juce::jmax (f, 20.0) * dragRatio);
        loHz = centre / e;
        hiHz = centre * e;
    }
    else if (dragMode == 3)
    {
        // The edges stay a factor of 1.1 to 100 apart and inside the axis, so they cannot cross.
        // With the low edge at 50 Hz the high one may go from 55 to 5000 Hz. The low edge below
        // follows the same rule mirrored.
        hiHz = juce::jlimit (loHz * 1.1, juce::jmin (loHz * 100.0, 20000.0), f);
    }
    else if (dragMode == 2)
    {
        loHz = juce::jlimit (juce::jmax (hiHz / 100.0, 20.0), hiHz / 1.1, f);
    }

    band = "custom";
    repaint();

    if (onEdges)
        onEdges (loHz, hiHz, final);
}

void BandWidthGraph::setBand (const juce::String& newBand, double lo, double hi)
{
    // An update that arrives during a drag is dropped, not kept for later, so that it cannot pull
    // the edges away from the pointer. Equal values return too, which spares a repaint when the
    // same band is sent repeatedly.
    if (dragMode != 0 || (newBand == band && lo == loHz && hi == hiHz))
        return;

    band = newBand;
    loHz = lo;
    hiHz = hi;
    repaint();
}

void BandWidthGraph::setGonio (const float* left, const float* right, int count, float corr)
{
    // Copies at most maxPoints samples, so the caller's buffers are not needed afterwards. Both
    // must hold at least the clamped count; with a count of zero or less neither is read and the
    // scope shows no dots.
    const int n = juce::jlimit (0, maxPoints, count);

    for (int i = 0; i < n; ++i)
    {
        scopeLeft[i] = left[i];
        scopeRight[i] = right[i];
    }

    scopeCount = n;
    correlation = corr;
    // The lamp's state advances once per call, not in paint, so extra repaints do not shorten its
    // hold.
    phaseLampStep (corr, phaseLatch, phaseHoldTicks);
    const auto l = layout();
    // The compact tier has no stereo card; its scope, bar and lamp sit in the band card.
    repaint (l.tier == 0 ? l.bandCard : l.stereoCard);
}

void BandWidthGraph::setBackdrop (const juce::Array<float>& spectrum)
{
    if (spectrum == backdrop)
        return;

    backdrop = spectrum;
    repaint (layout().lens);
}

juce::String BandWidthGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();
    const auto in = [p] (juce::Rectangle<int> r) { return bwHas (r) && r.contains (p); };
    const auto near = [p] (juce::Rectangle<int> r) { return bwHas (r) && r.expanded (0, 4).contains (p); };

    // The first match wins, so the order matters. The circle takes in the words round the scale
    // and overlaps its neighbours: in tier 1 it reaches R + 36 below the centre while the value
    // cell starts at R + 30, so the top of that cell gets the dial's text.
    if (bwHas (l.dial) && p.toFloat().getDistanceFrom (l.dialCentre) <= l.scaleRadius + 24.0f)
        return "Width\nThe knob inside is WIDTH - how much of the band's stereo (its Side signal) is kept: 1.00 leaves it "
               "untouched, MONO takes the band's side down (48 dB/oct edges: 11-17 dB over a one-octave band, deeper "
               "at its centre, half at the edges), WIDE doubles it. Outside the band the level is untouched; the whole "
               "signal passes the split's allpass.";

    if (near (l.widthCell))
        return "Width\nThe band's Side multiplier: 0 mono, 1 untouched, 2 twice as wide. Double-click the knob to type one.";

    if (in (l.lens))
        return "Band\nThe live spectrum with the band drawn as its lens. Drag the lens to move the band (its span is "
               "kept), drag an edge grip to widen or narrow it - a free band shows as \"custom\".";

    if (in (l.ruler))
        return "Band presets\nThe eight named bands, sub to air. Click one to snap the band to it; the lit segment is the "
               "band in use, the bright span is where the edges actually sit.";

    if (near (l.loCell))
        return "Low edge\nWhere the band starts, in Hz. Set by the preset or the lens's left grip.";

    if (near (l.hiCell))
        return "High edge\nWhere the band ends, in Hz. Set by the preset or the lens's right grip.";

    if (in (l.scope))
        return "Band scope\nA vectorscope of this band alone, after the width: a vertical line is mono, a round cloud is "
               "wide, a cloud leaning to the diagonals is out of phase. The rest of the mix is not drawn.";

    if (near (l.corrBar))
        return "Correlation\nThis band's stereo correlation after the width, -1 (anti-phase) to +1 (mono). Below zero it "
               "will lose level in a mono fold-down.";

    if (near (l.corrCell))
        return "Correlation\nThe band's correlation as a number.";

    if (in (l.lamp))
        return "Mono safe\nLit while this band's correlation, over the last third of a second, stays at or above 0 - "
               "folded to mono it does not cancel. PHASE means it does: the band is anti-phase, usually the width pushed "
               "too far. Once lit it holds for half a second, and goes out above +0.1.";

    return {};
}

juce::String BandWidthGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String BandWidthGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

juce::Array<FaceSlot> BandWidthGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;

    for (const auto& key : deckKeys)
    {
        // This face places one key, the width, on its dial; other keys in deckKeys get no slot
        // here. paintDial leaves out its own knob when the deck is on, since the deck's knob takes
        // that area.
        if (key != "width")
            continue;

        FaceSlot slot;
        slot.key = key;
        slot.caption = deckCaptionOfKey (*this, key);
        slot.knobArea = layout().dial;
        slots.add (slot);
    }

    return slots;
}

void BandWidthGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    const int grip = gripAt (l, e.getPosition());
    const int preset = presetAt (l, e.getPosition());

    // Repaints only when the hovered part changes, not on each pixel of movement. Grips and
    // segments both lie in the band card, so that is enough.
    if (grip != hoverGrip || preset != hoverPreset)
    {
        hoverGrip = grip;
        hoverPreset = preset;
        repaint (l.bandCard);
    }

    setMouseCursor (grip >= 0 ? juce::MouseCursor::LeftRightResizeCursor
                              : (preset >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor));
}

void BandWidthGraph::mouseExit (const juce::MouseEvent&)
{
    if (hoverGrip >= 0 || hoverPreset >= 0)
    {
        hoverGrip = hoverPreset = -1;
        repaint (layout().bandCard);
    }
}

void BandWidthGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();

    if (bwHas (l.ruler) && l.ruler.contains (p))
    {
        const int preset = presetAt (l, p);

        // A click on the ruler only reports the key; band and edges are not changed here. It works
        // in either view, and dragMode stays 0, so the drag and release that follow do nothing.
        if (preset >= 0 && onPreset)
            onPreset (bwBandKeys[preset]);

        return;
    }

    if (! hero || ! bwHas (l.lens) || ! l.lens.contains (p))
        return;

    const int grip = gripAt (l, p);

    if (grip == 0)
        dragMode = 2;
    else if (grip == 1)
        dragMode = 3;
    else
    {
        dragMode = 1;
        // Both values are taken once at the press and stay fixed through the drag. The ratio of
        // the band's centre to the grabbed frequency keeps the band from jumping to the pointer;
        // they must be set before applyBandDrag reads them.
        dragSpan = hiHz / juce::jmax (loHz, 1.0);
        const double at = 20.0 * std::pow (10.0, 3.0 * juce::jlimit (0.0, 1.0, (double) (p.x - l.lens.getX()) / l.lens.getWidth()));
        dragRatio = std::sqrt (loHz * hiHz) / juce::jmax (at, 20.0);
    }

    // Runs at the press itself, so even a click without movement makes the band custom and reports
    // it. On a grip the edge goes straight to the pointer, up to 7 px away.
    applyBandDrag (l, e.position, false);
}

void BandWidthGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode != 0)
        applyBandDrag (layout(), e.position, false);
}

void BandWidthGraph::mouseUp (const juce::MouseEvent& e)
{
    if (dragMode != 0)
        applyBandDrag (layout(), e.position, true);

    dragMode = 0;
}

void BandWidthGraph::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onZoom)
        onZoom();
}

// Outside the zoom view only the ruler takes the mouse, and clicks elsewhere fall through to
// whatever lies behind.
bool BandWidthGraph::hitTest (int x, int y)
{
    return hero || layout().ruler.contains (x, y);
}

void BandWidthGraph::headText (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, juce::Justification j,
                               juce::Colour colour, float size)
{
    drawFaceText (g, text, r, boldFaceFont (size, 0.16f), colour, j);
}

void BandWidthGraph::capText (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool compact)
{
    juce::Font font (compact ? 7.0f : (r.getHeight() < 14 ? 8.0f : 9.5f));
    font.setExtraKerningFactor (0.12f);
    drawFaceText (g, text, r, font, PelPalette::textFaint, juce::Justification::centred);
}

void BandWidthGraph::paintLens (juce::Graphics& g, const BwFaceLayout& l, float a)
{
    const auto lens = l.lens;
    const auto lf = lens.toFloat();
    g.setColour (bwWell.withAlpha (0.55f));
    g.fillRect (lf);

    if (backdrop.size() > 1)
        paintFineSpectrum (g, lens, backdrop, 0.5f, 0.0f, -84.0f, PelPalette::accent);

    paintFreqGrid (g, lens, l.tier == 2, true);

    // The band's response: an eighth-power high-pass at the low edge times one at the high edge.
    const double sr = sampleRate > 0.0 ? sampleRate : 48000.0;
    // Frequencies are held just below half the sample rate, where the tangent has its pole. At 32
    // kHz the right end of the axis, 20 kHz, would otherwise pass it and turn the curve's values
    // negative.
    const double ny = 0.4995 * sr;
    const double tLo = std::tan (juce::MathConstants<double>::pi * juce::jmin (loHz, ny) / sr);
    const double tHi = std::tan (juce::MathConstants<double>::pi * juce::jmin (hiHz, ny) / sr);
    const float top = lf.getY() + 6.0f, bottom = lf.getBottom();
    juce::Path curve;

    for (int x = lens.getX(); x <= lens.getRight() + 1; x += 2)
    {
        const double f = 20.0 * std::pow (10.0, 3.0 * juce::jlimit (0.0, 1.0, (double) (x - lens.getX()) / juce::jmax (lens.getWidth(), 1)));
        const double v = std::tan (juce::MathConstants<double>::pi * juce::jmin (f, ny) / sr);
        const double rl8 = std::pow (v / tLo, 8.0), rh8 = std::pow (v / tHi, 8.0);
        // An edge on its own gives a ratio of 1 and so 1 / 2, half the height, and an octave
        // outside it about 1 / 257. Narrow bands do not reach the top: at the centre of a
        // one-octave band the powers are near 16 and 1 / 16, which gives 16 / 17 / (17 / 16) =
        // 0.89.
        const double gain = rl8 / (rl8 + 1.0) / (rh8 + 1.0);
        const float y = bottom - (float) gain * (bottom - top);

        if (curve.isEmpty())
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
    }

    // The fill needs a closed copy; stroking that one would also draw a line along the bottom and
    // sides.
    auto area = curve;
    area.lineTo ((float) lens.getRight() + 1.0f, bottom);
    area.lineTo (lf.getX(), bottom);
    area.closeSubPath();
    g.setGradientFill (juce::ColourGradient (PelPalette::accent.withAlpha (0.16f * a), 0.0f, top,
                                             PelPalette::accent.withAlpha (0.02f * a), 0.0f, bottom, false));
    g.fillPath (area);
    g.setColour (PelPalette::accent.withAlpha (0.75f * a));
    g.strokePath (curve, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The edges, bright while hovered or dragged in the zoom view, with their grips there.
    for (int edge = 0; edge < 2; ++edge)
    {
        const float x = lensX (lens, edge == 0 ? loHz : hiHz);
        // Edge 0 and 1 match gripAt's results and the drag modes 2 and 3 that mouseDown sets from
        // them.
        const bool bright = hero && (hoverGrip == edge || dragMode == 2 + edge);
        g.setColour (bwPale.withAlpha ((bright ? 0.9f : 0.45f) * a));
        g.fillRect (x - 0.5f, lf.getY(), 1.0f, lf.getHeight());

        if (hero)
        {
            const juce::Rectangle<float> grip (x - 2.5f, lf.getCentreY() - 9.0f, 5.0f, 18.0f);
            g.setColour (PelPalette::text.withAlpha (bright ? 1.0f : 0.6f));
            g.fillRoundedRectangle (grip, 2.0f);
            g.setColour (PelPalette::bg);
            g.drawLine (x, lf.getCentreY() - 5.0f, x, lf.getCentreY() + 5.0f, 1.0f);
        }
    }
}

void BandWidthGraph::paintRuler (juce::Graphics& g, const BwFaceLayout& l, float a, int index)
{
    const auto r = l.ruler.toFloat();
    const bool compact = l.tier == 0;
    g.setColour (juce::Colours::black.withAlpha (0.26f));
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.085f));
    g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.0f);

    // The inset and scale presetAt uses for its hit test. index is -1 for a free band, so no
    // segment is lit then and only the span drawn at the end shows where it lies.
    const float left = r.getX() + 6.0f, w = juce::jmax (r.getWidth() - 12.0f, 0.0f);
    const auto font = boldFaceFont (compact ? 6.5f : (l.tier == 1 ? 8.0f : 9.0f), 0.08f);

    for (int i = 0; i < 8; ++i)
    {
        const float x0 = left + w * (float) bwFaceFrac (kBwFaceEdges[i]);
        const float x1 = left + w * (float) bwFaceFrac (kBwFaceEdges[i + 1]);
        const juce::Rectangle<float> seg (x0 + 1.0f, r.getY() + 3.0f, juce::jmax (x1 - x0 - 2.0f, 0.0f), juce::jmax (r.getHeight() - 6.0f, 0.0f));

        if (i == index)
        {
            g.setColour (PelPalette::accent.withAlpha (0.3f * a));
            g.fillRect (seg);
            g.setColour (PelPalette::accent.withAlpha (0.9f * a));
            g.drawRect (seg, 1.0f);
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (i == hoverPreset ? 0.1f : 0.04f));
            g.fillRect (seg);
        }

        const float segW = x1 - x0;

        // Narrow segments drop to the short word and then to none. On a 183 px ruler in tier 1 an
        // octave takes 171 * 0.301 / 3, about 17 px, and stays blank, while two octaves take 34 px
        // and get the short word.
        if (segW >= (compact ? 16.0f : 24.0f))
        {
            const auto colour = i == index ? bwPale.withAlpha (0.95f * a)
                                           : (i == hoverPreset ? PelPalette::text.withAlpha (0.9f) : PelPalette::textFaint.withAlpha (0.9f));
            const juce::Rectangle<int> box ((int) std::round (x0), l.ruler.getY(), (int) std::round (segW), l.ruler.getHeight());
            drawFaceText (g, segW < (compact ? 30.0f : 60.0f) ? kBwFaceShort[i] : kBwFaceLong[i], box, font, colour,
                          juce::Justification::centred);
        }
    }

    // Where the edges really sit.
    const float xl = left + w * (float) bwFaceFrac (juce::jlimit (20.0, 20000.0, loHz));
    const float xh = left + w * (float) bwFaceFrac (juce::jlimit (20.0, 20000.0, hiHz));
    g.setColour (bwPale.withAlpha (0.18f * a));
    g.fillRect (xl, r.getY() + 2.0f, juce::jmax (xh - xl, 2.0f), r.getHeight() - 4.0f);
    g.setColour (bwPale.withAlpha (0.9f * a));
    g.fillRect (xl - 1.0f, r.getY() + 2.0f, 2.0f, r.getHeight() - 4.0f);
    g.fillRect (xh - 1.0f, r.getY() + 2.0f, 2.0f, r.getHeight() - 4.0f);
}

void BandWidthGraph::paintDial (juce::Graphics& g, const BwFaceLayout& l, float a)
{
    if (l.dial.getWidth() < 12)
        return;

    const bool compact = l.tier == 0;
    const auto c = l.dialCentre;
    const float R = l.dialRadius, Rs = l.scaleRadius;
    const float bezel = R + (compact ? 5.0f : 8.0f);

    // The bezel, its knurling and the scale's ticks stand still: they are kept in a layer over
    // the square that holds them.
    const float reach = juce::jmax (bezel + 1.0f, Rs + (compact ? 5.0f : 7.0f) + 2.0f);
    const auto still = juce::Rectangle<float> (c.x - reach, c.y - reach, 2.0f * reach, 2.0f * reach).getSmallestIntegerContainer();
    // The numbers in braces are those the layer's drawing depends on: centre, radii, tier style
    // and strength. If the lambda comes to use another changing value, it belongs in this list
    // too, or the kept picture would not follow it.
    dialLayer.paint (g, still, { c.x, c.y, R, Rs, compact ? 1.0 : 0.0, a }, [&] (juce::Graphics& lg)
    {
        lg.setColour (juce::Colour (0xff1a1e21));
        lg.fillEllipse (c.x - bezel, c.y - bezel, 2.0f * bezel, 2.0f * bezel);
        lg.setColour (juce::Colours::black.withAlpha (0.6f));
        lg.drawEllipse (c.x - bezel, c.y - bezel, 2.0f * bezel, 2.0f * bezel, 1.0f);
        lg.setColour (juce::Colours::white.withAlpha (0.05f));

        for (int i = 0; i < 48; ++i)
            lg.drawLine (juce::Line<float> (bwPolar (c, R + 2.0f, 7.5f * (float) i), bwPolar (c, bezel - 1.0f, 7.5f * (float) i)), 1.0f);

        for (int j = 0; j <= 20; ++j)
        {
            const bool fifth = j % 5 == 0;
            const float len = fifth ? (compact ? 5.0f : 7.0f) : (compact ? 2.5f : 3.5f);
            // Twenty steps of 13.5 degrees make the 270 degree sweep, a tick for each 0.1 of
            // width: j = 0 at 225 is width 0, j = 10 at 360 is the top and width 1, j = 20 at 495,
            // the same as 135, is width 2. The words below sit at the angles of the long ticks.
            const float angle = 225.0f + 13.5f * (float) j;
            const float alpha = j == 10 ? 1.0f : (fifth ? 0.6f : 0.28f);
            lg.setColour (PelPalette::text.withAlpha (alpha * a));
            lg.drawLine (juce::Line<float> (bwPolar (c, Rs, angle), bwPolar (c, Rs + len, angle)), j == 10 ? 1.6f : 1.1f);
        }
    });

    if (! compact)
    {
        const auto font = boldFaceFont (l.tier == 2 ? 9.5f : 8.5f, 0.08f);
        const float wordR = Rs + (l.tier == 2 ? 19.0f : 15.0f);
        struct Word { const char* text; float angle; };
        const Word words[] = { { "MONO", 225.0f }, { "0.5", 292.5f }, { "1.00", 0.0f }, { "1.5", 67.5f }, { "WIDE", 135.0f } };

        for (const auto& w : words)
        {
            const auto at = bwPolar (c, wordR, w.angle);
            const juce::Rectangle<int> box (juce::roundToInt (at.x - 22.0f), juce::roundToInt (at.y - 6.0f), 44, 12);
            drawFaceText (g, w.text, box, font, (w.angle == 0.0f ? PelPalette::text : PelPalette::textFaint).withMultipliedAlpha (a),
                          juce::Justification::centred);
        }
    }

    if (! deckOn)
        hw::knob (g, l.dial.toFloat().reduced (3.0f), (float) juce::jlimit (0.0, 1.0, width / 2.0), PelPalette::accent, enabled,
                  0.5f, false);

    const auto text = deckOn && deckValueText ? deckValueText ("width") : juce::String (width, 2);
    paintFaceCell (g, l.widthCell, text, enabled, false);

    juce::Font font (compact ? 8.0f : (l.tier == 1 ? 9.0f : 10.0f));
    font.setExtraKerningFactor (0.12f);
    drawFaceText (g, bwUtf8 ("WIDTH \xc3\x97"), l.widthCaption, font, PelPalette::textFaint, juce::Justification::centred);
}

void BandWidthGraph::paintScope (juce::Graphics& g, const BwFaceLayout& l, float a)
{
    const int side = juce::jmin (l.scope.getWidth(), l.scope.getHeight());

    if (side < 20)
        return;

    const auto sq = l.scope.withSizeKeepingCentre (side, side).toFloat();
    const auto c = sq.getCentre();
    const float half = sq.getWidth() / 2.0f, d = 0.71f * half;
    g.setColour (bwWell.withAlpha (0.55f));
    g.fillRect (sq);
    g.setColour (juce::Colours::white.withAlpha (0.11f));
    g.drawRect (sq, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawLine (c.x, sq.getY(), c.x, sq.getBottom(), 1.0f);
    g.drawLine (sq.getX(), c.y, sq.getRight(), c.y, 1.0f);
    g.drawLine (c.x - d, c.y - d, c.x + d, c.y + d, 1.0f);
    g.drawLine (c.x + d, c.y - d, c.x - d, c.y + d, 1.0f);

    if (l.tier != 0)
    {
        const juce::Font font (8.5f);
        const auto colour = bwPale.withAlpha (0.55f);
        drawFaceText (g, "L", { juce::roundToInt (c.x - d) - 4, juce::roundToInt (c.y - d) - 11, 10, 10 }, font, colour, juce::Justification::centred);
        drawFaceText (g, "R", { juce::roundToInt (c.x + d) - 5, juce::roundToInt (c.y - d) - 11, 10, 10 }, font, colour, juce::Justification::centred);
    }

    if (! enabled || scopeCount < 2)
        return;

    // The dots are scaled to the block's own peak, so the picture shows the shape of the stereo
    // image and not its loudness. Near silence returns before the division by the peak.
    float peak = 0.0f;

    for (int i = 0; i < scopeCount; ++i)
        peak = juce::jmax (peak, std::abs (scopeLeft[i]), std::abs (scopeRight[i]));

    if (peak < 0.0001f)
        return;

    const float k = 0.62f * half / peak;
    g.setColour (bwPale.withAlpha (0.6f * a));

    // One dot's outline, moved to each sample: the same shape a fresh ellipse per sample gives.
    juce::Path dot;
    dot.addEllipse (-1.1f, -1.1f, 2.2f, 2.2f);

    for (int i = 0; i < scopeCount; ++i)
    {
        const float x = c.x + (scopeLeft[i] - scopeRight[i]) * 0.7071f * k;
        // Equal samples on both sides cancel in x and give a vertical line. At the peak they land
        // 2 * 0.7071 * 0.62 = 0.88 of the half side from the centre, which is the furthest a dot
        // can go.
        const float y = c.y - (scopeLeft[i] + scopeRight[i]) * 0.7071f * k;

        if (sq.contains (x, y))
            g.fillPath (dot, juce::AffineTransform::translation (x, y));
    }
}

void BandWidthGraph::paintCorrBar (juce::Graphics& g, juce::Rectangle<int> r, bool compact)
{
    paintFaceCell (g, r, {}, true, false);
    const auto rf = r.toFloat();
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillRect (rf.getCentreX() - 0.5f, rf.getY() + 3.0f, 1.0f, juce::jmax (rf.getHeight() - 6.0f, 0.0f));

    const float c = juce::jlimit (-1.0f, 1.0f, correlation);
    // The bar grows from the centre line to either side and stops 6 px short of the ends. For a
    // bar 100 px wide a correlation of -0.5 ends at 50 - 0.5 * 44 = 28, so the fill starts at 28
    // and is 22 wide; the jmin picks the left side for both signs.
    const float end = rf.getCentreX() + c * (rf.getWidth() / 2.0f - 6.0f);
    const auto colour = c < 0.0f ? bwRed : (c < 0.2f ? bwAmber : bwPale);
    g.setColour (colour.withAlpha (enabled ? 0.85f : 0.35f));
    g.fillRect (juce::jmin (end, rf.getCentreX()), rf.getY() + 5.0f, std::abs (end - rf.getCentreX()), juce::jmax (rf.getHeight() - 10.0f, 0.0f));

    if (! compact)
    {
        const juce::Font font (7.5f);
        const auto inner = r.reduced (6, 0);
        const auto colour2 = PelPalette::textFaint.withAlpha (0.8f);
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, the 1 would become part of the last escape.
        drawFaceText (g, bwUtf8 ("\xe2\x88\x92" "1"), inner, font, colour2, juce::Justification::centredLeft);
        drawFaceText (g, "+1", inner, font, colour2, juce::Justification::centredRight);
    }
}

void BandWidthGraph::paintLamp (juce::Graphics& g, juce::Rectangle<int> r, bool compact, float a)
{
    paintPhaseLamp (g, r, phaseLatch, enabled, a, compact ? 8.0f : 9.5f);
}

void BandWidthGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const float a = enabled ? 1.0f : 0.4f;
    const float hs = l.tier == 2 ? 10.5f : 9.0f;
    const bool compact = l.tier == 0;
    std::vector<juce::Rectangle<int>> cards;

    // Only cards the tier has are passed on, so the compact face gives the frame one card and the
    // others two. The frame is painted first, as what follows lies on top of it.
    for (const auto& card : { l.bandCard, l.stereoCard })
        if (bwHas (card))
            cards.push_back (card.reduced (4, 2));

    frame.paint (g, getLocalBounds(), cards);

    if (bwHas (l.bandHead))
        headText (g, l.bandHead, headLine(), juce::Justification::centredLeft, PelPalette::textFaint.withMultipliedAlpha (a), hs);

    if (l.lens.getWidth() >= 40 && l.lens.getHeight() >= 24)
        paintLens (g, l, a);

    if (bwHas (l.ruler))
        paintRuler (g, l, a, bandIndex());

    // The low cell stands for the whole group: both layouts set the two edge cells and their
    // captions together.
    if (bwHas (l.loCell))
    {
        const juce::String unit = compact ? "" : " HZ";
        paintFaceCell (g, l.loCell, bwFaceFreq (loHz) + unit, enabled, false);
        paintFaceCell (g, l.hiCell, bwFaceFreq (hiHz) + unit, enabled, false);
        capText (g, l.loCaption, compact ? "LO" : "LOW EDGE", compact);
        capText (g, l.hiCaption, compact ? "HI" : "HIGH EDGE", compact);
    }

    paintDial (g, l, a);

    if (bwHas (l.stereoHead))
    {
        headText (g, l.stereoHead, "THIS BAND", juce::Justification::centredLeft, PelPalette::textFaint.withMultipliedAlpha (a), hs);
        headText (g, l.stereoHead, bandLabel(), juce::Justification::centredRight, bwPale.withAlpha (0.9f * a), hs);
    }

    if (bwHas (l.scope))
        paintScope (g, l, a);

    if (bwHas (l.corrBar))
        paintCorrBar (g, l.corrBar, compact);

    if (bwHas (l.corrCell))
        paintFaceCell (g, l.corrCell, corrText(), enabled, false);

    if (bwHas (l.lamp))
        paintLamp (g, l.lamp, compact, a);

    // Elsewhere the band's name stands in the stereo head. The compact face has none, so the name
    // goes in the chooser's seat, and only while the deck is off.
    if (compact && bwHas (l.chooserSeat) && ! deckOn)
        phosphorText (g, bandLabel(), l.chooserSeat, 9.0f, bwPale.withAlpha (0.9f * a), juce::Justification::centred);
}

}
