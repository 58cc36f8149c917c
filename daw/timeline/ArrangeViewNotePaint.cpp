// MIDI and step clips in their lanes: the body in the clip colours, a miniature of the
// notes on a pitch scale fitted to the clip (repeated across its loop), the set steps as
// rows of cells, and the lane a moved clip is drawn in while the move runs.
#include "daw/timeline/ArrangeView.h"

#include "daw/timeline/ClipPaint.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/StepPattern.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_note_paint_detail
{
    constexpr int maxNoteRepeats = 512;
    // Bounds the work for a pattern of almost no length, which would otherwise need a huge number
    // of passes to reach the clip's end.
    constexpr int maxPatternInstances = 4096;

    /** The rectangle of a clip moved into another lane. */
    juce::Rectangle<int> inLane (const ArrangeView& view, juce::Rectangle<int> r, int lane)
    {
        const int h = view.laneH (lane);
        // Only the vertical place changes; x and width stay those of the clip's time. A 40 px lane
        // gives a 37 px clip, and a lane under 7 px still gives 3.
        return { r.getX(), view.laneTop (lane) + 2, r.getWidth(), h < 7 ? 3 : h - 3 };
    }

    /** The miniature's vertical layout inside a clip rectangle. */
    struct NoteArea
    {
        float top = 0.0f, height = 0.0f;
    };

    NoteArea noteArea (juce::Rectangle<int> r)
    {
        const int band = ArrangeView::noteClipBand (r.getHeight());
        // With a 14 px band, a 40 px clip leaves 22 px for notes, starting 16 px down. The height
        // never falls below 2 px.
        return { (float) (r.getY() + band + 2), (float) (std::max (r.getHeight() - band, 6) - 4) };
    }
}

//==============================================================================
int ArrangeView::noteClipBand (int clipHeight) noexcept
{
    // Under the title band a short clip would keep a few pixels for all its pitches, and
    // notes far apart would share a row: there the notes take the whole clip.
    return clipHeight >= minHeightForNoteTitle ? 14 : 0;
}

// Gives the clip's rectangle in the lane it would land in while a move runs, and returns it
// unchanged when the clip takes no part in one. Painting and the note and step layouts all go
// through it, so body and contents move together.
juce::Rectangle<int> ArrangeView::drawnNoteRect (const MidiBox& box, juce::Rectangle<int> r) const
{
    using namespace arrange_note_paint_detail;
    const int lastTrack = ordinaryLaneCount() - 1;

    if (box.clip == nullptr || lastTrack < 0)
        return r;

    // Moved alone: into the target lane while it is a track lane.
    if (noteMoveClip == box.clip && ! groupMove)
        return noteMoveTargetRow >= 0 && noteMoveTargetRow <= lastTrack ? inLane (*this, r, noteMoveTargetRow) : r;

    const bool audioGroup = pressMode == Mode::move && pressedBox != nullptr;
    // A group can be dragged by an audio clip or by a note clip. The pressed clip, its lane and
    // the target row come from whichever of the two leads.
    const bool noteGroup = noteMoveClip != nullptr && groupMove;

    if (! audioGroup && ! noteGroup)
        return r;

    const te::Clip* pressed = audioGroup ? static_cast<const te::Clip*> (pressedBox->clip) : noteMoveClip;
    const bool member = box.clip == pressed
                        || std::any_of (groupSibs.begin(), groupSibs.end(), [&box] (const GroupSib& s) { return s.clip == box.clip; });

    if (! member)
        return r;

    const int from = audioGroup ? pressedBox->lane : noteMoveFromLane;
    const int target = audioGroup ? moveTargetRow : noteMoveTargetRow;

    if (from < 0 || target < 0)
        return r;

    // The lowest and highest lanes of the whole group decide how far it can shift without losing
    // its shape.
    int lo = from, hi = from;

    for (const auto& s : groupSibs)
    {
        lo = std::min (lo, s.lane);
        hi = std::max (hi, s.lane);
    }

    // With members on lanes 2 to 4, the pressed clip on 3, the last track 5 and the target 5, the
    // wanted shift of 2 is cut to 1, giving lanes 3 to 5. The inner maximum keeps the limits in
    // order when a member already lies below the last track.
    const int shift = juce::jlimit (-lo, std::max (-lo, lastTrack - hi), std::min (target, lastTrack) - from);

    if (shift == 0)
        return r;

    return inLane (*this, r, juce::jlimit (0, lastTrack, box.lane + shift));
}

ArrangeView::NoteWindow ArrangeView::noteWindow (te::MidiClip& clip) const
{
    NoteWindow w;
    w.looping = clip.isLooping();

    // A looping clip keeps offset and loop start apart, because noteRects wraps the offset round
    // the loop. Otherwise both are merged into one offset to subtract from a note's start.
    if (w.looping)
    {
        w.offset = clip.getOffsetInBeats().inBeats();
        w.loopStart = clip.getLoopStartBeats().inBeats();
    }
    else
    {
        const double content = clip.usesProxy() ? clip.getStartBeat().inBeats() - clip.getContentStartBeat().inBeats()
                                                : clip.getOffsetInBeats().inBeats();
        w.offset = clip.getLoopStartBeats().inBeats() + content;
    }

    w.length = std::max (clip.getEndBeat().inBeats() - clip.getStartBeat().inBeats(), 0.01);
    // The floor of a quarter beat keeps the loop length usable as a divisor and limits the
    // repeats; 0 stands for a clip that does not loop.
    w.loopLength = w.looping ? std::max (clip.getLoopLengthBeats().inBeats(), 0.25) : 0.0;
    return w;
}

ArrangeView::BeatX ArrangeView::beatXFor (te::MidiClip& clip, juce::Rectangle<int> r, const NoteWindow& w, double) const
{
    BeatX m;
    m.x0 = (float) r.getX();
    m.pixelsPerBeat = std::max (r.getWidth(), 1) / std::max (w.length, 1.0e-6);
    m.startBeat = clip.getStartBeat().inBeats();

    if (edit.tempoSequence.getNumTempos() >= 2)
    {
        const double start = clip.getPosition().getStart().inSeconds(), span = clip.getPosition().getLength().inSeconds();

        // Samples the clip at three points in time and compares the beats there with a straight
        // line. In an 8 beat clip the middle should fall on beat 4; if not, the tempo changes
        // inside it. Tempo changes elsewhere in the song leave the cheaper linear mapping in use.
        for (const double f : { 0.25, 0.5, 0.75 })
        {
            const double beats = edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (start + f * span)).inBeats() - m.startBeat;

            if (std::abs (beats - f * w.length) > 0.0001)
                m.tempoVaries = true;
        }
    }

    return m;
}

float ArrangeView::beatToX (const BeatX& m, double beat, double length) const
{
    // Under a varying tempo each beat goes through the tempo sequence; otherwise it is placed
    // linearly from the clip's left edge.
    if (m.tempoVaries)
        return (float) timeToX (edit.tempoSequence.toTime (te::BeatPosition::fromBeats (m.startBeat + beat)).inSeconds(), length);

    return m.x0 + (float) (beat * m.pixelsPerBeat);
}

std::pair<int, int> ArrangeView::notePitchRange (te::MidiClip& clip)
{
    const auto& notes = clip.getSequence().getNotes();

    // A clip without notes gets a fixed octave, so callers have a usable range.
    if (notes.isEmpty())
        return { 60, 72 };

    int lowest = 127, highest = 0;

    for (auto* note : notes)
    {
        lowest = std::min (lowest, note->getNoteNumber());
        highest = std::max (highest, note->getNoteNumber());
    }

    // Two semitones of room on either side, kept within 0 to 127: notes 64 to 67 give 62 to 69.
    const int low = std::max (lowest - 2, 0);
    return { low, std::max (std::min (highest + 2, 127), low) };
}

std::vector<juce::Rectangle<float>> ArrangeView::noteRects (const MidiBox& box, double length) const
{
    using namespace arrange_note_paint_detail;
    std::vector<juce::Rectangle<float>> out;
    auto* clip = dynamic_cast<te::MidiClip*> (box.clip.get());

    if (clip == nullptr)
        return out;

    const auto r = drawnNoteRect (box, midiClipRect (box, length));
    const auto pitchRange = notePitchRange (*clip);
    const auto low = pitchRange.first, high = pitchRange.second;
    // Guards the divisions below against a zero or very small pitch range.
    const double span = high - low < 2 ? 1.0 : (double) (high - low);
    const auto area = noteArea (r);
    const float noteH = juce::jlimit (3.0f, 8.0f, (float) (area.height / span));
    const auto w = noteWindow (*clip);
    const auto m = beatXFor (*clip, r, w, length);
    // An upper bound for the repeats of one note: 8 beats over a 4 beat loop allow 3. The test
    // against the window length in the loop below usually ends it sooner.
    const int repeats = w.looping ? juce::jlimit (1, maxNoteRepeats, (int) std::ceil (w.length / w.loopLength) + 1) : 1;
    const auto lanes = juce::Rectangle<int> (margin, 0, std::max (0, getWidth() - 2 * margin), 1);     // its x range
    const float right = (float) r.getRight();

    const auto place = [&] (double p, double d, int pitch)
    {
        // A note that ended before the clip begins is dropped; one that reaches into it is trimmed
        // at the left edge.
        if (p + std::max (d, 0.0) <= 0.0)
            return;

        const float x0 = std::max (beatToX (m, p, length), (float) r.getX());
        const float x1 = std::min (beatToX (m, p + std::max (d, 0.0), length), right);

        if (x1 < (float) lanes.getX() || x0 > (float) lanes.getRight())
            return;

        // Short notes are widened to 2.5 px to stay visible, but not past the clip's right edge;
        // what is then under 0.75 px is left out.
        const float width = std::min (std::max (x1 - x0, 2.5f), right - x0);

        if (width < 0.75f)
            return;

        // Higher pitches sit higher: the top of the range lands on the area's top and the bottom
        // on its foot, with the bar centred on that line.
        const float y = area.top + (float) ((1.0 - (pitch - low) / span) * area.height) - noteH / 2.0f;
        out.emplace_back (x0, y, width, noteH);
    };

    for (auto* note : clip->getSequence().getNotes())
    {
        const double s = note->getStartBeat().inBeats(), d = note->getLengthBeats().inBeats();

        if (w.looping)
        {
            // Notes outside the loop are not heard in it. The small tolerance keeps one at the
            // loop's start and drops one at its end.
            if (s < w.loopStart - 1.0e-9 || s >= w.loopStart + w.loopLength - 1.0e-9)
                continue;

            // For a note at beat 5, loop start 4, offset 2 and loop length 4, fmod gives -1
            // because it keeps the sign. Adding the loop length makes it 3, and the repeats follow
            // at 7 and 11.
            double p = std::fmod (s - w.loopStart - w.offset, w.loopLength);

            if (p < 0.0)
                p += w.loopLength;

            for (int k = 0; k < repeats && p < w.length; ++k, p += w.loopLength)
                place (p, d, note->getNoteNumber());
        }
        else if (const double p = s - w.offset; p < w.length)
        {
            place (p, d, note->getNoteNumber());
        }
    }

    return out;
}

std::vector<juce::Rectangle<float>> ArrangeView::stepCells (const MidiBox& box, double length) const
{
    using namespace arrange_note_paint_detail;
    std::vector<juce::Rectangle<float>> out;
    auto* clip = dynamic_cast<te::StepClip*> (box.clip.get());

    if (clip == nullptr)
        return out;

    const auto r = drawnNoteRect (box, midiClipRect (box, length));
    const auto patternsState = clip->state.getChildWithName (te::IDs::PATTERNS);
    auto sequence = clip->getPatternSequence();

    // An empty sequence is drawn as if it named the first pattern, which also means the list of
    // patterns has at least one entry.
    if (sequence.isEmpty())
        sequence.add (0);

    // Read the patterns from the tree: asking the clip would make one for a clip without.
    std::vector<te::StepPattern> patterns;

    for (const int index : sequence)
        patterns.emplace_back (patternsState.getChild (index), nullptr);

    juce::Array<int> rows;

    // Only channels with a set step in some pattern of the sequence get a row, so the used rows
    // share the full height. The contains test stops the search once a channel is in.
    for (int channel = 0; channel < clip->getNumChannels(); ++channel)
        for (auto& p : patterns)
            for (int j = 0; j < p.getNumNotes() && ! rows.contains (channel); ++j)
                if (p.getNote (channel, j))
                    rows.add (channel);

    if (rows.isEmpty() || r.getWidth() < 7)
        return out;

    const auto area = noteArea (r);
    const float rowH = area.height / (float) rows.size();
    const float cellH = std::max (rowH - 1.0f, 1.5f);
    const auto pos = clip->getPosition();
    const double clipStart = pos.getStart().inSeconds(), clipLength = std::max (pos.getLength().inSeconds(), 1.0e-6);
    const auto lanes = juce::Rectangle<int> (margin, 0, std::max (0, getWidth() - 2 * margin), 1);     // its x range
    const float right = (float) r.getRight();
    const auto xOf = [&] (double beat)
    {
        // Goes through time, so tempo changes are respected, and is measured from the drawn
        // rectangle.
        const double t = edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds();
        return (float) (r.getX() + (t - clipStart) / clipLength * r.getWidth());
    };

    const double endBeat = clip->getEndBeat().inBeats();
    double patternStart = clip->getContentStartBeat().inBeats();

    for (int i = 0; i < maxPatternInstances && patternStart < endBeat; ++i)
    {
        // Once the sequence runs out its last pattern repeats: for patterns 0 and 2, the third
        // instance is 2 again.
        auto& pattern = patterns[(size_t) std::min (i, (int) patterns.size() - 1)];
        const int steps = std::max (pattern.getNumNotes(), 1);
        const double step = pattern.getNoteLength().inBeats();
        // Sixteen steps of 0.25 beat advance 4 beats. The floor makes each pass move forward even
        // for a step length of zero.
        const double patternLength = std::max (step * steps, 1.0e-6);

        for (int row = 0; row < rows.size(); ++row)
        {
            for (int j = 0; j < steps; ++j)
            {
                if (! pattern.getNote (rows[row], j))
                    continue;

                const float x0 = xOf (patternStart + j * step);

                // Later steps lie further right, so the rest of the row can be skipped.
                if (x0 >= right - 0.5f)
                    break;

                const float x1 = std::min (xOf (patternStart + (j + 1) * step), right);

                if (x1 < (float) lanes.getX() || x0 > (float) lanes.getRight())
                    continue;

                // Half a pixel is left free on each side, so a 10 px step draws 9 px wide. The
                // row's position in the list sets the height, not its channel number.
                out.emplace_back (x0 + 0.5f, area.top + (float) row * rowH, std::max (x1 - x0 - 1.0f, 1.5f), cellH);
            }
        }

        patternStart += patternLength;
    }

    return out;
}

void ArrangeView::paintNoteClip (juce::Graphics& g, const MidiBox& box, double length, bool steps)
{
    if (box.clip == nullptr)
        return;

    const auto r = drawnNoteRect (box, midiClipRect (box, length));

    // Tested before the notes or steps are laid out, so clips outside the area being painted cost
    // little.
    if (r.isEmpty() || ! r.intersects (g.getClipBounds()))
        return;

    const auto c = clipLaneColour (box.lane);
    g.setColour (clipBodyColour (box.lane, box.clip == selectedNoteClip || allClipsSelected));
    g.fillRect (r);
    clippaint::outline (g, r, c.darker (0.55f), edgesMet (box.lane, r, length));
    // One path for all of them, filled in one pass.
    juce::Path cells;

    for (const auto& cell : steps ? stepCells (box, length) : noteRects (box, length))
        cells.addRoundedRectangle (cell, steps ? 0.8f : 1.0f);

    g.setColour (clippaint::ink (c, laneTrackSelected (box.lane)));
    g.fillPath (cells);
}
