#include "LauncherSlotPlayer.h"

#include "../model/clips/MidiClip.h"
#include "../model/midi/MidiList.h"
#include "../model/midi/MidiNote.h"

#include <cmath>

namespace tracktion::engine
{

bool LauncherSlotPlayer::prepare (MidiClip& clip)
{
    handle = clip.getLaunchHandle();
    if (handle == nullptr)
        return false;

    // A loop plays [loopStart, loopEnd) of the content; a clip that does not loop plays its
    // content from its offset for its length.
    looping = clip.isLooping();
    double from = 0.0;

    if (looping)
    {
        auto loop = clip.getLoopRangeBeats();
        from = loop.getStart().inBeats();
        length = loop.getLength().inBeats();
    }
    else
    {
        from = clip.getOffsetInBeats().inBeats();
        length = clip.getEndBeat().inBeats() - clip.getStartBeat().inBeats();
    }

    auto gain = juce::Decibels::decibelsToGain (clip.getVolumeDb(), -1000.0f);
    auto channel = juce::jlimit (1, 16, clip.getSequence().getMidiChannel());
    notes.clear();

    for (auto* n : clip.getSequence().getNotes())
    {
        auto start = n->getStartBeat().inBeats() - from;
        if (n->isMute() || start < 0.0 || start >= length)
            continue;

        auto end = std::min (length, start + std::max (0.0, n->getLengthBeats().inBeats()));
        notes.push_back ({ start, std::max (end, start), channel, n->getNoteNumber(),
                           (juce::uint8) juce::jlimit (1, 127, juce::roundToInt ((float) n->getVelocity() * gain)) });
    }

    return true;
}

//==============================================================================
void LauncherSlotPlayer::advance (const SyncRange& r, int numSamples) noexcept
{
    range = r;
    pieceSamples = numSamples;
    fresh = true;
    advanced = handle != nullptr ? handle->advance (r) : LaunchHandle::Advance {};

    const auto split = advanced.splitAt ? sampleOf (advanced.splitAt->v.inBeats()) : 0;
    using S = LaunchHandle::SplitStatus;

    switch (advanced.status)
    {
        case S::notPlaying:             firstSounding.reset(); break;
        case S::playing:                firstSounding = finished ? std::nullopt : std::optional<int> (0); break;
        case S::stoppedThenPlaying:     firstSounding = split; break;
        case S::playingThenStopped:     firstSounding = (split > 0 && ! finished) ? std::optional<int> (0) : std::nullopt; break;
        case S::playingThenRestarted:   firstSounding = (split > 0 && ! finished) ? 0 : split; break;
    }
}

juce::int64 LauncherSlotPlayer::positionOf (double beat) const noexcept
{
    const auto m0 = range.start.monotonicBeat.v.inBeats(), m1 = range.end.monotonicBeat.v.inBeats();
    if (m1 <= m0 || pieceSamples <= 0)
        return 0;

    return (juce::int64) std::llround ((beat - m0) / (m1 - m0) * pieceSamples);
}

int LauncherSlotPlayer::sampleOf (double beat) const noexcept
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) pieceSamples, positionOf (beat));
}

void LauncherSlotPlayer::addEvents (double sampleRate, MidiMessageArray& out) noexcept
{
    if (handle == nullptr || ! fresh)
        return;

    fresh = false;
    const auto m0 = range.start.monotonicBeat.v.inBeats(), m1 = range.end.monotonicBeat.v.inBeats();
    const auto split = advanced.splitAt ? advanced.splitAt->v.inBeats() : m0;
    using S = LaunchHandle::SplitStatus;

    auto launch = [this] (double at)
    {
        launchedAt = at;
        finished = false;
    };

    switch (advanced.status)
    {
        case S::notPlaying:
            if (launchedAt)
                queueReleases (0);
            launchedAt.reset();
            break;

        case S::playing:
            if (! launchedAt)
            {
                // A graph built while the clip played picks it up where its handle is.
                auto played = handle->getPlayedMonotonicRange();
                launch (played ? played->getStart().inBeats() : m0);
            }
            emitSpan (m0, m1);
            break;

        case S::stoppedThenPlaying:
            launch (split);
            emitSpan (split, m1);
            break;

        case S::playingThenStopped:
            if (launchedAt)
                emitSpan (m0, split);
            queueReleases (sampleOf (split));
            launchedAt.reset();
            break;

        case S::playingThenRestarted:
            if (launchedAt)
                emitSpan (m0, split);
            queueReleases (sampleOf (split));
            launch (split);
            emitSpan (split, m1);
            break;
    }

    flush (sampleRate, out);
}

void LauncherSlotPlayer::emitSpan (double from, double to) noexcept
{
    if (! launchedAt || finished || length <= 0.0 || to <= from)
        return;

    const auto base = *launchedAt;
    auto a = from - base, b = to - base;
    // Events are placed by their sample: one whose beat rounds to the span's end belongs to
    // the next span, whatever the beats' last bits say.
    const auto firstSample = positionOf (from);
    auto inSpan = [&] (double relativeBeat, juce::int64 endSample)
    {
        auto p = positionOf (base + relativeBeat);
        return p >= firstSample && p < endSample;
    };

    if (! looping && positionOf (base + length) <= positionOf (to))
    {
        b = length;
        finished = true;
    }
    const auto endSample = finished ? positionOf (base + length) : positionOf (to);

    // Notes of the loop pass before the one the span starts in may end inside it.
    auto firstPass = std::max (0.0, std::floor (a / length) - 1.0);
    auto lastPass = looping ? std::floor (b / length) : 0.0;

    for (auto k = firstPass; k <= lastPass; k += 1.0)
        for (auto& n : notes)
        {
            auto on = k * length + n.start, off = k * length + n.end;
            auto& held = sounding[(size_t) (n.channel - 1)];

            if (inSpan (off, endSample) && held[(size_t) n.note] && off > on)
            {
                push (sampleOf (base + off), false, juce::MidiMessage::noteOff (n.channel, n.note));
                held.reset ((size_t) n.note);
            }

            if (inSpan (on, endSample))
            {
                if (held[(size_t) n.note])
                    push (sampleOf (base + on), false, juce::MidiMessage::noteOff (n.channel, n.note));
                push (sampleOf (base + on), true, juce::MidiMessage::noteOn (n.channel, n.note, n.velocity));
                held.set ((size_t) n.note);
            }
        }

    if (finished)
    {
        // A clip that plays once ends its notes at its end and reports stopped.
        queueReleases (sampleOf (base + length));
        if (! handle->getQueuedStatus())
            handle->stop (std::nullopt);
    }
}

void LauncherSlotPlayer::queueReleases (int sample) noexcept
{
    for (int ch = 0; ch < 16; ++ch)
        if (sounding[(size_t) ch].any())
            for (int note = 0; note < 128; ++note)
                if (sounding[(size_t) ch][(size_t) note])
                    push (sample, false, juce::MidiMessage::noteOff (ch + 1, note));

    for (auto& s : sounding)
        s.reset();
}

void LauncherSlotPlayer::releaseAll (int sample, double sampleRate, MidiMessageArray& out) noexcept
{
    queueReleases (sample);
    launchedAt.reset();
    flush (sampleRate, out);
}

void LauncherSlotPlayer::push (int sample, bool isOn, const juce::MidiMessage& m) noexcept
{
    if (numPending >= (int) pending.size())
        return;

    // Kept in time order, note-offs before note-ons on one sample (insertion: stable, and
    // no allocation).
    int i = numPending++;
    sample = std::max (0, sample);
    auto before = [&] (const Pending& p) { return sample < p.sample || (sample == p.sample && ! isOn && p.isOn); };

    while (i > 0 && before (pending[(size_t) i - 1]))
    {
        pending[(size_t) i] = pending[(size_t) i - 1];
        --i;
    }

    pending[(size_t) i] = { sample, isOn, m };
}

void LauncherSlotPlayer::flush (double sampleRate, MidiMessageArray& out) noexcept
{
    // An event whose beat rounds to the piece's end belongs to the next piece's first
    // sample: it is kept for it.
    int carried = 0;
    for (int i = 0; i < numPending; ++i)
    {
        auto& p = pending[(size_t) i];
        if (p.sample < pieceSamples)
            out.addMidiMessage (p.message, p.sample / sampleRate);
        else
            pending[(size_t) carried++] = { 0, p.isOn, p.message };
    }

    numPending = carried;
}

} // namespace tracktion::engine
