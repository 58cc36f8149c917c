// Material that is not a clip yet: the boxes where the launcher's capture will land (with
// the slot clip's waveform, repeated for a looping clip), and the takes being recorded, an
// audio take with its waveform so far and a MIDI take with its notes, held notes reaching
// the playhead. Both are drawn in the colours of unselected clips.
#include "daw/timeline/ArrangeView.h"

#include "daw/timeline/ClipPaint.h"

#include "engine/devices/InputDevice.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/io/RecordingThumbnailManager.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_capture_detail
{
    // Upper bound on the repeats captureSegments walks in one call, so that a very short loop seen
    // in a wide view cannot stall painting. Its last index is at most first + 513 - 1, which makes
    // 513 passes.
    constexpr int maxRepeats = 513;

    /** The fill of a capture box or a live take: the lane colour as an unselected clip's. */
    juce::Colour unselectedFill (juce::Colour base)
    {
        return base.withSaturation (base.getSaturation() * 0.78f).withBrightness (base.getBrightness() * 0.84f);
    }

    /** Drawing of both kinds stays inside the scrolling lanes. */
    juce::Rectangle<int> scrollingLanes (const ArrangeView& view)
    {
        // The 8 taken off the width is a margin of 4 pixels on each side. Both sizes are held at
        // zero or above, so a view narrower than 8 pixels gives an empty rectangle, not a negative
        // one.
        return { 4, view.layout.lanesTop, std::max (0, view.getWidth() - 8),
                 std::max (0, view.layout.scrollBottom() - view.layout.lanesTop) };
    }

    double timeOfBeat (const te::Edit& edit, double beat)
    {
        // The conversion goes through the edit's tempo sequence, so a number of beats has no fixed
        // length in seconds. Callers convert both ends of a span and subtract, rather than
        // converting its length.
        return edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds();
    }

    double beatOfTime (const te::Edit& edit, double t)
    {
        return edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (t)).inBeats();
    }
}

//==============================================================================
void ArrangeView::setSessionCapturePreview (const std::vector<dawsession::CaptureEvent>& events, bool active)
{
    using namespace arrange_capture_detail;
    // An inactive call walks an empty list below, so it ends up with no boxes. The comparison
    // further down then repaints the places of the old boxes and drops them.
    const double d = active ? dawsession::captureAppendDeltaBeats (edit, events) : 0.0;
    std::vector<SessionCaptureBox> boxes;

    for (const auto& e : active ? events : std::vector<dawsession::CaptureEvent>())
    {
        if (e.slot < 0 || e.end - e.start <= 0.0)
            continue;

        // The index found in laneNames also serves laneTracks, because rebuildClips fills the two
        // in step. An unknown name gives -1 and the event is skipped; if two lanes share a name,
        // the first one gets the box.
        const int lane = laneNames.indexOf (e.track);

        if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
            continue;

        auto& slots = laneTracks[lane]->getClipSlotList();
        auto* slot = e.slot < slots.getNumSlots() ? slots.getSlot (e.slot) : nullptr;
        auto* clip = slot != nullptr ? slot->getClip() : nullptr;

        if (clip == nullptr)
            continue;

        SessionCaptureBox box;
        // Events are in beats. The shift d is added while still in beats and the sum is converted,
        // so the box follows the tempo at the place where it lands.
        box.start = timeOfBeat (edit, e.start + d);
        box.end = timeOfBeat (edit, e.end + d);
        // The key names one run of one slot by its unshifted start, for example
        // "Drums:2:16.000000". The same slot launched twice thus gives two keys, and a change of d
        // leaves the key as it was.
        box.key = e.track + ":" + juce::String (e.slot) + ":" + juce::String (e.start, 6);
        box.label = clip->getName().isNotEmpty() ? clip->getName() : "Scene " + juce::String (e.slot + 1);
        box.lane = lane;
        box.slot = e.slot;
        box.clipId = clip->itemID;

        if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
        {
            box.isAudio = true;
            box.looping = audio->isLooping();
            const auto file = audio->getAudioFile();
            const double f = std::max (file.getLength(), audio->getSourceLength());
            const double n = audio->getLoopInfo().getNumBeats();
            const double lb = audio->getLoopLengthBeats().inBeats();
            const double played = std::max (e.offset, 0.0);

            // All three values must be positive because n and lb are divisors here. A looping clip
            // that fails the test takes the other branch but keeps box.looping; its repeat is then
            // as long as the box, with no offset, so captureSegments still yields a single pass.
            if (box.looping && f > 0.0 && n > 0.000001 && lb > 0.000001)
            {
                // Loop beats become source seconds in proportion to the file. With f = 8 s, n = 16
                // beats, a loop start of 4 and lb = 8, the source starts at 2 s and runs for 4 s,
                // within the 6 s that remain.
                box.sourceStart = juce::jlimit (0.0, f, f * audio->getLoopStartBeats().inBeats() / n);
                box.sourceLength = std::max (std::min (f * lb / n, f - box.sourceStart), 0.001);
                // One repeat in timeline seconds, measured over lb beats from the start of the
                // box: 8 beats at 120 BPM last 4 s. The floor of 0.001 keeps it usable as a
                // divisor.
                box.repeatLength = std::max (timeOfBeat (edit, beatOfTime (edit, box.start) + lb) - box.start, 0.001);
                // How far into its loop the run began, as timeline seconds. With lb = 8, a repeat
                // of 4 s and 10 beats played, 2 beats of the loop are gone, so the offset is 1 s.
                box.repeatOffset = box.repeatLength * std::fmod (played, lb) / lb;
            }
            else
            {
                // Without beats in the loop info, the played beats become seconds at the tempo
                // where the run lands, and source seconds through the clip's speed.
                const double intoSource = n > 0.000001 ? f * played / n
                                                       : played * 60.0 / std::max (edit.tempoSequence.getBpmAt (te::TimePosition::fromSeconds (box.start)), 1.0)
                                                             * std::max (audio->getSpeedRatio(), 1.0e-6);
                // Without loop beats, 4 played beats at 120 BPM and a speed of 1.5 give 4 * 60 /
                // 120 * 1.5 = 3 s into the source. The clamp keeps the start inside the file when
                // more was played than it holds.
                box.sourceStart = juce::jlimit (0.0, std::max (f, 0.0), waveSourceOffset (*audio, f) + intoSource);
                box.sourceLength = std::max (f - box.sourceStart, 0.001);
                box.repeatLength = std::max (box.end - box.start, 0.001);
                box.repeatOffset = 0.0;
            }

            const float gainDb = audio->getGainDB();
            // Decibels become a linear factor, so -6 dB gives about 0.5. From -100 dB down the
            // factor is exactly zero.
            box.gain = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;

            // One thumbnail per clip, shared by all boxes of that clip and reused by later calls.
            // It is built only when the clip has none yet, since this method runs again as the
            // capture grows.
            if (captureThumbnails.find (box.clipId) == captureThumbnails.end())
                captureThumbnails[box.clipId] = std::make_unique<te::SmartThumbnail> (edit.engine, file, *this, &edit);
        }
        else
        {
            box.repeatLength = std::max (box.end - box.start, 0.001);
        }

        boxes.push_back (box);
    }

    // The comparison with captureBoxes below pairs entries by position, so the order must not
    // depend on how the events arrived. Starts closer than 1e-9 s count as equal and leave the
    // decision to the key.
    std::stable_sort (boxes.begin(), boxes.end(), [] (const SessionCaptureBox& a, const SessionCaptureBox& b)
    {
        if (a.lane != b.lane)
            return a.lane < b.lane;

        if (std::abs (a.start - b.start) > 1.0e-9)
            return a.start < b.start;

        return a.key.compare (b.key) < 0;
    });

    const bool wasActive = capturePreviewBeats.has_value();
    // The optional is read only when both the old and the new state are active, so it holds a
    // value there. A new shift counts as a mode change too, since it moves the boxes.
    const bool modeChanged = wasActive != active || (active && *capturePreviewBeats != d);
    bool changed = modeChanged;
    // The end is left out of this test on purpose: a run still being captured gets longer from
    // call to call, and that case needs only a strip repainted.
    const bool same = boxes.size() == captureBoxes.size()
                      && std::equal (boxes.begin(), boxes.end(), captureBoxes.begin(), [] (const auto& a, const auto& b)
                                     { return a.key == b.key && std::abs (a.start - b.start) <= 1.0e-7 && a.clipId == b.clipId; });

    if (same)
    {
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            if (std::abs (boxes[i].end - captureBoxes[i].end) > 1.0e-7)
            {
                repaintSessionCaptureEdge (boxes[i], captureBoxes[i].end, boxes[i].end);
                changed = true;
            }
        }
    }
    else
    {
        // The old boxes are repainted as well as the new ones, because a box that moved or went
        // leaves its old pixels behind. This has to come before captureBoxes is replaced, which
        // would lose the old positions.
        for (const auto& b : captureBoxes)
            repaintSessionCaptureBox (b);

        for (const auto& b : boxes)
            repaintSessionCaptureBox (b);

        changed = true;
    }

    captureBoxes = std::move (boxes);

    for (const auto& b : captureBoxes)
        ensureViewLen (b.end, false);

    // While the preview stays active, thumbnails are kept even for clips that have no box at the
    // moment. Switching it off releases them together.
    if (! active)
        captureThumbnails.clear();

    capturePreviewBeats = active ? std::optional<double> (d) : std::nullopt;

    if (changed)
        repaintPart ({ 4, 4, std::max (getWidth() - 8, 0), 28 });

    if (modeChanged)
    {
        playheadX = -1;
        repaintPart (getLocalBounds());
    }
}

juce::Rectangle<int> ArrangeView::sessionCaptureRect (const SessionCaptureBox& box) const
{
    const double length = std::max (viewLen, 1.0);
    const int x = timeToX (box.start, length);
    const int h = laneH (box.lane);
    // The box starts 2 pixels below the lane top and is at least 3 pixels wide, so a run that has
    // just begun can be seen. A lane of 40 pixels gives a height of 37, one of 5 gives 2.
    return { x, laneTop (box.lane) + 2, std::max (timeToX (box.end, length) - x, 3), h < 6 ? 2 : h - 3 };
}

void ArrangeView::repaintSessionCaptureBox (const SessionCaptureBox& box)
{
    // box.lane was stored by the last setSessionCapturePreview, while rebuildClips refills
    // laneTracks without touching captureBoxes. The index can therefore lie past the end when
    // there are fewer lanes now.
    if (box.lane < 0 || box.lane >= laneTracks.size())
        return;

    if (const auto r = sessionCaptureRect (box).expanded (4, 2).getIntersection (getLocalBounds()); ! r.isEmpty())
        repaintPart (r);
}

void ArrangeView::repaintSessionCaptureEdge (const SessionCaptureBox& box, double oldEnd, double newEnd)
{
    if (box.lane < 0 || box.lane >= laneTracks.size())
        return;

    const double length = std::max (viewLen, 1.0);
    // Taking the smaller and the larger end makes this work for a box that grew and for one that
    // shrank. An end going from pixel 100 to 103 repaints 96 to 107.
    const int x0 = timeToX (std::min (oldEnd, newEnd), length) - 4;
    const int x1 = timeToX (std::max (oldEnd, newEnd), length) + 4;
    const juce::Rectangle<int> r (x0, laneTop (box.lane), std::max (x1 - x0, 8), laneH (box.lane));

    if (const auto shown = r.getIntersection (getLocalBounds()); ! shown.isEmpty())
        repaintPart (shown);
}

std::vector<ArrangeView::WaveSegment> ArrangeView::captureSegments (const SessionCaptureBox& box, juce::Rectangle<int> band,
                                                                    juce::Rectangle<int> bounds, double length) const
{
    using namespace arrange_capture_detail;
    // Each result pairs a pixel area with the source seconds it shows. Pieces are cut to both the
    // band and the bounds, so the cost follows what is being painted and not the length of the
    // box.
    std::vector<WaveSegment> out;
    const double rl = std::max (box.repeatLength, 0.001);
    const int left = std::max (band.getX(), bounds.getX()), right = std::min (band.getRight(), bounds.getRight());

    if (right <= left)
        return out;

    const auto segment = [&] (double s)
    {
        if (std::min (s + rl, box.end) <= std::max (box.start, s))
            return;

        // sx0 and sx1 are the edges of the whole repeat, x0 and x1 those of its visible part. The
        // source scale comes from the whole repeat: at 100 to 300 pixels for 4 s, a part cut at
        // 150 starts 1 s into the source, so scrolling does not shift the wave.
        const int sx0 = timeToX (s, length), sx1 = timeToX (s + rl, length);
        const int x0 = std::max (sx0, left), x1 = std::min (sx1, right);

        // Slivers of one pixel or less are dropped, and so is a repeat with no width of its own,
        // which would be a zero divisor below.
        if (x1 - x0 <= 1 || sx1 <= sx0)
            return;

        const double per = box.sourceLength / (double) (sx1 - sx0);
        out.push_back ({ { x0, band.getY(), x1 - x0, band.getHeight() }, box.sourceStart + per * (x0 - sx0),
                         box.sourceStart + per * (x1 - sx0) });
    };

    if (! box.looping)
    {
        segment (box.start);
        return out;
    }

    // The first repeat may begin before the box. With a start of 10, an offset of 1 and repeats of
    // 4 s, they begin at 9, 13 and 17. If the visible part starts at 14, first is floor (5 / 4) =
    // 1, the repeat at 13.
    const double origin = box.start - box.repeatOffset;
    const double visibleStart = std::max (box.start, xToTime (bounds.getX(), length));
    const double visibleEnd = std::min (xToTime (bounds.getRight(), length), box.end);
    const auto first = (juce::int64) std::floor ((visibleStart - origin) / rl);
    // When the box lies outside the bounds, last can be smaller than first, and the loop then adds
    // nothing.
    const auto last = std::min ((juce::int64) std::floor ((visibleEnd - origin) / rl), first + maxRepeats - 1);

    for (auto j = first; j <= last; ++j)
        segment (origin + (double) j * rl);

    return out;
}

void ArrangeView::drawSessionCapturePreviews (juce::Graphics& g, double length)
{
    using namespace arrange_capture_detail;

    if (! capturePreviewBeats.has_value() || captureBoxes.empty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (scrollingLanes (*this));
    // Read after the clip region was reduced, so it covers only the part of the lanes that needs
    // painting.
    const auto bounds = g.getClipBounds();

    for (const auto& box : captureBoxes)
    {
        if (box.lane < 0 || box.lane >= laneTracks.size())
            continue;

        const auto r = sessionCaptureRect (box);

        if (! r.intersects (bounds))
            continue;

        const auto base = clipLaneColour (box.lane);
        g.setColour (unselectedFill (base));
        g.fillRect (r);

        const auto thumb = captureThumbnails.find (box.clipId);

        // The thumbnail can be absent or empty, and a box under 6 pixels has no room for a wave.
        // In these cases the box still gets its fill and its label.
        if (box.isAudio && r.getWidth() >= 6 && thumb != captureThumbnails.end() && thumb->second != nullptr)
        {
            const auto band = waveBand (r, { r.getX() + 2, r.getRight() - 2 });

            if (band.getHeight() > 1 && thumb->second->getNumChannels() > 0)
            {
                g.setColour (clippaint::ink (base, false));

                for (const auto& s : captureSegments (box, band, bounds, length))
                    wavepaint::drawMonoEnvelope (g, *thumb->second, s.area, s.t0, s.t1, box.gain, nullptr, 256.0 / 44100.0);
            }
        }

        bool joined = (edgesMet (box.lane, r, length) & 1) != 0;

        // Capture boxes are not clips of the track, so neighbours among them are looked for
        // separately. Another box in the lane that ends within one pixel of this left edge makes
        // the two count as joined.
        for (const auto& other : captureBoxes)
            if (&other != &box && other.lane == box.lane && std::abs (sessionCaptureRect (other).getRight() - r.getX()) <= 1)
                joined = true;

        clippaint::takeBand (g, r, box.label, joined);
    }
}

//==============================================================================
bool ArrangeView::laneHasClipIn (te::AudioTrack& track, double start, double end) const
{
    for (auto* clip : track.getClips())
    {
        const auto pos = clip->getPosition();

        // Both comparisons are strict, so touching is not overlapping: a clip from 2 to 4 s is not
        // in a range from 4 to 6 s.
        if (pos.getStart().inSeconds() < end && pos.getEnd().inSeconds() > start)
            return true;
    }

    return false;
}

std::pair<int, int> ArrangeView::liveNoteRows (const livemidi::Take& take)
{
    if (take.notes.empty())
        return { 60, 72 };

    // The limits start out reversed, so the first note replaces both.
    int lowest = 127, highest = 0;

    for (const auto& n : take.notes)
    {
        lowest = std::min (lowest, n.noteNumber);
        highest = std::max (highest, n.noteNumber);
    }

    // Two rows of room are added on each side within 0 to 127. Notes 60 to 64 give 58 to 66; a
    // lowest note of 1 gives 0, and a highest of 127 stays 127.
    const int lo = std::max (lowest, 2) - 2;
    return { lo, std::max (lo, std::min (highest, 125) + 2) };
}

bool ArrangeView::drawLiveMidiTake (juce::Graphics& g, int lane, te::InputDeviceInstance& input, double length, double now)
{
    using namespace arrange_capture_detail;
    auto* track = lane >= 0 && lane < laneTracks.size() ? laneTracks[lane] : nullptr;

    // The result tells drawLiveRecordingTakes whether the lane's take was found, not whether
    // something was painted. False makes it try the next input.
    if (track == nullptr || ! input.isRecording (track->itemID))
        return false;

    auto* take = livemidi::follow (input, track->itemID, now);

    if (take == nullptr)
        return false;

    const int x = timeToX (take->start, length);
    const int top = laneTop (lane);
    const juce::Rectangle<int> r (x, top + 2, std::max (timeToX (take->end, length) - x, 3), std::max (laneH (lane), 6) - 3);

    // The take exists but there is nothing to paint yet or nothing in view. True still ends the
    // search for this lane.
    if (! take->started || take->end - take->start < 0.01 || ! r.intersects (g.getClipBounds()))
        return true;

    auto* midiIn = dynamic_cast<te::MidiInputDevice*> (&input.owner);
    // A take that will be merged into existing material is filled at 45 % so that the clips
    // beneath show through. This applies only if a clip overlaps the take.
    const bool merging = midiIn != nullptr && midiIn->isMergingRecordings() && ! midiIn->isReplacingExistingClips()
                         && laneHasClipIn (*track, take->start, take->end);
    const auto base = clipLaneColour (lane);
    g.setColour (unselectedFill (base).withMultipliedAlpha (merging ? 0.45f : 1.0f));
    g.fillRect (r);

    // Notes are moved by the device's manual adjustment less the playback latency. With +10 ms and
    // 512 samples at 48000 Hz (10.67 ms) the shift is about -0.67 ms. The box itself is not moved.
    double shift = midiIn != nullptr ? midiIn->getManualAdjustmentMs() * 0.001 : 0.0;

    if (auto* context = edit.getTransport().getCurrentPlaybackContext(); context != nullptr && context->getNodePlayHead() != nullptr
                                                                            && context->getSampleRate() > 0.0)
        shift -= context->getLatencySamples() / context->getSampleRate();

    const auto [lo, hi] = liveNoteRows (*take);
    const double span = std::max (hi - lo, 1);
    const int inset = laneH (lane) > 23 ? 14 : 0;
    // A lane of 60 pixels gives a box of 57; less the inset of 14 and 4 more, 39 remain. Over a
    // span of 8 rows each note is 4.875 pixels high, within the limits of 3 and 8.
    const double usable = std::max (r.getHeight() - inset, 6) - 4;
    const auto rowH = (float) juce::jlimit (3.0, 8.0, usable / span);
    const auto lanesX = juce::Range<int> (4, 4 + std::max (getWidth() - 8, 0)).getIntersectionWith (
        { g.getClipBounds().getX(), g.getClipBounds().getRight() });
    g.setColour (clippaint::ink (base, false));

    for (const auto& n : take->notes)
    {
        // A held note reaches the playhead. If the playhead stands before the note's start, that
        // would give a negative length, so the end of the take is used.
        const double end = n.held ? (now < n.start ? take->end : now) : n.end;
        const auto left = (float) std::max (timeToX (n.start + shift, length), r.getX());
        const auto right = (float) std::min (timeToX (end + shift, length), r.getRight());

        if (right < (float) lanesX.getStart() || left > (float) lanesX.getEnd())
            continue;

        // Short notes are widened to 2.5 pixels, but not beyond the right edge of the box. A note
        // starting past that edge gets a negative width and is skipped below.
        const float width = std::min (std::max (right - left, 2.5f), (float) r.getRight() - left);

        if (width < 0.75f)
            continue;

        // The highest row lies at the top of the usable area and the lowest at its bottom. In rows
        // 58 to 66 with 39 pixels, note 62 is centred 19.5 pixels down.
        const auto y = (float) (r.getY() + inset + 2 + (1.0 - (n.noteNumber - lo) / span) * usable) - rowH / 2.0f;
        g.fillRoundedRectangle (left, y, width, rowH, 1.0f);
    }

    clippaint::takeBand (g, r, track->getName(), (edgesMet (lane, r, length) & 1) != 0);
    return true;
}

void ArrangeView::drawLiveRecordingTakes (juce::Graphics& g, double length)
{
    using namespace arrange_capture_detail;
    auto& transport = edit.getTransport();
    auto* context = transport.getCurrentPlaybackContext();

    if (! transport.isRecording() || context == nullptr)
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (scrollingLanes (*this));
    const auto bounds = g.getClipBounds();
    const auto inputs = context->getAllInputs();
    // Read once, so that all lanes in this paint end at the same playhead position.
    const double now = playheadSeconds();
    auto& thumbnails = edit.engine.getRecordingThumbnailManager();

    for (int lane = 0; lane < laneTracks.size(); ++lane)
    {
        auto* track = laneTracks[lane];

        if (track == nullptr)
            continue;

        for (auto* input : inputs)
        {
            if (input->isMidi())
            {
                // One take per lane: the first input found recording into the track is drawn, and
                // the rest are not asked.
                if (drawLiveMidiTake (g, lane, *input, length, now))
                    break;

                continue;
            }

            if (! input->isRecording (track->itemID))
                continue;

            const auto file = input->getRecordingFile (track->itemID);

            if (file == juce::File())
                continue;

            auto thumb = thumbnails.findThumbnailFor (file);

            if (thumb == nullptr)
                thumb = thumbnails.getThumbnailFor (file);

            if (thumb == nullptr || thumb->thumb == nullptr)
                continue;

            const double punch = thumb->punchInTime.inSeconds();
            double from = punch, to = now;

            if (now - punch < 0.01)
                continue;

            if (edit.isPunchEnabled())
            {
                const auto loop = transport.getLoopRange();
                // With punch on, the box covers only the part inside the loop range. Recording
                // from 7 s with a loop from 8 to 12 s and the playhead at 10 s gives a box from 8
                // to 10 s.
                from = std::max (punch, loop.getStart().inSeconds());
                to = std::min (loop.getEnd().inSeconds(), now);

                if (to - from < 0.01)
                    continue;
            }

            const int x = timeToX (from, length);
            const int top = laneTop (lane), h = laneH (lane);
            const int rightX = timeToX (to, length);
            const juce::Rectangle<int> r (x, top + 2, rightX - x < 4 ? 3 : rightX - x, h < 6 ? 2 : h - 3);

            if (! r.intersects (bounds))
                break;

            const auto base = clipLaneColour (lane);
            g.setColour (unselectedFill (base));
            g.fillRect (r);

            const double total = thumb->thumb->getTotalLength();
            // The wave band leaves more room at the top in tall lanes. A lane of 40 pixels gets a
            // band of 19 starting 17 down, one of 20 gets 11 starting 5 down, and below 10 there
            // is no wave.
            const int bandTop = top + (h < 24 ? 5 : 17);
            const int bandH = h < 24 ? (h < 10 ? 0 : h - 9) : h - 21;

            if (total > 0.0 && r.getWidth() > 5 && bandH > 1)
            {
                const int spanL = std::max (x + 2, bounds.getX());
                // The wave ends where the thumbnail's data ends, which may be short of the
                // playhead, instead of being stretched over the whole box.
                const int spanR = std::min ({ timeToX (punch + total, length), r.getRight() - 2, bounds.getRight() });

                if (spanR - spanL > 1)
                {
                    // Source time counts from the punch time, not from the left edge of the box.
                    // If the box was cut to start at 8 s and recording began at 7 s, the wave
                    // there is read from about 1 s.
                    const double t0 = std::max (xToTime (spanL, length) - punch, 0.0);
                    const double t1 = std::max (t0, xToTime (spanR, length) - punch);
                    g.setColour (clippaint::ink (base, false));
                    wavepaint::drawMonoEnvelope (g, *thumb->thumb, { spanL, bandTop, spanR - spanL, bandH }, t0, t1, 1.0f, nullptr, 0.0);
                }
            }

            clippaint::takeBand (g, r, track->getName(), (edgesMet (lane, r, length) & 1) != 0);
            break;
        }
    }
}

void ArrangeView::pollLiveMidiTakes()
{
    auto* context = edit.getTransport().getCurrentPlaybackContext();

    if (context == nullptr)
        return;

    const double now = playheadSeconds();
    const double length = std::max (viewLen, 1.0);
    const auto inputs = context->getAllInputs();

    for (int lane = 0; lane < laneTracks.size(); ++lane)
    {
        auto* track = laneTracks[lane];

        if (track == nullptr)
            continue;

        for (auto* input : inputs)
        {
            if (! input->isMidi() || ! input->isRecording (track->itemID))
                continue;

            auto* take = livemidi::follow (*input, track->itemID, now);

            if (take == nullptr)
                continue;

            const auto [lo, hi] = liveNoteRows (*take);
            // Only changes that move notes already painted matter here: the row range and the
            // start in milliseconds. A take that merely gets longer leaves the entry as it is. A
            // new entry is all zeros and hi is at least 2, so a take seen for the first time is
            // repainted.
            const std::array<int, 3> seen { lo, hi, (int) std::lround (take->start * 1000.0) };
            auto& entry = liveNoteCache[track->itemID.getRawID()];

            if (entry != seen)
            {
                entry = seen;
                const int x0 = timeToX (take->start, length) - 2;
                const int x1 = timeToX (take->end, length) + 2;
                const auto r = juce::Rectangle<int> (x0, laneTop (lane), std::max (x1 - x0, 4), laneH (lane)).getIntersection (getLocalBounds());

                if (! r.isEmpty())
                    repaintPart (r);
            }

            break;
        }
    }
}
