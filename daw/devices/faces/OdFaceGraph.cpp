/*
 * Draws the overdrive's face as four cards, turns drags on its graphs into parameter edits and
 * shows the running levels. odFaceLayout derives the rectangles from the bounds, and painting, hit
 * tests, tooltips and dragging read that same result. Values come in through setParams and
 * setLiveParam, levels through addSample, and edits go out through the callbacks, with false while
 * a drag runs and true when it ends. The drag field ties these together: mouseDown sets it, the
 * setters leave the dragged value alone while it is set, and mouseUp clears it.
 */
#include "OdFaceGraph.h"

#include "FacePainters.h"
#include "FaceReadouts.h"
#include "OdCurveLaws.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace devicegraphs
{

namespace
{
    const juce::Colour odOrange { 0xfff0a24a };
    const juce::Colour odInk { 0xffe8ecef };

    const char* const odDescriptions[] = {
        "the drive pedal: a lopsided soft clip with the lows held back and the fizz rolled off",
        "a gentle amp: one side bends first, warm and even, a cabinet's tone",
        "a crunching amp: it clips near square early, bright upper mids, a cabinet's tone",
        "a power amp: clean until pushed, then square through a dark speaker",
    };

    int odRound (double v) { return (int) std::lround (v); }

    juce::Font odTitleFont (float size) { return juce::Font (size, juce::Font::bold).withExtraKerningFactor (0.12f); }

    void odTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, float size,
                  juce::Justification justification = juce::Justification::centredLeft)
    {
        g.setFont (odTitleFont (size));
        g.setColour (PelPalette::textFaint);
        g.drawText (text, area, justification, false);
        noteFaceText (text, area);
    }

    /** The card a deck key belongs to: 0 FOCUS, 1 DRIVE, 2 VOICE, 3 OUT (every other key). */
    int odCardOfKey (const juce::String& key)
    {
        if (key == "freq_hz" || key == "q")
            return 0;

        if (key == "drive_db")
            return 1;

        if (key == "tone")
            return 2;

        return 3;
    }

    // The same fallback as in OdCurveLaws.cpp, so that the FOCUS curve drawn here and the VOICE
    // curve worked out there assume one rate when none is known. Change both together.
    double odRate (double sampleRate) { return sampleRate > 8000.0 ? sampleRate : 48000.0; }

    // The x axis is logarithmic over three decades, 20 Hz to 20 kHz: 200 Hz falls a third of the
    // way across and 2 kHz two thirds. The frequency must be above zero.
    float odFreqX (juce::Rectangle<float> area, double hz)
    {
        return area.getX() + area.getWidth() * (float) (std::log (hz / 20.0) / std::log (1000.0));
    }

    /** A curve over 20 Hz .. 20 kHz through n + 1 points, filled down to the area's bottom and
        stroked. */
    /** Fills and strokes a curve of n + 1 points evenly spaced in log frequency across the
        graph. The points' y values are computed afresh only when the graph or the key of what
        they depend on changed. */
    template <typename Cache>
    void odFrequencyCurve (juce::Graphics& g, juce::Rectangle<float> a, int n, Cache& cache, std::vector<double> key,
                           const std::function<float (double)>& yOfHz, juce::Colour colour, float fillAlpha,
                           float strokeAlpha, const juce::PathStrokeType& stroke)
    {
        // The caller's key must hold every value yOfHz reads, otherwise old points stay on screen.
        // The graph's rectangle and n are appended here because the y values are pixels, so a
        // resize has to recompute them.
        key.insert (key.end(), { (double) a.getX(), (double) a.getY(), (double) a.getWidth(), (double) a.getHeight(), (double) n });

        if (cache.key != key || (int) cache.ys.size() != n + 1)
        {
            cache.ys.resize ((size_t) n + 1);

            for (int j = 0; j <= n; ++j)
                cache.ys[(size_t) j] = yOfHz (20.0 * std::pow (1000.0, (double) j / n));

            cache.key = std::move (key);
        }

        juce::Path curve;
        curve.preallocateSpace (3 * (n + 4));

        for (int j = 0; j <= n; ++j)
        {
            const double f = 20.0 * std::pow (1000.0, (double) j / n);
            const juce::Point<float> p (odFreqX (a, f), cache.ys[(size_t) j]);

            if (j == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }

        // The fill works on a copy, so the lines that close it along the bottom edge are not
        // stroked with the curve.
        auto fill = curve;
        fill.lineTo (a.getRight(), a.getBottom());
        fill.lineTo (a.getX(), a.getBottom());
        fill.closeSubPath();
        g.setColour (colour.withAlpha (fillAlpha));
        g.fillPath (fill);
        g.setColour (colour.withAlpha (strokeAlpha));
        g.strokePath (curve, stroke);
    }
}

const juce::StringArray& odCharacterWords()
{
    static const juce::StringArray words { "PEDAL", "SMOOTH", "CRUNCH", "POWER" };
    return words;
}

int odWordWidth (const juce::String& word, float size)
{
    const auto font = juce::Font (size, juce::Font::bold).withExtraKerningFactor (0.08f);
    return (int) std::ceil (font.getStringWidthFloat (word)) + 2 * odRound (0.7 * size);
}

// Sizes follow the height within fixed limits, while the widths of the four cards are settled
// between their preferred shares and the room their contents need. hero has no effect on the
// result.
OdFaceLayout odFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown)
{
    juce::ignoreUnused (hero);
    OdFaceLayout l;
    const int h = bounds.getHeight();
    const int P = juce::jlimit (6, 12, odRound (0.03 * h));
    const int G = juce::jlimit (4, 10, odRound (0.022 * h));
    const int o = juce::jlimit (4, 10, odRound (0.028 * h));
    const int T = juce::jlimit (15, 30, odRound (0.075 * h));
    l.startWordSize = juce::jlimit (8.0f, 13.0f, 0.032f * (float) h);
    l.numberSize = juce::jlimit (10.0f, 26.0f, 0.055f * (float) h);
    l.titleSize = juce::jlimit (7.5f, 12.0f, 0.026f * (float) h);

    const auto inner = bounds.reduced (P);
    const int A = inner.getWidth() - 3 * G;
    // The knob takes the smallest of a height limit, a width limit and 68 px. With h = 300 and A =
    // 800 these are 42, 50 and 68, so K starts at 42; the loop below may shrink it further.
    int K = deckShown ? std::min ({ juce::jmax (odRound (0.14 * h), 24), juce::jmax (A / 16, 18), 68 }) : 0;

    int wordsAt7 = 0;

    for (const auto& w : odCharacterWords())
        wordsAt7 += odWordWidth (w, 7.0f);

    const int preferred[] = { odRound (0.23 * A), odRound (0.2 * A), odRound (0.38 * A), odRound (0.19 * A) };
    std::array<int, 4> width {}, minimum {};

    for (;;)
    {
        // Each knob column needs K + 8 px, the same 8 px that faceSlots takes off a column's
        // width. With o = 8 and K = 42 the FOCUS card needs 16 + 84 + 16 = 116 px. The VOICE
        // minimum holds the four words at size 7 with three gaps of 2 px.
        minimum = { 2 * o + (deckShown ? 2 * K + 16 : 0), 2 * o + (deckShown ? K + 8 : 0), 2 * o + 6 + wordsAt7,
                    2 * o + (deckShown ? 3 * K + 24 : 0) };
        int sum = 0, slack = 0;

        for (int i = 0; i < 4; ++i)
        {
            width[(size_t) i] = juce::jmax (preferred[i], minimum[(size_t) i]);
            sum += width[(size_t) i];
            slack += width[(size_t) i] - minimum[(size_t) i];
        }

        const int E = sum - A;

        if (E < 1)
            break;

        // When even the spare width above the minimums can't absorb the excess, the knobs lose a
        // pixel and the widths are worked out again. K falls on each such pass and stops at 18, so
        // the loop ends.
        if (deckShown && E > slack && K > 18)
        {
            --K;
            continue;
        }

        if (slack >= 1)
        {
            std::array<int, 4> give {};

            // Cards give up width in proportion to their slack. With an excess of 10 and slacks of
            // 20, 0, 15 and 5, the first three give 5, 0 and 4; the last card loses the remaining
            // 1 because it is later given whatever width is left.
            for (int i = 0; i < 3; ++i)
                give[(size_t) i] = (int) std::ceil ((double) E * (width[(size_t) i] - minimum[(size_t) i]) / slack);

            for (int i = 0; i < 3; ++i)
                width[(size_t) i] -= give[(size_t) i];
        }

        break;
    }

    l.knobSize = K;

    int D = 0;

    if (deckShown)
    {
        l.valueHeight = juce::jlimit (15, 30, odRound (0.06 * h));
        l.captionHeight = juce::jlimit (10, 18, odRound (0.04 * h));
        D = K + l.valueHeight + l.captionHeight + 4;
    }

    int x = inner.getX();

    for (int i = 0; i < 4; ++i)
    {
        const int left = juce::jmax (0, inner.getRight() - x);
        // The last card takes all the remaining width, which also settles the rounding. Earlier
        // cards are cut to what is left, so in a very narrow face the later ones shrink to
        // nothing.
        const int w = i == 3 ? left : juce::jmin (width[(size_t) i], left);
        l.card[(size_t) i] = { x, inner.getY(), w, inner.getHeight() };
        x += w;
        x += juce::jmin (G, juce::jmax (0, inner.getRight() - x));
    }

    juce::Rectangle<int>* areas[] = { &l.focusGraph, &l.driveArea, &l.voiceGraph, &l.outArea };

    for (int i = 0; i < 4; ++i)
    {
        // The order of the cuts matters: title off the top, deck off the bottom, then a gap, and
        // the graph gets the rest. Each cut is limited to the height still there.
        auto inside = l.card[(size_t) i].reduced (o);

        l.title[(size_t) i] = inside.removeFromTop (juce::jmin (inside.getHeight(), T));

        if (deckShown)
        {
            l.deck[(size_t) i] = inside.removeFromBottom (juce::jmin (inside.getHeight(), D));
            inside.removeFromBottom (juce::jmin (G, inside.getHeight()));
        }

        *areas[i] = inside;
    }

    const auto& focusTitle = l.title[0];
    const int seatWidth = juce::jmin (odRound (6.0 * l.startWordSize), focusTitle.getWidth() / 2);
    const int seatInset = juce::jmax (T / 8, 1);
    l.filterSeat = { focusTitle.getRight() - seatWidth, focusTitle.getY() + seatInset, seatWidth,
                     juce::jmax (0, focusTitle.getHeight() - 2 * seatInset) };

    const auto& driveTitle = l.title[1];
    l.driveReadout = driveTitle.withLeft (driveTitle.getX() + driveTitle.getWidth() / 3);

    const int side = juce::jmax (0, juce::jmin (l.driveArea.getHeight(), l.driveArea.getWidth()));
    l.shapeSquare = { l.driveArea.getX() + (l.driveArea.getWidth() - side) / 2,
                      l.driveArea.getY() + (l.driveArea.getHeight() - side) / 2, side, side };

    // The words, their size stepped down until they fit the VOICE title.
    const auto& voiceTitle = l.title[2];
    // The gaps counted here must follow the same rule as the space used when the words are placed
    // below, or words that measured as fitting would be cut.
    const auto wordsWidth = [] (float size)
    {
        int sum = 0;

        for (const auto& w : odCharacterWords())
            sum += odWordWidth (w, size);

        return sum + 3 * juce::jmax (odRound (0.3 * size), 2);
    };

    l.wordSize = l.startWordSize;

    // The size can end slightly under 7 but stays above 6.75. If the words still don't fit, the
    // placement below clips them to the title.
    while (l.wordSize > 7.0f && wordsWidth (l.wordSize) > voiceTitle.getWidth())
        l.wordSize -= 0.25f;

    {
        int wx = voiceTitle.getX();
        const int space = juce::jmax (odRound (0.3 * l.wordSize), 2);

        for (int k = 0; k < 4; ++k)
        {
            const int w = juce::jmin (odWordWidth (odCharacterWords()[k], l.wordSize), juce::jmax (0, voiceTitle.getRight() - wx));
            l.words[(size_t) k] = { wx, voiceTitle.getY(), w, voiceTitle.getHeight() };
            wx += w;
            wx += juce::jmin (space, juce::jmax (0, voiceTitle.getRight() - wx));
        }
    }

    // The OUT area.
    {
        const auto& a = l.outArea;
        const int W = a.getWidth(), H = a.getHeight();
        const int N = juce::jmin (H, odRound (1.3 * l.numberSize));
        const int L = juce::jmin (H - N, odRound (1.6 * l.titleSize));
        // Two ladders of width Z share W with three roughly equal gaps Q. At W = 120, Z is 20 and
        // Q is 26, which puts the ladders 26 and 72 px in.
        const int Z = W < 36 ? 6 : juce::jmin (W / 6, 26);
        const int Q = juce::jmax ((W - 2 * Z) / 3, 2);
        // The floor of 4 before subtracting 4 keeps the height at zero or more when the number and
        // label rows use up the area.
        const int ladderHeight = juce::jmax (H - N - L, 4) - 4;
        l.inLadder = { a.getX() + Q, a.getY() + N + 2, Z, ladderHeight };
        l.outLadder = { a.getX() + 2 * Q + Z, a.getY() + N + 2, Z, ladderHeight };
        const int n = juce::jmin (odRound (3.4 * l.numberSize), W / 2);
        l.inNumber = { l.inLadder.getX() + Z / 2 - n / 2, a.getY(), n, N };
        l.outNumber = { l.outLadder.getX() + Z / 2 - n / 2, a.getY(), n, N };
        l.inLabel = { l.inNumber.getX(), a.getBottom() - L, n, L };
        l.outLabel = { l.outNumber.getX(), a.getBottom() - L, n, L };
    }

    return l;
}

OdFaceGraph::OdFaceGraph()
{
    // JUCE doesn't draw what lies behind an opaque component, so paint has to cover the whole
    // bounds.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

OdFaceLayout OdFaceGraph::layout() const { return odFaceLayout (getLocalBounds(), hero, deckOn); }

juce::Rectangle<int> OdFaceGraph::filterSeat() const { return layout().filterSeat; }

float OdFaceGraph::shape (float x) const { return odShapeLinC (x, (float) drive, character); }

// Takes over the values from outside but skips those a drag is holding, so an echo of an earlier
// position can't pull the value back under the pointer. A focus drag holds frequency and Q
// together. Calls that change nothing cause no repaint.
void OdFaceGraph::setParams (double driveDb, bool filterOnNow, double freqHz, double qNow, double toneNow,
                             double outputDb, double mixNow, bool enabled)
{
    bool changed = false;

    if (drag != driveDrag && std::abs (driveDb - drive) > 1.0e-6)
    {
        drive = driveDb;
        changed = true;
    }

    if (drag != focusDrag && (std::abs (freqHz - freq) > 1.0e-6 || std::abs (qNow - q) > 1.0e-6))
    {
        freq = freqHz;
        q = qNow;
        changed = true;
    }

    if (drag != toneDrag && std::abs (toneNow - tone) > 1.0e-6)
    {
        tone = toneNow;
        changed = true;
    }

    if (outputDb != output || mixNow != mix)
    {
        output = outputDb;
        mix = mixNow;
        changed = true;
    }

    if (filterOnNow != filterOn || enabled != lit)
    {
        filterOn = filterOnNow;
        lit = enabled;
        changed = true;
    }

    if (changed)
        repaint();
}

void OdFaceGraph::addSample (float inDb, float swingDb, float outDb)
{
    if (! lit)
        inDb = swingDb = outDb = -120.0f;

    // Rises at once and falls by at most 1.8 dB per sample: a held -10 with a new -30 becomes
    // -11.8. Below -110 the held value counts as silence and drops straight to the new one.
    const auto hold = [] (float& held, float now) { held = juce::jmax (now, (held < -110.0f ? now : held) - 1.8f); };
    hold (inPeak, inDb);
    hold (swingLevel, swingDb);
    hold (outPeak, outDb);

    if (swingLevel > -90.0f || outPeak > -90.0f)
    {
        quietCount = 0;
        repaint();
        return;
    }

    // Once neither level is above -90 dB, 40 more samples still repaint, which gives the held
    // values time to sink; then the repaints stop until the swing or the output rises again.
    if (quietCount < 40)
        repaint();

    ++quietCount;
}

float OdFaceGraph::swingAmplitude() const
{
    // An amplitude that never reaches zero keeps the logarithm in squashDb finite. The ceiling of
    // 1 below keeps the dots inside the square when the level goes above 0 dB.
    if (swingLevel < -120.0f)
        return 1.0e-6f;

    return juce::jmin (std::pow (10.0f, juce::jmin (swingLevel, 6.0f) / 20.0f), 1.0f);
}

float OdFaceGraph::squashDb() const
{
    const auto v = swingAmplitude();
    // Compares the swing with the larger of the two output peaks, as the curve may be lopsided. A
    // swing of 0.5 whose larger peak comes out at 0.25 reads 6.0 dB; a curve that adds level reads
    // 0.
    return juce::jmax (20.0f * std::log10 (v / std::max ({ std::abs (shape (v)), std::abs (shape (-v)), 1.0e-6f })), 0.0f);
}

int OdFaceGraph::wordAt (juce::Point<int> p) const
{
    const auto l = layout();

    for (int k = 0; k < 4; ++k)
        if (l.words[(size_t) k].contains (p))
            return k;

    return -1;
}

juce::String OdFaceGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();
    // Words are tested first because they lie inside the VOICE title, whose own tip would
    // otherwise win.
    const auto word = wordAt (p);

    if (word >= 0)
        return odCharacterWords()[word] + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + odDescriptions[word] + ".";

    if (l.focusGraph.contains (p))
        return filterOn ? "Focus: the band the drive is aimed at. Drag the dot across for the frequency, up or down for Q; "
                          "double-click for 800 Hz, Q 0.7."
                        : "Focus is off: the whole band is driven. The Filter switch turns it on.";

    if (l.title[1].contains (p) || l.driveArea.contains (p))
        return "Drive: the curve the sound is bent through at this drive, and how far the signal swings on it. The "
               "figure is how much it squashes the peak. Drag up or down for drive; double-click for 12 dB.";

    if (l.title[2].contains (p) || l.voiceGraph.contains (p))
        return "Voice: the character's tone and the Tone knob, as one curve. Drag up or down for tone; double-click for "
               "neutral.";

    if (l.title[3].contains (p) || l.outArea.contains (p))
        return "The level going in and coming out.";

    if (l.title[0].contains (p))
        return "Focus: a band-pass in front of the drive.";

    return {};
}

void OdFaceGraph::setLiveParam (const juce::String& key, double value)
{
    if (key == "drive_db" && drag != driveDrag)
        drive = value;
    else if (key == "tone" && drag != toneDrag)
        tone = value;
    else if (key == "freq_hz" && drag != focusDrag)
        freq = value;
    else if (key == "q" && drag != focusDrag)
        q = value;
    else
        return;

    repaint();
}

juce::Array<FaceSlot> OdFaceGraph::faceSlots() const
{
    static const juce::StringArray order { "freq_hz", "q", "drive_db", "tone", "output_db", "mix", "oversample" };
    juce::Array<FaceSlot> slots;
    const auto l = layout();
    std::array<juce::StringArray, 4> keys;

    // Known keys follow the fixed order whatever order deckKeys has; keys not in that list go to
    // the OUT card after them.
    for (const auto& key : order)
        if (deckKeys.contains (key))
            keys[(size_t) odCardOfKey (key)].add (key);

    for (const auto& key : deckKeys)
        if (! order.contains (key))
            keys[3].addIfNotAlreadyThere (key);

    for (int c = 0; c < 4; ++c)
    {
        const auto& strip = l.deck[(size_t) c];
        const auto& cardKeys = keys[(size_t) c];

        // With the deck hidden the strips are empty, so this test also yields no slots in that
        // case.
        if (cardKeys.isEmpty() || strip.getWidth() < 20)
            continue;

        const int columnWidth = strip.getWidth() / cardKeys.size();
        int x = strip.getX();

        for (int i = 0; i < cardKeys.size(); ++i)
        {
            // The last column takes the division's remainder: 100 px over three keys gives 33, 33
            // and 34.
            const int w = i == cardKeys.size() - 1 ? strip.getRight() - x : columnWidth;
            slots.add (faceColumn (cardKeys[i], deckCaptionOfKey (*this, cardKeys[i]), { x, strip.getY(), w, strip.getHeight() },
                                   juce::jmin (l.knobSize, w - 8), l.captionHeight, l.valueHeight));
            x += w;
        }
    }

    return slots;
}

juce::String OdFaceGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String OdFaceGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

// Only the titles and graph areas take the mouse. The deck strips and the margins return false, so
// JUCE passes clicks there to whatever lies underneath.
bool OdFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<int> p (x, y);

    for (const auto& t : l.title)
        if (t.contains (p))
            return true;

    return l.focusGraph.contains (p) || l.driveArea.contains (p) || l.voiceGraph.contains (p) || l.outArea.contains (p);
}

void OdFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const float alpha = lit ? 1.0f : 0.4f;
    const float sw = juce::jlimit (1.4f, 2.6f, 0.006f * (float) getHeight());
    const juce::PathStrokeType stroke (sw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto dash = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    frame.paint (g, getLocalBounds(), std::vector<juce::Rectangle<int>> (l.card.begin(), l.card.end()));

    // VOICE has no title text here, since the character words fill its title row.
    odTitle (g, l.title[0], "FOCUS", l.titleSize);
    odTitle (g, l.title[1], "DRIVE", l.titleSize);
    odTitle (g, l.title[3], "OUT", l.titleSize);

    // FOCUS: the band-pass in front of the drive, flat while the filter is off.
    if (! l.focusGraph.isEmpty())
    {
        const auto a = l.focusGraph.toFloat();
        // Maps +3 dB to the top and -36 dB to the bottom, 39 dB in all, so 0 dB lies a thirteenth
        // of the way down. Values outside the range are held at the edges.
        const auto yOf = [&] (double db) { return db < -36.0 ? a.getBottom() : a.getY() + a.getHeight() * (float) ((3.0 - std::min (db, 3.0)) / 39.0); };
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine ((int) yOf (0.0), a.getX(), a.getRight());

        const double R = odRate (sampleRate);
        const double centre = juce::jlimit (40.0, std::min (0.45 * R, 12000.0), freq);
        const double width = juce::jlimit (0.3, 8.0, q);
        odFrequencyCurve (g, a, 120, focusCurve, { filterOn ? 1.0 : 0.0, R, centre, width }, [&] (double f)
        {
            return yOf (filterOn ? eqSectionMagDb ("bandpass", R, std::min (f, R / 2.0), centre, width, 0.0) : 0.0);
        }, filterOn ? odOrange : PelPalette::textFaint, 0.1f * alpha, 0.9f * alpha, stroke);

        if (filterOn)
            paintGrabDot (g, { odFreqX (a, freq), yOf (0.0) }, odOrange, alpha);
    }

    // DRIVE: the squash figure and the transfer curve with the swing.
    const auto v = swingAmplitude();

    if (v > 0.0001f && lit)
    {
        const auto squash = squashDb();
        g.setFont (juce::Font (0.8f * l.numberSize, juce::Font::bold));
        g.setColour (odOrange.withAlpha (squash > 0.05f ? 0.95f : 0.35f));
        const auto text = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + juce::String (squash, 1) + " dB";
        g.drawText (text, l.driveReadout, juce::Justification::centredRight, false);
        noteFaceText (text, l.driveReadout);
    }

    if (l.shapeSquare.getWidth() > 15)
    {
        const auto sq = l.shapeSquare.toFloat();
        const float side = sq.getWidth(), mid = sq.getCentreY();
        const auto xOf = [&] (float t) { return sq.getX() + (t + 1.0f) / 2.0f * side; };
        // Scales the curve by its larger end, which therefore reaches 1 / 1.08, about 93 %, of the
        // half height as long as the floor of 0.05 isn't in force. The picture shows the bend, not
        // the level. The floor prevents division by a value near zero.
        const float k = 1.08f * std::max ({ std::abs (shape (1.0f)), std::abs (shape (-1.0f)), 0.05f });
        const auto yOf = [&] (float t) { return mid - (shape (t) / k) * side / 2.0f; };

        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine ((int) mid, sq.getX(), sq.getRight());
        g.drawVerticalLine ((int) sq.getCentreX(), sq.getY(), sq.getBottom());
        g.setColour (PelPalette::accent.withAlpha (0.07f * alpha));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (xOf (-v), sq.getY(), xOf (v), sq.getBottom()));

        juce::Path curve;

        for (int j = 0; j <= 140; ++j)
        {
            const float t = -1.0f + 2.0f * (float) j / 140.0f;

            if (j == 0)
                curve.startNewSubPath (xOf (t), yOf (t));
            else
                curve.lineTo (xOf (t), yOf (t));
        }

        g.setColour (odInk.withAlpha (0.95f * alpha));
        g.strokePath (curve, stroke);

        // Under about -50 dB both dots would sit almost on the centre, so they are left out.
        if (v > 0.003f && lit)
        {
            paintGrabDot (g, { xOf (v), yOf (v) }, odOrange, alpha);
            paintGrabDot (g, { xOf (-v), yOf (-v) }, odOrange, alpha);
        }
    }

    // VOICE: the words and the tone curve.
    for (int k = 0; k < 4; ++k)
        paintCompWord (g, l.words[(size_t) k], odCharacterWords()[k], k == character, k == hoveredWord, l.wordSize, lit);

    if (! l.voiceGraph.isEmpty())
    {
        const auto a = l.voiceGraph.toFloat();
        const auto yOf = [&] (double db) { return db < -48.0 ? a.getBottom() : a.getY() + a.getHeight() * (float) ((15.0 - std::min (db, 15.0)) / 63.0); };
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine ((int) yOf (0.0), a.getX(), a.getRight());
        g.drawHorizontalLine ((int) yOf (-24.0), a.getX(), a.getRight());
        g.setColour (juce::Colours::white.withAlpha (0.05f));

        for (double hz : { 100.0, 1000.0, 10000.0 })
            g.drawVerticalLine ((int) odFreqX (a, hz), a.getY(), a.getBottom());

        // The key lists what odTiltDb reads besides the frequency. Drive isn't among it, so
        // repaints during a drive drag or from new levels reuse the 201 stored points.
        odFrequencyCurve (g, a, 200, voiceCurve, { tone, sampleRate, (double) character },
                          [&] (double f) { return yOf (odTiltDb (f, (float) tone, sampleRate, character)); },
                          PelPalette::accent, 0.1f * alpha, 0.95f * alpha, stroke);
    }

    // OUT: the ladders and their numbers.
    const float levels[] = { lit ? inPeak : -120.0f, lit ? outPeak : -120.0f };
    const juce::Rectangle<int> ladders[] = { l.inLadder, l.outLadder }, numbers[] = { l.inNumber, l.outNumber },
                               labels[] = { l.inLabel, l.outLabel };
    const char* const names[] = { "IN", "OUT" };

    for (int i = 0; i < 2; ++i)
    {
        paintLadderV (g, ladders[i], levels[i], levels[i], -48.0, 0.0, false, lit);
        // At -100 dB or less a dash stands in for the number. A switched-off face gets there at
        // once, because its levels are replaced with -120 above instead of waiting for the held
        // peaks to sink.
        phosphorText (g, levels[i] > -100.0f ? juce::String (levels[i], 1) : dash, numbers[i], l.numberSize,
                      odInk.withAlpha (lit ? 0.95f : 0.4f), juce::Justification::centred);
        odTitle (g, labels[i], names[i], l.titleSize, juce::Justification::centred);
    }

    paintFaceSlots (g, *this, faceSlots(), lit);

    if (drag == driveDrag)
        paintDragTag (g, pointerPos, "DRIVE " + juce::String (drive, 1) + " dB");
    else if (drag == focusDrag)
        paintDragTag (g, pointerPos, juce::String (odRound (freq)) + " Hz" + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + "Q "
                                         + juce::String (q, 2));
    else if (drag == toneDrag)
        paintDragTag (g, pointerPos, "TONE " + juce::String (odRound (tone * 100.0)) + "%");
}

void OdFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto word = wordAt (p);

    if (word != hoveredWord)
    {
        hoveredWord = word;
        repaint();
    }

    const auto l = layout();
    // The tests run in the same order and on the same areas as in mouseDown, so the cursor matches
    // what a press there does. The DRIVE area outside its square keeps the normal cursor.
    setMouseCursor (word >= 0                                   ? juce::MouseCursor::PointingHandCursor
                    : filterOn && l.focusGraph.contains (p)     ? juce::MouseCursor::DraggingHandCursor
                    : l.shapeSquare.contains (p) || l.voiceGraph.contains (p) ? juce::MouseCursor::UpDownResizeCursor
                                                                : juce::MouseCursor::NormalCursor);
}

void OdFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoveredWord != -1)
    {
        hoveredWord = -1;
        repaint();
    }
}

void OdFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto word = wordAt (p);

    if (word >= 0)
    {
        if (word != character)
        {
            character = word;
            repaint();
        }

        // Called even when the word is already the current one. The press ends here with drag
        // still unset, so moving the pointer afterwards edits nothing.
        if (onCharacter)
            onCharacter (word);

        return;
    }

    const auto l = layout();
    drag = filterOn && l.focusGraph.contains (p) ? focusDrag
         : l.shapeSquare.contains (p)            ? driveDrag
         : l.voiceGraph.contains (p)             ? toneDrag
                                                 : noDrag;
    // mouseDrag works from these press-time values, not from its last step, so limits and rounding
    // don't add up: bringing the pointer back to where it was pressed restores the starting value.
    pressPos = pointerPos = e.position;
    pressDrive = drive;
    pressFreq = freq;
    pressQ = q;
    pressTone = tone;

    if (drag != noDrag)
        repaint();
}

void OdFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (drag == noDrag)
        return;

    pointerPos = e.position;
    const double dy = pressPos.y - e.position.y, dx = e.position.x - pressPos.x;
    const auto l = layout();

    if (drag == driveDrag)
    {
        // The full 36 dB takes 1.5 times the square's height, at least 60 px. On a 100 px square,
        // 25 px up adds 6 dB.
        drive = juce::jlimit (0.0, 36.0, pressDrive + dy * 36.0 / juce::jmax (1.5 * l.shapeSquare.getHeight(), 60.0));

        if (onDrive)
            onDrive (drive, false);
    }
    else if (drag == focusDrag)
    {
        const double W = l.focusGraph.getWidth() < 2 ? 1.0 : (double) l.focusGraph.getWidth();
        // One graph width spans the same three decades as the axis, so within the limits the dot
        // keeps pace with the pointer.
        freq = juce::jlimit (40.0, 12000.0, pressFreq * std::pow (1000.0, dx / W));
        // Q is multiplied, not added to: on a graph 100 px high, 200 px up means a factor of ten
        // and 60 px about two, so 0.7 becomes 1.4.
        q = juce::jlimit (0.3, 8.0, pressQ * std::pow (10.0, dy / juce::jmax (2.0 * l.focusGraph.getHeight(), 90.0)));

        if (onFreq)
            onFreq (freq, false);

        if (onQ)
            onQ (q, false);
    }
    else if (drag == toneDrag)
    {
        tone = juce::jlimit (0.0, 1.0, pressTone + dy / juce::jmax (1.5 * l.voiceGraph.getHeight(), 60.0));

        if (onTone)
            onTone (tone, false);
    }

    repaint();
}

void OdFaceGraph::mouseUp (const juce::MouseEvent&)
{
    // A press without movement still commits, so that the edit's gesture is always closed.
    if (drag == toneDrag && onTone)
        onTone (tone, true);

    if (drag == focusDrag)
    {
        if (onFreq)
            onFreq (freq, true);

        if (onQ)
            onQ (q, true);
    }

    if (drag == driveDrag && onDrive)
        onDrive (drive, true);

    // Cleared after the callbacks, so that a setParams call made from within them still leaves the
    // dragged value alone.
    drag = noDrag;
    repaint();
}

void OdFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A set onZoom claims the double-click anywhere on the face, and the resets below then don't
    // run.
    if (onZoom)
    {
        onZoom();
        return;
    }

    const auto p = e.getPosition();
    const auto l = layout();

    if (l.shapeSquare.contains (p))
    {
        drive = 12.0;

        if (onDrive)
            onDrive (drive, true);
    }
    else if (filterOn && l.focusGraph.contains (p))
    {
        freq = 800.0;
        q = 0.7;

        if (onFreq)
            onFreq (freq, true);

        if (onQ)
            onQ (q, true);
    }
    else if (l.voiceGraph.contains (p))
    {
        // The neutral setting: at 0.5 the tone blend in odTiltDb is exactly 1, which leaves the
        // character's own curve. It is sent as final at once, since no drag follows to close it.
        tone = 0.5;

        if (onTone)
            onTone (tone, true);
    }

    repaint();
}

}
