#include "LauncherSlotPlayer.h"

#include "AudioClipPlayer.h"
#include "TrackMidiSequence.h"
#include "../model/clips/AudioClipBase.h"
#include "../model/clips/MidiClip.h"
#include "../model/midi/MidiControllerEvent.h"
#include "../model/midi/MidiList.h"
#include "../model/midi/MidiNote.h"

#include <cmath>

namespace tracktion::engine
{

LauncherSlotPlayer::LauncherSlotPlayer() = default;
LauncherSlotPlayer::~LauncherSlotPlayer() = default;
LauncherSlotPlayer::LauncherSlotPlayer (LauncherSlotPlayer&&) noexcept = default;
LauncherSlotPlayer& LauncherSlotPlayer::operator= (LauncherSlotPlayer&&) noexcept = default;

bool LauncherSlotPlayer::prepare (Clip& clip, int slotIndex, AudioFileCache& cache, double sampleRate)
{
    handle = clip.getLaunchHandle();
    if (handle == nullptr)
        return false;

    slot = slotIndex;

    // A loop plays [loopStart, loopEnd) of the content; a clip that does not loop plays its
    // content from its offset for its length.
    looping = clip.isLooping();
    length = looping ? clip.getLoopRangeBeats().getLength().inBeats()
                     : clip.getEndBeat().inBeats() - clip.getStartBeat().inBeats();

    if (auto* midi = dynamic_cast<MidiClip*> (&clip))
        prepareMidi (*midi);
    else if (auto* wave = dynamic_cast<AudioClipBase*> (&clip))
        prepareAudio (*wave, cache, sampleRate);

    numFollowActions = 0;
    followAfter = 0.0;
    followActions.clear();
    pending.resize ((size_t) launcher_rules::maxSlotEventsPerPiece);
    numPending = 0;

    if (auto* follow = clip.getFollowActions())
    {
        for (auto& a : follow->getActions())
            if (numFollowActions++ < launcher_rules::maxFollowActionsPerClip)
                followActions.push_back (a);

        numFollowActions = (int) followActions.size();
        followAfter = std::max (0.0, follow->getDuration (BeatDuration::fromBeats (length)).inBeats());
    }

    return true;
}

void LauncherSlotPlayer::prepareMidi (MidiClip& clip)
{
    const auto from = looping ? clip.getLoopRangeBeats().getStart().inBeats() : clip.getOffsetInBeats().inBeats();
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

    // Controllers, pitch bend, pressure and program changes inside the played range, sent at
    // their beats on every pass as the arrangement sends them.
    controllers.clear();
    for (auto* e : clip.getSequence().getControllerEvents())
    {
        auto beat = e->getBeatPosition().inBeats() - from;
        if (beat < 0.0 || beat >= length)
            continue;

        if (auto m = TrackMidiSequence::createControllerMessage (*e, channel))
            controllers.push_back ({ beat, *m });
    }

    std::stable_sort (controllers.begin(), controllers.end(),
                      [] (const Controller& a, const Controller& b) { return a.beat < b.beat; });
}

void LauncherSlotPlayer::prepareAudio (AudioClipBase& clip, AudioFileCache& cache, double sampleRate)
{
    // A pad always plays warped to the song: with auto-tempo off it is silent, not played
    // at the file's own speed.
    audio.reset();
    if (! clip.autoTempo.get())
        return;

    audio = std::make_unique<AudioClipPlayer> ();
    if (! audio->prepare (clip, cache, sampleRate, AudioClipPlayer::Use::launcherSlot))
    {
        audio.reset();
        return;
    }

    // The launch decides where it ends: a one-shot pad's span ends on its last beat.
    audio->playEndlessly();
    audioClipStart = audio->getStartSample();
}

//==============================================================================
void LauncherSlotPlayer::advance (const SyncRange& r, int numSamples) noexcept
{
    // A clip that neither plays nor waits, with nothing asked of its handle and no event
    // carried over, has nothing to do in this piece.
    if (! launchedAt && ! followDue && numPending == 0 && (handle == nullptr || handle->isIdle()))
    {
        numSpans = 0;
        releaseAt.reset();
        firstSounding = -1;
        fresh = false;
        return;
    }

    range = r;
    pieceSamples = numSamples;
    pieceStartBeat = r.start.monotonicBeat.v.inBeats();
    const auto pieceBeats = r.end.monotonicBeat.v.inBeats() - pieceStartBeat;
    samplesPerBeat = pieceBeats > 0.0 ? numSamples / pieceBeats : 0.0;
    fresh = true;
    numSpans = 0;
    releaseAt.reset();
    releaseAfter = 0;
    firstSounding = -1;
    lastSounding = 0;

    if (handle == nullptr)
        return;

    const auto advanced = handle->advance (r);
    const auto m0 = r.start.monotonicBeat.v.inBeats(), m1 = r.end.monotonicBeat.v.inBeats();
    const auto split = advanced.splitAt ? advanced.splitAt->v.inBeats() : m0;
    using S = LaunchHandle::SplitStatus;

    auto end = [this] (double at)
    {
        addRelease (at);
        launchedAt.reset();
        // A clip that played once to its end still carries out its follow action on its beat.
        if (! endedByItself)
            followDue.reset();
        endedByItself = false;
    };

    switch (advanced.status)
    {
        case S::notPlaying:
            if (launchedAt)
                end (m0);
            break;

        case S::playing:
            if (! launchedAt)
            {
                // A graph built while the clip played picks it up where its handle is.
                auto played = handle->getPlayedMonotonicRange();
                startLaunch (played ? std::min (m0, played->getStart().inBeats()) : m0, m0);
            }
            addSpan (m0, m1);
            break;

        case S::stoppedThenPlaying:
            // An overdue launch (split before the piece) sounds from the piece's start.
            startLaunch (split, m0);
            addSpan (std::max (split, m0), m1);
            break;

        case S::playingThenStopped:
            if (launchedAt)
                addSpan (m0, split);
            end (split);
            break;

        case S::playingThenRestarted:
            if (launchedAt)
                addSpan (m0, std::max (split, m0));
            addRelease (std::max (split, m0));
            startLaunch (split, m0);
            addSpan (std::max (split, m0), m1);
            break;
    }

    // A clip that plays once reports stopped from its end, unless something is queued for
    // it (its follow action, a restart).
    if (launchedAt && finished && ! handle->getQueuedStatus())
    {
        endedByItself = true;
        handle->stop (std::nullopt);
    }

    findSoundingSamples();
}

void LauncherSlotPlayer::findSoundingSamples() noexcept
{
    for (int i = 0; i < numSpans; ++i)
        if (auto& sp = spans[(size_t) i]; sampleOf (sp.to) > sampleOf (sp.from))
        {
            if (firstSounding < 0)
                firstSounding = sampleOf (sp.from);
            lastSounding = sampleOf (sp.to);
        }
}

void LauncherSlotPlayer::startLaunch (double at, double pieceStart) noexcept
{
    launchedAt = at;
    finished = false;
    endedByItself = false;
    followDue.reset();
    if (followAfter > 0.0 && numFollowActions > 0)
        followDue = at + followAfter;

    // The audio's timeline runs from the clip's start at the launch.
    audioNext = audioClipStart + (at < pieceStart ? (juce::int64) std::llround ((pieceStart - at) * samplesPerBeat) : 0);
}

void LauncherSlotPlayer::addSpan (double from, double to) noexcept
{
    if (! launchedAt || finished || length <= 0.0 || numSpans >= (int) spans.size())
        return;

    Span span { from, to, *launchedAt, false, audioNext };

    if (! looping && positionOf (span.base + length) <= positionOf (to))
    {
        span.to = std::max (from, span.base + length);
        span.ends = true;
        finished = true;
    }

    audioNext += sampleOf (span.to) - sampleOf (span.from);

    if (span.ends || positionOf (span.to) > positionOf (span.from))
        spans[(size_t) numSpans++] = span;
}

void LauncherSlotPlayer::addRelease (double at) noexcept
{
    releaseAt = sampleOf (at);
    releaseAfter = numSpans;
}


bool LauncherSlotPlayer::isPlayingOrQueued() const noexcept
{
    return handle != nullptr && (handle->getPlayingStatus() == LaunchHandle::PlayState::playing
                                  || handle->getQueuedStatus().has_value());
}

juce::int64 LauncherSlotPlayer::positionOf (double beat) const noexcept
{
    return (juce::int64) std::llround ((beat - pieceStartBeat) * samplesPerBeat);
}

int LauncherSlotPlayer::sampleOf (double beat) const noexcept
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) pieceSamples, positionOf (beat));
}

//==============================================================================
std::optional<double> LauncherSlotPlayer::takeFollowDue (double pieceStart, double pieceEnd) noexcept
{
    if (! followDue || *followDue >= pieceEnd || handle == nullptr)
        return std::nullopt;

    const auto due = *followDue;
    followDue.reset();

    // A stop queued on or before the follow-action beat wins; so does one asked, at once or
    // for such a beat, of a clip that played once to its end and waits for that beat.
    if (handle->getQueuedStatus() == LaunchHandle::QueueState::stopQueued)
        if (auto at = handle->getQueuedEventPosition(); at && at->v.inBeats() <= due)
            return std::nullopt;

    if (! launchedAt)
        if (auto asked = handle->takeStopAskedWhileStopped(); asked && (! asked->at || asked->at->v.inBeats() <= due))
            return std::nullopt;

    return std::max (due, pieceStart);
}

std::optional<FollowAction> LauncherSlotPlayer::chooseFollowAction (double random01) const noexcept
{
    return FollowActions::chooseFrom (followActions.data(), numFollowActions, random01);
}

//==============================================================================
void LauncherSlotPlayer::addEvents (double sampleRate, MidiMessageArray& out) noexcept
{
    if (handle == nullptr || ! fresh)
        return;

    fresh = false;

    for (int i = 0; i <= numSpans; ++i)
    {
        if (releaseAt && releaseAfter == i)
            queueReleases (*releaseAt);

        if (i < numSpans)
            emitSpan (spans[(size_t) i]);
    }

    flush (sampleRate, out);
}

void LauncherSlotPlayer::renderAudio (juce::AudioBuffer<float>& block) noexcept
{
    if (audio == nullptr)
        return;

    for (int i = 0; i < numSpans; ++i)
        renderAudioSpan (spans[(size_t) i], block);
}

void LauncherSlotPlayer::renderAudioSpan (const Span& sp, juce::AudioBuffer<float>& block) noexcept
{
    const auto from = sampleOf (sp.from), to = std::min (sampleOf (sp.to), block.getNumSamples());
    if (to <= from)
        return;

    // The song's beats place the sound: each sample's beat since the launch, whatever the
    // tempo does. A loop's pass starts on the sample of its wrap, the stretcher started
    // afresh there as at the launch, so every pass begins exactly where the launch did.
    const auto m0 = range.start.monotonicBeat.v.inBeats(), m1 = range.end.monotonicBeat.v.inBeats();
    const auto beatsPerSample = pieceSamples > 0 ? (m1 - m0) / pieceSamples : 0.0;
    const auto passStart = [this, &sp] (double pass) { return positionOf (sp.base + pass * length); };

    for (int s = from; s < to;)
    {
        auto pass = looping ? std::floor ((m0 + s * beatsPerSample - sp.base) / length) : 0.0;
        if (looping)
        {
            if (passStart (pass + 1.0) <= s)
                pass += 1.0;
            else if (pass > 0.0 && passStart (pass) > s)
                pass -= 1.0;
        }

        const auto startsPass = passStart (pass) == s;
        const auto beats = startsPass ? pass * length : m0 + s * beatsPerSample - sp.base;
        const auto until = looping ? (int) juce::jlimit ((juce::int64) s + 1, (juce::int64) to, passStart (pass + 1.0)) : to;
        const auto timeline = sp.audioStart + (s - from);

        audio->followBeats (timeline, beats, beatsPerSample, startsPass);
        float* channels[2] = { block.getWritePointer (0, s), block.getWritePointer (1, s) };
        juce::AudioBuffer<float> part (channels, 2, until - s);
        audio->renderAdding (timeline, until - s, part);
        s = until;
    }
}

void LauncherSlotPlayer::emitSpan (const Span& span) noexcept
{
    if (length <= 0.0 || (notes.empty() && controllers.empty()))
    {
        if (span.ends)
            queueReleases (sampleOf (span.to));
        return;
    }

    const auto base = span.base;
    auto a = span.from - base, b = span.to - base;
    // Events are placed by their sample: one whose beat rounds to the span's end belongs to
    // the next span, whatever the beats' last bits say.
    const auto firstSample = positionOf (span.from);
    const auto endSample = positionOf (span.to);
    auto inSpan = [&] (double relativeBeat)
    {
        auto p = positionOf (base + relativeBeat);
        return p >= firstSample && p < endSample;
    };

    // Notes of the loop pass before the one the span starts in may end inside it.
    auto firstPass = std::max (0.0, std::floor (a / length) - 1.0);
    auto lastPass = looping ? std::floor (b / length) : 0.0;

    for (auto k = firstPass; k <= lastPass; k += 1.0)
        for (auto& n : notes)
        {
            auto on = k * length + n.start, off = k * length + n.end;
            auto& held = sounding[(size_t) (n.channel - 1)];

            if (inSpan (off) && held[(size_t) n.note] && off > on)
            {
                push (sampleOf (base + off), Order::noteOff, juce::MidiMessage::noteOff (n.channel, n.note));
                held.reset ((size_t) n.note);
            }

            if (inSpan (on))
            {
                if (held[(size_t) n.note])
                    push (sampleOf (base + on), Order::noteOff, juce::MidiMessage::noteOff (n.channel, n.note));
                push (sampleOf (base + on), Order::noteOn, juce::MidiMessage::noteOn (n.channel, n.note, n.velocity));
                held.set ((size_t) n.note);
            }
        }

    for (auto k = std::max (0.0, std::floor (a / length)); k <= lastPass; k += 1.0)
        for (auto& c : controllers)
            if (auto at = k * length + c.beat; inSpan (at))
                push (sampleOf (base + at), Order::controller, c.message);

    // A clip that plays once ends its notes at its end.
    if (span.ends)
        queueReleases (sampleOf (span.to));
}

void LauncherSlotPlayer::queueReleases (int sample) noexcept
{
    for (int ch = 0; ch < 16; ++ch)
        if (sounding[(size_t) ch].any())
            for (int note = 0; note < 128; ++note)
                if (sounding[(size_t) ch][(size_t) note])
                    push (sample, Order::noteOff, juce::MidiMessage::noteOff (ch + 1, note));

    for (auto& s : sounding)
        s.reset();
}

void LauncherSlotPlayer::endNotesAtStop (MidiMessageArray& out) noexcept
{
    // Of the events carried over, only note-offs still go out; then every held note ends.
    int kept = 0;
    for (int i = 0; i < numPending; ++i)
        if (pending[(size_t) i].order == Order::noteOff)
            pending[(size_t) kept++] = pending[(size_t) i];

    numPending = kept;
    queueReleases (0);

    for (int i = 0; i < numPending; ++i)
        out.addMidiMessage (pending[(size_t) i].message, 0.0);

    numPending = 0;
    numSpans = 0;
    releaseAt.reset();
    firstSounding = -1;
    fresh = false;
}

void LauncherSlotPlayer::push (int sample, Order order, const juce::MidiMessage& m) noexcept
{
    if (numPending >= (int) pending.size())
        return;

    // Kept in time order, and on one sample note-offs, controllers, then note-ons
    // (insertion: stable, and no allocation).
    int i = numPending++;
    sample = std::max (0, sample);
    auto before = [&] (const Pending& p) { return sample < p.sample || (sample == p.sample && order < p.order); };

    while (i > 0 && before (pending[(size_t) i - 1]))
    {
        pending[(size_t) i] = pending[(size_t) i - 1];
        --i;
    }

    pending[(size_t) i] = { sample, order, m };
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
            pending[(size_t) carried++] = { 0, p.order, p.message };
    }

    numPending = carried;
}

//==============================================================================
std::optional<int> launcherFollowTarget (FollowAction action, int current, int numFilled, double random01) noexcept
{
    if (numFilled <= 0 || current < 0 || current >= numFilled)
        return std::nullopt;

    const auto pick = [random01] (int n) { return juce::jlimit (0, n - 1, (int) (random01 * n)); };
    using A = FollowAction;

    switch (action)
    {
        case A::trackNext:     case A::trackRoundRobin:
        case A::currentGroupNext: case A::currentGroupRoundRobin:
            return (current + 1) % numFilled;

        case A::trackPrevious: case A::currentGroupPrevious:
            return (current + numFilled - 1) % numFilled;

        case A::trackFirst:    case A::currentGroupFirst:
            return 0;

        case A::trackLast:     case A::currentGroupLast:
            return numFilled - 1;

        case A::trackAny:      case A::currentGroupAny:
            return pick (numFilled);

        case A::trackOther:    case A::currentGroupOther:
        {
            if (numFilled == 1)
                return current;
            auto other = pick (numFilled - 1);
            return other >= current ? other + 1 : other;
        }

        case A::none: case A::globalStop: case A::globalReturnToArrangement: case A::globalPlayAgain:
        case A::previousGroupFirst: case A::previousGroupLast: case A::previousGroupAny:
        case A::nextGroupFirst: case A::nextGroupLast: case A::nextGroupAny:
        case A::otherGroupFirst: case A::otherGroupLast: case A::otherGroupAny:
            break;
    }

    return std::nullopt;
}

} // namespace tracktion::engine
