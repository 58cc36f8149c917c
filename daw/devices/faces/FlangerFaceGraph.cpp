/*
 * Draws a flanger's comb response, a feedback dial and a column of readings, and turns drags on
 * the plot into delay and depth edits. The pure layout function cuts the bounds into cards by size
 * class, and painting, hit testing and tooltips all ask it afresh, so they agree on where things
 * are. setParams stores the settings, setLive feeds the LFO phase and wet level once per tick, and
 * both end up in responseDb, the one transfer function behind the curves, the notch search and the
 * depth reading. Painting blits a cached background first and then draws the moving parts over it.
 * A drag owns delay and depth from press to release, and during that time setParams leaves those
 * two alone.
 */
#include "FlangerFaceGraph.h"

#include "FacePainters.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>
#include <complex>

namespace devicegraphs
{

namespace
{
    const juce::Colour flaInk { 0xffe8ecef };
    const juce::Colour flaAmber { 0xffe8913a };
    constexpr double flaPi = juce::MathConstants<double>::pi;

    juce::String flaMinus() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")); }
    juce::String flaDash() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")); }

    /** The comb's peak-to-notch depth in dB at feedback a and mix b. */
    double flaDepth (double a, double b)
    {
        const auto h = b - (1.0 - b) * a;
        // The inner floor avoids a division by zero at a feedback of exactly 1 or -1; the outer
        // one keeps the logarithm finite when a notch cancels completely, as with a = 0 and b =
        // 0.5, where the depth reads 120 dB.
        const auto top = juce::jmax (std::abs (1.0 - b + h) / juce::jmax (std::abs (1.0 - a), 1.0e-12), 1.0e-6);
        const auto bottom = juce::jmax (std::abs (1.0 - b - h) / juce::jmax (std::abs (1.0 + a), 1.0e-12), 1.0e-6);
        return std::abs (20.0 * std::log10 (top / bottom));
    }

    // Logarithmic over three decades: 20 Hz is the left edge, 200 Hz one third across, 20 kHz the
    // right edge. It does not clamp, so a frequency outside that range lands outside the plot.
    float flaX (juce::Rectangle<float> plot, double hz) { return plot.getX() + plot.getWidth() * (float) (std::log10 (hz / 20.0) / 3.0); }

    // Linear over 54 dB, from -36 at the bottom to +18 at the top, so 0 dB sits two thirds of the
    // way up. Levels beyond the ends are held at the edge, which keeps deep notches inside the
    // plot.
    float flaY (juce::Rectangle<float> plot, double db)
    {
        return plot.getBottom() - plot.getHeight() * (float) ((juce::jlimit (-36.0, 18.0, db) + 36.0) / 54.0);
    }

    // Degrees run clockwise from twelve o'clock, the same convention juce::Path uses for arcs. The
    // minus on the cosine is there because y grows downwards.
    juce::Point<float> flaOnCircle (juce::Point<float> centre, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
    }
}

// Tries three moves and names the one that gives the deepest comb: less mix, more mix, or feedback
// pushed further from zero with its sign kept. At a = 0 and b = 1, a mix of 0.75 gives 6.0 dB,
// more mix gives 0 and feedback of 0.3 gives 5.4, so the answer is to lower the mix.
juce::String flaFlatAdvice (double a, double b)
{
    // Each trial stops at a limit (mix 0.05 to 1, feedback 0.95 either way), so a control already
    // at its end gains nothing and tends to lose the comparison.
    const auto lower = flaDepth (a, juce::jmax (b - 0.25, 0.05));
    const auto higher = flaDepth (a, juce::jmin (b + 0.25, 1.0));
    const auto more = flaDepth (a >= 0.0 ? juce::jmin (a + 0.3, 0.95) : juce::jmax (a - 0.3, -0.95), b);

    // Feedback wins ties with either mix move.
    if (lower <= more && higher <= more)
        return "FLAT - MORE FEEDBACK";

    return lower <= higher ? "FLAT - RAISE MIX" : "FLAT - LOWER MIX";
}

// Pure function of its three arguments. Rectangles that do not apply stay empty, and the painting
// code takes an empty rectangle as the sign to leave that part out.
FlangerFaceLayout flangerFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    FlangerFaceLayout l;
    const auto W = bounds.getWidth(), H = bounds.getHeight();
    // Class 0 is anything under 220 high or 440 wide, even for a hero. Class 2 needs both the hero
    // state and 560 of width; the rest is class 1.
    const auto sc = (H < 220 || W < 440) ? 0 : (hero && W >= 560 ? 2 : 1);
    l.sizeClass = sc;
    const auto pad = sc == 0 ? 6 : (sc == 2 ? 12 : 8);
    const auto gap = sc == 0 ? 6 : 10;
    const auto readHeadHeight = sc == 0 ? 11 : 20;
    const auto inset = gap - 2;
    const auto nn = [] (int v) { return juce::jmax (0, v); };

    auto inner = bounds.reduced (pad);
    inner.setSize (nn (inner.getWidth()), nn (inner.getHeight()));
    const auto room = nn (inner.getWidth() - 2 * gap);
    int right = sc == 1 ? 104 : (sc == 2 ? 208 : 92);
    int middle = sc == 1 ? 130 : (sc == 2 ? 200 : 96);

    // The two side columns give way in steps until the comb has 170 pixels. In class 0 this first
    // step widens 92 and 96 to 104 and 130, but the test below then fails as well and puts them
    // back.
    if (room - right - middle < 170)
    {
        right = 104;
        middle = 130;
    }

    if (room - right - middle < 170)
    {
        right = 92;
        middle = 96;
    }

    if (room - right - middle < 170)
    {
        // Last resort: the comb takes its 170 and the remainder is shared 96 to 92 between dial
        // and readings. With room 300, v is 130, giving 66 for the dial and 64 for the readings.
        // The floors of 56 and 48 come first when space is very short, and the comb then gets less
        // than 170.
        const auto v = nn (room - 170);
        middle = juce::jmax (v * 96 / 188, 56);
        right = juce::jmax (v - middle, 48);
    }

    auto panelHeight = inner.getHeight();
    bool deckInComb = false;

    if (deckOn)
    {
        const auto cell = sc == 2 ? 52 : 46;

        // The knob deck needs five cells inside the comb card. Where they do not fit, and in class
        // 1 regardless, it becomes a strip across the whole face and the three cards get shorter
        // by its height plus a gap of 6.
        if (sc == 1 || room - right - middle - 4 * inset < 5 * cell)
        {
            const auto sh = juce::jmin (66, inner.getHeight());
            l.deckStrip = { inner.getX(), inner.getBottom() - sh, inner.getWidth(), sh };
            l.deckArea = { inner.getX() + 10, l.deckStrip.getY() + 4, nn (inner.getWidth() - 20), nn (sh - 8) };
            l.deckKnob = 34;
            panelHeight = nn (inner.getHeight() - sh - 6);
        }
        else
            deckInComb = true;
    }

    // Placed from right to left, so the comb card at the left takes whatever width remains.
    l.readCard = { inner.getRight() - juce::jmin (right, inner.getWidth()), inner.getY(), juce::jmin (right, inner.getWidth()), panelHeight };
    const auto midRight = l.readCard.getX() - gap;
    l.dialCard = { midRight - middle, inner.getY(), middle, panelHeight };
    l.combCard = { inner.getX(), inner.getY(), nn (l.dialCard.getX() - gap - inner.getX()), panelHeight };

    // The comb panel.
    {
        const auto top = sc == 0 ? 4 : 6;
        juce::Rectangle<int> c (l.combCard.getX() + inset, l.combCard.getY() + top, nn (l.combCard.getWidth() - 2 * inset),
                                nn (l.combCard.getHeight() - (sc == 0 ? 8 : 12)));

        // The order of the cuts matters: heading off the top, then the deck and its gap off the
        // bottom, and the screen gets what is left of c.
        if (sc > 0)
            l.combHead = c.removeFromTop (juce::jmin (20, c.getHeight()));

        if (deckInComb)
        {
            const auto sh = juce::jmin (sc == 2 ? 104 : 66, c.getHeight());
            l.deckStrip = c.removeFromBottom (sh);
            const auto t = sc == 0 ? 2 : 4;
            l.deckArea = { l.combCard.getX() + 2 * inset, l.deckStrip.getY() + t, nn (l.combCard.getWidth() - 4 * inset),
                           nn (sh - (sc == 0 ? 4 : 8)) };
            const auto d = l.deckArea.getWidth();
            const auto q = d / 5;

            if (sc == 0)
                l.deckKnob = d < 160 ? 20 : (q < 46 ? q - 12 : 34);
            else
                l.deckKnob = d < 310 ? 40 : (q < 78 ? q - 22 : 56);

            c.removeFromBottom (juce::jmin (inset, c.getHeight()));
        }

        const auto s = sc == 0 ? 2 : 4;
        l.combScreen = { c.getX() + s, c.getY() + s, nn (c.getWidth() - 2 * s), nn (c.getHeight() - 2 * s) };
    }

    // The dial panel.
    {
        const auto p = l.dialCard;
        const auto t = nn (p.getWidth() - 2 * inset);
        const auto left = p.getX() + inset;
        const auto r = sc == 0 ? 20 : (sc == 1 ? 26 : 40);
        // R is the outer radius of the ribbed ring around the knob, r the knob itself, and m the
        // margin left outside the ring for ticks and signs.
        const auto R = r + (sc == 0 ? 5 : 9);
        const auto m = sc == 0 ? 3 : (sc == 1 ? 13 : 22);
        const auto c = sc == 0 ? 15 : (sc == 1 ? 20 : 26);
        const auto extra = sc == 0 ? 10 : (sc == 1 ? 25 : 27);
        // Half of the height left over once the ring, cell and captions are stacked, which centres
        // the group. A class 1 card 300 high leaves 139, so f is 69. The minimum keeps the ring
        // clear of the card's top when the card is too low for the stack.
        const auto f = juce::jmax ((p.getHeight() - 2 * inset - c - 2 * (R + m) - 4 - extra) / 2, sc == 0 ? 2 : (sc == 1 ? 6 : 8));
        l.dialInnerRadius = (float) r;
        l.dialRadius = (float) R;
        const auto cx = left + t / 2;
        const auto cy = p.getY() + inset + R + m + f;
        l.dialCentre = { (float) cx, (float) cy };

        // Left empty for a card without area; the background, the arc and the dial's tooltip all
        // test this rectangle before they do anything.
        if (p.getWidth() > 0 && p.getHeight() > 0)
            l.dialDisc = { cx - r, cy - r, 2 * r, 2 * r };

        const auto cw = juce::jmin (sc == 0 ? 58 : (sc == 1 ? 64 : 96), t);
        // Raised a few pixels into the ring's margin, which is free there because the scale has
        // its gap at the bottom.
        l.feedbackCell = { cx - cw / 2, cy + R + m - (sc == 0 ? 2 : 6), cw, c };
        l.feedbackCaption = { left, l.feedbackCell.getBottom() + 2, t, sc == 0 ? 10 : 14 };

        if (sc > 0)
            l.adviceLine = { left, l.feedbackCell.getBottom() + 18, t, sc == 2 ? 13 : 11 };
    }

    // The read panel.
    {
        const auto p = l.readCard;
        const auto left = p.getX() + inset;
        const auto t = nn (p.getWidth() - 2 * inset);
        l.readHead = { left, p.getY() + (sc == 0 ? 4 : 6), t, readHeadHeight };
        l.teethCell = { left, l.readHead.getBottom() + (sc == 0 ? 2 : 6), t, sc == 0 ? 22 : (sc == 1 ? 30 : 44) };
        const auto captionHeight = sc == 0 ? 10 : 14;
        l.teethCaption = { left, l.teethCell.getBottom(), t, captionHeight };
        auto y = l.teethCaption.getBottom() + (sc == 0 ? 4 : (sc == 1 ? 8 : 12));
        const auto ch = sc == 0 ? 14 : (sc == 1 ? 18 : 24);
        const auto more = sc == 0 ? 2 : 6;
        const auto apart = sc == 0 ? 4 : (sc == 1 ? 8 : 10);
        const auto bottom = p.getBottom() - inset;

        // A row is placed when both its cell and its caption fit, so a low card loses rows from
        // the end of the list, the tempo first. The row order must match the captions, cellTexts
        // and the cell tooltips, which are all indexed by the same number.
        for (int i = 0; i < 5 && y + ch + captionHeight <= bottom; ++i)
        {
            l.cells[(size_t) i] = { left + more, y, nn (t - 2 * more), ch };
            l.cellCaptions[(size_t) i] = { left + more, y + ch, nn (t - 2 * more), captionHeight };
            l.cellCount = i + 1;
            y += ch + captionHeight + apart;
        }
    }

    return l;
}

// An opaque component has to cover its whole area itself; the background image does so by filling
// the full bounds first.
FlangerFaceGraph::FlangerFaceGraph()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

FlangerFaceGraph::~FlangerFaceGraph() = default;

// Mouse handling follows the hero state: a face that is not the hero lets clicks through to
// whatever lies beneath it.
void FlangerFaceGraph::setHero (bool shouldBeHero)
{
    if (hero == shouldBeHero)
        return;

    hero = shouldBeHero;
    setInterceptsMouseClicks (hero, false);
    repaint();
}

void FlangerFaceGraph::setParams (double rate, double newDepth, double delay, double newFeedback, double newMix, double stereo,
                                  bool isEnabled)
{
    rateHz = rate;

    // While a press is held, the local delay and depth are the ones being edited. Taking incoming
    // values here would pull the curve away from the pointer and change the value that the release
    // reports.
    if (dragMode == 0)
    {
        depth = newDepth;
        delayMs = delay;
    }

    feedback = newFeedback;
    mix = newMix;
    stereoDeg = stereo;

    // Of all the settings, just a change of the enabled state asks for a repaint here; the others
    // are stored and show at the next one.
    if (enabled != isEnabled)
    {
        enabled = isEnabled;
        repaint();
    }
}

FlangerFaceLayout FlangerFaceGraph::layout() const { return flangerFaceLayout (getLocalBounds(), hero, deckOn); }

// Evaluates (1-mix) + mix*z/(1-feedback*z) at one frequency, with z the pure delay e^(-j*theta)
// and the delay in ms. With feedback 0, mix 0.5 and a delay of 1 ms, 500 Hz gives z = -1 and a
// full cancellation, while 1000 Hz gives z = 1 and 0 dB.
double FlangerFaceGraph::responseDb (double hz, double delay) const
{
    const auto theta = 2.0 * flaPi * hz * delay / 1000.0;
    const std::complex<double> z (std::cos (theta), -std::sin (theta));
    const auto den = 1.0 - feedback * z;
    // Dividing by the squared magnitude and multiplying by the conjugate is the complex division
    // written out, so that one floor covers a denominator of zero. The floor in the return line
    // puts the lowest result at -120 dB.
    const auto denMag = juce::jmax (std::norm (den), 1.0e-12);
    const auto wet = z * std::conj (den) / denMag;
    const auto h = (1.0 - mix) + mix * wet;
    return 20.0 * std::log10 (juce::jmax (std::abs (h), 1.0e-6));
}

// Measures the curve rather than using a formula: 1201 samples spaced evenly in log frequency from
// 20 Hz to 20 kHz, each about 0.6 percent above the one before.
FlangerFaceGraph::CombRead FlangerFaceGraph::readCurve (double delay) const
{
    CombRead read;
    std::array<double, 1201> levels {};
    auto lo = 1.0e9, hi = -1.0e9;

    for (int i = 0; i <= 1200; ++i)
    {
        levels[(size_t) i] = responseDb (20.0 * std::pow (1000.0, i / 1200.0), delay);
        lo = juce::jmin (lo, levels[(size_t) i]);
        hi = juce::jmax (hi, levels[(size_t) i]);
    }

    read.spanDb = hi - lo;

    // Below 1 dB of span, ripples are not called a notch and firstNotchHz keeps its initial value.
    if (read.spanDb >= 1.0)
        for (int i = 1; i < 1200; ++i)
            if (levels[(size_t) i] < levels[(size_t) i - 1] && levels[(size_t) i] <= levels[(size_t) i + 1])
            {
                read.firstNotchHz = 20.0 * std::pow (1000.0, i / 1200.0);
                break;
            }

    // The delay is in ms, so 2 ms gives teeth 500 Hz apart.
    read.spacingHz = delay > 0.0 ? 1000.0 / delay : 0.0;
    return read;
}

// The margins leave room for the dB scale at the left and the frequency labels below. A screen
// that is too small gives a width or height of zero, which paintComb tests for and which no
// pointer position can hit.
juce::Rectangle<float> FlangerFaceGraph::plotRect (const FlangerFaceLayout& l) const
{
    const auto big = l.sizeClass > 0;
    const auto s = l.combScreen.toFloat();
    const auto left = big ? 26.0f : 16.0f, top = big ? 8.0f : 4.0f, right = big ? 6.0f : 2.0f, bottom = big ? 16.0f : 10.0f;
    return { s.getX() + left, s.getY() + top, juce::jmax (0.0f, s.getWidth() - left - right), juce::jmax (0.0f, s.getHeight() - top - bottom) };
}

// Joins n+1 samples at equal steps across the plot; n must be at least 1, as it divides.
juce::Path FlangerFaceGraph::curveFor (juce::Rectangle<float> plot, double delay, int n) const
{
    juce::Path path;

    for (int k = 0; k <= n; ++k)
    {
        const auto u = (double) k / n;
        const juce::Point<float> p (plot.getX() + plot.getWidth() * (float) u, flaY (plot, responseDb (20.0 * std::pow (1000.0, u), delay)));

        if (k == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }

    return path;
}

// Gives the highest and lowest level within each pixel column instead of a single line. Towards 20
// kHz several teeth can share one column, and a line through single samples would show a false,
// slower pattern there. The optional band is the closed area between the two.
void FlangerFaceGraph::envelopeFor (juce::Rectangle<float> plot, double delay, juce::Path& upper, juce::Path& lower,
                                    juce::Path* band) const
{
    // At least two columns, so the division by c and the later front() hold for any plot width.
    const auto c = juce::jmax (2, (int) plot.getWidth());
    std::vector<juce::Point<float>> tops, bottoms;
    tops.reserve ((size_t) c + 1);
    bottoms.reserve ((size_t) c + 1);

    for (int k = 0; k <= c; ++k)
    {
        auto hi = -1.0e9, lo = 1.0e9;

        for (int s = 0; s < 3; ++s)
        {
            // Three samples per column, a third of a column apart; the clamp stops the last column
            // from reading beyond 20 kHz.
            const auto u = juce::jmin ((k + s / 3.0) / c, 1.0);
            const auto db = responseDb (20.0 * std::pow (1000.0, u), delay);
            hi = juce::jmax (hi, db);
            lo = juce::jmin (lo, db);
        }

        const auto x = plot.getX() + (float) k;
        tops.push_back ({ x, flaY (plot, hi) });
        bottoms.push_back ({ x, flaY (plot, lo) });
    }

    // Cleared first because paintComb passes the same two paths in again for the second channel.
    upper.clear();
    lower.clear();

    for (size_t k = 0; k < tops.size(); ++k)
    {
        if (k == 0)
        {
            upper.startNewSubPath (tops[k]);
            lower.startNewSubPath (bottoms[k]);
        }
        else
        {
            upper.lineTo (tops[k]);
            lower.lineTo (bottoms[k]);
        }
    }

    if (band != nullptr)
    {
        band->clear();
        band->startNewSubPath (tops.front());

        for (size_t k = 1; k < tops.size(); ++k)
            band->lineTo (tops[k]);

        // Returns along the lower edge from right to left so the outline does not cross itself.
        // The test decrements before use, which lets the unsigned index reach 0 and stop.
        for (auto k = bottoms.size(); k-- > 0;)
            band->lineTo (bottoms[k]);

        band->closeSubPath();
    }
}

// Four samples expressed in ms, about 0.083 ms at 48 kHz. It is the lower bound of the swept
// delay.
double FlangerFaceGraph::minimumDelayMs() const { return 4000.0 / juce::jmax (sampleRate, 1.0); }

// The phase counts LFO cycles, not radians, and the right channel runs ahead by stereoDeg of a
// cycle. At 5 ms, depth 0.5 and phase 0.25 the sine is 1 and the delay 7.5 ms.
double FlangerFaceGraph::instantDelayMs (bool right) const
{
    const auto phase = lfoPhase + (right ? stereoDeg / 360.0 : 0.0);
    return juce::jmax (minimumDelayMs(), delayMs * (1.0 + juce::jlimit (0.0, 1.0, depth) * std::sin (2.0 * flaPi * phase)));
}

// The delays at the sine's two extremes: 5 ms at depth 0.5 gives 2.5 and 7.5. Depth 1 would reach
// zero, so the lower end is held at the minimum delay.
std::pair<double, double> FlangerFaceGraph::sweepEnds() const
{
    const auto lo = minimumDelayMs();
    return { juce::jlimit (lo, 200.0, delayMs * (1.0 - depth)), juce::jlimit (lo, 200.0, delayMs * (1.0 + depth)) };
}

// 440 gives "440 Hz", 1234 gives "1.23 kHz" and 12340 gives "12.3 kHz". Zero or less stands for no
// value and gives a dash.
juce::String FlangerFaceGraph::hzText (double hz)
{
    if (hz <= 0.0)
        return flaDash();

    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";

    return juce::String (juce::roundToInt (hz)) + " Hz";
}

// The sign is chosen separately and the number printed from its absolute value, so zero reads
// "+0.00" and negatives get the typographic minus instead of a hyphen.
juce::String FlangerFaceGraph::feedbackText (double fb)
{
    return (fb >= 0.0 ? juce::String ("+") : flaMinus()) + juce::String (std::abs (fb), 2);
}

// Expects to be called at a steady rate, since its hold, fall and idle limits are counted in calls
// and not in time.
void FlangerFaceGraph::setLive (float phase, float wetDb)
{
    bool taken = false;

    if (wetDb > -90.0f && enabled)
    {
        silentTicks = 0;
        taken = true;
    }
    else
    {
        // Short pauses do not stop the motion: the phase is still followed for 14 quiet ticks, and
        // from the 15th the comb stands still. Disabling stops it at once.
        if (silentTicks < 15)
            ++silentTicks;

        taken = enabled && silentTicks < 15;
    }

    if (taken)
        lfoPhase = phase;

    liveShown = enabled;

    const auto input = enabled ? wetDb : -120.0f;
    // Peak hold that falls 1.8 dB per tick and rises at once: held at -10 with an input of -30, it
    // goes to -11.8. At the bottom it takes the input directly, so a new signal does not start
    // from an old floor.
    wetHeldDb = wetHeldDb < -110.0f ? input : wetHeldDb - 1.8f;
    wetHeldDb = juce::jmax (wetHeldDb, input);

    if (taken)
        idleTicks = 0;
    else
        ++idleTicks;

    // Repaints go on for 40 ticks after the phase stops being followed, which lets the held level
    // fall on screen, and then cease until a signal returns.
    if (idleTicks <= 40)
        repaintLive();
}

// Marks just the areas that change with a tick. The deck strip needs its own repaint when it spans
// the face, because inside the comb card it is already covered.
void FlangerFaceGraph::repaintLive()
{
    const auto l = layout();
    repaint (l.combCard);
    repaint (l.readCard);

    if (! l.deckStrip.isEmpty() && ! l.combCard.contains (l.deckStrip))
        repaint (l.deckStrip);
}

std::array<juce::String, 5> FlangerFaceGraph::cellTexts (const CombRead& read) const
{
    return { hzText (read.firstNotchHz), hzText (read.spacingHz),
             juce::String (rateHz > 0.0 ? 1.0 / rateHz : 0.0, 2) + " s",
             liveShown && wetHeldDb > -110.0f ? juce::String (wetHeldDb, 1) + " dB" : flaDash(),
             tempoBpm > 0.0 ? juce::String (juce::roundToInt (tempoBpm)) + " bpm" : flaDash() };
}

// Chooses the flat advice by the measured span, then compares the same two extremes as flaDepth to
// see which one lies on the multiples of 1/delay. With feedback -0.5 and mix 0.8, h is 0.9 and the
// levels are 0.73 on the multiples and 1.4 between them, so the notches are on the multiples.
juce::String FlangerFaceGraph::adviceText (const CombRead& read) const
{
    if (read.spanDb < 3.0)
        return flaFlatAdvice (feedback, mix);

    const auto h = mix - (1.0 - mix) * feedback;
    const auto atMultiples = std::abs (1.0 - mix + h) / juce::jmax (std::abs (1.0 - feedback), 1.0e-12);
    const auto between = std::abs (1.0 - mix - h) / juce::jmax (std::abs (1.0 + feedback), 1.0e-12);
    return atMultiples < between ? "NOTCHES ON 1/DELAY" : "PEAKS ON 1/DELAY";
}

void FlangerFaceGraph::headText (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                 juce::Justification justification, juce::Colour colour, float fontSize)
{
    juce::Font font (fontSize, juce::Font::bold);
    font.setExtraKerningFactor (0.16f);
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, justification, false);

    if (auto* recorder = FaceTextRecorder::current())
        recorder->note (text, area);
}

// Lists what the cached picture depends on. Anything further that rebuildBackground comes to draw
// from must be added here, or the old image stays on screen after it changes.
juce::String FlangerFaceGraph::backgroundKeyFor (const FlangerFaceLayout& l, float scale) const
{
    return getLocalBounds().toString() + "|" + juce::String (l.sizeClass) + (enabled ? "E" : "e") + (deckOn ? "H" : "h")
         + juce::String (deckKeys.size()) + "|" + juce::String::toHexString ((int) PelPalette::accent.getARGB()) + "|"
         + juce::String::toHexString ((int) flaInk.getARGB()) + "|" + juce::String (scale, 2);
}

// Holds the parts that do not move: cards, grid, scales, captions and empty cells. Their texts are
// noted to the recorder when this runs and not on each paint.
void FlangerFaceGraph::rebuildBackground (const FlangerFaceLayout& l, float scale)
{
    // Sized in physical pixels for sharp text on dense displays, with at least one pixel each way
    // so that the image is valid for an empty component. The transform below lets the drawing go
    // on in component coordinates.
    background = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (getWidth() * scale)),
                              juce::jmax (1, juce::roundToInt (getHeight() * scale)), true);
    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (scale));

    hw::screenBg (g, getLocalBounds().toFloat());

    for (const auto& card : { l.combCard, l.dialCard, l.readCard })
        if (! card.isEmpty())
            paintGlassCard (g, card.reduced (4, 2));

    const auto big = l.sizeClass > 0;

    if (! l.combScreen.isEmpty())
    {
        hw::screenBg (g, l.combScreen.toFloat());
        hw::screenEdges (g, l.combScreen.toFloat());
        const auto plot = plotRect (l);

        if (plot.getWidth() > 0.0f && plot.getHeight() > 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.168f));

            for (const auto hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
                g.fillRect (std::floor (flaX (plot, hz)), plot.getY(), 1.0f, plot.getHeight());

            for (const auto db : { 12, 0, -12, -24 })
            {
                // Whole-pixel positions keep one-pixel lines from being smeared over two rows.
                const auto y = std::floor (flaY (plot, db));
                g.setColour (juce::Colours::white.withAlpha (db == 0 ? 0.24f : 0.144f));
                g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);

                if (big)
                {
                    g.setFont (juce::Font (8.5f));
                    g.setColour (PelPalette::textFaint.withAlpha (0.8f));
                    const auto text = (db > 0 ? "+" : (db < 0 ? flaMinus() : juce::String())) + juce::String (std::abs (db));
                    const juce::Rectangle<int> box ((int) (plot.getX() - 4.0f - 20.0f), (int) (y - 6.0f), 20, 12);
                    g.drawText (text, box, juce::Justification::centredRight, false);
                    noteFaceText (text, box);
                }
            }

            const std::pair<double, const char*> freqLabels[] = { { 100.0, "100" }, { 1000.0, "1k" }, { 10000.0, "10k" } };

            if (big)
                for (const auto& [hz, text] : freqLabels)
                {
                    const juce::Rectangle<int> box ((int) (flaX (plot, hz) - 14.0f), (int) (plot.getBottom() + 2.0f), 28, 11);
                    g.setFont (juce::Font (8.5f));
                    g.setColour (PelPalette::textFaint.withAlpha (0.8f));
                    g.drawText (text, box, juce::Justification::centred, false);
                    noteFaceText (text, box);
                }
        }
    }

    if (! l.combHead.isEmpty())
        headText (g, l.combHead, "THE COMB", juce::Justification::centredLeft, PelPalette::textDim, 9.0f);

    if (! l.readHead.isEmpty())
        headText (g, l.readHead, "THE READ", juce::Justification::centredLeft, PelPalette::textDim, 9.0f);

    if (! l.dialDisc.isEmpty())
    {
        const auto c = l.dialCentre;
        const auto R = l.dialRadius;
        g.setColour (juce::Colour (0xff1a1e21));
        g.fillEllipse (juce::Rectangle<float> (2.0f * R, 2.0f * R).withCentre (c));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (juce::Rectangle<float> (2.0f * R, 2.0f * R).withCentre (c), 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));

        for (int i = 0; i < 48; ++i)
            g.drawLine (juce::Line<float> (flaOnCircle (c, l.dialInnerRadius + 2.0f, i * 7.5f), flaOnCircle (c, R - 1.0f, i * 7.5f)), 1.0f);

        if (big)
        {
            for (int i = 0; i < 13; ++i)
            {
                // Thirteen ticks of 22.5 degrees cover 270, from lower left over the top to lower
                // right, which is the range paintDial maps feedback onto. Ticks 0, 6 and 12 are
                // the long ones: both ends and the zero at the top.
                const auto angle = 225.0f + 22.5f * i;
                const auto major = i % 6 == 0;
                g.setColour (PelPalette::text.withAlpha (major ? 0.55f : 0.25f));
                g.drawLine (juce::Line<float> (flaOnCircle (c, R + 3.0f, angle), flaOnCircle (c, R + 3.0f + (major ? 6.0f : 3.0f), angle)),
                            major ? 1.5f : 1.0f);
            }

            g.setFont (juce::Font (9.0f));
            g.setColour (PelPalette::textFaint);
            const std::pair<float, juce::String> labels[] = { { 225.0f, flaMinus() }, { 0.0f, "0" }, { 135.0f, "+" } };

            for (const auto& [angle, text] : labels)
            {
                const auto at = flaOnCircle (c, R + 16.0f, angle);
                const auto box = angle == 0.0f ? juce::Rectangle<float> (at.x - 8.0f, at.y - 7.0f, 16.0f, 12.0f)
                                               : juce::Rectangle<float> (16.0f, 12.0f).withCentre (at);
                g.drawText (text, box.toNearestInt(), juce::Justification::centred, false);
                noteFaceText (text, box.toNearestInt());
            }
        }
    }

    // Frames without text; paintDial and paintColumn write the values into them on each paint.
    paintFaceCell (g, l.feedbackCell, {}, true, false);
    paintFaceCell (g, l.teethCell, {}, true, false);
    paintFaceCaption (g, l.feedbackCaption, "FEEDBACK");
    paintFaceCaption (g, l.teethCaption, "TEETH");
    const char* const captions[] = { "NOTCH 1", "SPACING", "PERIOD", "WET", "TEMPO" };

    for (int i = 0; i < l.cellCount; ++i)
    {
        paintFaceCell (g, l.cells[(size_t) i], {}, true, false);
        paintFaceCaption (g, l.cellCaptions[(size_t) i], captions[i]);
    }

    paintFaceSlotBoxes (g, *this, faceSlots());
}

// Paints from back to front: the ends of the sweep, the right channel as a thin line, then the
// left channel's fill, band and outline, and the notch marker. The reading passed in must belong
// to the left channel's delay, or the marker would miss the dip drawn here.
void FlangerFaceGraph::paintComb (juce::Graphics& g, const FlangerFaceLayout& l, float alpha, const CombRead& read)
{
    const auto plot = plotRect (l);

    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (l.combScreen);

    if (depth > 0.001)
    {
        // One point for every two pixels, between 60 and 400, is enough for these faint guide
        // lines.
        const auto n = plot.getWidth() < 120.0f ? 60 : juce::jmin (400, (int) (plot.getWidth() / 2.0f));
        const auto [lo, hi] = sweepEnds();
        g.setColour (PelPalette::accent.withAlpha (0.2f * alpha));
        g.strokePath (curveFor (plot, lo, n), juce::PathStrokeType (1.0f));
        g.strokePath (curveFor (plot, hi, n), juce::PathStrokeType (1.0f));
    }

    juce::Path upper, lower, band;
    envelopeFor (plot, instantDelayMs (true), upper, lower, nullptr);
    g.setColour (flaInk.withAlpha (0.75f * alpha));
    g.strokePath (upper, juce::PathStrokeType (1.0f));

    envelopeFor (plot, instantDelayMs (false), upper, lower, &band);
    // A copy of the lower edge closed along the plot's bottom fills the area under the comb, so
    // the band above it gets its own, stronger tint without overlap.
    auto under = lower;
    under.lineTo (plot.getRight(), plot.getBottom());
    under.lineTo (plot.getX(), plot.getBottom());
    under.closeSubPath();
    g.setColour (PelPalette::accent.withAlpha (0.16f * alpha));
    g.fillPath (under);
    g.setColour (PelPalette::accent.withAlpha (0.34f * alpha));
    g.fillPath (band);
    g.setColour (PelPalette::accent.withAlpha (alpha));
    g.strokePath (upper, juce::PathStrokeType (l.sizeClass == 0 ? 1.2f : 1.8f));

    if (read.firstNotchHz > 0.0)
    {
        const auto f = read.firstNotchHz;
        // Same logarithmic law as flaX, with the frequency held to the plot's range.
        const auto x = f < 20.0 ? plot.getX()
                                : plot.getX() + plot.getWidth() * (float) (std::log (juce::jmin (f, 20000.0) / 20.0) / std::log (1000.0));
        g.setColour (flaInk.withAlpha (0.5f * alpha));
        g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());

        if (l.sizeClass > 0)
        {
            // The label goes on the side of the marker that faces the centre, so it does not run
            // off the plot.
            const auto leftHalf = x < plot.getCentreX();
            const juce::Rectangle<float> box (leftHalf ? x + 4.0f : x - 66.0f, plot.getY() + 2.0f, 62.0f, 12.0f);
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            g.setColour (flaInk.withAlpha (alpha));
            const auto text = hzText (f);
            g.drawText (text, box.toNearestInt(), leftHalf ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
            noteFaceText (text, box.toNearestInt());
        }
    }
}

void FlangerFaceGraph::paintDial (juce::Graphics& g, const FlangerFaceLayout& l, float alpha, const CombRead& read)
{
    if (l.dialDisc.isEmpty())
        return;

    // Maps feedback of -0.95 to 0.95 onto 225 to 495 degrees, with zero at 360, the top. Feedback
    // 0.475 gives p = 0.75 and 427.5 degrees, an arc of 67.5 to the right.
    const auto p = juce::jlimit (0.0, 1.0, (feedback + 0.95) / 1.9);
    const auto angle = 225.0f + 270.0f * (float) p;
    const auto radius = l.dialRadius + 1.5f;
    juce::Path arc;
    const auto from = juce::degreesToRadians (angle), to = juce::degreesToRadians (360.0f);
    // Sorting the two angles gives an arc that starts at the zero mark for positive values and
    // ends there for negative ones.
    arc.addCentredArc (l.dialCentre.x, l.dialCentre.y, radius, radius, 0.0f, juce::jmin (from, to), juce::jmax (from, to), true);
    g.setColour (PelPalette::accent.withAlpha (0.7f * alpha));
    g.strokePath (arc, juce::PathStrokeType (2.5f));

    paintFaceCellText (g, l.feedbackCell, feedbackText (feedback), enabled);

    if (! l.adviceLine.isEmpty())
    {
        juce::Font font (8.5f);
        font.setExtraKerningFactor (0.08f);
        g.setFont (font);
        // The same 3 dB limit as in adviceText, so the amber colour and the flat advice come
        // together.
        const auto flat = read.spanDb < 3.0;
        g.setColour (flat ? flaAmber.withAlpha (alpha) : PelPalette::textFaint.withAlpha (0.9f * alpha));
        const auto text = adviceText (read);
        g.drawText (text, l.adviceLine, juce::Justification::centred, false);
        noteFaceText (text, l.adviceLine);
    }
}

void FlangerFaceGraph::paintColumn (juce::Graphics& g, const FlangerFaceLayout& l, const CombRead& read)
{
    paintFaceCellText (g, l.teethCell, juce::String (read.spanDb, 1) + " dB", enabled);
    const auto texts = cellTexts (read);

    for (int i = 0; i < l.cellCount; ++i)
        paintFaceCellText (g, l.cells[(size_t) i], texts[(size_t) i], enabled);
}

void FlangerFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto alpha = enabled ? 1.0f : 0.4f;
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto key = backgroundKeyFor (l, scale);

    // The image is rebuilt before it is drawn and the key stored after, so a resize, another
    // display scale or a changed state takes effect within this same paint.
    if (! background.isValid() || key != backgroundKey)
    {
        rebuildBackground (l, scale);
        backgroundKey = key;
    }

    g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / scale));

    // One reading of the left channel serves all three painters, which keeps the marker, the
    // advice and the numbers consistent within a frame.
    const auto read = readCurve (instantDelayMs (false));
    paintComb (g, l, alpha, read);
    paintDial (g, l, alpha, read);
    paintColumn (g, l, read);
    paintFaceSlotValues (g, *this, faceSlots(), enabled);

    if (dragMode != 0)
        paintDragTag (g, dragPos, dragMode == 2 ? "DELAY " + juce::String (delayMs, 2) + " ms"
                                                : "DEPTH " + juce::String (juce::roundToInt (depth * 100.0)) + " %");
}

// Feedback gets the large dial's disc as its knob area; the remaining keys go to the shared deck
// in their given order.
juce::Array<FaceSlot> FlangerFaceGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    const auto l = layout();
    juce::StringArray others;

    for (const auto& key : deckKeys)
    {
        if (key == "feedback")
        {
            FaceSlot s;
            s.key = key;
            s.caption = deckCaptionOfKey (*this, key);
            s.knobArea = l.dialDisc;
            slots.add (s);
        }
        else
            others.add (key);
    }

    slots.addArray (faceDeck (*this, others, l.deckArea, l.sizeClass, l.deckKnob, l.sizeClass == 2 ? 0 : 16, 0));
    return slots;
}

// The zones are tested in turn and the first hit wins. Cells are widened by 4 pixels above and
// below, so a pointer just off the text still finds its tip.
juce::String FlangerFaceGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();
    const auto pf = p.toFloat();
    const auto tip = [] (const char* title, const juce::String& body) { return juce::String (title) + "\n" + body; };

    if (plotRect (l).contains (pf))
        return tip ("The comb", "The device's response right now, computed from the same delay the audio thread is reading. The filled accent comb is the left channel, the thin white line the right, apart by the WIDTH angle; the two faint curves are the response at the ends of the sweep, so the band between them is where the teeth travel. Drag sideways to move the comb in frequency (DELAY), up and down to open the travel (DEPTH); double-click snaps the rate to the nearest note value.");

    if (! l.dialDisc.isEmpty() && pf.getDistanceFrom (l.dialCentre) <= l.dialRadius + 4.0f)
        return tip ("Feedback", "How much of the line's output goes back in. It is what makes this a flanger rather than a chorus: it turns the dips into resonant teeth. The SIGN is two different devices - positive resonates peaks at multiples of 1/delay and notches between them; negative puts the notches on the multiples, an octave up - but only with MIX above about half: under it the notches sit between the multiples, as for positive. The caption under the dial says which.");

    if (! l.adviceLine.isEmpty() && l.adviceLine.expanded (2).contains (p))
        return tip ("Polarity", "Which half of the comb you get. Negative feedback with a half-and-half blend is very nearly an allpass - flat, inaudible - so with a negative setting take MIX up towards 1, or watch TEETH go to nothing.");

    if (l.teethCell.expanded (0, 4).contains (p))
        return tip ("Teeth", "How deep the comb is: the loudest point of the response minus the quietest. This is the answer to \"is this doing anything\" - under about 3 dB it is not, whatever the other knobs read. Feedback 0 at mix 0.5 is total cancellation; negative feedback at mix 0.5 is nearly flat.");

    // Indexed by row like cellTexts, so the two lists must keep the same order; cellCount is at
    // most 5.
    const std::pair<const char*, const char*> cellTips[] = {
        { "Notch 1", "The lowest notch in the response - found on the curve itself, not from a formula, so it always names the dip you can see. It is what sweeps." },
        { "Spacing", "How far apart the teeth are: 1 divided by the delay. A short delay spreads them out over the top of the spectrum; a long one crowds them into the low end." },
        { "Period", "One LFO cycle, in seconds." },
        { "Wet", "The line output's peak right now, before MIX. It is the only measurement on this face - everything else is computed from the settings." },
        { "Tempo", "The session tempo the double-click note snap follows." },
    };

    for (int i = 0; i < l.cellCount; ++i)
        if (l.cells[(size_t) i].expanded (0, 4).contains (p))
            return tip (cellTips[i].first, cellTips[i].second);

    return {};
}

juce::String FlangerFaceGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String FlangerFaceGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

void FlangerFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hero && plotRect (layout()).contains (e.position) ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                                                      : juce::MouseCursor::NormalCursor);
}

void FlangerFaceGraph::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void FlangerFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    if (! hero || ! plotRect (layout()).contains (e.position))
        return;

    // 1 means pressed with no direction yet, 2 a delay drag and 3 a depth drag; 0 is idle. The
    // values at the press are kept because each move is computed from them, not from the last
    // step, so rounding does not build up and a clamped value comes back as the pointer does.
    dragMode = 1;
    dragPos = pressPos = e.position;
    pressDelayMs = delayMs;
    pressDepth = depth;
    repaint();
}

void FlangerFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (! hero || dragMode == 0)
        return;

    const auto dx = e.position.x - pressPos.x, dy = e.position.y - pressPos.y;

    if (dragMode == 1)
    {
        // A movement under 3 pixels counts as a click and edits nothing. Beyond that the larger
        // component picks the parameter, with ties going to the delay, and the choice holds until
        // release.
        if (e.position.getDistanceFrom (pressPos) < 3.0f)
            return;

        dragMode = std::abs (dx) >= std::abs (dy) ? 2 : 3;
    }

    const auto plot = plotRect (layout());
    // Shift scales the whole distance since the press, not just the part travelled while it is
    // held.
    const auto fine = e.mods.isShiftDown() ? 0.2 : 1.0;

    if (dragMode == 2)
    {
        // A full plot width is three decades, the same as the frequency axis, so without Shift the
        // teeth move along with the pointer until the delay reaches a limit. Moving right shortens
        // the delay: a tenth of the width takes 5 ms to about 2.5 and doubles each notch
        // frequency.
        delayMs = juce::jlimit (0.5, 20.0, pressDelayMs * std::pow (10.0, -3.0 * fine * dx / juce::jmax (1.0f, plot.getWidth())));

        if (onParamEdit)
            onParamEdit ("delay_ms", delayMs, false);
    }
    else
    {
        // Upwards is negative dy and opens the sweep. The factor 1.6 takes depth from 0 to 1 in
        // five eighths of the plot's height.
        depth = juce::jlimit (0.0, 1.0, pressDepth - 1.6 * fine * dy / juce::jmax (1.0f, plot.getHeight()));

        if (onParamEdit)
            onParamEdit ("depth", depth, false);
    }

    dragPos = e.position;
    repaint();
}

void FlangerFaceGraph::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == 0)
        return;

    // Moves report with false and the release with true, and a press that changed nothing reports
    // nothing. dragMode is cleared after the callback, so a setParams call made from inside it
    // still leaves the edited values alone.
    if (dragMode == 2 && delayMs != pressDelayMs && onParamEdit)
        onParamEdit ("delay_ms", delayMs, true);
    else if (dragMode == 3 && depth != pressDepth && onParamEdit)
        onParamEdit ("depth", depth, true);

    dragMode = 0;
    repaint();
}

// Sets the LFO rate so that one cycle lasts a listed note value, picking the one closest to the
// current rate. It needs a known tempo.
void FlangerFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! hero || ! plotRect (layout()).contains (e.position) || tempoBpm <= 0.0)
        return;

    int count = 0;
    const auto* notes = delayNotes (count);
    double best = -1.0, bestDiff = 0.0;

    for (int i = 0; i < count; ++i)
    {
        // At 120 bpm a note of 4 beats gives 0.5 Hz and one of 1 beat gives 2 Hz. Notes outside
        // 0.01 to 10 Hz are passed over rather than clamped, since a clamped rate would no longer
        // match the note.
        const auto rate = tempoBpm / (notes[i].beats * 60.0);

        if (rate < 0.01 || rate > 10.0)
            continue;

        // The divisor is the same for every note, so the order is that of the plain distance in
        // Hz; on a tie the earlier entry stays.
        const auto diff = std::abs (rate - rateHz) / juce::jmax (std::abs (rateHz), 1.0e-12);

        if (best < 0.0 || diff < bestDiff)
        {
            best = rate;
            bestDiff = diff;
        }
    }

    // A negative best means that no note fell inside the range, and the rate is left as it was.
    if (best < 0.0)
        return;

    rateHz = juce::jlimit (0.01, 10.0, best);

    if (onParamEdit)
        onParamEdit ("rate_hz", rateHz, true);

    repaint();
}
}
