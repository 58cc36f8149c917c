/*
 * Works out the geometry, the reverb model and the mouse handling of an impulse display.
 * irFaceLayout cuts the bounds into rectangles, and the handles, cursors, tooltips and deck slots
 * are found from that one result, so a changed size moves them together. Tone, decay, pre-delay
 * and space become a cutoff, a true RT60 and a time span, which place three handles on the plot. A
 * drag runs those formulas backwards, keeps the new value here and reports it through onParamEdit,
 * uncommitted while moving and committed on release. setLive takes the two meter levels and
 * decides whether a repaint is due.
 */
#include "IrFaceGraph.h"

#include "FacePainters.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    constexpr double irPi = juce::MathConstants<double>::pi;
    constexpr double irLnRange = 5.809142990314028;   // ln (20000 / 60)

    /** The layout's constants of one size class. */
    struct IrSizes
    {
        // F is an inset on one side and E what both sides take off a length, so E must stay twice
        // F in each row (4 and 2, 8 and 4). The rows below are filled by position, so a new field
        // needs a value at the same place in all three.
        int margin, columnCap, gap, cardInset, headH, topOffset, reserved, E, F, stripH, deckInset, spaceHeadH, M, wetH,
            wetGap, captionH, padGap, padH, padsGap, valueH, cellCaptionH;
    };

    const IrSizes& irSizes (int sizeClass)
    {
        static const IrSizes sizes[3] = {
            { 6, 110, 6, 4, 0, 4, 8, 4, 2, 66, 4, 11, 2, 16, 4, 9, 3, 22, 5, 14, 10 },
            { 8, 150, 10, 8, 20, 6, 12, 8, 4, 76, 12, 20, 6, 22, 8, 12, 6, 40, 8, 18, 14 },
            { 12, 236, 10, 8, 20, 6, 12, 8, 4, 104, 8, 20, 6, 26, 10, 12, 6, 54, 12, 24, 14 },
        };
        return sizes[juce::jlimit (0, 2, sizeClass)];
    }

    // Keeps widths and heights from going negative when the bounds are smaller than the margins
    // and insets taken off them.
    int irNn (int v) { return juce::jmax (0, v); }
}

// Pure function of its arguments. Space is handed out from a remaining amount, in the screen from
// the outside in and in the column from top to bottom, so what is placed last gives way first when
// the face gets low. Rectangles that do not apply stay empty, and callers test for that.
IrFaceLayout irFaceLayout (juce::Rectangle<int> b, bool hero, bool deckShown, bool printView)
{
    IrFaceLayout l;
    const auto W = b.getWidth(), H = b.getHeight();

    // Class 2 needs the hero view and at least 560 x 220, class 1 at least 440 x 220, and the rest
    // is class 0. The print view exists in class 2 alone; elsewhere printView is ignored and the
    // plot is laid out.
    if (H >= 220 && hero && W >= 560)
    {
        l.sizeClass = 2;
        l.print = printView;
    }
    else
        l.sizeClass = H >= 220 && W >= 440 ? 1 : 0;

    l.roomy = l.sizeClass > 0;
    const auto& s = irSizes (l.sizeClass);

    const juce::Rectangle<int> inner (b.getX() + s.margin, b.getY() + s.margin, irNn (W - 2 * s.margin), irNn (H - 2 * s.margin));
    const auto Wi = inner.getWidth(), Hi = inner.getHeight();
    // The column is served before the screen. With a hero face 600 x 300 the inner area is 576 x
    // 276, the column takes its cap of 236, the gap 10 and the screen the remaining 330.
    const auto cw = juce::jmin (Wi, s.columnCap);
    l.column = { inner.getRight() - cw, inner.getY(), cw, Hi };
    l.screen = { inner.getX(), inner.getY(), Wi - cw - juce::jmin (Wi - cw, s.gap), Hi };

    // The screen's content.
    const auto v = l.screen.getX() + s.cardInset;
    const auto A = irNn (l.screen.getWidth() - 2 * s.cardInset);
    const auto u = inner.getY() + s.topOffset;
    const auto Hc = irNn (Hi - s.reserved);
    auto top = u;
    auto left = Hc;

    if (s.headH > 0)
    {
        l.head = { v, u, A, juce::jmin (Hc, s.headH) };
        top += l.head.getHeight();
        left -= l.head.getHeight();

        if (l.sizeClass == 2)
        {
            const auto hx = l.head.getX();
            // The head gives up 100 pixels on its right for the 98 pixel chip, leaving one pixel
            // on either side of it. With less than 100 the head's width becomes 0 and the chip is
            // centred on the space.
            l.head.setWidth (A - juce::jmin (A, 100));
            l.chip = { A >= 100 ? hx + A - 99 : hx + (A - 98) / 2, l.head.getY() + (l.head.getHeight() - 18) / 2, 98, 18 };
        }
    }

    if (deckShown)
    {
        // The strip is cut from the bottom before the picture gets its share. At 600 x 300 in
        // class 2, 244 pixels are left under the head; the strip takes 104 and the gap 8, so the
        // picture gets 132 less E, which is 124.
        const auto G = juce::jmin (left, s.stripH);
        l.deckStrip = { v, top + left - G, A, G };
        l.deckArea = { v + s.deckInset, l.deckStrip.getY() + s.F, irNn (A - 2 * s.deckInset), irNn (G - s.E) };
        left -= G;
        left -= juce::jmin (left, s.cardInset);

        if (l.sizeClass == 2)
            l.deckKnob = l.deckArea.getWidth() < 248 ? 40 : juce::jmin (l.deckArea.getWidth() / 4, 78) - 22;
        else
            l.deckKnob = 34;
    }

    const juce::Rectangle<int> picture (v + s.F, top + s.F, irNn (A - s.E), irNn (left - s.E));

    if (l.print)
    {
        // The first 34 % goes to the print box. A picture 306 wide splits into 104, a gap of 8 and
        // a tail box of 194.
        const auto pw = picture.getWidth() * 34 / 100;
        const auto g = juce::jmin (8, picture.getWidth() - pw);
        l.printBox = picture.withWidth (pw);
        l.tailBox = { picture.getX() + pw + g, picture.getY(), picture.getWidth() - pw - g, picture.getHeight() };
    }
    else
        l.plot = picture;

    // The column's content.
    const auto c = l.column.getX() + s.cardInset;
    const auto cwi = irNn (cw - 2 * s.cardInset);
    auto y = u;
    auto budget = Hc;
    // Moves y down and lowers the budget by the same amount, and returns what was really granted.
    // A rectangle's top must therefore be read from y before the take for its height.
    const auto take = [&y, &budget] (int want)
    {
        const auto got = juce::jmin (irNn (want), budget);
        y += got;
        budget -= got;
        return got;
    };

    const auto headH = juce::jmin (budget, s.spaceHeadH);
    l.spaceHead = { c, y, cwi, headH };
    take (headH);
    take (s.M);
    const auto wetY = y;
    l.wetBox = { c + s.M, wetY, irNn (cwi - 2 * s.M), take (s.wetH) };
    take (s.wetGap);
    const auto capY = y;
    l.spaceCaption = { c, capY, cwi, take (s.captionH) };
    const auto pw = (int) (std::int16_t) (cwi - 2 * s.M - 2 * s.padGap) / 3;

    for (int i = 0; i < 3; ++i)
        l.pads[(size_t) i] = { c + s.M + i * (s.padGap + pw), y, irNn (pw), s.padH };

    take (s.padH);
    take (s.padsGap);

    for (int j = 0; j < 4; ++j)
    {
        // A value cell is placed only if it fits whole, with its caption and, after the first, the
        // gap above it. At 600 x 300 in class 2, 124 pixels remain: the first cell needs 38 and
        // the next ones 48 each, so two fit and cellCount is 2.
        const auto need = s.valueH + s.cellCaptionH + (j > 0 ? s.wetGap : 0);

        if (budget < need)
            break;

        if (j > 0)
            take (s.wetGap);

        l.cellValues[(size_t) j] = { c + s.M, y, irNn (cwi - 2 * s.M), s.valueH };
        l.cellCaptions[(size_t) j] = { c, y + s.valueH, cwi, s.cellCaptionH };
        take (s.valueH + s.cellCaptionH);
        l.cellCount = j + 1;
    }

    return l;
}

IrFaceGraph::IrFaceGraph()
{
    // An opaque component has to fill its whole area when painting, since JUCE does not draw what
    // lies behind it. The second flag below keeps clicks from child components; hitTest narrows
    // those this one takes.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
}

IrFaceGraph::~IrFaceGraph() = default;

IrFaceLayout IrFaceGraph::layout() const
{
    return irFaceLayout (getLocalBounds(), hero, deckOn, printView);
}

//==============================================================================
double IrFaceGraph::spaceScale() const
{
    // Compares names only. Anything but "room" and "plate", an empty name included, counts as hall
    // and scales by 1.0.
    return mode == "room" ? 0.55 : (mode == "plate" ? 0.75 : 1.0);
}

double IrFaceGraph::trueRt60() const
{
    // The decay knob times the space's scale, at least 0.2 s: a room at 0.2 s would come to 0.11
    // and is raised to 0.2. The floor also keeps modelLevelDb from dividing by zero.
    return juce::jmax (decayS * spaceScale(), 0.2);
}

double IrFaceGraph::spanS() const
{
    static constexpr double steps[9] = { 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0 };
    // The 18 % headroom keeps the end of the tail off the right edge. A hall with 2 s decay and 20
    // ms pre-delay gives 2.02 x 1.18 = 2.38, so the axis spans 3 s. The longest the drags allow,
    // 8.25 s, gives 9.74 and falls through to 10 s.
    const auto x = (preDelayMs / 1000.0 + trueRt60()) * 1.18;

    for (auto s : steps)
        if (! (s < x))
            return s;

    return 10.0;
}

// Feedback coefficient of a one-pole low-pass whose nominal frequency runs linearly from 1200 Hz
// to 18 kHz with the tone. Tone 0.5 at 48 kHz gives 9600 Hz and a coefficient of about 0.285. A
// sample rate of zero or less is read as 48 kHz.
double IrFaceGraph::coefficientFor (double tone, double sampleRate)
{
    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto f1 = 1200.0 + 16800.0 * juce::jlimit (0.0, 1.0, tone);
    return std::exp (-2.0 * irPi * f1 / fs);
}

double IrFaceGraph::cutoffFor (double tone, double sampleRate)
{
    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto a = coefficientFor (tone, fs);
    // The cosine of the angle at which the one-pole's power gain has dropped to a half. For a =
    // 0.285 it is about 0.10, which at 48 kHz puts the 3 dB point near 11.2 kHz, not at the
    // nominal 9600 Hz.
    const auto c = (1.0 + a * a - 2.0 * (1.0 - a) * (1.0 - a)) / (2.0 * a);

    // Outside -1..1 no frequency up to Nyquist is 3 dB down, and 0 stands for that. It happens
    // once the coefficient falls below about 0.172, at 48 kHz from a tone of roughly 0.73 up. The
    // negated test also catches a value that is not a number.
    if (! (std::abs (c) <= 1.0))
        return 0.0;

    return fs * std::acos (c) / (2.0 * irPi);
}

double IrFaceGraph::toneCoefficient() const
{
    return coefficientFor (tone, sampleRate);
}

double IrFaceGraph::cutoffHz() const
{
    return cutoffFor (tone, sampleRate);
}

bool IrFaceGraph::cutoffOpen() const
{
    // Narrower than the "OPEN" of cutoffText: a 3 dB point between 20 kHz and Nyquist still counts
    // as a cutoff here.
    return ! (cutoffHz() > 0.0);
}

double IrFaceGraph::cutoffPlaceHz() const
{
    const auto hz = cutoffHz();
    // An open tone has no frequency of its own, so it is placed at 20 kHz, the top of the plot.
    // The cap matters because freqFraction has no upper limit.
    return hz > 0.0 ? juce::jmin (hz, 20000.0) : 20000.0;
}

double IrFaceGraph::responseDb (double hz) const
{
    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto a = toneCoefficient();
    const auto w = 2.0 * irPi * juce::jmin (hz, fs / 2.0) / fs;
    // Gain of the same one-pole in dB, 0 at 0 Hz. It flattens out towards Nyquist: at tone 0.5 and
    // 48 kHz it ends near -5.1 dB. The floor under the divisor guards against dividing by zero.
    return 10.0 * std::log10 ((1.0 - a) * (1.0 - a) / juce::jmax (1.0 - 2.0 * a * std::cos (w) + a * a, 1.0e-30));
}

double IrFaceGraph::modelLevelDb (double t) const
{
    // A straight line in dB that reaches -60 at the true RT60. Pre-delay does not enter, so t
    // counts from the start of the tail.
    auto db = -60.0 * t / trueRt60();

    if (mode == "hall" && t < 0.02)
        db += 20.0 * std::log10 (juce::jmax (t / 0.02, 0.001));

    return db;
}

int IrFaceGraph::spaceIndexOf (const juce::String& m)
{
    // Accepts an index written as digits as well as a name. "0" and "2" map to themselves; other
    // numbers, unknown names and an empty string give 1, the hall.
    if (m.isNotEmpty() && m.containsOnly ("0123456789"))
    {
        const auto n = m.getIntValue();
        return n == 0 ? 0 : (n == 2 ? 2 : 1);
    }

    return m == "room" ? 0 : (m == "plate" ? 2 : 1);
}

// Repeatable noise from 0 to 1 inclusive: the same seed gives the same value and nothing is stored
// between calls. The product wraps in 32 bits by design of unsigned arithmetic, then its halves
// are folded into 16 bits.
double IrFaceGraph::hashNoise (std::uint32_t s)
{
    const std::uint32_t h = (s ^ (s >> 13)) * 1274126177u;
    return (double) ((h >> 16) ^ (h & 0xffffu)) / 65535.0;
}

juce::String IrFaceGraph::cutoffText() const
{
    const auto hz = cutoffHz();

    if (! (hz > 0.0) || hz >= 20000.0)
        return "OPEN";

    if (hz >= 10000.0)
        return juce::String (juce::roundToInt (hz / 1000.0)) + " kHz";

    return juce::String (hz / 1000.0, 1) + " kHz";
}

juce::String IrFaceGraph::secText (double t)
{
    // Below one second the result is bare milliseconds, 0.25 giving "250". The limit is 0.9995
    // because from there rounding would write "1000"; such a value becomes "1 s" instead.
    if (t < 0.9995)
        return juce::String (juce::roundToInt (t * 1000.0));

    auto s = juce::String (t, 1);

    // Trailing zeros go first and then the bare point, so 2.0 becomes "2 s" and 10.0 becomes "10
    // s". The point stops the loop before it can eat the zero of the ten.
    while (s.endsWithChar ('0'))
        s = s.dropLastCharacters (1);

    if (s.endsWithChar ('.'))
        s = s.dropLastCharacters (1);

    return s + " s";
}

juce::String IrFaceGraph::levelText (float db)
{
    // The true minus sign (U+2212) in place of the hyphen. Levels from -60 down all read as 60
    // below.
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

    if (db <= -60.0f)
        return minus + "60";

    return juce::String (db, 1).replace ("-", minus);
}

//==============================================================================
IrFaceGraph::Axes IrFaceGraph::axes (const IrFaceLayout& l) const
{
    // The area inside the plot that time and frequency are mapped to, shared by the handles and
    // the drag so that both directions agree. A class 2 plot of 306 x 124 leaves 274 x 106. Width
    // and height may be 0, so whoever divides by them needs a guard.
    Axes x;
    const auto& p = l.plot;
    x.B = l.sizeClass == 0 ? 20 : 26;
    x.x0 = (float) (p.getX() + x.B);
    x.Wt = (float) juce::jmax (p.getWidth() - x.B - 6, 0);
    x.y0 = (float) (p.getY() + 4);
    x.Hf = p.getHeight() < 4 ? 0.0f : (float) juce::jmax (p.getHeight() - (l.sizeClass == 0 ? 16 : 18), 0);
    return x;
}

double IrFaceGraph::freqFraction (double hz)
{
    // Logarithmic place between 60 Hz (0) and 20 kHz (1); 1200 Hz lies at about 0.52. The test
    // also keeps zero and negative values away from the logarithm.
    return hz < 60.0 ? 0.0 : std::log (hz / 60.0) / irLnRange;
}

juce::Point<float> IrFaceGraph::toneHandle (const IrFaceLayout& l) const
{
    const auto a = axes (l);
    // Halfway along the tail in time, at the cutoff's height. Only the height answers to a drag;
    // the sideways place follows decay and pre-delay.
    return { a.x0 + (float) ((preDelayMs / 1000.0 + trueRt60() / 2.0) / spanS()) * a.Wt,
             a.y0 + a.Hf - (float) freqFraction (cutoffPlaceHz()) * a.Hf };
}

juce::Point<float> IrFaceGraph::decayHandle (const IrFaceLayout& l) const
{
    const auto a = axes (l);
    return { a.x0 + (float) ((preDelayMs / 1000.0 + trueRt60()) / spanS()) * a.Wt, a.y0 + a.Hf - 10.0f };
}

juce::Point<float> IrFaceGraph::preHandle (const IrFaceLayout& l) const
{
    const auto a = axes (l);
    return { a.x0 + (float) (preDelayMs / 1000.0 / spanS()) * a.Wt, a.y0 + 8.0f };
}

int IrFaceGraph::handleAt (const IrFaceLayout& l, juce::Point<float> p) const
{
    // The print view has no plot, so no handle can be hit there. Where the 10 pixel circles
    // overlap the tone wins, then the decay, then the pre-delay.
    if (l.print || l.plot.isEmpty())
        return 0;

    if (p.getDistanceFrom (toneHandle (l)) <= 10.0f)
        return 1;

    if (p.getDistanceFrom (decayHandle (l)) <= 10.0f)
        return 2;

    if (p.getDistanceFrom (preHandle (l)) <= 10.0f)
        return 3;

    return 0;
}

//==============================================================================
void IrFaceGraph::setMode (const juce::String& name)
{
    // Called from outside, so it does not report back through onModePick. After pickSpace the name
    // already matches and nothing happens.
    if (name == mode)
        return;

    mode = name;
    repaint();
}

void IrFaceGraph::setLive (float sendDb, float wetDb)
{
    if (! enabled)
        sendDb = wetDb = -120.0f;

    const auto follow = [] (float& held, float input)
    {
        // Under -110 dB the slow fall ends and the held level drops straight to the input.
        if (held < -110.0f)
            held = input;

        // Rises at once and falls by at most 1.8 dB per call: held at -10 with an input of -40 it
        // goes to -11.8, then -13.6. The speed of the fall thus depends on how often setLive is
        // called.
        held = juce::jmax (held - 1.8f, input);
    };

    follow (sendHeldDb, sendDb);
    follow (wetHeldDb, wetDb);

    if (sendHeldDb <= -60.0f && wetHeldDb <= -60.0f)
    {
        const auto quietBefore = silentTicks;
        ++silentTicks;

        // Once both levels are at or under -60 dB, 40 more calls still repaint; after that an idle
        // face costs no drawing. One louder reading resets the count.
        if (quietBefore > 39)
            return;
    }
    else
        silentTicks = 0;

    const auto l = layout();
    repaint (l.screen);
    repaint (l.column);
}

juce::Array<FaceSlot> IrFaceGraph::faceSlots() const
{
    const auto l = layout();
    return faceDeck (*this, deckKeys, l.deckArea, l.sizeClass, l.deckKnob, l.sizeClass == 2 ? 0 : 16, 0);
}

//==============================================================================
void IrFaceGraph::edit (const juce::String& key, double value, bool commit)
{
    if (onParamEdit)
        onParamEdit (key, value, commit);
}

void IrFaceGraph::pickSpace (int index)
{
    static const char* names[3] = { "room", "hall", "plate" };
    // The index must be 0, 1 or 2, as it is not checked. The mode is changed before the callback
    // so that a listener already sees the new space.
    mode = names[index];

    if (onModePick)
        onModePick (index);

    repaint();
}

bool IrFaceGraph::hitTest (int x, int y)
{
    // The hero face takes the mouse everywhere. The small one takes it on the three pads only and
    // lets clicks elsewhere pass to what lies behind.
    if (hero)
        return true;

    const auto l = layout();

    for (const auto& pad : l.pads)
        if (pad.contains (x, y))
            return true;

    return false;
}

void IrFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    if (! hero)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    const auto l = layout();
    const auto p = e.position;
    const auto h = handleAt (l, p);
    auto cursor = juce::MouseCursor::NormalCursor;

    if (h == 1)
        cursor = juce::MouseCursor::UpDownResizeCursor;
    else if (h != 0)
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if (l.chip.contains (p.toInt()) || l.pads[0].contains (p.toInt()) || l.pads[1].contains (p.toInt())
             || l.pads[2].contains (p.toInt()))
        cursor = juce::MouseCursor::PointingHandCursor;

    setMouseCursor (cursor);
}

void IrFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void IrFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.position;

    if (hero && ! l.chip.isEmpty() && l.chip.contains (p.toInt()))
    {
        printView = ! printView;

        if (onViewToggle)
            onViewToggle (printView);

        repaint();
        return;
    }

    // The pads come before the hero test because they work on the small face too; the handles
    // below need the hero.
    for (int i = 0; i < 3; ++i)
    {
        if (! l.pads[(size_t) i].isEmpty() && l.pads[(size_t) i].contains (p.toInt()))
        {
            pickSpace (i);
            return;
        }
    }

    if (! hero)
        return;

    if (const auto h = handleAt (l, p); h != 0)
    {
        dragHandle = h;
        dragPos = p;
        // The span is frozen for the drag because spanS moves in steps. Passing about 2.54 s would
        // switch the axis from 3 to 4 s, and the same pointer place would suddenly mean a third
        // more time.
        dragSpanS = spanS();
        repaint();
    }
}

void IrFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle == 0)
        return;

    const auto l = layout();
    const auto a = axes (l);
    const auto p = e.position;

    if (dragHandle == 1)
    {
        const auto fraction = 1.0 - (p.y - a.y0) / juce::jmax (a.Hf, 1.0f);
        // The inverse of freqFraction, held to 60 Hz below the plot and 20 kHz above it.
        const auto target = fraction < 0.0 ? 60.0 : 60.0 * std::exp (juce::jmin (fraction, 1.0) * irLnRange);
        // A cutoff counts as open, as its read-out does, from 20 kHz up: so the top of the
        // plot gives the open tone 1.0 rather than the tone whose 3 dB point is 20 kHz.
        const auto shown = [this] (double t)
        {
            const auto c = cutoffFor (t, sampleRate);
            return c > 0.0 && c < 20000.0 ? c : 0.0;
        };
        double lo = 0.0, hi = 1.0;

        // Bisection, since the cutoff rises with the tone; an open result counts as above the
        // target. Forty halvings leave an error far below what a pixel can show. At 48 kHz tone 0
        // already cuts near 1.2 kHz, so pointer places below that all end at a tone of practically
        // 0.
        for (int i = 0; i < 40; ++i)
        {
            const auto mid = 0.5 * (lo + hi);
            const auto c = shown (mid);

            if (c > 0.0 && c < target)
                lo = mid;
            else
                hi = mid;
        }

        tone = shown (hi) > 0.0 ? hi : 1.0;
        edit ("tone", tone, false);
    }
    else
    {
        const auto t = dragSpanS * (p.x - a.x0) / juce::jmax (a.Wt, 1.0f);

        if (dragHandle == 2)
        {
            // Undoes trueRt60: the pointer marks the end of the tail, so the pre-delay comes off
            // and the space's scale is divided out. On a plate, 1.52 s with 20 ms pre-delay gives
            // 1.5 / 0.75 = 2 s on the knob.
            decayS = juce::jlimit (0.2, 8.0, (t - preDelayMs / 1000.0) / spaceScale());
            edit ("decay_s", decayS, false);
        }
        else
        {
            preDelayMs = juce::jlimit (0.0, 250.0, t * 1000.0);
            edit ("pre_delay_ms", preDelayMs, false);
        }
    }

    dragPos = p;
    repaint();
}

void IrFaceGraph::mouseUp (const juce::MouseEvent&)
{
    // Repeats the last value with the commit flag, so a press on a handle without any movement
    // also commits the unchanged value. The handle must be cleared after this, as it selects the
    // parameter.
    if (dragHandle == 1)
        edit ("tone", tone, true);
    else if (dragHandle == 2)
        edit ("decay_s", decayS, true);
    else if (dragHandle == 3)
        edit ("pre_delay_ms", preDelayMs, true);

    dragHandle = 0;
    repaint();
}

void IrFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! hero || handleAt (layout(), e.position) != 1)
        return;

    tone = 0.5;
    edit ("tone", 0.5, true);
    repaint();
}

//==============================================================================
juce::String IrFaceGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();
    const auto pf = p.toFloat();
    const auto tip = [] (const char* title, const char* body) { return juce::String (title) + "\n" + body; };
    // Layout parts that do not apply are empty, and the test skips them.
    const auto in = [p] (juce::Rectangle<int> r) { return ! r.isEmpty() && r.contains (p); };

    if (in (l.chip))
        return tip ("View", "FIELD: the impulse as a waterfall - time across, frequency up, brightness is level. PRINT: the "
                            "first 100 ms at full zoom beside the whole tail. Click to switch (also view.ir_print).");

    if (in (l.pads[0]))
        return tip ("Room", "Three early reflections at 7, 11 and 19 ms, then the tail. Decay runs at 0.55 x the knob.");

    if (in (l.pads[1]))
        return tip ("Hall", "A 20 ms soft onset into a dense tail. Decay runs at 1.0 x the knob.");

    if (in (l.pads[2]))
        return tip ("Plate", "Dense from the first sample. Decay runs at 0.75 x the knob.");

    // The handles lie inside the plot, so they are asked before its general tip, which would
    // otherwise hide theirs.
    if (! l.print && ! l.plot.isEmpty())
    {
        if (pf.getDistanceFrom (preHandle (l)) <= 10.0f)
            return tip ("Pre-delay", "The silence before the impulse starts - the black column. Drag sideways.");

        if (pf.getDistanceFrom (decayHandle (l)) <= 10.0f)
            return tip ("Decay", "Where the tail reaches -60 dB: the true RT60, which is the knob's DECAY scaled by the space "
                                 "(room 0.55, hall 1.0, plate 0.75). Drag sideways.");

        if (pf.getDistanceFrom (toneHandle (l)) <= 10.0f)
            return tip ("Tone", "The low-pass on the impulse - a shelf on the whole tail, not damping: the highs are quieter "
                                "from the first millisecond, they do not die faster. Drag up or down; double-click for 50 %.");
    }

    if (in (l.plot))
        return tip ("Tail waterfall", "The impulse as a spectrogram: the glow reaches as far as the decay, the line is the "
                                      "tone's cutoff (a dark tone dims everything above it, first column to last), the "
                                      "black column at the left is the pre-delay.");

    if (in (l.printBox))
        return tip ("Room print", "The first 100 ms of the impulse at full zoom - the only place the spaces differ: the "
                                  "room's three reflections, the hall's rise, the plate's wall of density, with the "
                                  "pre-delay as the gap before any of it.");

    if (in (l.tailBox))
        return tip ("Tail", "The whole impulse as an envelope falling to -60 dB; the amber mark is the true RT60. The fill "
                            "glows with the wet.");

    if (in (l.wetBox))
        return tip ("Wet", "Breathes with the reverb's output level.");

    static const char* cells[4][2] = {
        { "RT60 - true", "How long the tail really is: the knob's DECAY times the space's scale (room 0.55, hall 1.0, plate 0.75)." },
        { "Tone cutoff", "Where the tone shelf is 3 dB down at this project's rate; OPEN when it never is. A shelf on the "
                         "whole tail: the highs are quieter from the first moment, the lows do not move." },
        { "Send in", "The level entering the reverb right now." },
        { "Wet out", "The reverb's output level right now." },
    };

    // Only the cells that found room are asked, each reaching 4 pixels further up and down than
    // its value. The texts above must keep the order of the cells.
    for (int j = 0; j < l.cellCount; ++j)
        if (in (l.cellValues[(size_t) j].expanded (0, 4)))
            return tip (cells[j][0], cells[j][1]);

    return {};
}

juce::String IrFaceGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String IrFaceGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}
}
