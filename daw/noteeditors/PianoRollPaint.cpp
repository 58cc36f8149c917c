// The piano roll's painting: header, rulers, loop strip, key column, note grid, notes, lane
// and playhead, with the bar list the ruler reads and the row flash.
#include "daw/noteeditors/PianoRollView.h"

#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

#include <array>

namespace te = tracktion::engine;

namespace pianoroll_paint_detail
{
    // Both constants are opaque ARGB values. paint() lowers the alpha of the loop colour wherever
    // it needs a lighter tint, and reuses that colour for the marquee.
    constexpr juce::uint32 loopColour = 0xff53dac2, playheadColour = 0xffe8913a;

    bool isBlackKey (int pitch)
    {
        // The second modulo folds negative pitches into 0 to 11, since % keeps the sign in C++: -2
        // gives -2, then 10, which counts as black.
        const int pc = ((pitch % 12) + 12) % 12;
        return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    }

    juce::Font plainFont (float points)   { return juce::Font (points); }

    /** A note's bar: rounded where the rounding shows, a plain box where the bar is too small
        for its corners to be seen (dense clips at a low zoom paint thousands of them). */
    void paintNoteBar (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour fill, juce::Colour edge, float edgeWidth)
    {
        g.setColour (fill);

        // One small side is enough to choose the plain box, so a long note in a row under 6 px
        // still takes the cheap route.
        if (bar.getWidth() < 8.0f || bar.getHeight() < 6.0f)
        {
            g.fillRect (bar);
            g.setColour (edge);
            g.drawRect (bar, edgeWidth);
            return;
        }

        g.fillRoundedRectangle (bar, 2.0f);
        g.setColour (edge);
        g.drawRoundedRectangle (bar, 2.0f, edgeWidth);
    }

    juce::Font boldFont (float points)    { return juce::Font (points, juce::Font::bold); }
}

void PianoRollView::Chip::mouseUp (const juce::MouseEvent& e)
{
    // A press that is dragged off the chip and released outside does nothing, and a chip with no
    // handler set ignores the click.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void PianoRollView::Chip::paint (juce::Graphics& g)
{
    // Hover is read while painting, so a change shows only once the chip is repainted.
    const bool over = isMouseOver();

    if (over)
    {
        g.setColour (PelPalette::panelHi.withAlpha (0.5f));
        g.fillRoundedRectangle (1.0f, 2.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 4, 0), 3.0f);
    }

    // Being on outranks everything else. An off chip is dim when it shows a value or is hovered,
    // and faint otherwise.
    g.setColour (on ? PelPalette::accent : (valueStyle || over ? PelPalette::textDim : PelPalette::textFaint));
    g.setFont (pianoroll_paint_detail::boldFont (10.0f));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}

void PianoRollView::CueToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto r = getLocalBounds().toFloat();
    const bool lit = getToggleState();
    // The lit state hides the hover highlight, because it is tested first.
    g.setColour (lit ? PelPalette::accent.withAlpha (0.22f) : (highlighted ? PelPalette::panelHi : juce::Colour (0xff1e2124)));
    g.fillRoundedRectangle (r, 3.0f);
    hw::headphones (g, { r.getX() + 3.0f, r.getY() + 2.0f, std::max (r.getWidth() - 6.0f, 0.0f), std::max (r.getHeight() - 4.0f, 0.0f) },
                    lit ? PelPalette::accent : PelPalette::textDim);
}

//==============================================================================
void PianoRollView::rebuildBars (double endBeat)
{
    // Fills the list that barAt() reads. Starts are in beats from the clip's own start, so bar 1
    // begins where the clip does, whatever its place in the edit.
    auto& tempo = edit.tempoSequence;
    bars.clear();
    // A bar lasts as many beats as its numerator, so 4/4 gives 4 and 6/8 gives 6. The floor of 1
    // keeps the length usable as a divisor and a step.
    barBeats = std::max (1, tempo.getTimeSigAt (clip.getStart()).getNumerator());

    // With one time signature every bar has the same length, so the list stays empty and barAt()
    // works from barBeats alone.
    if (tempo.getNumTimeSigs() <= 1)
        return;

    const double clipStart = clip.getStartBeat().inBeats();
    double start = 0.0;

    // The cap bounds the work on each paint, as paint() calls this every time.
    for (int number = 1; number <= 4096; ++number)
    {
        // The signature lookup takes a time, so each bar's start is first turned from beats into a
        // time. Each bar then gets the signature in force where it begins.
        const auto at = tempo.toTime (te::BeatPosition::fromBeats (clipStart + start));
        const double length = std::max (1, tempo.getTimeSigAt (at).getNumerator());
        bars.push_back ({ start, length, number });
        start += length;

        // The test comes after the push and lets equality through, so a bar starting exactly at
        // the end is listed too. With 4-beat bars and an end of 8, the starts are 0, 4 and 8.
        if (start > endBeat + 1e-6)
            break;
    }
}

PianoRollView::BarRef PianoRollView::barAt (double beat) const
{
    // An empty list means bars of equal length. With barBeats at 4, beat 9 gives index 2, so the
    // bar starts at 8 and is number 3. Negative beats fall in bar 1.
    if (bars.empty())
    {
        const double length = std::max (barBeats, 0.25);
        const int index = (int) std::floor (std::max (beat, 0.0) / length + 1e-6);
        return { index * length, length, index + 1 };
    }

    // Finds the first bar that starts after the beat and steps back one, which relies on the list
    // being in ascending order. The small bias puts a beat a rounding error short of a bar line
    // into the later bar. Beats beyond the list get its last bar.
    auto it = std::upper_bound (bars.begin(), bars.end(), beat + 1e-6, [] (double b, const BarRef& bar) { return b < bar.start; });
    return it == bars.begin() ? bars.front() : *std::prev (it);
}

juce::String PianoRollView::rulerLabel (double beat) const
{
    auto bar = barAt (beat);
    // Positions snap to the nearest quarter beat. With 4-beat bars, beat 9.5 lies 1.5 into bar 3,
    // so b is 1, s is 2 and the label reads 3.2.3.
    double pos = std::round ((beat - bar.start) * 4.0) * 0.25;

    // Rounding can reach the end of the bar, which has to carry into the next one: beat 7.9 is 3.9
    // into bar 2, rounds to 4 and is labelled 3 rather than 2.5.
    if (pos >= bar.length - 1e-6)
    {
        ++bar.number;
        pos = 0.0;
    }

    pos = std::max (pos, 0.0);
    const int b = (int) std::floor (pos + 1e-4);
    const int s = (int) std::lround ((pos - b) * 4.0);

    // Trailing parts are dropped when they would be 1, so a bar line shows only its number and a
    // whole beat shows two parts, such as 3.2.
    if (s < 1 && b < 1)
        return juce::String (bar.number);

    if (s < 1)
        return juce::String (bar.number) + "." + juce::String (b + 1);

    return juce::String (bar.number) + "." + juce::String (b + 1) + "." + juce::String (juce::jlimit (1, 4, s + 1));
}

juce::String PianoRollView::modeLabel() const
{
    const juce::String mode = drumRows.empty() ? "MIDI" : "DRUM KIT";

    // The count appears from two notes up; a single selected note leaves the label as it was.
    if (selection.size() > 1)
        return juce::String (selection.size()) + " NOTES " + juce::String::fromUTF8 ("\xc2\xb7 ") + mode;

    return mode;
}

std::vector<PianoRollView::RulerLabel> PianoRollView::noteRulerLabels() const
{
    std::vector<RulerLabel> labels;

    // Rows mode has no octave layout to mark, so the list is empty.
    if (rowsMode())
        return labels;

    const int gridH = gridArea().getHeight();
    const double r = rowHF();
    // Names go on the ruler just when the key column leaves them out. paint() writes them on the
    // keys if names are on and rows are at least 8 px high, so the two conditions must change
    // together.
    const bool named = ! noteNamesOn || rowHInt() < 8;

    // Integer division rounds down to a C: a lowest pitch of 41 starts the loop at 36. That first
    // C may lie below the view, which the test inside the loop catches.
    for (int pitch = lowestVisiblePitch() / 12 * 12; pitch <= topPitch; pitch += 12)
    {
        const float y = pitchTopY (pitch);

        if (y + r > 62 && y < 62 + gridH)
            labels.push_back ({ pitch, y, named });
    }

    return labels;
}

void PianoRollView::repaintNoteBar (te::MidiNote* note)
{
    if (note == nullptr)
        return;

    // Membership is checked by pointer before the note is read. A note that is no longer in the
    // clip has no position to work from, so the whole view is repainted instead.
    if (! clip.getSequence().getNotes().contains (note))
        return repaint();

    // A pitch without a visible row has no bar in the grid to refresh.
    if (! pitchVisible (note->getNoteNumber()))
        return;

    // The area reaches past the bar to take in its outline and the 3 px minimum width used by
    // paint(). For x1 = 100 and x2 = 101 the bar spans 100 to 103, and the repaint spans 98 to
    // 103. Rounding goes outwards so that partly covered pixels are included.
    const float x1 = beatToX (noteStartRoll (*note)), x2 = beatToX (noteEndRoll (*note));
    const float top = pitchTopY (note->getNoteNumber());
    const int left = (int) std::floor (x1 - 2.0f), upper = (int) std::floor (top - 1.0f);
    const int right = (int) std::ceil (x1 - 2.0f + std::max (x2 - x1 + 4.0f, 5.0f));
    const int lower = (int) std::ceil (top + rowHF() + 2.0);
    repaint (left, upper, right - left, lower - upper);
}

void PianoRollView::flashRow (int pitch)
{
    // Only a pitch that has a drum row can flash; any other is ignored without a repaint.
    if (std::none_of (drumRows.begin(), drumRows.end(), [pitch] (const DrumRow& row) { return row.pitch == pitch; }))
        return;

    flashPitch = pitch;
    repaint();
    // The flash ends after 450 ms. The safe pointer turns null if the view is deleted first, and
    // the pitch check stops an old timer from clearing a newer flash on another row.
    juce::Timer::callAfterDelay (450, [weak = juce::Component::SafePointer<PianoRollView> (this), pitch]
                                 {
                                     if (weak != nullptr && weak->flashPitch == pitch)
                                     {
                                         // -1 stands for no flash, as it matches no drum pitch.
                                         weak->flashPitch = -1;
                                         weak->repaint();
                                     }
                                 });
}

//==============================================================================
void PianoRollView::paintNoteRuler (juce::Graphics& g)
{
    const int gridH = gridArea().getHeight();
    // Restores the caller's clip region on return, so paint() can go on drawing outside this 18 px
    // strip.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (0, 62, 18, gridH);
    g.setColour (PelPalette::panel.darker (0.55f));
    g.fillRect (0, 62, 18, gridH);

    if (! rowsMode())
    {
        // Dragging gives a stronger tint than hovering, and wins when both are set.
        if (noteRulerDrag || noteRulerHover)
        {
            g.setColour (PelPalette::accent.withAlpha (noteRulerDrag ? 0.16f : 0.08f));
            g.fillRect (0, 62, 18, gridH);
        }

        g.setFont (pianoroll_paint_detail::plainFont (8.5f));

        for (auto& label : noteRulerLabels())
        {
            g.setColour (PelPalette::border.withAlpha (0.8f));
            g.drawHorizontalLine ((int) label.y, 0.0f, 18.0f);

            if (label.showName)
            {
                // Centres the name on its row but keeps the 10 px text box inside the strip. A 6
                // px row at y = 58 has its middle at 61, which is moved down to 67.
                const float m = juce::jlimit (62.0f + 5.0f, 62.0f + gridH - 5.0f, label.y + (float) rowHF() / 2.0f);
                // Middle C stands out from the other octaves. The 3 passed below makes pitch 60
                // read as C3.
                g.setColour (label.pitch == 60 ? PelPalette::text : PelPalette::textFaint);
                g.drawText (juce::MidiMessage::getMidiNoteName (label.pitch, true, true, 3),
                            juce::Rectangle<float> (0.0f, m - 5.0f, 17.0f, 10.0f), juce::Justification::centred, false);
            }
        }
    }

    g.setColour (PelPalette::border);
    g.drawVerticalLine (17, 62.0f, (float) (62 + gridH));
}

void PianoRollView::paint (juce::Graphics& g)
{
    using namespace pianoroll_paint_detail;

    // Notes that left the clip are no longer selected; the rest are looked up by address.
    pruneSelection();
    // Both the grid and the velocity lane test every visible note against the selection, so a hash
    // set saves a search through the list for each. It must be built after the pruning above.
    const std::unordered_set<const te::MidiNote*> selected (selection.begin(), selection.end());

    const int W = getWidth(), H = getHeight();
    const int L = laneH();
    const int G = gridArea().getHeight();
    // The 64 px on the left are the 18 px note ruler plus the 46 px key column.
    const int gridW = std::max (0, W - 64);
    const double R = rowHF();
    const int Rint = rowHInt();
    // The quarter-beat minimum keeps the visible span above zero for an empty clip.
    const double cmin = std::max (contentBeats(), 0.25);
    // Zoom divides the content length: 16 beats at zoom 4, scrolled to 6, show beats 6 to 10. The
    // end never passes the content.
    const double visibleEnd = std::min (scrollBeats + cmin / hZoom, cmin);
    const double P = pixelsPerBeat();
    const bool rows = rowsMode();
    // A root of -1 doubles as the flag for no scale, tested by both the grid rows and the keys.
    const int root = scaleOn ? scaleRoot() : -1;

    g.fillAll (PelPalette::bg);

    // Header.
    hw::titleBar (g, { 0, 0, W, 30 }, dawsession::clipTitle (clip), true, 10, 0);
    {
        // The mode label ends 10 px left of the first visible chip, so the order here has to match
        // the chips' order from left to right.
        const Chip* leftmost = scaleChip.isVisible() ? &scaleChip : (foldChip.isVisible() ? &foldChip : &gridChip);
        const int A = leftmost->getX();
        // The label gets up to 160 px but stays in the right half, clear of the title. With W =
        // 800 and the chip at 600 it starts at 430; when the room runs out its width drops to 0.
        const int S = std::max (A - 170, W / 2 + 10);
        g.setColour (PelPalette::textFaint);
        g.setFont (boldFont (10.0f));
        g.drawText (modeLabel(), S, 0, std::max (A - 10 - S, 0), 30, juce::Justification::centredRight, true);
    }

    // Grid rows.
    {
        juce::Graphics::ScopedSaveState save (g);
        // Rows at the top and bottom may be only partly in view, and the clip keeps them off the
        // rulers and the lane.
        g.reduceClipRegion (0, 62, W, G);

        if (! rows)
        {
            for (int p = lowestVisiblePitch(); p <= topPitch; ++p)
            {
                const float top = pitchTopY (p);
                juce::Colour band;

                if (root < 0)
                    band = isBlackKey (p) ? PelPalette::panel.darker (0.15f) : PelPalette::panel;
                else if (inScale (p))
                    band = PelPalette::panel.brighter (0.1f).overlaidWith (
                        PelPalette::accent.withAlpha (((p % 12) == root) ? 0.1f : 0.04f));
                else
                    band = PelPalette::panel.darker (0.45f);

                g.setColour (band);
                // Row heights can be fractional, so half a pixel of overlap hides the seams
                // between neighbouring bands.
                g.fillRect (juce::Rectangle<float> (64.0f, top, (float) gridW, (float) R + 0.5f));

                if (p % 12 == 0)
                {
                    g.setColour (PelPalette::border.withAlpha (0.6f));
                    g.drawHorizontalLine ((int) top, 64.0f, (float) W);
                }
            }
        }
        else
        {
            for (int i = rowScroll; i < rowCount(); ++i)
            {
                // Rows mode uses whole-pixel row heights, here and in the key column, so the names
                // line up with their bands.
                const float top = (float) (62 + (i - rowScroll) * (int) R);

                if (top >= 62 + G)
                    break;

                g.setColour ((i % 2) == 0 ? PelPalette::panel : PelPalette::panel.darker (0.15f));
                g.fillRect (juce::Rectangle<float> (64.0f, top, (float) gridW, (float) R + 0.5f));
                g.setColour (PelPalette::border.withAlpha (0.4f));
                g.drawHorizontalLine ((int) top, 64.0f, (float) W);
            }
        }
    }

    // Has to run before anything below that calls barAt() or rulerLabel(). It also refreshes
    // barBeats, which limits the grid step next.
    rebuildBars (visibleEnd);

    // Grid lines.
    double step = std::min (gridBeats, std::max (barBeats, 1.0));

    if (step < 1.0 / 32.0)
        step = 1.0 / 32.0;

    // Doubles the step until lines are at least 5 px apart: at 10 px per beat, a step of 0.25 is
    // 2.5 px and becomes 0.5. The limit of 16 ends the loop even if the scale is zero.
    for (int i = 0; i < 16 && P * step < 5.0; ++i)
        step *= 2.0;

    // A quarter of a step absorbs rounding without reaching the neighbouring line.
    const double tolerance = step / 4.0;
    auto lineAlpha = [this, tolerance] (double beat)
    {
        const auto bar = barAt (beat);

        // Bar lines are darkest, whole beats lighter and subdivisions faintest. The bar's end is
        // tested as well, because a beat just short of the next bar still resolves to the current
        // one.
        if (std::abs (beat - bar.start) <= tolerance || std::abs (beat - (bar.start + bar.length)) <= tolerance)
            return 0.42f;

        return std::abs (beat - std::round (beat)) <= tolerance ? 0.22f : 0.1f;
    };

    auto forEachMultiple = [this, visibleEnd] (double by, auto&& fn)
    {
        // Starts at the multiple at or before the left edge, so callers must drop an x that falls
        // outside the grid. Multiplying k each time avoids the drift of a running sum.
        for (double k = std::floor (scrollBeats / by); k * by <= visibleEnd + 1e-6; k += 1.0)
            if (k * by >= -1e-6)
                fn (k * by, beatToX (k * by));
    };

    // Shared by the note grid and the lane, so their lines fall at the same x.
    auto drawGridLines = [&] (float y1, float y2)
    {
        forEachMultiple (step, [&] (double beat, float x)
        {
            if (x >= 64.0f && x <= (float) (64 + gridW))
            {
                g.setColour (juce::Colours::black.withAlpha (lineAlpha (beat)));
                g.drawVerticalLine ((int) x, y1, y2);
            }
        });
    };

    drawGridLines (62.0f, (float) (62 + G));

    // Bar ruler.
    g.setColour (PelPalette::panelHi);
    g.fillRect (64, 30, gridW, 18);
    g.setColour (PelPalette::border.withAlpha (0.6f));
    g.drawHorizontalLine (47, 64.0f, (float) (64 + gridW));
    g.setColour (PelPalette::textDim.withAlpha (0.45f));
    forEachMultiple (step, [&] (double, float x)
    {
        if (x >= 64.0f && x <= (float) (64 + gridW))
            g.fillRect (juce::Rectangle<float> (x, 43.0f, 1.0f, 4.0f));
    });

    double labelStep = step;

    // Labels need 64 px each, enough for the 52 px text box and its 3 px inset. At 10 px per beat
    // a step of 0.5 grows to 8 beats, or 80 px.
    for (int i = 0; i < 48 && P * labelStep < 64.0; ++i)
        labelStep *= 2.0;

    // rulerLabel() resolves quarter beats, so closer labels would repeat the same text.
    labelStep = std::max (labelStep, 0.25);
    g.setFont (plainFont (9.0f));
    forEachMultiple (labelStep, [&] (double beat, float x)
    {
        if (x >= 62.0f && x <= (float) (64 + gridW + 2))
        {
            g.setColour (PelPalette::textFaint);
            g.fillRect (juce::Rectangle<float> (x, 30.0f, 1.0f, 18.0f));
            g.setColour (PelPalette::textDim);
            g.drawText (rulerLabel (beat), juce::Rectangle<float> (x + 3.0f, 31.0f, 52.0f, 16.0f), juce::Justification::centredLeft, true);
        }
    });

    // Loop strip and brace.
    g.setColour (PelPalette::bg);
    g.fillRect (0, 48, W, 14);
    g.setColour (PelPalette::border);
    g.drawHorizontalLine (61, 0.0f, (float) W);
    {
        auto& transport = edit.getTransport();
        const auto range = transport.getLoopRange();
        // Keeps the strip and lane widths derived from it at 1 px or more in a very narrow view.
        const int wide = std::max (65, W);

        // A loop of a millisecond or less counts as none. That case and slot clips get a thin line
        // in place of the brace.
        if (range.getLength().inSeconds() > 0.001 && ! isSlotClip())
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (64, 48, wide - 64, 14);
            const auto [a, b] = loopBraceRollBeats();
            const float x1 = beatToX (a), x2 = beatToX (b);

            if (x2 >= 63.0f && x1 <= (float) wide + 1.0f)
            {
                const bool looping = transport.looping.get();
                const juce::Colour colour (loopColour);
                // A very short loop still shows as a 3 px bar.
                const float barW = std::max (x2 - x1, 3.0f);
                g.setColour (colour.withAlpha (looping ? 0.85f : 0.28f));
                g.fillRoundedRectangle (x1, 50.0f, barW, 10.0f, 1.5f);
                juce::Path start, end;
                // The two triangles point inwards from the loop's ends, each 8 px deep.
                start.addTriangle (x1, 49.0f, x1 + 8.0f, 55.0f, x1, 61.0f);
                end.addTriangle (x2, 49.0f, x2 - 8.0f, 55.0f, x2, 61.0f);
                g.setColour (looping ? colour : colour.withAlpha (0.6f));
                g.fillPath (start);
                g.fillPath (end);

                // The bar numbers appear only while looping and when there is room. With constant
                // 4-beat bars, a loop from beat 4 to 12 reads 2 – 4, since its end falls on the
                // start of bar 4.
                if (looping && barW > 90.0f)
                {
                    g.setColour (juce::Colour (0xe60a1412));
                    g.setFont (boldFont (9.0f));
                    g.drawText (juce::String (barAt (a).number) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + juce::String (barAt (b).number),
                                juce::Rectangle<float> (x1 + 14.0f, 50.0f, std::max (barW - 28.0f, 0.0f), 10.0f),
                                juce::Justification::centredLeft, false);
                }
            }
        }
        else
        {
            g.setColour (PelPalette::textFaint.withAlpha (0.5f));
            g.fillRect (65, 55, wide - 66, 1);
        }
    }

    // Key column.
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (0, 62, W, G);

        if (! rows)
        {
            for (int p = lowestVisiblePitch(); p <= topPitch; ++p)
            {
                const float top = pitchTopY (p);
                const juce::Rectangle<float> key (18.0f, top, 46.0f, (float) R + 0.5f);
                const bool black = isBlackKey (p);
                // The auditioned key is solid accent, and the scale and hover tints below skip it
                // so that it stays so.
                g.setColour (p == auditionPitch ? PelPalette::accent : (black ? juce::Colours::black : juce::Colours::white));
                g.fillRect (key);

                // Keys in the scale get an accent tint, strongest on the root. White keys outside
                // it are greyed, while black ones are dark already and left alone.
                if (root >= 0 && p != auditionPitch)
                {
                    if (inScale (p))
                    {
                        g.setColour (PelPalette::accent.withAlpha (((p % 12) == root) ? 0.35f : 0.16f));
                        g.fillRect (key);
                    }
                    else if (! black)
                    {
                        g.setColour (PelPalette::panel.withAlpha (0.55f));
                        g.fillRect (key);
                    }
                }

                if (p == hoverPitch && p != auditionPitch)
                {
                    g.setColour (PelPalette::accent.withAlpha (0.18f));
                    g.fillRect (key);
                }

                g.setColour (PelPalette::border);
                g.drawHorizontalLine ((int) top, 18.0f, 64.0f);

                if (noteNamesOn && Rint > 7)
                {
                    // Text follows the row height within 7 to 10 points: an 8 px row gets 7 and a
                    // 20 px row gets 10.
                    g.setFont (plainFont ((float) juce::jlimit (7, 10, Rint - 1)));
                    g.setColour (black ? juce::Colours::white.withAlpha (0.85f)
                                       : juce::Colours::black.withAlpha (p % 12 == 0 ? 1.0f : 0.62f));
                    g.drawText (juce::MidiMessage::getMidiNoteName (p, true, true, 3),
                                juce::Rectangle<float> (20.0f, top, 42.0f, (float) Rint), juce::Justification::centredRight, true);
                }
            }
        }
        else
        {
            for (int i = rowScroll; i < rowCount(); ++i)
            {
                const int top = 62 + (i - rowScroll) * (int) R;

                if (top >= 62 + G)
                    break;

                const int pitch = rowPitch (i);
                // One pixel less than the row leaves a gap between neighbouring keys.
                const juce::Rectangle<int> key (18, top, 46, Rint - 1);

                if (pitch == auditionPitch || pitch == flashPitch)
                {
                    g.setColour (PelPalette::accent.withAlpha (0.35f));
                    g.fillRect (key);
                }
                else
                {
                    g.setColour (PelPalette::panel.darker (0.3f));
                    g.fillRect (key);

                    if (pitch == hoverPitch)
                    {
                        g.setColour (PelPalette::accent.withAlpha (0.14f));
                        g.fillRect (key);
                    }
                }

                if (! drumRows.empty())
                {
                    g.setColour (PelPalette::textFaint);
                    g.setFont (plainFont (8.5f));
                    g.drawText (juce::String (pitch), 21, top + 2, 40, Rint < 5 ? 0 : Rint - 4, juce::Justification::bottomRight, false);
                }

                g.setColour (PelPalette::text);
                g.setFont (boldFont (10.0f));
                // Drum rows take precedence over fold rows, and the row index goes straight into
                // the chosen list, so rowCount() has to match that list's size.
                const auto name = ! drumRows.empty() ? drumRows[(size_t) i].name : foldRows[(size_t) i].second;
                g.drawText (name, 22, top, 40, Rint, juce::Justification::centredLeft, true);
            }
        }
    }

    paintNoteRuler (g);
    g.setColour (PelPalette::border);
    g.drawVerticalLine (64, 30.0f, (float) H);

    // Notes. The row of each pitch and the clip's beat shift are read once per paint, not per note.
    std::array<float, 128> pitchTops;
    // Marks pitches without a row. Rows scrolled above the view can have negative tops too, so the
    // marker lies far below any of those.
    constexpr float hiddenRow = -9999.0f;

    for (int p = 0; p < 128; ++p)
        pitchTops[(size_t) p] = pitchVisible (p) ? pitchTopY (p) : hiddenRow - 1.0f;

    // Turns sequence beats into roll beats: with a loop start of 4 and a content offset of 2, a
    // note at beat 7 is drawn at roll beat 1.
    const double noteShift = clip.getLoopStartBeats().inBeats() + contentOffset();
    // At 40 px per beat and a scroll of 2, roll beat 5 lands at 64 + 3 * 40 = 184.
    auto beatX = [this, P] (double rollBeat) { return (float) (64.0 + (rollBeat - scrollBeats) * P); };

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (64, 62, gridW, G);

        for (auto* note : clip.getSequence().getNotes())
        {
            const int pitch = note->getNoteNumber();
            const float top = pitchTops[(size_t) juce::jlimit (0, 127, pitch)];

            if (top <= hiddenRow)
                continue;

            const double start = note->getStartBeat().inBeats() - noteShift;
            const float x1 = beatX (start), x2 = beatX (start + note->getLengthBeats().inBeats());

            if (x2 < 64.0f || x1 > (float) (64 + gridW))
                continue;

            const float v = std::min (note->getVelocity() / 127.0f, 1.0f);
            // Very short notes keep a width of 3 px, and a pixel is left free above and below so
            // that bars in adjacent rows don't touch.
            const juce::Rectangle<float> bar (x1, top + 1.0f, std::max (x2 - x1, 3.0f), (float) R - 2.0f);

            // Opacity follows velocity, but a selected note never drops below 0.72, so quiet ones
            // still stand out. Selection also outranks hover.
            if (selected.count (note) != 0)
                paintNoteBar (g, bar, PelPalette::accent.brighter (0.55f).withAlpha (std::max (0.4f + 0.6f * v, 0.72f)),
                              juce::Colours::white.withAlpha (0.9f), 1.4f);
            else
                paintNoteBar (g, bar, (note == hoverNote ? PelPalette::accent.brighter (0.3f) : PelPalette::accent).withAlpha (0.4f + 0.6f * v),
                              PelPalette::accent.darker (0.5f), 1.0f);

            // Names are left off drum notes, whose rows are already named, and off bars too small
            // to hold text.
            if (drumRows.empty() && bar.getWidth() >= 24.0f && Rint > 8)
            {
                g.setColour (juce::Colours::black.withAlpha (0.72f));
                g.setFont (boldFont (std::min ((float) Rint - 3.0f, 9.5f)));
                g.drawText (juce::MidiMessage::getMidiNoteName (pitch, true, true, 3),
                            juce::Rectangle<float> (x1 + 3.0f, top + 1.0f, std::max (bar.getWidth() - 6.0f, 0.0f), std::max ((float) R - 2.0f, 0.0f)),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    if (marqueeActive)
    {
        // Building the rectangle from two points sorts the corners, so the marquee works in
        // whichever direction it is dragged.
        const auto area = juce::Rectangle<float> (pressPoint, dragPoint);
        g.setColour (juce::Colour (loopColour).withAlpha (0.12f));
        g.fillRect (area);
        g.setColour (juce::Colour (loopColour).withAlpha (0.75f));
        g.drawRect (area, 1.0f);
    }

    // Velocity lane.
    {
        const int Y = H - L + 2;
        const int wide = std::max (65, W);
        g.setColour (PelPalette::panel.darker (0.25f));
        g.fillRect (64, Y, wide - 64, L - 2);
        g.setColour (PelPalette::panel.darker (0.4f));
        g.fillRect (0, Y, 64, L - 2);
        g.setColour (PelPalette::border);
        g.drawHorizontalLine (H - L + 1, 0.0f, (float) W);
        g.setColour (PelPalette::panelHi);
        g.fillRoundedRectangle (3.0f, (float) (H - L + 5), 57.0f, 14.0f, 2.0f);
        g.setColour (PelPalette::text);
        g.setFont (plainFont (9.0f));
        g.drawText (laneLabel(), 3, H - L + 5, 57, 14, juce::Justification::centred, true);

        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (64, Y, wide - 64, L - 2);
            drawGridLines ((float) Y, (float) H);
        }

        g.setColour (PelPalette::border.withAlpha (0.25f));

        // Multiplying before dividing keeps the quarter lines even: a lane with L = 82 gets them
        // 20, 40 and 60 px below its top.
        for (int q = 1; q <= 3; ++q)
            g.drawHorizontalLine (Y + q * (L - 2) / 4, 64.0f, (float) wide);

        g.setColour (PelPalette::textDim.withAlpha (0.7f));
        g.setFont (plainFont (8.0f));
        const bool bend = laneController == te::MidiControllerEvent::pitchWheelType;
        g.drawText (bend ? "+12" : "127", 67, H - L + 3, 22, 9, juce::Justification::centredLeft, false);
        g.drawText (bend ? "-12" : "1", 67, H - 10, 22, 9, juce::Justification::centredLeft, false);

        // The height of a full-scale value, measured up from the bottom edge. Stems, controller
        // points and the bend centre line all scale by it.
        const float usable = (float) (laneHeightRef() < 40 ? 34 : L - 6);

        // A negative controller number selects the velocity lane; otherwise the lane shows
        // controller events.
        if (laneController >= 0)
        {
            if (bend)
            {
                g.setColour (PelPalette::border.withAlpha (0.5f));
                // 8192 is the centre of the 14-bit pitch wheel range, the position of no bend.
                g.drawHorizontalLine ((int) ((float) H - 8192.0f / 16383.0f * usable), 64.0f, (float) wide);
            }

            const auto events = laneEvents();
            g.setColour (PelPalette::accent.withAlpha (0.7f));
            g.strokePath (ccLanePath (events), juce::PathStrokeType (1.4f));

            for (auto* ev : events)
            {
                // Pitch wheel values use all 14 bits. Other controllers carry their 7-bit value in
                // the upper bits, so 12800 shifts down to 100 and gives about 0.79.
                const float f = juce::jlimit (0.0f, 1.0f, bend ? ev->getControllerValue() / 16383.0f
                                                               : (float) (ev->getControllerValue() >> 7) / 127.0f);
                const float x = beatToX (ev->getBeatPosition().inBeats() - rollToSeq (0.0));
                g.setColour (ev == dragCcEvent ? PelPalette::accent.brighter (0.4f) : PelPalette::accent);
                g.fillEllipse (x - 2.5f, (float) H - f * usable - 2.5f, 5.0f, 5.0f);
            }
        }
        else
        {
            for (auto* note : clip.getSequence().getNotes())
            {
                // Notes whose pitch has no row in the grid get no stem either.
                if (pitchTops[(size_t) juce::jlimit (0, 127, note->getNoteNumber())] <= hiddenRow)
                    continue;

                const float x = beatX (note->getStartBeat().inBeats() - noteShift);

                // A few pixels of margin keep the round heads of notes right at the edges.
                if (x < 60.0f || x > (float) wide + 4.0f)
                    continue;

                const float h = std::min (note->getVelocity() / 127.0f, 1.0f) * usable;
                const bool dragged = note == velocityNote;
                // The dragged note is ringed even if it isn't selected.
                const bool ringed = dragged || selected.count (note) != 0;
                g.setColour (dragged  ? PelPalette::accent.brighter (0.4f).withAlpha (0.95f)
                             : ringed ? PelPalette::accent.brighter (0.2f).withAlpha (0.95f)
                                      : PelPalette::accent.withAlpha (0.75f));
                g.fillRect (juce::Rectangle<float> (x - 0.75f, (float) H - h, 1.5f, h));
                g.fillEllipse (x - 3.0f, (float) H - h - 3.0f, 6.0f, 6.0f);

                if (ringed)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.9f));
                    g.drawEllipse (x - 3.0f, (float) H - h - 3.0f, 6.0f, 6.0f, 1.0f);
                }
            }
        }
    }

    // Playhead.
    if (transportInsideClip())
    {
        const double at = playheadRollBeat();

        // No playhead is drawn outside the content or the visible part of the grid.
        if (at >= 0.0 && at <= cmin)
            if (const float x = beatToX (at); x >= 64.0f && x <= (float) (64 + gridW))
            {
                g.setColour (juce::Colour (playheadColour));
                // Flooring x keeps the line on one whole pixel column instead of blurring over
                // two. It is painted last, over both the notes and the lane.
                g.fillRect (juce::Rectangle<float> (std::floor (x), 62.0f, 1.0f, (float) (H - 62)));
            }
    }
}
