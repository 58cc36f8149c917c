/*
 * Draws a noise gate's face and turns mouse work on it into parameter edits. Samples enter through
 * addSample, which holds, stores and flashes them; paint then shows the stored histories as a
 * scrolling tape and the newest values as a lamp, a number and a dot on the gain law. The
 * threshold, hysteresis and character set where the two lines lie and how the law bends, and the
 * same geometry serves painting, hit tests and tips. Dragging a line freezes the level scale and
 * shuts out outside writes to that value until release, and edits leave through callbacks.
 */
#include "GateGraph.h"

#include "DynamicsFaceParts.h"
#include "FacePainters.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChainGate.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour gatePale { 0xffe8ecef };
    const juce::Colour gateRed { 0xffe5564e };
    const juce::Colour gateWell { 0xff07090b };

    // Indexed by character in step with the words in gateWord(), so both lists must keep the same
    // order and length.
    const char* const gateDescriptions[] = {
        "cutting starts well under the threshold and it shuts with a wide margin - the all-round gate",
        "a softer slope and the widest margin before it shuts - for material that must not chatter",
        "its ear lifts the top 26 dB, so consonants and breaths open it - for a voice",
        "its ear lowers the lows and it shuts almost where it opens - tight, for a guitar or a drum",
    };

    // Appends the newest value and drops the oldest from the front, so the last element is the
    // present and the size never stays above historyLength.
    template <typename T>
    void gatePush (juce::Array<T>& history, T v)
    {
        history.add (v);

        if (history.size() > GateGraph::historyLength)
            history.removeRange (0, history.size() - GateGraph::historyLength);
    }

    juce::String gateDb (double v) { return juce::String (v, 1) + " dB"; }
}

// The index is clamped, so 7 gives the last word and -1 the first rather than a read outside the
// array.
const char* gateWord (int index)
{
    static const char* const words[] = { "CLASSIC", "CLEAN", "VOCAL", "GUITAR" };
    return words[juce::jlimit (0, 3, index)];
}

// Pure geometry from the bounds: painting, hit tests and tips each ask for it afresh, so nothing
// has to be kept up to date on a resize.
GateFaceLayout gateFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    juce::ignoreUnused (hero);
    const auto f = dynTapeFrame (bounds, deckOn);
    GateFaceLayout l;
    dynTakeFrame (l, f);
    auto x = l.header.getX();

    for (int i = 0; i < 4; ++i)
    {
        // Each word gets at most what is left of the header: with 30 px left a 50 px word is cut
        // to 30, and the words after it get zero width instead of running past the edge.
        const auto w = juce::jmin (juce::jmax (0, l.header.getRight() - x), dynWordWidth (f, gateWord (i)));
        l.words[(size_t) i] = { x, l.header.getY(), w, l.header.getHeight() };
        x += w;
        x += juce::jmin (f.wordSpace, juce::jmax (0, l.header.getRight() - x));
    }

    // 4.5 % of the face's height within 8 to 22: a 300 px face gives 13.5, and the state cell
    // below is then 1.7 times that, 23 px.
    l.labelFont = juce::jlimit (8.0f, 22.0f, 0.045f * (float) bounds.getHeight());

    // The column is consumed from the top down, so the order matters: state cell, half a gap, then
    // whatever is left goes to the number, caption and law rows. Each cut is limited to the height
    // that remains.
    auto col = l.column.reduced (f.inset);
    l.stateCell = col.removeFromTop (juce::jmin (juce::roundToInt (1.7 * l.labelFont), col.getHeight()));
    col.removeFromTop (juce::jmin (col.getHeight(), f.gap / 2));
    dynTakeColumnRows (l, col, f.gap);
    return l;
}

GateGraph::GateGraph()
{
    // An opaque component gets nothing painted behind it by JUCE, so paint() has to cover the
    // whole bounds.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

GateFaceLayout GateGraph::layout() const
{
    return gateFaceLayout (getLocalBounds(), hero, deckOn);
}

// A negative result means that no word is under the point; the mouse handlers and hitTest rely on
// that.
int GateGraph::wordAt (juce::Point<int> p) const
{
    return dynWordAt (layout().words, p);
}

float GateGraph::lawOffset() const { return (float) gatelaw::kCharacters[clampedCharacter()].closedOffsetDb; }
float GateGraph::ownHysteresis() const { return (float) gatelaw::kCharacters[clampedCharacter()].extraHysteresisDb; }
float GateGraph::gainCeiling() const { return (float) gatelaw::kCharacters[clampedCharacter()].openTargetDb; }

// The level the gate shuts at. The character's own hysteresis adds to HYST, and a negative HYST
// counts as zero: threshold -40, HYST 3 and an own hysteresis of 2 give -45 dB.
double GateGraph::closeLevel() const
{
    return thresholdDb - (juce::jmax (hysteresisDb, 0.0) + ownHysteresis());
}

// The level at the bottom edge of the tape. A negative frozenFloor is the scale held during a
// drag, while 0 means that none is held. Otherwise the scale widens to -80 dB once the close level
// falls under -54, so that its line keeps clear of the bottom. The result is never zero, which
// levelY() needs for its division.
float GateGraph::scaleFloor() const
{
    if (frozenFloor < 0.0f)
        return frozenFloor;

    return closeLevel() < -54.0 ? -80.0f : -60.0f;
}

// 0 dB lies on the top edge and the floor on the bottom: with a floor of -60, a level of -30 lands
// halfway down. Levels outside the scale stick to the nearer edge.
float GateGraph::levelY (const GateFaceLayout& l, double levelDb) const
{
    const auto plot = l.tapePlot.toFloat();
    return plot.getY() + juce::jlimit (0.0f, 1.0f, (float) (levelDb / scaleFloor())) * plot.getHeight();
}

// The gain in dB that a steady level gets on the rising side of the law. The slope under the
// threshold is ratio - 1, capped by the character's ceiling and by 0, and never lower than the
// range. With threshold -40, ratio 4, offset 0, ceiling 0 and range -30, a level of -45 gets -15
// dB, while -52 would get -36 and is held at -30.
double GateGraph::gainAt (double levelDb) const
{
    return juce::jmax (juce::jmin (rangeDb, 0.0),
                       std::min ({ (double) lawOffset() + (levelDb - thresholdDb) * (ratio - 1.0), (double) gainCeiling(), 0.0 }));
}

// The left end of the law plot: -60 dB, or further down to leave 6 dB under the close level, so
// closing at -58 starts the plot at -64.
double GateGraph::lawInputStart() const { return juce::jmin (closeLevel() - 6.0, -60.0); }
// The plot spans at least 1 dB of gain, as a range of 0 would otherwise make the vertical mapping
// divide by zero.
double GateGraph::lawGainFloor() const { return juce::jmin (rangeDb, -1.0); }

bool GateGraph::lineHitAt (const GateFaceLayout& l, juce::Point<float> p, double levelDb) const
{
    return dynLineHit (l.tapePlot, p, levelY (l, levelDb), getHeight());
}

// Callers ask for the close line before the threshold line, so where the two grab zones overlap
// the close line wins.
bool GateGraph::closeHit (const GateFaceLayout& l, juce::Point<float> p) const { return lineHitAt (l, p, closeLevel()); }
bool GateGraph::thresholdHit (const GateFaceLayout& l, juce::Point<float> p) const { return lineHitAt (l, p, thresholdDb); }

// Gives tips in hero form only. The first zone that matches wins, so the words and the two lines
// must be asked before the tape, whose area would otherwise answer for the lines lying on it.
juce::String GateGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();
    const auto pf = p.toFloat();

    for (int i = 0; i < 4; ++i)
        if (l.words[(size_t) i].contains (p))
            return juce::String (gateWord (i)) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + gateDescriptions[i] + ".";

    if (closeHit (l, pf))
        return "Close " + gateDb (closeLevel())
             + "\nThe level the gate shuts at: the threshold less the character's own hysteresis and HYST. Drag down "
               "for more HYST; double-click for none.";

    if (thresholdHit (l, pf))
        return "Open\nThe threshold: the level that opens the gate. Drag; double-click for -40 dB.";

    if (l.lawBox.contains (p))
        return "The law\nThe gain a steady level gets: rising (solid) it opens at the threshold, falling it stays open "
               "down to CLOSE (dashed). The dot is the gate now.";

    if (l.stateCell.contains (p) || l.numberRow.contains (p) || l.captionRow.contains (p))
        return "Open or shut, and ATT: how far the gate is turning the track down now.";

    if (l.tape.contains (p))
        return "The last four seconds: what the gate heard, lit where it was open, and the attenuation in red from the top.";

    return {};
}

juce::String GateGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }
juce::String GateGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

// The callback fires even when the character is already the chosen one; only the repaint depends
// on a change.
void GateGraph::pickCharacter (int index)
{
    if (character != index)
    {
        character = index;
        repaint();
    }

    if (onCharacter)
        onCharacter (index);
}

std::vector<FaceControl> GateGraph::faceControls()
{
    std::vector<FaceControl> controls;
    const auto l = layout();

    for (int i = 0; i < 4; ++i)
    {
        FaceControl c;
        c.area = l.words[(size_t) i];
        c.name = juce::String ("Character: ") + gateWord (i) + (i == clampedCharacter() ? ", on" : "");
        // The press action holds a bare pointer to this graph, so the controls must not be used
        // after the graph is gone.
        c.press = [this, i] { pickCharacter (i); };
        controls.push_back (std::move (c));
    }

    return controls;
}

juce::Array<FaceSlot> GateGraph::faceSlots() const
{
    const auto l = layout();
    return dynDeckColumns (*this, l.deck, l.knobSize, l.captionHeight, l.valueHeight);
}

// Matches on the end of the key, so any prefix is accepted. A value under the user's drag is left
// alone, and a key that fits none of the four returns without a repaint.
void GateGraph::setLiveParam (const juce::String& key, double value)
{
    if (key.endsWith ("threshold_db"))
    {
        if (draggingThreshold)
            return;

        thresholdDb = value;
    }
    else if (key.endsWith ("hysteresis_db"))
    {
        if (draggingClose)
            return;

        hysteresisDb = value;
    }
    else if (key.endsWith ("ratio"))
        ratio = value;
    else if (key.endsWith ("range_db"))
        rangeDb = value;
    else
        return;

    repaint();
}

// Takes the settings without disturbing a drag. Only a change of character asks for a repaint
// here; the other values show when the face is next painted.
void GateGraph::setParams (double threshold, double newRatio, double hysteresis, double range, int newCharacter)
{
    if (! draggingThreshold)
        thresholdDb = threshold;

    if (! draggingClose)
        hysteresisDb = hysteresis;

    ratio = newRatio;
    rangeDb = range;
    const auto c = juce::jlimit (0, 3, newCharacter);

    if (c != character)
    {
        character = c;
        repaint();
    }
}

void GateGraph::addSample (float level, float gain, bool isOpen, bool openCue)
{
    // A peak hold that rises at once and falls by 1.8 dB a sample: after -10, an input of -40 is
    // kept as -11.8. The first sample has nothing to fall from and is taken as it is.
    heldLevelDb = levelHistory.isEmpty() ? level : juce::jmax (level, heldLevelDb - 1.8f);
    // Has to be read before the new state is pushed below, or the step from shut to open could not
    // be seen.
    const bool wasOpen = ! openHistory.isEmpty() && openHistory.getLast();

    if (isOpen && enabled && openCue && ! wasOpen)
        flash = 1.0f;

    // The decay runs in the same tick that sets the flash, so painting first sees 0.7, then 0.49,
    // and the flash drops under the 0.02 limit below at the eleventh tick.
    flash *= 0.7f;
    open = isOpen && enabled;
    // Kept as a positive amount of dB: a gain of -12 is stored as 12, and a gain above 0 or a
    // disabled gate as 0.
    const auto attenuation = enabled ? juce::jmax (-gain, 0.0f) : 0.0f;
    gatePush (levelHistory, heldLevelDb);
    gatePush (attenuationHistory, attenuation);
    gatePush (openHistory, open);

    // Any sign of activity restarts the count. Quiet ticks go on repainting until the count has
    // passed idleLimit, so the tape can scroll on for a while; after that the histories still take
    // samples, but nothing is redrawn.
    if (level > -79.0f || attenuation > 0.05f || open || flash > 0.02f)
        idleTicks = 0;
    else if (idleTicks++ > idleLimit)
        return;

    const auto l = layout();
    repaint (l.tape);
    repaint (l.column);
}

// The order is the stacking: the frame first, each glass card before its content, and the drag tag
// last so that it lies over the tape and the knobs.
void GateGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    frame.paint (g, getLocalBounds(), {});

    for (int i = 0; i < 4; ++i)
        paintCompWord (g, l.words[(size_t) i], gateWord (i), i == clampedCharacter(), i == hoverWord, l.wordFont, enabled);

    paintGlassCard (g, l.tape);
    paintTape (g, l);
    paintGlassCard (g, l.column);
    paintColumn (g, l);
    paintFaceSlots (g, *this, faceSlots(), enabled);

    const auto plot = l.tapePlot.toFloat();
    const auto dotInset = dynGrabDotInset (plot);

    // The tags sit at opposite ends, the threshold's on the right and the close line's on the left
    // beside its grab dot. The latter shows HYST, the value being edited, and not the close level.
    if (draggingThreshold)
        paintDragTag (g, { plot.getRight() - dotInset, levelY (l, thresholdDb) }, gateDb (thresholdDb));
    else if (draggingClose)
        paintDragTag (g, { plot.getX() + dotInset, levelY (l, closeLevel()) }, "HYST " + gateDb (hysteresisDb));
}

void GateGraph::paintTape (juce::Graphics& g, const GateFaceLayout& l)
{
    const auto plot = l.tapePlot.toFloat();

    if (plot.getWidth() < 16.0f || plot.getHeight() < 16.0f)
        return;

    const float k = enabled ? 1.0f : 0.4f;
    const auto H = (float) getHeight();
    g.setColour (gateWell.withAlpha (0.55f));
    g.fillRoundedRectangle (plot, 3.0f);

    const auto w = plot.getWidth() / (float) historyLength;

    if (tempoBpm > 0.0)
    {
        const auto beat = 60.0 / tempoBpm;
        g.setColour (juce::Colours::white.withAlpha (0.035f));

        // Finds the first beat within the last four seconds and steps to now, at 30 slots a
        // second. At 120 BPM and 10.2 s the beats run from 6.5 to 10.0, and the last one lies 6
        // slots left of the right edge.
        for (auto t = std::ceil ((transportSeconds - 4.0) / beat) * beat; t <= transportSeconds; t += beat)
            g.fillRect (std::floor (plot.getRight() - (float) ((transportSeconds - t) * 30.0) * w), plot.getY(), 1.0f, plot.getHeight());
    }

    const auto n = std::min ({ levelHistory.size(), attenuationHistory.size(), openHistory.size() });

    if (n >= 2)
    {
        // The newest slot ends at the right edge, so a history that is not yet full leaves the
        // left of the tape empty.
        auto slotLeft = [&] (int j) { return plot.getRight() - (float) (n - j) * w; };
        // Each offset skips the oldest extra entries, so that index n - 1 is the newest sample in
        // all three histories even if their sizes differ.
        const auto lvl0 = levelHistory.size() - n, att0 = attenuationHistory.size() - n, open0 = openHistory.size() - n;
        dynPaintLevelRuns (g, plot, n, [&] (int j) { return openHistory[open0 + j] ? 1 : 0; },
                           [&] (int j) { return levelY (l, levelHistory[lvl0 + j]); },
                           [&] (int open) { return open == 1 ? gatePale.withAlpha (0.42f * k) : PelPalette::textFaint.withAlpha (0.22f * k); });

        // The attenuation that fills the upper half of the plot, taken from the range and at least
        // 1 dB so that the division below holds. With a range of -40, an attenuation of 20 reaches
        // a quarter of the way down.
        const auto s = rangeDb < -1.0 ? (float) -rangeDb : 1.0f;
        juce::Path area, line;
        // The fill starts and ends on the top corners, so it hangs from the top edge, while the
        // separate line follows only the samples.
        area.startNewSubPath (plot.getTopLeft());

        for (int j = 0; j < n; ++j)
        {
            const juce::Point<float> at (slotLeft (j) + 0.5f * w,
                                         plot.getY() + 0.5f * plot.getHeight() * juce::jlimit (0.0f, 1.0f, attenuationHistory[att0 + j] / s));
            area.lineTo (at);

            if (j == 0)
                line.startNewSubPath (at);
            else
                line.lineTo (at);
        }

        area.lineTo (plot.getTopRight());
        area.closeSubPath();
        g.setColour (gateRed.withAlpha (0.3f * k));
        g.fillPath (area);
        g.setColour (gateRed.withAlpha (0.95f * k));
        g.strokePath (line, juce::PathStrokeType (juce::jlimit (1.2f, 2.0f, 0.004f * H), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    const auto t = juce::jlimit (1.2f, 2.2f, 0.004f * H);
    const auto dotInset = dynGrabDotInset (plot);
    dynPaintThresholdLine (g, plot, levelY (l, thresholdDb), getHeight(), k);

    const auto yClose = levelY (l, closeLevel());
    const auto dash = juce::jmax (0.016f * H, 4.0f);
    // Dash and gap both have a least size, so the step cannot become zero on a tiny face and the
    // loop below ends.
    const auto period = dash + juce::jmax (0.01f * H, 3.0f);
    g.setColour (gatePale.withAlpha (0.8f * k));

    for (auto x = plot.getX(); x < plot.getRight(); x += period)
        g.fillRect (x, yClose - 0.6f - 0.5f * juce::jmax (0.75f * t, 1.0f), juce::jmin (dash, plot.getRight() - x),
                    juce::jmax (0.75f * t, 1.0f));

    paintGrabDot (g, { plot.getX() + dotInset, yClose }, gatePale, 0.8f * k);

    const auto f = juce::jlimit (8.0f, 15.0f, 0.034f * H);
    const auto font = dynFaceFont (f, true, 0.08f);
    const auto label = "CLOSE " + gateDb (closeLevel());
    const auto boxW = std::ceil (font.getStringWidthFloat (label)) + 1.4f * f;
    auto boxTop = yClose + 3.0f;

    // The label goes under the line unless it would come within 2 px of the bottom, in which case
    // it moves above. With f at 10, a line at 185 and a bottom at 200, 188 + 15 is past 198, so
    // the top becomes 167.
    if (boxTop + 1.5f * f > plot.getBottom() - 2.0f)
        boxTop = yClose - 3.0f - 1.5f * f;

    const juce::Rectangle<float> box (plot.getRight() - 0.4f * f - boxW, boxTop, boxW, 1.5f * f);
    g.setColour (juce::Colour (0xf01b1f22));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    g.setFont (font);
    g.setColour (gatePale.withAlpha (k));
    dynFaceText (g, label, box.toNearestInt(), juce::Justification::centred);
}

void GateGraph::paintColumn (juce::Graphics& g, const GateFaceLayout& l)
{
    const float k = enabled ? 1.0f : 0.4f;
    const auto H = (float) getHeight();
    const auto cell = l.stateCell.toFloat();
    const auto r = juce::jmin (0.62f * l.labelFont, 0.36f * cell.getHeight());
    const juce::Point<float> centre (cell.getX() + 1.6f * r, cell.getCentreY());
    const bool lit = open && enabled;

    // The flash swells and brightens the orb for a few ticks after opening; at the 0.7 first
    // painted the radius is about 1.3 times the resting one.
    if (lit)
        paintOrb (g, centre, r * (1.0f + 0.45f * flash), PelPalette::accent, 0.7f + 0.3f * flash);
    else
    {
        g.setColour (gateWell);
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre), 1.0f);
        g.setColour (gateRed.withAlpha (0.5f * k));
        g.fillEllipse (juce::Rectangle<float> (0.8f * r, 0.8f * r).withCentre (centre));
    }

    const auto wordLeft = (int) (centre.x + 1.8f * r);
    g.setFont (dynFaceFont (l.labelFont, true, 0.12f));
    g.setColour ((lit ? PelPalette::accent : PelPalette::textDim).withMultipliedAlpha (k));
    dynFaceText (g, lit ? "OPEN" : "SHUT", l.stateCell.withLeft (juce::jmin (wordLeft, l.stateCell.getRight())),
              juce::Justification::centredLeft);

    const auto a = enabled && ! attenuationHistory.isEmpty() ? attenuationHistory.getLast() : 0.0f;
    // Attenuation of 0.05 dB or less reads as a plain 0.0 dB in the pale colour, which keeps tiny
    // remainders from turning the number red.
    const auto readout = a > 0.05f ? gateDb (-a) : gateDb (0.0);
    phosphorText (g, readout, l.numberRow, l.numberFont, (a > 0.05f ? gateRed : gatePale).withAlpha (enabled ? 0.95f : 0.4f),
                  juce::Justification::centredLeft);

    g.setFont (dynFaceFont (l.smallFont, true, 0.12f));
    g.setColour (PelPalette::textFaint.withMultipliedAlpha (k));
    dynFaceText (g, "ATT", l.captionRow, juce::Justification::centredLeft);

    const auto box = l.lawBox.toFloat();

    if (box.getWidth() < 24.0f || box.getHeight() < 20.0f)
        return;

    const auto x0 = lawInputStart();
    const auto g0 = lawGainFloor();
    // Input level runs from x0 on the left to 0 dB on the right, and gain from 0 dB at the top to
    // g0 at the bottom. With x0 at -60 and g0 at -40, a level of -30 lies halfway across and a
    // gain of -10 a quarter down.
    auto X = [&] (double L) { return box.getX() + box.getWidth() * (float) juce::jlimit (0.0, 1.0, (L - x0) / (0.0 - x0)); };
    auto Y = [&] (double gain) { return box.getY() + box.getHeight() * (float) juce::jlimit (0.0, 1.0, gain / g0); };

    g.setColour (gateWell.withAlpha (0.55f));
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));

    for (double v = -12.0; v > x0; v -= 12.0)
        g.fillRect (std::floor (X (v)), box.getY(), 1.0f, box.getHeight());

    for (const auto f : { 0.25f, 0.5f, 0.75f })
        g.fillRect (box.getX(), std::floor (box.getY() + f * box.getHeight()), box.getWidth(), 1.0f);

    // The shaded band is the hysteresis zone, where the gain depends on whether the gate is
    // already open. Its outline runs along the top from close to threshold, then back down the
    // rising law to the close level.
    const auto close = closeLevel();
    juce::Path band;
    band.startNewSubPath (X (close), box.getY());
    band.lineTo (X (thresholdDb), box.getY());

    for (int i = 0; i <= 40; ++i)
    {
        const auto L = thresholdDb + (close - thresholdDb) * i / 40.0;
        band.lineTo (X (L), Y (gainAt (L)));
    }

    band.closeSubPath();
    g.setColour (PelPalette::accent.withAlpha (0.14f * k));
    g.fillPath (band);

    const auto thickness = juce::jlimit (1.3f, 2.4f, 0.006f * H);
    juce::Path rising;

    // Samples the law in 80 equal steps up to the threshold; from -60 to -40 that is a point every
    // 0.25 dB.
    for (int i = 0; i <= 80; ++i)
    {
        const auto L = x0 + (thresholdDb - x0) * i / 80.0;
        const juce::Point<float> at (X (L), Y (gainAt (L)));

        if (i == 0)
            rising.startNewSubPath (at);
        else
            rising.lineTo (at);
    }

    // At the threshold the gate opens, so the curve jumps straight up to 0 dB gain and stays there
    // to the right edge.
    rising.lineTo (X (thresholdDb), box.getY());
    rising.lineTo (X (0.0), box.getY());
    g.setColour (gatePale.withAlpha (0.95f * k));
    g.strokePath (rising, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto dash = juce::jmax (0.012f * H, 3.0f);
    g.setColour (gatePale.withAlpha (0.8f * k));
    // The falling side drops at the close level from 0 dB to the gain the rising law gives there,
    // which is where the two paths meet again.
    const auto bottom = Y (gainAt (close));

    for (auto y = box.getY(); y < bottom; y += 1.8f * dash)
        g.fillRect (X (close) - 0.5f * thickness, y, thickness, juce::jmin (dash, bottom - y));

    // The dot is left out for levels at or near the left end of the plot, where the clamping in X
    // would pin it to the edge. The attenuation is negated because Y expects a gain.
    if (enabled && ! levelHistory.isEmpty() && ! attenuationHistory.isEmpty() && levelHistory.getLast() > x0 + 0.5)
    {
        dynPaintNowDot (g, { X (levelHistory.getLast()), Y (-attenuationHistory.getLast()) }, getHeight());
    }
}

void GateGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto word = wordAt (e.getPosition());

    if (word != hoverWord)
    {
        hoverWord = word;
        repaint (l.header);
    }

    if (word >= 0)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (closeHit (l, e.position) || thresholdHit (l, e.position))
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void GateGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoverWord != -1)
    {
        hoverWord = -1;
        repaint (layout().header);
    }
}

void GateGraph::mouseDown (const juce::MouseEvent& e)
{
    // Words act on release, in mouseUp(), so a press on one must not start a drag even where a
    // line is near.
    if (wordAt (e.getPosition()) >= 0)
        return;

    const auto l = layout();
    dragStartY = e.position.y;

    if (closeHit (l, e.position))
    {
        draggingClose = true;
        dragStartHysteresisDb = hysteresisDb;
    }
    else if (thresholdHit (l, e.position))
    {
        draggingThreshold = true;
        dragStartThresholdDb = thresholdDb;
    }
    else
        return;

    // Held for the whole drag: a close level crossing -54 dB would otherwise switch the scale
    // between -60 and -80 and make the line jump away from the pointer.
    frozenFloor = scaleFloor();
    repaint();
}

void GateGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = layout().tapePlot;

    if ((! draggingThreshold && ! draggingClose) || plot.getHeight() < 16)
        return;

    // Measured from the press and not from the last event, so limiting the value leaves no drift
    // when the pointer comes back. The floor is negative, so down means lower: 20 px on a 200 px
    // plot with a floor of -60 gives -6 dB.
    const auto delta = (double) (e.position.y - dragStartY) / plot.getHeight() * scaleFloor();

    if (draggingThreshold)
    {
        const auto [lo, hi] = deviceParamRange ("gate", "threshold_db", -80.0, 0.0);
        thresholdDb = juce::jlimit (lo, hi, dragStartThresholdDb + delta);

        if (onThreshold)
            onThreshold (thresholdDb, false);
    }
    else
    {
        const auto [lo, hi] = deviceParamRange ("gate", "hysteresis_db", 0.0, 24.0);
        // The sign is turned because more hysteresis means a lower close line: the same 6 dB drag
        // downwards adds 6 to HYST.
        hysteresisDb = juce::jlimit (lo, hi, dragStartHysteresisDb - delta);

        if (onHysteresis)
            onHysteresis (hysteresisDb, false);
    }

    repaint();
}

void GateGraph::mouseUp (const juce::MouseEvent& e)
{
    if (draggingThreshold || draggingClose)
    {
        // The true flag marks the end of the edit, where mouseDrag() sends false for each step.
        // The drag flags fall only after the callback, so settings written back from inside it
        // cannot overwrite the dragged value.
        if (draggingThreshold && onThreshold)
            onThreshold (thresholdDb, true);
        else if (draggingClose && onHysteresis)
            onHysteresis (hysteresisDb, true);

        draggingThreshold = draggingClose = false;
        frozenFloor = 0.0f;
        repaint();
        return;
    }

    const auto word = wordAt (e.getPosition());

    if (word >= 0 && ! e.mouseWasDraggedSinceMouseDown())
        pickCharacter (word);
}

// Resets whichever line is hit and reports it as a finished edit. With HYST at 0 the close line
// still sits under the threshold by the character's own hysteresis. A double-click elsewhere
// zooms, except on a word, where the clicks pick the character.
void GateGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = layout();

    if (closeHit (l, e.position))
    {
        hysteresisDb = 0.0;

        if (onHysteresis)
            onHysteresis (0.0, true);

        repaint();
    }
    else if (thresholdHit (l, e.position))
    {
        thresholdDb = -40.0;

        if (onThreshold)
            onThreshold (-40.0, true);

        repaint();
    }
    else if (wordAt (e.getPosition()) < 0 && onZoom)
        onZoom();
}

// Points outside these zones are refused, so JUCE passes their mouse events to whatever lies
// behind the face.
bool GateGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<int> p (x, y);
    return wordAt (p) >= 0 || closeHit (l, p.toFloat()) || thresholdHit (l, p.toFloat()) || l.tape.contains (p)
        || l.column.contains (p) || tooltipAt (p).isNotEmpty();
}
}
