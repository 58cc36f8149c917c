// The strips above and below the ruler: the song sections (the arranger track's clips), the
// chord progression (the chord track's clips) and the tempo lane, a graph of the tempo map
// with its points. Drawing the tempo lane also fixes its bpm range, kept while a point is
// dragged so that the graph does not rescale under the pointer.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TimeSteps.h"

#include "daw/look/PelPalette.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_strips_detail
{
    // An existing chord track isn't enough: at least one chord clip must hold a chord. Empty clips
    // and clips of other types therefore reserve no strip.
    bool hasProgression (const te::Edit& edit)
    {
        if (auto* chords = edit.getChordTrack())
            for (auto* clip : chords->getClips())
                if (auto* chord = dynamic_cast<te::ChordClip*> (clip))
                    if (! chord->getPatternGenerator()->getChordProgression().empty())
                        return true;

        return false;
    }

    bool hasSections (const te::Edit& edit)
    {
        auto* arranger = edit.getArrangerTrack();
        return arranger != nullptr && arranger->getNumClips() > 0;
    }
}

//==============================================================================
juce::Rectangle<int> ArrangeView::sectionRowStrip() const
{
    // An empty rectangle means "no row". paintSectionRow returns on it, and so can use the
    // arranger track afterwards without a null test.
    if (! arrange_strips_detail::hasSections (edit))
        return {};

    return { 4, 32, std::max (0, getWidth() - 8), sectionsH };
}

juce::Rectangle<int> ArrangeView::chordStrip() const
{
    if (! arrange_strips_detail::hasProgression (edit))
        return {};

    // Takes the section row's place when there are no sections and otherwise sits directly below
    // it, so its top is either 32 or 32 + sectionsH.
    return { 4, 32 + (arrange_strips_detail::hasSections (edit) ? sectionsH : 0), std::max (0, getWidth() - 8), chordsH };
}

juce::Rectangle<int> ArrangeView::tempoLane() const
{
    if (! tempoLaneShown)
        return {};

    return { 4, 66 + sectionH(), std::max (0, getWidth() - 8), tempoLaneH };
}

juce::Colour ArrangeView::sectionColour (const te::Clip& clip, int index)
{
    // A colour property holding an empty string counts as not set.
    if (clip.state.hasProperty (te::IDs::colour) && clip.state[te::IDs::colour].toString().isNotEmpty())
        return clip.getColour();

    // Steps the hue by 0.16 for each position and keeps the fraction: index 6 gives 1.04, which
    // wraps to 0.04. As it depends on position, an automatic colour can change when an earlier
    // section is added or removed.
    const double hue = 0.08 + 0.16 * index;
    return juce::Colour::fromHSV ((float) (hue - std::floor (hue)), 0.5f, 0.72f, 1.0f);
}

// Drops the trailing capital M, so "CM" is shown as "C". The test is case-sensitive, so "Cm" stays
// as it is. The stored name isn't touched.
juce::String ArrangeView::chordLabel (const juce::String& name)
{
    return name.endsWith ("M") ? name.dropLastCharacters (1) : name;
}

void ArrangeView::updateTempoLaneRange()
{
    // During a drag the range of the last paint stays in force; otherwise moving a point would
    // rescale the graph and shift that point away from the pointer.
    if (tempoDragIndex >= 0)
        return;

    double lo = 110.0, hi = 130.0;
    const auto& tempos = edit.tempoSequence.getTempos();

    if (! tempos.isEmpty())
    {
        double lowest = tempos[0]->getBpm(), highest = lowest;

        for (auto* t : tempos)
        {
            lowest = std::min (lowest, t->getBpm());
            highest = std::max (highest, t->getBpm());
        }

        // Leaves at least 6 bpm beyond the extreme points and rounds outwards to tens: a single
        // tempo of 120 gives 114 and 126, so the range is 110 to 130.
        lo = std::floor ((lowest - 6.0) / 10.0) * 10.0;
        hi = std::ceil ((highest + 6.0) / 10.0) * 10.0;
    }

    if (hi - lo < 20.0)
    {
        const double middle = (lo + hi) / 2.0;
        lo = middle - 10.0;
        hi = middle + 10.0;
    }

    tempoLaneMinBpm = lo;
    tempoLaneMaxBpm = hi;
}

//==============================================================================
void ArrangeView::paintSectionRow (juce::Graphics& g, double length)
{
    const auto row = sectionRowStrip();

    if (row.isEmpty())
        return;

    g.setColour (PelPalette::panel.darker (0.15f));
    g.fillRect (row);
    // The narrowed clip isn't undone here, so a caller that goes on painting with the same
    // Graphics has to save and restore its state around this call. The other two strips do the
    // same.
    g.reduceClipRegion (row);
    int index = 0;

    for (auto* clip : edit.getArrangerTrack()->getClips())
    {
        // Counted before off-screen sections are skipped, so that automatic colours don't change
        // while scrolling.
        const int i = index++;
        const auto pos = clip->getPosition();
        const int x0 = timeToX (pos.getStart().inSeconds(), length), x1 = timeToX (pos.getEnd().inSeconds(), length);

        if (x1 <= row.getX() || x0 >= row.getRight())
            continue;

        // Very short sections are given 3 pixels, which leaves a box 1 pixel wide after the gap on
        // each side, so they don't vanish.
        const int w = x1 - x0 < 4 ? 3 : x1 - x0;
        const auto colour = sectionColour (*clip, i);
        const juce::Rectangle<int> box (x0 + 1, row.getY() + 1, w - 2, row.getHeight() < 3 ? 0 : row.getHeight() - 2);
        g.setColour (colour.withAlpha (0.6f));
        g.fillRect (box);
        g.setColour (colour.darker (0.5f));
        g.drawRect (box, 1);

        // The name starts at the visible part of the section, so it stays readable when the
        // section begins off screen: with x0 = -100, w = 160 and a row starting at 4, 56 pixels
        // are left for it.
        const int left = std::max (x0, row.getX());
        const int visible = x0 + w - left;
        const auto name = clip->getName();

        // A section's name is held back only while a field is really open on it; a target without
        // a visible field doesn't count.
        if (name.isNotEmpty() && visible > 16 && (renameField() == nullptr || renamingSection.get() != clip))
        {
            g.setColour (PelPalette::text);
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.drawText (name, juce::Rectangle<int> (left + 5, row.getY() + 1, visible - 10, row.getHeight() - 2),
                        juce::Justification::centredLeft, true);
        }
    }

    g.setColour (PelPalette::bg);
    g.fillRect (row.getX(), row.getBottom() - 1, row.getWidth(), 1);
}

void ArrangeView::paintChordStrip (juce::Graphics& g, double length)
{
    const auto strip = chordStrip();

    if (strip.isEmpty())
        return;

    g.setColour (PelPalette::panel.darker (0.25f));
    g.fillRect (strip);
    g.reduceClipRegion (strip);

    // The track needs no null test: chordStrip() is non-empty only if a chord track with at least
    // one chord exists.
    for (auto* clip : edit.getChordTrack()->getClips())
    {
        auto* chord = dynamic_cast<te::ChordClip*> (clip);

        if (chord == nullptr)
            continue;

        // Chords carry lengths but no positions here, so each one starts where the one before it
        // ended, counted from the start of the clip.
        double beat = chord->getStartBeat().inBeats();

        for (const auto& c : chord->getPatternGenerator()->getChordProgression())
        {
            const double beats = c.getLengthInBeats();
            // Both edges go through the tempo map separately, so chords of equal beats get
            // different widths where the tempo differs.
            const int x0 = timeToX (edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds(), length);
            const int x1 = timeToX (edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat + beats)).inSeconds(), length);
            const bool renaming = renameField() != nullptr && renamingChordItem.isValid() && renamingChordItem == c.state;
            // Advanced before the visibility test, because a skipped chord still takes up its
            // beats. With a clip at beat 8 and a first chord of 4 beats, the second starts at 12
            // even if the first is off screen.
            beat += beats;

            if (x1 <= strip.getX() || x0 >= strip.getRight())
                continue;

            g.setColour (PelPalette::accent.withAlpha (0.55f));
            g.fillRect (x0, strip.getY() + 1, 1, strip.getHeight() - 2);

            if (x1 - x0 > 14 && ! renaming)
            {
                g.setColour (PelPalette::textDim);
                g.setFont (juce::Font (10.0f, juce::Font::bold));
                g.drawText (chordLabel (c.getChordName()), juce::Rectangle<int> (x0 + 4, strip.getY() + 1, x1 - x0 - 8, strip.getHeight() - 2),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    g.setColour (PelPalette::bg);
    g.fillRect (strip.getX(), strip.getBottom() - 1, strip.getWidth(), 1);
}

void ArrangeView::paintTempoLane (juce::Graphics& g, double length)
{
    const auto lane = tempoLane();

    if (lane.isEmpty())
        return;

    g.setColour (PelPalette::lcd);
    g.fillRect (lane);
    g.reduceClipRegion (lane);

    // Grid lines at least 64 px apart.
    {
        double step = drawnGridBeats (length);
        // The average width of a beat over the visible span; the lower limit prevents a division
        // by zero when the view covers no beats.
        const double pxPerBeat = (double) lane.getWidth() / std::max (beatsFromOrigin (viewStart + visibleSeconds()) - beatsFromOrigin (viewStart), 1.0e-6);

        // Doubling keeps the lines on multiples of the drawn grid: at 10 pixels per beat a step of
        // 1 grows to 8, or 80 pixels. The cap of 48 ends the loop even for a step of zero, which
        // doubling can't raise.
        for (int k = 0; k < 48 && step * pxPerBeat < 64.0; ++k)
            step *= 2.0;

        const double b0 = beatsFromOrigin (std::max (viewStart, 0.0));
        const double b1 = beatsFromOrigin (std::max (viewStart + visibleSeconds(), 0.0)) + std::max (step, 0.25);
        step = timesteps::bounded (std::max (step, 0.25), b0, b1, timesteps::forPixels (lane.getWidth()));
        g.setColour (PelPalette::grid.withAlpha (0.5f));

        // Starts on the multiple of the step at or before the left edge, so lines stay fixed to
        // the grid while scrolling: from beat 9.5 with a step of 4 the first is 8. Those outside
        // the lane are dropped below.
        for (double b = std::floor (b0 / step) * step; step > 0.0 && b <= b1; b += step)
        {
            const int x = timeToX (timeOfGridBeat (b), length);

            if (x >= lane.getX() && x < lane.getRight())
                g.fillRect (x, lane.getY(), 1, lane.getHeight());
        }
    }

    // Must come before lo and hi are read, as the labels and the whole graph are scaled by them.
    updateTempoLaneRange();
    const double lo = tempoLaneMinBpm, hi = tempoLaneMaxBpm;
    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (8.0f));
    g.drawText ("TEMPO", juce::Rectangle<int> (lane.getX() + 4, lane.getY() + 2, 40, 10), juce::Justification::centredLeft, false);
    g.drawText (juce::String ((int) hi), juce::Rectangle<int> (lane.getRight() - 26, lane.getY() + 2, 22, 10),
                juce::Justification::centredRight, false);
    g.drawText (juce::String ((int) lo), juce::Rectangle<int> (lane.getRight() - 26, lane.getBottom() - 12, 22, 10),
                juce::Justification::centredRight, false);

    const auto yOf = [&] (double bpm)
    {
        // Keeps 6 pixels free at top and bottom. In a lane 60 pixels high with a range of 110 to
        // 130, 120 bpm lies 24 pixels above the lower margin, in the middle.
        return (float) (lane.getBottom() - 6) - (float) ((bpm - lo) / std::max (hi - lo, 1.0) * (lane.getHeight() - 12));
    };
    const auto& tempos = edit.tempoSequence.getTempos();
    const auto xOfPoint = [&] (const te::TempoSetting& t)
    {
        return (float) timeToX (edit.tempoSequence.toTime (t.getStartBeat()).inSeconds(), length);
    };
    const auto left = (float) lane.getX(), right = (float) lane.getRight();
    juce::Path curve;
    float px = 0.0f, py = 0.0f;

    for (int i = 0; i < tempos.size(); ++i)
    {
        const auto& t = *tempos[i];
        const float x = xOfPoint (t), y = yOf (t.getBpm());

        if (i == 0)
        {
            // Before the first point the graph runs level from the left edge at that point's
            // tempo. If the point is off screen to the left, the path simply starts there.
            curve.startNewSubPath (std::min (left, x), y);
            curve.lineTo (x, y);
        }
        else if (std::abs (std::abs (tempos[i - 1]->getCurve()) - 1.0f) <= 1.0e-6f)
        {
            // A previous curve value of 1 or -1 is drawn as a step: level at the previous point's
            // height up to this point, then straight up or down.
            curve.lineTo (x, py);
            curve.lineTo (x, y);
        }
        else
        {
            // Other curves are sampled from the tempo map every 3 pixels, and only within the
            // lane, so a point far off screen doesn't cost thousands of samples.
            for (float sx = std::max (px, left) + 3.0f; sx < std::min (x, right); sx += 3.0f)
                curve.lineTo (sx, yOf (edit.tempoSequence.getBpmAt (te::TimePosition::fromSeconds (xToTime ((int) sx, length)))));

            curve.lineTo (x, y);
        }

        px = x;
        py = y;
    }

    // The last tempo holds to the right edge, since no later point changes it.
    if (! tempos.isEmpty() && px < right)
        curve.lineTo (right, py);

    g.setColour (PelPalette::accent.withAlpha (0.8f));
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    for (int i = 0; i < tempos.size(); ++i)
    {
        const float x = xOfPoint (*tempos[i]), y = yOf (tempos[i]->getBpm());

        if (x < left - 20.0f || x > right + 20.0f)
            continue;

        g.setColour (PelPalette::accent);
        g.fillRect (x - 5.0f, y - 5.0f, 10.0f, 10.0f);

        // Each point says its tempo beside it; the dragged one in its box below.
        if (i != tempoDragIndex)
        {
            const auto bpm = tempos[i]->getBpm();
            // Within 0.05 of a whole number the decimal is left out: 120.04 reads "120" and 120.06
            // reads "120.1".
            const auto text = std::abs (bpm - std::round (bpm)) < 0.05 ? juce::String ((int) std::round (bpm)) : juce::String (bpm, 1);
            // The label goes above the point only if the point is more than 16 pixels below the
            // lane's top, and otherwise under it, where it isn't clipped.
            const float ly = y - 6.0f > (float) lane.getY() + 10.0f ? y - 16.0f : y + 6.0f;
            g.setColour (PelPalette::lcdText.withAlpha (0.85f));
            g.setFont (juce::Font (8.5f, juce::Font::bold));
            g.drawText (text, juce::Rectangle<float> (x + 7.0f, ly, 40.0f, 10.0f), juce::Justification::centredLeft, false);
            continue;
        }

        g.setColour (PelPalette::text);
        g.drawRect (x - 6.0f, y - 6.0f, 12.0f, 12.0f, 1.0f);
        float bx = x + 10.0f;

        // Near the right edge the box flips to the left of the point and keeps the same 10 pixel
        // gap: it then spans x - 74 to x - 10.
        if (x + 74.0f > right - 2.0f)
            bx = x - 74.0f;

        // Placed above the point, but held within the lane so that the value stays readable when
        // the point is dragged to the top.
        float by = y - 22.0f;
        by = by > (float) lane.getY() ? std::min (by, (float) lane.getBottom() - 17.0f) : (float) lane.getY() + 1.0f;
        const juce::Rectangle<float> box (bx, by, 64.0f, 16.0f);
        g.setColour (PelPalette::lcd.darker (0.35f));
        g.fillRect (box);
        g.setColour (PelPalette::accent.withAlpha (0.8f));
        g.drawRect (box, 1.0f);
        g.setColour (PelPalette::lcdText);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.drawText (juce::String (tempos[i]->getBpm(), 1) + " BPM", box, juce::Justification::centred, false);
    }

    g.setColour (PelPalette::bg);
    g.fillRect (lane.getX(), lane.getBottom() - 1, lane.getWidth(), 1);
}
