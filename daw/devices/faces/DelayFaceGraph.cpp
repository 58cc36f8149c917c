/*
 * Draws a delay's echoes as bars on a time axis and lets the first bar be dragged to set delay
 * time and feedback. The bars, the text rows and the glow are all derived from delayMs, feedback,
 * tone and mix, with levels worked out by repeatDb and positions by lanes. The feed enters through
 * setParams, knob moves through setLiveParam, and meter levels through setLive, which also runs
 * the clock behind the glow. A press on the handle waits in dragMode 1 until the pointer shows a
 * direction, then becomes 2 for time or 3 for feedback. Edits leave through onParamEdit,
 * uncommitted while dragging and committed on release.
 */
#include "DelayFaceGraph.h"

#include "DynamicsFaceParts.h"
#include "EqGraph.h"
#include "FacePainters.h"
#include "ReturnFaceParts.h"

#include "daw/devices/DeviceChain.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour dlyInk { 0xffe8ecef };
    const juce::Colour dlyOrange { 0xffe8913a };

    /** The face's own ranges: delay 20..2000 ms, feedback 0..0.85, tone and mix 0..1. */
    double dlyClamp (int which, double v)
    {
        // The index follows the order delay, feedback, tone, mix, which setParams and setLiveParam
        // use for their field tables; the three must be changed together.
        switch (which)
        {
            case 0:  return juce::jlimit (20.0, 2000.0, v);
            case 1:  return juce::jlimit (0.0, 0.85, v);
            default: return juce::jlimit (0.0, 1.0, v);
        }
    }
}

// The ladder is the card less its inset on each side, held at zero size when the card is too
// small. The seat takes the ladder's upper right corner and scales with the face: at a height of
// 400 it is 76 by 20. The rows are fitted to the ladder's top and height so both cards line up.
DelayFaceLayout delayFaceLayout (juce::Rectangle<int> b, bool hero, bool deckShown)
{
    juce::ignoreUnused (hero);
    const auto f = returnFaceFrame (b, deckShown);
    DelayFaceLayout l;
    l.deckStrip = f.deckStrip;
    l.deckKnob = f.deckKnob;
    l.deckValueH = f.deckValueH;
    l.deckCaptionH = f.deckCaptionH;
    l.column = f.column;
    l.card = { b.getX() + f.pad, b.getY() + f.pad, f.cardW, f.picH };
    l.ladder = { l.card.getX() + f.inset, l.card.getY() + f.inset, juce::jmax (0, l.card.getWidth() - 2 * f.inset),
                 juce::jmax (0, l.card.getHeight() - 2 * f.inset) };
    const auto h = b.getHeight();
    const auto sw = juce::jlimit (62, 92, juce::roundToInt (0.19 * h));
    const auto sh = juce::jlimit (15, 22, juce::roundToInt (0.05 * h));
    l.seat = { l.ladder.getRight() - sw, l.ladder.getY(), sw, sh };
    l.rows = returnFaceRows (f, l.ladder.getY(), l.ladder.getHeight());
    return l;
}

DelayFaceGraph::DelayFaceGraph()
{
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

DelayFaceGraph::~DelayFaceGraph() = default;

// The y from which the upper bars grow. With ping-pong it is the foot of the upper lane, otherwise
// the bottom of the whole bar area.
int DelayFaceGraph::Lanes::baseline() const noexcept
{
    return ping ? laneTop + upH : laneTop + avail;
}

DelayFaceLayout DelayFaceGraph::layout() const
{
    return delayFaceLayout (getLocalBounds(), hero, deckOn);
}

juce::Rectangle<int> DelayFaceGraph::pingSeat() const
{
    return layout().seat;
}

// Feedback at or below 0.001 gets a fixed floor, which avoids the logarithm of zero. A feedback of
// 0.5 gives about -6 dB.
float DelayFaceGraph::feedbackDb() const
{
    return feedback > 0.001 ? (float) (20.0 * std::log10 (feedback)) : -120.0f;
}

// Counts the steps of feedbackDb that fit into a 60 dB fall, rounded up: 0.5 gives 60 / 6.02, so
// 10, and the face's maximum of 0.85 gives 43. The negated test also sends a feedback that is not
// a number to 1.
int DelayFaceGraph::repeats() const
{
    if (! (feedback > 0.001))
        return 1;

    // In double and bounded before it becomes a count: a feedback of 1 or more (F at or above
    // 0) gives one repeat instead of an infinite or undefined one.
    const auto r = std::ceil (-60.0 / (double) feedbackDb());
    return std::isfinite (r) ? (int) juce::jlimit (1.0, 100000.0, r) : 1;
}

// Four beats: 2000 ms at 120 BPM. Without a tempo a fixed second takes its place, which keeps
// spanMs above zero for the divisions by it.
double DelayFaceGraph::barMs() const
{
    return tempoBpm > 0.0 ? 4.0 * 60000.0 / tempoBpm : 1000.0;
}

// The time the axis covers: at least one bar, and enough for up to 16 repeats plus a little room.
// A 500 ms delay with 10 repeats needs 5400 ms. During a time drag the span from the press is
// kept, because the span grows with the delay and the axis would otherwise rescale under the
// pointer.
double DelayFaceGraph::spanMs() const
{
    if (dragMode == 2)
        return frozenSpanMs;

    return juce::jmax (barMs(), delayMs * (juce::jmin (repeats(), 16) + 0.8));
}

double DelayFaceGraph::toneHz() const
{
    if (tone < 0.0)
        return 1250.0;

    // Two octaves either way around 5 kHz: tone 0 gives 1250 Hz, 0.5 gives 5000 Hz and 1 gives
    // 20000 Hz.
    return 5000.0 * std::pow (2.0, 2.0 * (2.0 * juce::jmin (tone, 1.0) - 1.0));
}

float DelayFaceGraph::passDb (double freq) const
{
    return (float) DeviceChain::delayPassDb (freq, tone, sampleRate);
}

// Echo k has passed the tone filter k times but the feedback only k - 1 times, since the first
// echo comes before any feedback. With feedback 0.5 the third echo is thus about 12 dB down from
// feedback alone, plus three filter passes. The floor under mix keeps the result finite at mix 0.
double DelayFaceGraph::repeatDb (int k, double freq) const
{
    return 20.0 * std::log10 (juce::jmax (mix, 1.0e-6)) + k * (double) passDb (freq) + (k - 1) * (double) feedbackDb() - 3.1;
}

// Works out all the ladder's pixel geometry in one place, so painting, hit testing and dragging
// share the same axis. The lanes start below the seat, and the left margin is wider with ping-pong
// to hold the letters.
DelayFaceGraph::Lanes DelayFaceGraph::lanes (const DelayFaceLayout& l) const
{
    Lanes n;
    n.letter = returnFaceLetter (getHeight());
    n.L = juce::roundToInt (n.letter);
    n.halfL = n.L / 2;
    n.laneTop = l.ladder.getY() + l.seat.getHeight() + n.halfL;
    // The unclamped height is kept beside the clamped one, because ladderShown judges by it
    // whether there is room to draw.
    n.availRaw = l.ladder.getHeight() - l.seat.getHeight() - n.halfL;
    n.avail = juce::jmax (0, n.availRaw);
    n.ping = pingPong;

    if (pingPong)
    {
        // Leaves a two-pixel gap for the dividing line. With 101 pixels the upper lane gets 49,
        // the lower starts at 51 and gets 50. The zero test stops the upper height from becoming
        // -1.
        const auto half = n.avail / 2;
        n.upH = half == 0 ? 0 : half - 1;
        n.loTop = n.laneTop + half + 1;
        n.loH = juce::jmax (0, n.avail - half - 1);
    }

    n.m = pingPong ? 2 * n.L + 6 : n.L;
    n.T = juce::jmax (0, juce::jmax (0, l.ladder.getWidth() - n.m) - n.L);
    n.spanMs = spanMs();
    // A bar takes about a third of the distance between two echoes, within 3 to 30 pixels, so
    // close echoes stay apart and far ones don't grow into blocks.
    n.W = juce::jlimit (3.0f, 30.0f, (float) n.T * (float) (delayMs / n.spanMs) * 0.34f);
    // Bar centres run over the track less one bar width, starting half a bar in. The bars at time
    // zero and at the end of the span therefore both fit inside the track.
    n.U = (float) n.T - n.W;
    n.x0 = (float) (l.ladder.getX() + n.m) + n.W / 2.0f;
    return n;
}

float DelayFaceGraph::tX (const DelayFaceLayout& l, double ms) const
{
    const auto n = lanes (l);
    return n.x0 + (float) (ms / n.spanMs) * n.U;
}

// The free end of echo k's bar, on a scale where -60 dB is no height and 0 dB is the full lane.
// With ping-pong the even echoes hang down from the top of the lower lane, so for them this point
// is the bar's lower end.
juce::Point<float> DelayFaceGraph::echoTop (const DelayFaceLayout& l, int k) const
{
    const auto n = lanes (l);
    const auto x = n.x0 + (float) (k * delayMs / n.spanMs) * n.U;
    const auto hk = (float) juce::jlimit (0.0, 1.0, (repeatDb (k, 1000.0) + 60.0) / 60.0);

    if (pingPong && k % 2 == 0)
        return { x, (float) n.loTop + hk * (float) n.loH };

    return { x, (float) n.baseline() - hk * (float) n.upperHeight (pingPong) };
}

bool DelayFaceGraph::ladderShown (const DelayFaceLayout& l) const
{
    const auto n = lanes (l);
    // onHandle asks the same question, so a handle that isn't drawn can't be grabbed.
    return n.availRaw >= 16 && l.ladder.getWidth() - n.m - n.L >= 40;
}

// The grab zone covers the whole first bar, from a little beyond its tip down to just under the
// baseline, not only the dot. Echo 1 is odd and so stands in the upper lane with or without
// ping-pong.
bool DelayFaceGraph::onHandle (const DelayFaceLayout& l, juce::Point<float> p) const
{
    if (! ladderShown (l))
        return false;

    const auto grab = returnHandleGrab (getHeight());
    const auto top = echoTop (l, 1);
    const auto b1 = (float) lanes (l).baseline();
    return std::abs (p.x - top.x) <= grab && p.y >= juce::jmin (top.y, b1) - grab && p.y <= juce::jmax (top.y, b1) + 2.0f;
}

// How brightly echo k is lit now, from 0 to 1. Each stored onset is expected to sound again k
// delays later, and from then on the light fades over 0.11 s. With a 500 ms delay and an onset at
// 10.0 s, echo 2 lights at 11.0 and is at half strength at 11.055. The strongest onset wins.
double DelayFaceGraph::glowOf (int k) const
{
    double best = 0.0;

    for (int i = 0; i < onsetCount; ++i)
    {
        // Walks back from the newest onset. Adding twice the ring size keeps the index from going
        // negative before the remainder is taken.
        const auto at = onsets[(size_t) ((onsetNext - 1 - i + 2 * ringSize) % ringSize)];
        const auto d = (clockSec - at) - k * delayMs / 1000.0;

        if (d >= 0.0 && d < 0.11)
            best = juce::jmax (best, 1.0 - d / 0.11);
    }

    return best;
}

// Picks the note value with the smallest relative error and returns that error in percent of the
// note, positive when the delay is longer. At 120 BPM a delay of 510 ms misses one beat by +2.
// Without a tempo it returns false and leaves both outputs as they were.
bool DelayFaceGraph::nearestNote (int& index, double& miss) const
{
    if (! (tempoBpm > 0.0))
        return false;

    int count = 0;
    const auto* notes = delayNotes (count);
    index = -1;

    for (int i = 0; i < count; ++i)
    {
        const auto noteMs = 60000.0 / tempoBpm * notes[i].beats;
        const auto e = (delayMs - noteMs) / noteMs * 100.0;

        // The test on index comes first because miss has no meaning until one note has been tried.
        if (index < 0 || std::abs (e) < std::abs (miss))
        {
            index = i;
            miss = e;
        }
    }

    return index >= 0;
}

bool DelayFaceGraph::onGrid() const
{
    int i = 0;
    double e = 0.0;
    // Less than 1 percent counts as on the grid, the same limit noteText uses to leave out the
    // error. At 120 BPM a delay of 504 ms still passes as one beat.
    return nearestNote (i, e) && std::abs (e) < 1.0;
}

juce::String DelayFaceGraph::noteText() const
{
    int i = 0;
    double e = 0.0;

    if (! nearestNote (i, e))
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    int count = 0;
    const juce::String name (delayNotes (count)[i].name);

    if (std::abs (e) < 1.0)
        return name;

    return name + " " + (e >= 0.0 ? juce::String ("+") : returnMinus()) + juce::String (juce::roundToInt (std::abs (e))) + "%";
}

std::array<std::pair<juce::String, juce::String>, 4> DelayFaceGraph::rowTexts() const
{
    // The tail is the repeats times the delay: 10 repeats of 500 ms make 5 seconds. Below one
    // second it is given in whole milliseconds.
    const auto n = repeats();
    const auto t = n * delayMs / 1000.0;
    const auto tail = t < 1.0 ? juce::String (juce::roundToInt (t * 1000.0)) + " ms" : returnSecondsText (t);
    const auto p = passDb (8000.0);
    juce::String top ("0 dB");

    // A loss under 0.05 dB would read as zero at one decimal and keeps the plain "0 dB". From 10
    // dB on, whole numbers are enough.
    if (! (p > -0.05f))
        top = returnMinus() + (p > -10.0f ? juce::String (-p, 1) : juce::String (juce::roundToInt (-p))) + " dB";

    return { { { "REPEATS", juce::String (n) }, { "TAIL", tail }, { "NOTE", noteText() }, { "TOP", top } } };
}

void DelayFaceGraph::setParams (double delay, double newFeedback, double newTone, double newMix, bool isEnabled, bool ping)
{
    // From the press to the release the feed's four values are ignored, so it can't undo a move in
    // progress. Ping-pong and the enabled state below are still taken.
    if (dragMode == 0)
    {
        double* fields[4] = { &delayMs, &feedback, &tone, &mix };
        const double incoming[4] = { delay, newFeedback, newTone, newMix };
        bool changed = false;

        for (int i = 0; i < 4; ++i)
        {
            // A stored value outside the face's ranges (a hand-edited or imported chain) is
            // held to them as the chain engine holds it; a value that is not a number is not
            // taken at all.
            if (! std::isfinite (incoming[i]))
                continue;

            const auto v = dlyClamp (i, incoming[i]);
            auto& own = *fields[i];
            auto& hold = holdTicks[(size_t) i];

            // A value just set by setLiveParam is held against the feed, which may still carry the
            // old one. The hold ends as soon as the feed matches within the tolerance; if it
            // doesn't, 30 calls run it down and the next call takes the feed's value.
            if (hold < 1)
            {
                changed = changed || own != v;
                own = v;
            }
            else
                hold = std::abs (v - own) <= (i == 0 ? 0.001 : 0.0001) ? 0 : hold - 1;
        }

        if (changed)
            repaint();
    }

    if (ping != pingPong)
    {
        pingPong = ping;
        repaint();
    }

    if (isEnabled != enabled)
    {
        enabled = isEnabled;

        if (! enabled)
            onsetCount = 0;

        repaint();
    }
}

void DelayFaceGraph::setLiveParam (const juce::String& key, double value)
{
    static const char* keys[4] = { "delay_ms", "feedback", "tone", "mix" };
    double* fields[4] = { &delayMs, &feedback, &tone, &mix };

    for (int i = 0; i < 4; ++i)
    {
        if (key == keys[i] && std::isfinite (value))
        {
            *fields[i] = dlyClamp (i, value);
            // Starts the hold that setParams counts down, so the next feed update can't throw the
            // knob's new value back.
            holdTicks[(size_t) i] = 30;
            repaint();
        }
    }
}

// Expects 30 calls a second, since each call moves the clock by a thirtieth. The clock counts
// calls, not real time, so the glow pauses when the feed does.
void DelayFaceGraph::setLive (float inDb, float wetDb)
{
    if (! enabled)
        inDb = wetDb = -120.0f;

    // Taken before the held level is updated; otherwise the new input would be compared with
    // itself and no rise could show.
    const auto previousIn = liveDb[0];
    liveDb[0] = returnHeldDb (liveDb[0], inDb);
    liveDb[1] = returnHeldDb (liveDb[1], wetDb);
    clockSec += 1.0 / 30.0;

    // An onset must be loud enough, jump more than 6 dB over the held level and come more than
    // 0.06 s after the last one. At this clock that means at least two calls later, so one attack
    // isn't counted twice.
    if (inDb > -50.0f && inDb > previousIn + 6.0f && enabled && clockSec - lastOnsetSec > 0.06)
    {
        onsets[(size_t) onsetNext] = clockSec;
        onsetNext = (onsetNext + 1) % ringSize;
        onsetCount = juce::jmin (ringSize, onsetCount + 1);
        lastOnsetSec = clockSec;
    }

    const auto last = feedback > 0.001 ? juce::jmin (16, repeats()) : 1;
    bool sounding = false;

    for (int k = 1; k <= last && ! sounding; ++k)
        sounding = glowOf (k) > 0.0;

    // Also repaints once after the glow has ended. Without the second condition the last lit frame
    // would stay on the screen.
    if (sounding || liveFlash)
        repaint (layout().card);

    liveFlash = sounding;
}

juce::Array<FaceSlot> DelayFaceGraph::faceSlots() const
{
    const auto l = layout();
    return dynDeckColumns (*this, l.deckStrip, l.deckKnob, l.deckCaptionH, l.deckValueH);
}

// Tone is stored as 0..1 but shown as the frequency from toneHz, so 0.5 reads "5.0 kHz". Feedback
// is shown in percent, and the other knobs keep the common text.
juce::String DelayFaceGraph::deckValueFor (const juce::String& key, const juce::String& text) const
{
    const auto bare = deckBareParam (key);

    if (bare == "tone")
    {
        const auto f = toneHz();
        return (f >= 10000.0 ? juce::String (juce::roundToInt (f / 1000.0)) : juce::String (f / 1000.0, 1)) + " kHz";
    }

    if (bare == "feedback")
        return juce::String (juce::roundToInt (feedback * 100.0)) + "%";

    return deckValue (key, text);
}

bool DelayFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    return onHandle (l, { (float) x, (float) y }) || l.card.contains (x, y) || l.column.contains (x, y);
}

void DelayFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto all = getLocalBounds().toFloat();
    hw::screenBg (g, all);
    hw::screenEdges (g, all);

    paintGlassCard (g, l.card);
    paintLadder (g, l);

    paintGlassCard (g, l.column);
    const auto rows = rowTexts();

    for (int i = 0; i < 4; ++i)
    {
        auto colour = dlyInk;

        // Disabled goes first, so a switched-off face doesn't show the orange warning. Only the
        // note row turns orange, and only with a tempo to miss.
        if (! enabled)
            colour = PelPalette::textDim;
        else if (i == 2 && tempoBpm > 0.0 && ! onGrid())
            colour = dlyOrange;

        EqGraph::paintFaceCell (g, l.rows[(size_t) i], rows[(size_t) i].first, rows[(size_t) i].second, colour, false);
    }

    paintFaceSlots (g, *this, faceSlots(), enabled);

    if (dragMode == 2)
        paintDragTag (g, dragPos, juce::String (juce::roundToInt (delayMs)) + " ms");
    else if (dragMode == 3)
        paintDragTag (g, dragPos, juce::String (juce::roundToInt (feedback * 100.0)) + "%");
}

// Paints from back to front: grid, lane marks, dry bar, echoes, envelope and finally the handle,
// which must stay visible on top of the first bar.
void DelayFaceGraph::paintLadder (juce::Graphics& g, const DelayFaceLayout& l)
{
    if (! ladderShown (l))
        return;

    const auto n = lanes (l);
    const auto A = enabled ? 1.0f : 0.45f;
    const auto S = n.spanMs;
    const auto x = [&n, S] (double ms) { return n.x0 + (float) (ms / S) * n.U; };
    const auto ladder = l.ladder;

    // The beat grid.
    if (tempoBpm > 0.0)
    {
        g.setFont (juce::Font (n.letter));
        const auto beat = 60000.0 / tempoBpm;
        // The width of one bar of music in pixels. Numbers are drawn only if it exceeds three
        // letter heights, so they don't run into each other on a long span.
        const auto barPx = (double) n.T / (S / barMs());

        for (int i = 0; i * beat <= S; ++i)
        {
            const auto gx = std::floor (x (i * beat));
            const auto onBar = i % 4 == 0;
            g.setColour (juce::Colours::white.withAlpha (onBar ? 0.0816f : 0.0432f));
            g.fillRect ((float) gx, (float) ladder.getY(), 1.0f, (float) ladder.getHeight());

            if (onBar && barPx > 3.0 * n.letter)
            {
                const juce::Rectangle<int> box ((int) gx + 3, ladder.getY(), 30, (int) (1.4f * n.letter));
                const auto label = juce::String (i / 4 + 1);
                g.setColour (PelPalette::textFaint);
                dynFaceText (g, label, box, juce::Justification::centredLeft);
            }
        }
    }

    // The lane line and letters of ping-pong.
    if (pingPong)
    {
        g.setColour (juce::Colours::white.withAlpha (0.108f));
        // Lies in the gap that lanes leaves between the two lanes.
        g.fillRect ((float) (ladder.getX() + n.m), (float) ((int) (n.laneTop + n.upH) + 1), (float) n.T, 1.0f);
        g.setFont (juce::Font (1.1f * n.letter, juce::Font::bold));
        g.setColour (PelPalette::textDim);
        const auto lh = (int) (1.4f * n.letter), lift = (int) (0.7f * n.letter);
        const juce::Rectangle<int> lBox (ladder.getX(), n.laneTop + n.upH / 2 - lift, n.m - 6, lh);
        const juce::Rectangle<int> rBox (ladder.getX(), n.loTop + n.loH / 2 - lift, n.m - 6, lh);
        dynFaceText (g, "L", lBox, juce::Justification::centredRight);
        dynFaceText (g, "R", rBox, juce::Justification::centredRight);
    }

    const auto upperH = (float) n.upperHeight (pingPong);
    const auto base = (float) n.baseline();

    // The dry bar.
    if (mix < 0.999 && 20.0 * std::log10 (1.0 - mix) > -60.0)
    {
        // The dry part is 1 - mix on the same 60 dB scale as the echoes: mix 0.5 is about -6 dB
        // and fills nine tenths of the lane. The test above keeps a fully wet mix away from the
        // logarithm of zero.
        const auto frac = (float) juce::jlimit (0.0, 1.0, (20.0 * std::log10 (1.0 - mix) + 60.0) / 60.0);
        const auto cx = x (0.0);
        g.setColour (PelPalette::textDim.withAlpha (0.35f * A));
        g.fillRoundedRectangle (cx - n.W / 2.0f, base - frac * upperH, n.W, frac * upperH, 2.0f);

        // The dry signal belongs to both sides, so it is repeated in the lower lane.
        if (pingPong)
            g.fillRoundedRectangle (cx - n.W / 2.0f, (float) n.loTop, n.W, frac * (float) n.loH, 2.0f);
    }

    // The repeats, their cores and the envelope.
    const auto last = feedback > 0.001 ? juce::jmin (repeats(), 16) : 1;
    juce::Path envelope;
    bool started = false, lined = false;

    for (int k = 1; k <= last; ++k)
    {
        const auto Lk = repeatDb (k, 1000.0);

        if (Lk <= -60.0)
            continue;

        const auto glow = glowOf (k);
        // Louder echoes are more opaque: 0.35 at -60 dB rising to 0.95 at -3 dB. The glow adds up
        // to 0.4 on top, capped at full.
        const auto c = juce::jlimit (0.35, 0.95, (Lk + 60.0) * 0.6 / 57.0 + 0.35);
        const auto hk = (float) juce::jlimit (0.0, 1.0, (Lk + 60.0) / 60.0);
        const auto cx = x (k * delayMs);
        const auto down = pingPong && k % 2 == 0;
        const auto laneH = down ? (float) n.loH : upperH;
        const auto barTop = down ? (float) n.loTop : base - hk * laneH;
        g.setColour (PelPalette::accent.withAlpha (A * (float) juce::jmin (1.0, 0.4 * glow + c)));
        g.fillRoundedRectangle (cx - n.W / 2.0f, barTop, n.W, hk * laneH, 2.0f);

        // The narrow core shows the same echo at 8 kHz. The gap between its end and the bar's end
        // is the top that the tone filter has taken so far.
        const auto L8 = repeatDb (k, 8000.0);

        if (L8 > -60.0)
        {
            const auto h8 = (float) juce::jlimit (0.0, 1.0, (L8 + 60.0) / 60.0);
            const auto cw = 0.36f * n.W;
            g.setColour (dlyInk.withAlpha (0.9f * A));
            g.fillRoundedRectangle (cx - cw / 2.0f, down ? (float) n.loTop : base - h8 * laneH, cw, h8 * laneH, 1.0f);
        }

        // The envelope is left out with ping-pong, where the bars point in opposite directions. It
        // is stroked only once a second point has been added.
        if (! pingPong)
        {
            if (! started)
                envelope.startNewSubPath (cx, barTop);
            else
            {
                envelope.lineTo (cx, barTop);
                lined = true;
            }

            started = true;
        }
    }

    if (lined)
    {
        g.setColour (PelPalette::accent.withAlpha (0.45f * A));
        g.strokePath (envelope, juce::PathStrokeType (1.0f));
    }

    const auto n16 = repeats();

    if (feedback > 0.001 && n16 > 16)
    {
        // Echoes beyond the sixteenth are given as a number: 43 repeats show "+27".
        const auto w = (int) (8.0f * n.letter), h = (int) (1.4f * n.letter);
        const juce::Rectangle<int> box (ladder.getX() + n.m + n.T - w, n.laneTop + n.avail - (int) (1.6f * n.letter), w, h);
        const auto label = "+" + juce::String (n16 - 16);
        g.setFont (juce::Font (n.letter));
        g.setColour (PelPalette::textDim);
        dynFaceText (g, label, box, juce::Justification::centredRight);
    }

    // The handle.
    const auto top = echoTop (l, 1);
    const auto r = returnHandleRadius (getHeight());
    // A disc in the background colour, 1.5 pixels wider, sets the handle off from the bar behind
    // it.
    g.setColour (PelPalette::bg.withAlpha (A));
    g.fillEllipse (top.x - (r + 1.5f), top.y - (r + 1.5f), 2.0f * (r + 1.5f), 2.0f * (r + 1.5f));
    g.setColour (dlyInk.withAlpha (A));
    g.fillEllipse (top.x - r, top.y - r, 2.0f * r, 2.0f * r);
}

void DelayFaceGraph::edit (const juce::String& key, double value, bool commit)
{
    if (onParamEdit)
        onParamEdit (key, value, commit);
}

void DelayFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (onHandle (layout(), e.position) ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void DelayFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void DelayFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    if (! onHandle (layout(), e.position))
        return;

    // No axis is chosen yet, so a plain click changes nothing. The feedback and the span are
    // stored now because the drag works from their values at the press.
    dragMode = 1;
    pressPos = dragPos = e.position;
    pressFeedback = feedback;
    frozenSpanMs = spanMs();
    repaint();
}

void DelayFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0)
        return;

    const auto dx = std::abs (e.position.x - pressPos.x), dy = std::abs (e.position.y - pressPos.y);

    if (dragMode == 1)
    {
        // Small jitters are ignored until one direction reaches 3 pixels. The larger one then
        // fixes the axis for the rest of the drag, with a tie going to time.
        if (dx < 3.0f && dy < 3.0f)
            return;

        dragMode = dx >= dy ? 2 : 3;
    }

    const auto l = layout();
    const auto n = lanes (l);

    if (dragMode == 2)
    {
        // The inverse of the axis mapping: 100 pixels past the zero point on a 400 pixel axis of
        // 2000 ms gives 500 ms. The lower bound on the divisor covers a track hardly wider than a
        // bar.
        delayMs = juce::jlimit (20.0, 2000.0, frozenSpanMs * (e.position.x - (float) (l.ladder.getX() + n.m) - n.W / 2.0f)
                                                  / juce::jmax ((double) n.T - n.W, 1.0));
        edit ("delay_ms", delayMs, false);
    }
    else
    {
        const auto h = (double) juce::jmax (16, n.upperHeight (pingPong));
        // Starts no lower than -60 dB. From the -120 that stands for no feedback, the first 60 dB
        // of an upward drag would have no effect.
        const auto s = juce::jmax (-60.0, (double) (pressFeedback > 0.001 ? (float) (20.0 * std::log10 (pressFeedback)) : -120.0f));
        // A full lane height is 60 dB. On a 120 pixel lane, 12 pixels down takes 6 dB off, so 0.5
        // becomes about 0.25. At the bottom feedback becomes exactly 0.
        const auto v = s - 60.0 * (e.position.y - pressPos.y) / h;
        feedback = v <= -60.0 ? 0.0 : juce::jmin (std::pow (10.0, juce::jmin (v, 0.0) / 20.0), 0.85);
        edit ("feedback", feedback, false);
    }

    dragPos = e.position;
    repaint();
}

void DelayFaceGraph::mouseUp (const juce::MouseEvent&)
{
    // Committed while dragMode is still set, so values that setParams brings back from inside the
    // callback are ignored. A press that didn't move is still in mode 1 and commits nothing.
    if (dragMode == 2)
        edit ("delay_ms", delayMs, true);
    else if (dragMode == 3)
        edit ("feedback", feedback, true);

    dragMode = 0;
    repaint();
}

// On the handle this snaps the delay to the nearest note, held to 20..2000 ms, and commits it. It
// returns even without a tempo, so a double-click on the handle doesn't zoom.
void DelayFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onHandle (layout(), e.position))
    {
        int i = 0;
        double miss = 0.0;

        if (nearestNote (i, miss))
        {
            int count = 0;
            delayMs = juce::jlimit (20.0, 2000.0, 60000.0 / tempoBpm * delayNotes (count)[i].beats);
            edit ("delay_ms", delayMs, true);
            repaint();
        }

        return;
    }

    if (onZoom)
        onZoom();
}

juce::String DelayFaceGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();

    // The handle lies on the card, so it has to be asked before the card's general text.
    if (onHandle (l, p.toFloat()))
        return "First echo\nDrag sideways for Time, up or down for Feedback; double-click to snap the time to the nearest note.";

    static const char* rowTips[4] = {
        "Repeats\nHow many echoes sound before they fall 60 dB under the first - from the feedback.",
        "Tail\nHow long the echoes last: the repeats times the delay time.",
        "Note\nThe delay time as a note value at the session tempo, and how far it misses when it is off the grid.",
        "Top\nWhat one pass through the loop takes off at 8 kHz: each echo loses that much more top than the one before it.",
    };

    for (int i = 0; i < 4; ++i)
        if (l.rows[(size_t) i].contains (p))
            return rowTips[i];

    if (l.card.contains (p))
        return "Echo ladder\nEach echo where it lands on the beat grid: its height is its level, the bright core inside it its top "
               "(8 kHz). Feedback sets the fall, Tone how fast the top goes; with Ping-Pong the echoes alternate between L "
               "(above) and R (below).";

    return {};
}

juce::String DelayFaceGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String DelayFaceGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}
}
