/*
 * Paints an auto filter as three cards (response, LFO, envelope follower) and turns presses and
 * drags on them into parameter edits. Painting, hit tests and tips each derive the geometry afresh
 * from the bounds through one layout function, so they agree on where things lie. Settings arrive
 * through setParams and setLiveParam, and running values through setLive, which also fills the
 * history rings and requests most of the animation's repaints. A gesture changes the field first
 * and then reports it; while the node is dragged, setParams leaves cutoff and resonance to the
 * pointer.
 */
#include "AutoFilterFaceGraph.h"

#include "FacePainters.h"

#include "daw/devices/DeviceChain.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>
#include <complex>

namespace devicegraphs
{

namespace
{
    const juce::Colour afInk { 0xffe8ecef };

    juce::String afMinus() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")); }

    // Logarithmic frequency axis of three decades: 20 Hz at the left edge, 200 Hz a third of the
    // way, 20 kHz at the right. Frequencies outside are held at the edges. The drag in mouseDrag
    // uses the same three decades.
    float afX (juce::Rectangle<float> plot, double hz)
    {
        const auto f = juce::jlimit (20.0, 20000.0, hz);
        return plot.getX() + plot.getWidth() * (float) (std::log (f / 20.0) / std::log (1000.0));
    }

    // Linear level axis from -36 dB at the bottom to +18 dB at the top, so 0 dB lies two thirds of
    // the way up. Levels outside are drawn on the edge.
    float afY (juce::Rectangle<float> plot, double db)
    {
        return plot.getBottom() - plot.getHeight() * (float) ((juce::jlimit (-36.0, 18.0, db) + 36.0) / 54.0);
    }

    /** One filter section at s = jΩ. */
    std::complex<double> afSection (int type, double omega, double q)
    {
        const std::complex<double> s (0.0, omega);
        // The frequency is relative to the cutoff, so at the cutoff omega is 1, s * s is -1 and
        // only j/q remains here. A low-pass section then has a gain of q, a band-pass a gain of 1
        // and a notch a gain of 0.
        const auto den = s * s + s / q + 1.0;
        // 1 is high-pass, 2 band-pass and 3 notch; other numbers fall to low-pass.
        const std::complex<double> num = type == 1 ? s * s : (type == 2 ? s / q : (type == 3 ? s * s + 1.0 : std::complex<double> (1.0)));
        return num / den;
    }

    juce::String afTip (const char* title, const char* body) { return juce::String (title) + "\n" + body; }
}

// Level in dB of the filter at one frequency, dry share included. It depends on the arguments
// alone, so the curves and the node can ask for different cutoffs.
double afMagDb (double hz, double cutoffHz, int filterType, int slope, double resonance, double mix, double sampleRate)
{
    const auto fs = juce::jmax (sampleRate, 1.0);
    // The tangent below runs to infinity at half the sample rate, so the cutoff stays at or under
    // 0.49 of the rate: 23520 Hz at 48 kHz. The upper limit is applied last and wins over the 20
    // Hz floor at very low rates.
    const auto c = juce::jmin (juce::jmax (cutoffHz, 20.0), 0.49 * fs);
    const auto pi = juce::MathConstants<double>::pi;
    // Both frequencies are warped by the tangent, as in a bilinear transform, so their ratio is
    // exactly 1 at the cutoff and the curve narrows towards half the sample rate as a digital
    // filter does.
    const auto omega = std::tan (pi * juce::jmin (hz, 0.499 * fs) / fs) / std::tan (pi * c / fs);
    auto h = afSection (filterType, omega, DeviceChain::autoFilterQ (filterType, slope, resonance, 0));

    // 24 dB per octave is two sections in series, each with its own Q picked by the last argument;
    // multiplying the responses adds their levels in dB.
    if (slope == 24)
        h *= afSection (filterType, omega, DeviceChain::autoFilterQ (filterType, slope, resonance, 1));

    // Dry and wet are added as complex numbers, so their phase difference counts. The floor of
    // 1.0e-6 is -120 dB and keeps the logarithm off zero, which a fully wet notch reaches at its
    // cutoff.
    return 20.0 * std::log10 (juce::jmax (std::abs ((1.0 - mix) + mix * h), 1.0e-6));
}

// Splits the face into cards, key rows, plots and decks. Sizes follow the height within limits,
// and each cut is held to the space left, so a small face yields empty rectangles instead of
// overlapping ones.
AutoFilterFaceLayout autoFilterFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    juce::ignoreUnused (hero);
    AutoFilterFaceLayout l;
    const auto H = bounds.getHeight();
    const auto nn = [] (int v) { return juce::jmax (0, v); };
    const auto pad = juce::jlimit (6, 12, juce::roundToInt (0.03 * H));
    const auto inset = juce::jlimit (5, 10, juce::roundToInt (0.03 * H));
    const auto gap = juce::jlimit (4, 10, juce::roundToInt (0.022 * H));

    auto inner = bounds.reduced (pad);
    inner.setSize (nn (inner.getWidth()), nn (inner.getHeight()));
    const auto w0 = inner.getWidth();
    // The width without the two gaps is shared 36 : 34 : rest, and the last card takes the
    // rounding remainder. With 614 px and gaps of 7 the cards are 216, 204 and 180 wide.
    const auto share = nn (w0 - 2 * gap);
    auto row = inner;
    l.filterCard = row.removeFromLeft (juce::jmin (w0, share * 36 / 100));
    row.removeFromLeft (juce::jmin (gap, row.getWidth()));
    l.lfoCard = row.removeFromLeft (juce::jmin (row.getWidth(), share * 34 / 100));
    row.removeFromLeft (juce::jmin (gap, row.getWidth()));
    l.envCard = row;

    const auto contentOf = [&] (juce::Rectangle<int> card)
    {
        auto c = card.reduced (inset);
        c.setSize (nn (c.getWidth()), nn (c.getHeight()));
        return c;
    };

    auto filter = contentOf (l.filterCard), lfo = contentOf (l.lfoCard), env = contentOf (l.envCard);
    // Key row height: a face 400 high gives 22, one 200 high gives the minimum of 14, and it is
    // cut to the card's content when that is lower.
    const auto k = std::min ({ juce::jmax (juce::roundToInt (0.055 * H), 14), 24, filter.getHeight() });

    if (deckOn)
    {
        // The LFO deck has the most columns, four, so a quarter of its width less 8 px limits the
        // knob on all three decks. At height 300 and 186 px of content that is 38 rather than 45.
        // The minimum of 24 wins over the width.
        l.deckKnob = juce::jlimit (24, 72, juce::jmin (juce::jmax (juce::roundToInt (0.15 * H), 26), lfo.getWidth() / 4 - 8));
        l.deckValueH = juce::jlimit (16, 30, juce::roundToInt (0.06 * H));
        l.deckCaptionH = juce::jlimit (10, 18, juce::roundToInt (0.04 * H));
    }

    const auto space = inset / 2 + 1;

    // The card is passed by value, so the caller's rectangle keeps its full width for the key
    // sizes below. Keys are cut first, then the deck, and the plot gets what is left, so it is the
    // first to vanish on a low face. Without a deck its rectangle stays empty.
    const auto split = [&] (juce::Rectangle<int> c, juce::Rectangle<int>& keys, juce::Rectangle<int>& plot, juce::Rectangle<int>& deck)
    {
        keys = c.removeFromTop (juce::jmin (k, c.getHeight()));
        c.removeFromTop (juce::jmin (space, c.getHeight()));

        if (deckOn)
        {
            deck = c.removeFromBottom (juce::jmin (c.getHeight(), l.deckValueH + l.deckCaptionH + l.deckKnob + 4));
            c.removeFromBottom (juce::jmin (space, c.getHeight()));
        }

        plot = c;
    };

    juce::Rectangle<int> filterRow, lfoRow;
    split (filter, filterRow, l.filterPlot, l.filterDeck);
    split (lfo, lfoRow, l.lfoPlot, l.lfoDeck);
    split (env, l.triggerRow, l.envPlot, l.envDeck);

    // Four type keys and two slope keys share one cell width, hence the division by six. With 198
    // px of content, an inset of 9 and height 300 a cell is 31, which makes rows of 124 and 62.
    const auto kw = std::min ({ juce::jmax (juce::roundToInt (0.13 * H), 30), nn (filter.getWidth() - inset) / 6, 64 });
    l.typeKeys = filterRow.removeFromLeft (juce::jmin (4 * kw, filterRow.getWidth()));
    filterRow.removeFromLeft (juce::jmin (inset, filterRow.getWidth()));
    l.slopeKeys = filterRow.removeFromLeft (juce::jmin (2 * kw, filterRow.getWidth()));

    const auto li = nn (lfo.getWidth() - inset);
    // Three tenths of the row, at least 36 px, are set aside for the sync pair before the six
    // shape keys share the rest. With 186 px of content and an inset of 9, 124 px remain and a
    // shape key is 20 wide.
    const auto r = li - juce::jmax (li * 3 / 10, 36);
    const auto sw = std::min ({ juce::jmax (juce::roundToInt (0.1 * H), 18), nn (r) / 6, 44 });
    l.shapeKeys = lfoRow.removeFromLeft (juce::jmin (6 * sw, lfoRow.getWidth()));
    lfoRow.removeFromLeft (juce::jmin (inset, lfoRow.getWidth()));
    // The sync pair grows with the shape keys and has a floor of 36: a cell of 20 asks for 58, a
    // cell of 11 for 36. The cut below still limits it to what the row has left.
    const auto syncWidth = 2.5 * sw < 29.0 ? 36 : (int) (2.5 * sw) + 8;
    l.syncKeys = lfoRow.removeFromLeft (juce::jmin (syncWidth, lfoRow.getWidth()));

    // A rectangle with no width or no height is reset to the default one, so no position is left
    // over from a plot or row that has no area. Cards and decks are left as cut.
    for (auto* rect : { &l.typeKeys, &l.slopeKeys, &l.shapeKeys, &l.syncKeys, &l.triggerRow, &l.filterPlot, &l.lfoPlot, &l.envPlot })
        if (rect->getWidth() <= 0 || rect->getHeight() <= 0)
            *rect = {};

    return l;
}

AutoFilterFaceGraph::AutoFilterFaceGraph()
{
    setOpaque (true);
    // The face takes the mouse itself and passes no clicks to child components.
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

AutoFilterFaceGraph::~AutoFilterFaceGraph() = default;

AutoFilterFaceLayout AutoFilterFaceGraph::layout() const { return autoFilterFaceLayout (getLocalBounds(), hero, deckOn); }

void AutoFilterFaceGraph::setParams (int type, int slope, double cutoff, double newResonance, double lfoAmount, int shape,
                                     bool sync, double rateHz, int rateNote, double phaseDeg, double stereoDeg,
                                     double envAmount, double newMix, bool keyed, bool isEnabled)
{
    filterType = type;
    slopeDbOct = slope;

    // While the node is dragged the pointer owns these two values; taking them from here would
    // pull the node back to a value the owner had before the latest move.
    if (dragMode == 0)
    {
        cutoffHz = cutoff;
        resonance = newResonance;
    }

    lfoAmountOct = lfoAmount;
    lfoShape = shape;
    lfoRateHz = rateHz;
    lfoRateNote = rateNote;
    lfoPhaseDeg = phaseDeg;
    lfoStereoDeg = stereoDeg;
    envAmountOct = envAmount;
    mix = newMix;
    hasKey = keyed;

    // The sync flag decides which rate knob faceSlots() offers, so a change has to be announced.
    // That is done last, when the other fields are stored and a listener can read the new slots.
    const auto syncChanged = sync != lfoSync;
    lfoSync = sync;

    if (enabled != isEnabled)
    {
        enabled = isEnabled;
        repaint();
    }

    if (syncChanged && onSlotsChanged)
        onSlotsChanged();
}

// Takes one tick of running values. The history moves while the device is on and its input is not
// silent; after that the picture holds and repainting runs out.
void AutoFilterFaceGraph::setLive (float cutoffL, float cutoffR, float phase, float follower, float levelDb)
{
    // Counts the ticks in a row that are silent or switched off, up to 15. One tick above -90 dB
    // while enabled starts it again from zero, so short pauses do not freeze the picture.
    if (levelDb > -90.0f && enabled)
        silentTicks = 0;
    else if (silentTicks < 15)
        ++silentTicks;

    const auto frozen = silentTicks >= 15;
    const auto advance = enabled && ! frozen;

    // The first tick is taken even when switched off or frozen, so the markers start from received
    // values.
    if (advance || ! liveSeen)
    {
        liveCutoffL = cutoffL;
        liveCutoffR = cutoffR;
        lfoPhase = phase;
        envValue = follower;
        liveSeen = true;
    }

    // Switched off, the curves rest on the set cutoff and the follower on zero, whatever the tick
    // carried.
    if (! enabled)
    {
        liveCutoffL = liveCutoffR = (float) cutoffHz;
        envValue = 0.0f;
    }

    if (advance)
    {
        // Floored at -60 dB, the bottom of the envelope plot, so the level area does not run below
        // it.
        levelRing[(size_t) ringWrite] = levelDb > -60.0f ? levelDb : -60.0f;
        envRing[(size_t) ringWrite] = follower;
        // The write position moves on after both rings are written, so the two stay aligned. Once
        // they are full it points at the oldest entry, which paintEnv relies on.
        ringWrite = (ringWrite + 1) % ringSize;
        ringCount = juce::jmin (ringCount + 1, ringSize);
        idleTicks = 0;
        repaint();
        return;
    }

    ++idleTicks;

    // After the history stops, 40 more ticks still repaint and then the idle face costs no
    // painting.
    if (idleTicks <= 40)
        repaint();
}

// The range the cutoff can be moved over, lowest first. The LFO swings both ways, while the
// envelope pushes only in the direction of its sign.
std::pair<double, double> AutoFilterFaceGraph::travelBand() const
{
    // A cutoff of 1000 Hz with 1 octave of LFO and +2 of envelope reaches from 500 to 8000 Hz;
    // with -2 of envelope it reaches from 125 to 2000 Hz.
    const auto hi = juce::jlimit (20.0, 20000.0, cutoffHz * std::pow (2.0, lfoAmountOct + juce::jmax (envAmountOct, 0.0)));
    const auto lo = juce::jlimit (20.0, 20000.0, cutoffHz * std::pow (2.0, juce::jmin (envAmountOct, 0.0) - lfoAmountOct));
    return { lo, hi };
}

// The cutoff is an argument because the curves use the running cutoffs and the node the set one;
// everything else comes from the settings.
double AutoFilterFaceGraph::responseDb (double hz, double cutoff) const
{
    return afMagDb (hz, cutoff, filterType, slopeDbOct, resonance, mix, sampleRate);
}

// Samples the response at n + 1 points, so n has to be at least 1.
juce::Path AutoFilterFaceGraph::curveFor (juce::Rectangle<float> plot, double cutoff, int n) const
{
    juce::Path path;

    for (int k = 0; k <= n; ++k)
    {
        // Equal ratios between frequencies give equal steps across the logarithmic axis: with n at
        // 60, step 20 is 200 Hz.
        const auto hz = 20.0 * std::pow (1000.0, (double) k / n);
        const juce::Point<float> p (afX (plot, hz), afY (plot, responseDb (hz, cutoff)));

        if (k == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }

    return path;
}

// The node sits at the set cutoff and not the running one, so it holds still under the LFO and can
// be grabbed. Its height is the response there, which puts it on the bottom edge for a fully wet
// notch.
juce::Point<float> AutoFilterFaceGraph::nodePoint (const AutoFilterFaceLayout& l) const
{
    const auto plot = l.filterPlot.toFloat();
    return { afX (plot, cutoffHz), afY (plot, responseDb (cutoffHz, cutoffHz)) };
}

bool AutoFilterFaceGraph::nodeHit (const AutoFilterFaceLayout& l, juce::Point<float> p) const
{
    if (l.filterPlot.isEmpty())
        return false;

    const auto s = 0.016f * (float) getHeight();
    // Twice the radius paintFilter draws, and at least 9 px: a face 300 high has a node of 4.8 px
    // and a grab radius of 9.6. The size limits here have to follow those in paintFilter.
    const auto r = juce::jmax (9.0f, s < 4.0f ? 8.0f : 2.0f * juce::jmin (s, 7.5f));
    return p.getDistanceFrom (nodePoint (l)) <= r;
}

const char* AutoFilterFaceGraph::typeWord (int type, int rowWidth)
{
    static const char* const words[] = { "LP", "HP", "BP", "NOTCH" };
    const auto t = juce::jlimit (0, 3, type);
    // The width is that of the whole row of four keys, so the short form begins when a key has
    // less than about 44 px.
    return t == 3 && rowWidth <= 175 ? "N" : words[t];
}

juce::String AutoFilterFaceGraph::hzText (double hz)
{
    // Two decimals below 10 kHz and one from there up: 1500 reads "1.50 kHz", 12500 reads "12.5
    // kHz".
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";

    return juce::String (juce::roundToInt (hz)) + " Hz";
}

// The trigger row is left out because mouseDown has no action for it, so a double-click there
// still zooms.
bool AutoFilterFaceGraph::inKeyRows (const AutoFilterFaceLayout& l, juce::Point<int> p) const
{
    return l.typeKeys.contains (p) || l.slopeKeys.contains (p) || l.shapeKeys.contains (p) || l.syncKeys.contains (p);
}

// An uncommitted report is a step of a running drag; a committed one ends a gesture or is a key
// press.
void AutoFilterFaceGraph::report (const juce::String& key, double value, bool commit)
{
    if (onParamEdit)
        onParamEdit (key, value, commit);
}

juce::String AutoFilterFaceGraph::tooltipAt (juce::Point<int> p) const
{
    // Small faces give no tips, and as zoneTipAt shares this method, their texts have no hinted
    // areas either.
    if (! hero)
        return {};

    const auto l = layout();

    if (l.typeKeys.contains (p))
        return afTip ("Type", "Low-pass keeps what is under the cutoff, high-pass what is over it, band-pass a band around it (its peak at 0 dB), notch takes a band out.");
    if (l.slopeKeys.contains (p))
        return afTip ("Slope", "12 or 24 dB per octave past the cutoff. At 24 the cutoff is 6 dB down, as two sections make it.");
    if (l.shapeKeys.contains (p))
        return afTip ("LFO shape", "Sine, triangle, saw up, saw down, square, random (a new level each cycle). The stepped ones ease across their steps, so the cutoff never jumps.");
    if (l.syncKeys.contains (p))
        return afTip ("Sync", "HZ runs the LFO at its Rate. NOTE locks it to the song's tempo map: once per Note value, whatever the time signature, following tempo changes and ramps.");
    // Tested before the plot, which contains the node; the other way round its tip would not
    // appear.
    if (nodeHit (l, p.toFloat()))
        return afTip ("Cutoff and resonance", "Drag sideways for the cutoff, up and down for the resonance (Shift for fine).");
    if (l.filterPlot.contains (p))
        return afTip ("The filter", "Its response where the cutoff is now - the left channel filled, the right a line - over the band the LFO and the envelope can take it across. The figure is where the left channel's cutoff is.");
    if (l.lfoPlot.contains (p))
        return afTip ("The LFO", "One cycle of its shape, as the octaves it adds to the cutoff, with where each channel is on it now (filled left, hollow right - apart by Stereo).");
    if (l.triggerRow.contains (p))
        return afTip ("Trigger", "Whose level the envelope follows: this track's own input, or another track (a sidechain - the hi-hats opening a pad's filter). A track has one trigger, shared with a Duck.");
    if (l.envPlot.contains (p))
        return afTip ("The envelope", "Four seconds of the input's level from -60 dB to full scale, and the follower riding it - Attack and Release are the time it takes to get 90 % of the way. Times the Envelope amount, it moves the cutoff in octaves.");

    return {};
}

juce::String AutoFilterFaceGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

// Takes a point instead of the pointer's position, so a caller can ask for the tip of a text drawn
// anywhere on the face.
juce::String AutoFilterFaceGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

juce::Array<FaceSlot> AutoFilterFaceGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    const auto l = layout();
    const juce::StringArray groups[] = {
        { "cutoff_hz", "resonance", "mix" },
        { "lfo_amount_oct", lfoSync ? "lfo_rate_note" : "lfo_rate_hz", "lfo_phase_deg", "lfo_stereo_deg" },
        { "env_amount_oct", "env_attack_ms", "env_release_ms" },
    };
    const juce::Rectangle<int> rows[] = { l.filterDeck, l.lfoDeck, l.envDeck };

    for (int g = 0; g < 3; ++g)
    {
        juce::StringArray kept;

        // Keys absent from deckKeys are dropped and the remaining ones share the row's full width.
        for (const auto& key : groups[g])
            if (deckKeys.contains (key))
                kept.add (key);

        const auto row = rows[g];

        if (kept.isEmpty() || row.getWidth() < 20)
            continue;

        // Whole pixels: four knobs in a row of 186 get 46 each and leave 2 px free at the right.
        const auto w = row.getWidth() / kept.size();

        for (int i = 0; i < kept.size(); ++i)
            slots.add (faceColumn (kept[i], deckCaptionOfKey (*this, kept[i]), { row.getX() + i * w, row.getY(), w, row.getHeight() },
                                   l.deckKnob, l.deckCaptionH, l.deckValueH));
    }

    return slots;
}

void AutoFilterFaceGraph::setLiveParam (const juce::String& key, double value)
{
    // Fields and keys are paired by position, so both lists and the loop's count have to change
    // together. An unlisted key changes nothing and asks for no repaint.
    double* const fields[] = { &cutoffHz, &resonance, &lfoAmountOct, &envAmountOct, &mix, &lfoPhaseDeg, &lfoStereoDeg, &lfoRateHz };
    const char* const keys[] = { "cutoff_hz", "resonance", "lfo_amount_oct", "env_amount_oct", "mix", "lfo_phase_deg", "lfo_stereo_deg", "lfo_rate_hz" };

    for (int i = 0; i < 8; ++i)
        if (key == keys[i])
        {
            *fields[i] = value;
            repaint();
            return;
        }
}

juce::String AutoFilterFaceGraph::deckValueFor (const juce::String& key, const juce::String& text) const
{
    if (key == "resonance")
        return juce::String (juce::roundToInt (resonance * 100.0)) + "%";

    if (key == "lfo_amount_oct")
        return juce::String (std::abs (lfoAmountOct), 1) + " oct";

    // A positive amount gets a plus, a negative one the true minus sign in front of its absolute
    // value, and zero no sign: -2 reads "−2.0 oct".
    if (key == "env_amount_oct")
        return (envAmountOct > 0.0 ? juce::String ("+") : (envAmountOct < 0.0 ? afMinus() : juce::String()))
             + juce::String (std::abs (envAmountOct), 1) + " oct";

    if (key == "lfo_phase_deg" || key == "lfo_stereo_deg")
        return juce::String (juce::roundToInt (key == "lfo_phase_deg" ? lfoPhaseDeg : lfoStereoDeg))
             + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));

    if (key == "lfo_rate_hz")
    {
        if (lfoRateHz >= 10.0)
            return juce::String (juce::roundToInt (lfoRateHz)) + " Hz";

        auto s = juce::String (lfoRateHz, 2);

        // Drops trailing zeros, so 2.50 becomes "2.5" and 4.00 becomes "4.". The loop stops at the
        // decimal point, which protects the zeros of a whole part such as 10.
        while (s.endsWithChar ('0'))
            s = s.dropLastCharacters (1);

        if (s.endsWithChar ('.'))
            s = s.dropLastCharacters (1);

        return s + " Hz";
    }

    return deckValue (key, text);
}

void AutoFilterFaceGraph::small (juce::Graphics& g, const juce::String& text, float x, float y, float width,
                                 juce::Justification justification, juce::Colour colour)
{
    // Text is 2.4 % of the face's height, held between 7.5 and 11, and its box is 1.3 times that.
    // paintLfo and paintEnv repeat the box height to place labels from below, so the numbers have
    // to agree.
    const auto s = 0.024f * (float) getHeight();
    g.setFont (juce::Font (juce::jlimit (7.5f, 11.0f, s)));
    g.setColour (colour);
    const auto box = juce::Rectangle<float> (x, y, width, s < 7.5f ? 9.75f : 1.3f * juce::jmin (s, 11.0f)).toNearestInt();
    g.drawText (text, box, justification, false);
    noteFaceText (text, box);
}

// Draws one row of equal keys with the selected one lit. With icons the key's index is taken as
// the LFO shape number; otherwise it picks the label.
void AutoFilterFaceGraph::paintKeys (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& labels, int count,
                                     int selected, bool icons, float alpha)
{
    if (area.isEmpty() || count < 1)
        return;

    const auto cellWidth = (float) area.getWidth() / (float) count;

    for (int i = 0; i < count; ++i)
    {
        // Cells keep fractional widths, so they fill the row exactly and match the fractions
        // mouseDown computes.
        const auto key = juce::Rectangle<float> (area.getX() + i * cellWidth, (float) area.getY(), cellWidth, (float) area.getHeight()).reduced (1.0f);
        const auto on = i == selected;
        g.setColour (on ? PelPalette::accent.withAlpha (0.22f * alpha) : PelPalette::panelHi.withAlpha (alpha));
        g.fillRoundedRectangle (key, 2.0f);
        g.setColour (on ? PelPalette::accent.withAlpha (alpha) : juce::Colours::black.withAlpha (0.6f * alpha));
        g.drawRoundedRectangle (key.reduced (0.5f), 2.0f, 1.0f);
        const auto ink = on ? afInk.withAlpha (alpha) : PelPalette::textDim.withAlpha (0.9f * alpha);
        g.setColour (ink);

        if (icons)
        {
            const auto box = key.reduced (juce::jmin (0.18f * key.getWidth(), 6.0f), 0.24f * key.getHeight());
            juce::Path wave;

            for (int p = 0; p < 25; ++p)
            {
                const auto phase = p / 24.0;
                // Subtracted because y grows downwards, so a positive LFO value is drawn above the
                // centre.
                const juce::Point<float> at (box.getX() + box.getWidth() * (float) phase,
                                             box.getCentreY() - 0.5f * box.getHeight() * (float) DeviceChain::autoFilterLfo (phase, i));

                if (p == 0)
                    wave.startNewSubPath (at);
                else
                    wave.lineTo (at);
            }

            g.strokePath (wave, juce::PathStrokeType (1.3f));
        }
        else if (i < labels.size())
        {
            juce::Font font (juce::jlimit (8.0f, 11.0f, key.getHeight() / 2.0f), juce::Font::bold);
            font.setExtraKerningFactor (0.06f);
            g.setFont (font);
            g.drawText (labels[i], key.toNearestInt(), juce::Justification::centred, false);
            noteFaceText (labels[i], key.toNearestInt());
        }
    }
}

void AutoFilterFaceGraph::paintFilter (juce::Graphics& g, const AutoFilterFaceLayout& l, float alpha)
{
    const auto w = l.typeKeys.getWidth();
    paintKeys (g, l.typeKeys, { typeWord (0, w), typeWord (1, w), typeWord (2, w), typeWord (3, w) }, 4, juce::jlimit (0, 3, filterType), false, alpha);
    // A slope other than 24 lights the "12" key, in line with afMagDb, which adds the second
    // section at 24 only.
    paintKeys (g, l.slopeKeys, { "12", "24" }, 2, slopeDbOct == 24 ? 1 : 0, false, alpha);

    if (l.filterPlot.getHeight() < 12)
        return;

    const auto plot = l.filterPlot.toFloat();
    const auto H = (float) getHeight();
    // Keeps curve and node strokes inside the plot; the saved state lifts the clip again when this
    // method returns, before the next card is painted.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (l.filterPlot);

    g.setColour (juce::Colours::white.withAlpha (0.12f));

    for (const auto hz : { 100.0, 1000.0, 10000.0 })
        g.fillRect (std::floor (afX (plot, hz)), plot.getY(), 1.0f, plot.getHeight());

    g.setColour (juce::Colours::white.withAlpha (0.216f));
    g.fillRect (plot.getX(), std::floor (afY (plot, 0.0)), plot.getWidth(), 1.0f);

    const auto [lo, hi] = travelBand();

    // With no modulation both ends are the set cutoff, and no band is drawn.
    if (hi > lo * 1.001)
    {
        g.setColour (PelPalette::accent.withAlpha (0.07f * alpha));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (afX (plot, lo), plot.getY(), afX (plot, hi), plot.getBottom()));
    }

    // About one segment for every two pixels, up to 360: a plot 300 wide gets 150.
    const auto n = plot.getWidth() < 120.0f ? 60 : juce::jmin (360, (int) (plot.getWidth() / 2.0f));
    const auto left = curveFor (plot, liveCutoffL, n);
    auto under = left;
    // The curve ends at the right, so the outline goes down there first and then back along the
    // bottom to the left.
    under.lineTo (plot.getRight(), plot.getBottom());
    under.lineTo (plot.getX(), plot.getBottom());
    under.closeSubPath();
    g.setColour (PelPalette::accent.withAlpha (0.16f * alpha));
    g.fillPath (under);
    g.setColour (PelPalette::accent.withAlpha (alpha));
    g.strokePath (left, juce::PathStrokeType (juce::jmax (0.005f * H, 1.4f)));

    // The right channel's curve appears only when it is more than half a hertz from the left's.
    if (std::abs (liveCutoffR - liveCutoffL) > 0.5f)
    {
        g.setColour (afInk.withAlpha (0.7f * alpha));
        g.strokePath (curveFor (plot, liveCutoffR, n), juce::PathStrokeType (1.0f));
    }

    const auto node = nodePoint (l);
    const auto r = juce::jlimit (4.0f, 7.5f, 0.016f * H);
    g.setColour (PelPalette::bg.withAlpha (alpha));
    // A background disc 1.5 px larger than the node sets it off from the curve beneath.
    g.fillEllipse (juce::Rectangle<float> (2.0f * (r + 1.5f), 2.0f * (r + 1.5f)).withCentre (node));
    g.setColour (afInk.withAlpha (alpha));
    g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (node));

    const auto s = 0.024f * H;
    const auto u = juce::jlimit (7.5f, 11.0f, s);
    g.setFont (juce::Font (s < 7.5f ? 8.25f : 1.1f * juce::jmin (s, 11.0f), juce::Font::bold));
    g.setColour (PelPalette::accent.withAlpha (alpha));
    const auto box = juce::Rectangle<float> (plot.getRight() - 4.0f - 12.0f * u, plot.getY() + 2.0f, 12.0f * u, 1.4f * u).toNearestInt();
    const auto figure = hzText (liveCutoffL);
    g.drawText (figure, box, juce::Justification::centredRight, false);
    noteFaceText (figure, box);
}

void AutoFilterFaceGraph::paintLfo (juce::Graphics& g, const AutoFilterFaceLayout& l, float alpha)
{
    paintKeys (g, l.shapeKeys, {}, 6, juce::jlimit (0, 5, lfoShape), true, alpha);
    paintKeys (g, l.syncKeys, { "HZ", "NOTE" }, 2, lfoSync ? 1 : 0, false, alpha);

    if (l.lfoPlot.getHeight() < 12)
        return;

    const auto H = (float) getHeight();
    const auto s = 0.024f * H;
    const auto m = s < 7.5f ? 4.5f : 0.6f * juce::jmin (s, 11.0f);
    const auto plot = l.lfoPlot.toFloat();
    const juce::Rectangle<float> wave (plot.getX() + 2.0f, plot.getY() + m, juce::jmax (0.0f, plot.getWidth() - 4.0f),
                                       juce::jmax (0.0f, plot.getHeight() - 2.0f * m));
    const auto centre = wave.getCentreY();
    g.setColour (juce::Colours::white.withAlpha (0.216f));
    g.fillRect (wave.getX(), std::floor (centre), wave.getWidth(), 1.0f);

    // From half an octave up the shape fills the plot's height, and below that it shrinks: 0.25
    // octaves draws at half height and zero as a flat line. The octave labels carry the actual
    // amount.
    const auto scale = lfoAmountOct / juce::jmax (lfoAmountOct, 0.5);
    const auto yOf = [&] (double phase) { return centre - 0.5f * wave.getHeight() * (float) (scale * DeviceChain::autoFilterLfo (phase, lfoShape)); };
    const auto xOf = [&] (double phase) { return wave.getX() + wave.getWidth() * (float) phase; };
    juce::Path path;

    for (int k = 0; k <= 120; ++k)
    {
        const auto phase = k / 120.0;

        if (k == 0)
            path.startNewSubPath (xOf (phase), yOf (phase));
        else
            path.lineTo (xOf (phase), yOf (phase));
    }

    g.setColour (PelPalette::accent.withAlpha (alpha));
    g.strokePath (path, juce::PathStrokeType (juce::jmax (0.005f * H, 1.4f)));

    const auto d = 0.016f * H;

    if (lfoStereoDeg > 0.5)
    {
        // The offset in degrees becomes a fraction of a cycle and is wrapped: phase 0.9 with 90
        // degrees gives 1.15, which is drawn at 0.15.
        const auto raw = lfoPhase + lfoStereoDeg / 360.0;
        const auto phase = raw - std::floor (raw);
        const auto rr = d < 4.0f ? 3.0f : 0.75f * juce::jmin (d, 7.5f);
        g.setColour (afInk.withAlpha (alpha));
        g.drawEllipse (juce::Rectangle<float> (2.0f * rr, 2.0f * rr).withCentre ({ xOf (phase), yOf (phase) }), 1.5f);
    }

    // The left channel's dot is drawn after the right's ring, so it lies on top where they meet.
    const auto phase = (double) lfoPhase - std::floor ((double) lfoPhase);
    const auto rl = juce::jlimit (4.0f, 7.5f, d);
    g.setColour (PelPalette::accent.withAlpha (alpha));
    g.fillEllipse (juce::Rectangle<float> (2.0f * rl, 2.0f * rl).withCentre ({ xOf (phase), yOf (phase) }));

    const auto amount = juce::String (lfoAmountOct, 1) + " oct";
    const auto boxHeight = s < 7.5f ? 9.75f : 1.3f * juce::jmin (s, 11.0f);
    small (g, "+" + amount, plot.getX() + 3.0f, plot.getY() + 1.0f, 80.0f, juce::Justification::centredLeft, PelPalette::textFaint);
    small (g, afMinus() + amount, plot.getX() + 3.0f, plot.getBottom() - 1.0f - boxHeight, 80.0f, juce::Justification::centredLeft,
           PelPalette::textFaint);
}

void AutoFilterFaceGraph::paintEnv (juce::Graphics& g, const AutoFilterFaceLayout& l, float alpha)
{
    const auto H = (float) getHeight();
    const auto s = 0.024f * H;
    const auto boxHeight = s < 7.5f ? 9.75f : 1.3f * juce::jmin (s, 11.0f);

    // With the deck on, this row's text is not drawn here.
    if (! l.triggerRow.isEmpty() && ! deckOn)
        small (g, hasKey ? "TRIGGER: ANOTHER TRACK" : "TRIGGER: OWN INPUT", (float) l.triggerRow.getX(),
               l.triggerRow.getCentreY() - 0.5f * boxHeight, (float) l.triggerRow.getWidth(), juce::Justification::centredLeft,
               PelPalette::textDim);

    if (l.envPlot.getHeight() <= 11)
        return;

    const auto plot = l.envPlot.toFloat();
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (plot.getX(), std::floor (plot.getCentreY()), plot.getWidth(), 1.0f);

    if (ringCount >= 2)
    {
        // The history is aligned to the right: with 30 entries stored, positions 90 to 119 are
        // drawn and the left part stays blank.
        const auto first = 120 - ringCount;
        const auto xOf = [&] (int j) { return plot.getX() + plot.getWidth() * (float) j / 119.0f; };
        const auto entry = [&] (const std::array<float, 120>& ring, int j)
        {
            // Position 0 is the oldest entry and 119 the newest: with the write position at 5 they
            // read slots 5 and 4. Adding 240 keeps the index from going negative. The 120 here has
            // to equal the ring size setLive uses.
            return ring[(size_t) ((ringWrite - 120 + j + 240) % 120)];
        };

        if (! hasKey)
        {
            juce::Path area;
            area.startNewSubPath (xOf (first), plot.getBottom());

            // -60 dB lies on the bottom, 0 dB on the top and -30 dB on the centre line, where its
            // label is.
            for (int j = first; j < 120; ++j)
                area.lineTo (xOf (j), plot.getBottom() - plot.getHeight() * (entry (levelRing, j) + 60.0f) / 60.0f);

            area.lineTo (xOf (119), plot.getBottom());
            area.closeSubPath();
            g.setColour (PelPalette::textDim.withAlpha (0.22f * alpha));
            g.fillPath (area);
        }

        juce::Path line;

        for (int j = first; j < 120; ++j)
        {
            const juce::Point<float> at (xOf (j), plot.getBottom() - plot.getHeight() * juce::jlimit (0.0f, 1.0f, entry (envRing, j)));

            if (j == first)
                line.startNewSubPath (at);
            else
                line.lineTo (at);
        }

        // The follower is drawn faint while the envelope amount is zero, since it then does not
        // move the cutoff.
        const auto colour = (envAmountOct != 0.0 ? PelPalette::accent : PelPalette::textFaint).withAlpha (alpha);
        g.setColour (colour);
        g.strokePath (line, juce::PathStrokeType (juce::jmax (0.005f * H, 1.4f)));
        const auto d = 0.016f * H;
        const auto r = d < 4.0f ? 3.4f : 0.85f * juce::jmin (d, 7.5f);
        const juce::Point<float> newest (plot.getRight(), plot.getBottom() - plot.getHeight() * juce::jlimit (0.0f, 1.0f, entry (envRing, 119)));
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (newest));
    }

    small (g, "0 dB", plot.getX() + 3.0f, plot.getY() + 1.0f, 60.0f, juce::Justification::centredLeft, PelPalette::textFaint);
    small (g, afMinus() + "30", plot.getX() + 3.0f, plot.getCentreY() - boxHeight, 60.0f, juce::Justification::centredLeft,
           PelPalette::textFaint);
}

void AutoFilterFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    std::vector<juce::Rectangle<int>> screens;

    // Plots without area are not passed on as screens.
    for (const auto& plot : { l.filterPlot, l.lfoPlot, l.envPlot })
        if (! plot.isEmpty())
            screens.push_back (plot);

    frame.paint (g, getLocalBounds(), { l.filterCard, l.lfoCard, l.envCard }, screens);

    const auto alpha = enabled ? 1.0f : 0.45f;
    paintFilter (g, l, alpha);
    paintLfo (g, l, alpha);
    paintEnv (g, l, alpha);
    paintFaceSlots (g, *this, faceSlots(), enabled);

    // Painted last so the readout lies over the cards and knobs.
    if (dragMode != 0)
        paintDragTag (g, dragPos, hzText (cutoffHz) + "  " + juce::String (juce::roundToInt (resonance * 100.0)) + "%");
}

void AutoFilterFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();

    if (inKeyRows (l, e.getPosition()))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (nodeHit (l, e.position))
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void AutoFilterFaceGraph::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void AutoFilterFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();
    const auto fraction = [&] (juce::Rectangle<int> r) { return (double) (e.position.x - r.getX()) / juce::jmax (1, r.getWidth()); };

    if (l.typeKeys.contains (p))
    {
        // Four equal parts of the row: a press at 0.6 gives floor (2.4), which is 2, band-pass.
        // The field changes before the report, so the key lights without waiting for setParams.
        filterType = juce::jlimit (0, 3, (int) std::floor (4.0 * fraction (l.typeKeys)));
        report ("filter_type", filterType, true);
    }
    else if (l.slopeKeys.contains (p))
    {
        slopeDbOct = fraction (l.slopeKeys) < 0.5 ? 12 : 24;
        report ("slope_db_oct", slopeDbOct, true);
    }
    else if (l.shapeKeys.contains (p))
    {
        lfoShape = juce::jlimit (0, 5, (int) std::floor (6.0 * fraction (l.shapeKeys)));
        report ("lfo_shape", lfoShape, true);
    }
    else if (l.syncKeys.contains (p))
    {
        const auto sync = fraction (l.syncKeys) >= 0.5;
        const auto changed = sync != lfoSync;
        lfoSync = sync;
        report ("lfo_sync", sync ? 1.0 : 0.0, true);

        // The flag is already stored, so a later setParams with the same value does not announce
        // the slots a second time.
        if (changed && onSlotsChanged)
            onSlotsChanged();
    }
    else
    {
        if (nodeHit (l, e.position))
        {
            dragMode = 1;
            // The press point and both starting values are kept, because each drag step is
            // computed from them and not from the step before; clamping at a limit therefore adds
            // up no error.
            dragPos = pressPos = e.position;
            pressCutoffHz = cutoffHz;
            pressResonance = resonance;
        }

        return;
    }

    repaint();
}

void AutoFilterFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0)
        return;

    const auto plot = layout().filterPlot;
    const auto fine = e.mods.isShiftDown() ? 0.2 : 1.0;
    const auto w = plot.getWidth() < 2 ? 1.0 : (double) plot.getWidth();
    const auto h = plot.getHeight() < 2 ? 1.0 : (double) plot.getHeight();
    const auto dx = (double) (e.position.x - pressPos.x), dy = (double) (e.position.y - pressPos.y);
    // A full plot width is three decades, as on the axis, so the node stays under the pointer: a
    // third of the width to the right takes 1000 Hz to 10 kHz. Shift cuts the movement to a fifth.
    const auto cutoff = juce::jlimit (20.0, 20000.0, pressCutoffHz * std::pow (10.0, 3.0 * fine * dx / w));
    // Upward movement has a negative dy and raises the resonance; half the plot's height changes
    // it by 0.7.
    const auto res = juce::jlimit (0.0, 1.0, pressResonance - 1.4 * fine * dy / h);

    // Each value is reported only when it changed, so a purely sideways drag sends no resonance
    // edits.
    if (cutoff != cutoffHz)
    {
        cutoffHz = cutoff;
        report ("cutoff_hz", cutoffHz, false);
    }

    if (res != resonance)
    {
        resonance = res;
        report ("resonance", resonance, false);
    }

    dragPos = e.position;
    repaint();
}

void AutoFilterFaceGraph::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == 0)
        return;

    // Only a value that differs from the one at the press is committed, so a click on the node
    // without movement makes no edit.
    if (cutoffHz != pressCutoffHz)
        report ("cutoff_hz", cutoffHz, true);

    if (resonance != pressResonance)
        report ("resonance", resonance, true);

    // Cleared after the commits: should a report lead straight back into setParams, the dragged
    // values are still kept from being overwritten.
    dragMode = 0;
    repaint();
}

void AutoFilterFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = layout();

    // Presses here already act on a key or grab the node, so a fast second press must not zoom.
    if (nodeHit (l, e.position) || inKeyRows (l, e.getPosition()))
        return;

    if (onZoom)
        onZoom();
}

// The margin and the gaps between cards do not take the mouse, so clicks there go to what lies
// behind the face.
bool AutoFilterFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    return l.filterCard.contains (x, y) || l.lfoCard.contains (x, y) || l.envCard.contains (x, y);
}
}
