// The arpeggiator's audio side: its note tables, its clock and the step scheduler.
#include "ArpPlugin.h"
#include "ArpPattern.h"

#include "engine/model/Edit.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/tempo/TempoFeed.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tracktion::engine
{
namespace
{
    /** Ends that lie this close before a block's end belong to the next block (a tenth of
        a microbeat: far below one sample at any tempo, far above rounding). */
    constexpr double blockEdgeBeats = 1.0e-7;

    /** Every note-off the arpeggiator may send, made once for all its instances: the notes
        of a chord are copied from here into the block's list. */
    struct ArpNoteOffTable
    {
        ArpNoteOffTable()
        {
            for (int channel = 0; channel < 16; ++channel)
                for (int note = 0; note < 128; ++note)
                    messages[channel][note].message = juce::MidiMessage::noteOff (channel + 1, note);
        }

        MidiMessageArray::Message messages[16][128];
    };

    const ArpNoteOffTable& arpNoteOffs()
    {
        static const ArpNoteOffTable table;
        return table;
    }

    /** std::round for a value of zero or more, without the library call. */
    int arpRoundPositive (double x) noexcept
    {
        auto whole = (int) x;
        return x - whole >= 0.5 ? whole + 1 : whole;
    }

    /** std::floor and std::ceil of a value that fits an int64_t, as that integer, without
        the library calls: a double's whole part converts exactly. */
    int64_t arpFloorToInt (double x) noexcept
    {
        auto whole = (int64_t) x;
        return (double) whole > x ? whole - 1 : whole;
    }

    int64_t arpCeilToInt (double x) noexcept
    {
        auto whole = (int64_t) x;
        return (double) whole < x ? whole + 1 : whole;
    }

    /** Orders a block's messages by time, equal times keeping their order, without the
        temporary buffer a library stable sort may take. */
    void arpSortByTime (juce::Array<MidiMessageArray::Message>& messages) noexcept
    {
        auto* data = messages.getRawDataPointer();
        for (int i = 1; i < messages.size(); ++i)
        {
            int j = i;
            while (j > 0 && data[j - 1].timeSeconds > data[j].timeSeconds)
            {
                std::swap (data[j - 1], data[j]);
                --j;
            }
        }
    }
}

void ArpPlugin::initialise (const PluginInitialisationInfo& info)
{
    sampleRate = info.sampleRate;

    auto position = edit.getTransport().getPosition();
    setSongTempo (edit.tempoSequence.getBpmAt (position), edit.tempoSequence.getTimeSigAt (position).getNumerator());
    barBeats = getSongBeatsPerBar();
    refreshAudioCopy();
    arpNoteOffs();   // made here, not on the audio thread

    // Every message of a block may need to be kept: the set-aside store holds as many as
    // the engine's block list does, so no pass-through note-off is ever lost.
    storeCapacity = constants::blockMidiMessageCapacity;
    outputMessages.ensureStorageAllocated (storeCapacity);
    passedOffs.ensureStorageAllocated (constants::blockMidiMessageCapacity);

    writeChordSounding();
    for (auto& s : sounding)
        if (s.active)
            flushRequested = true;

    ++heldWrites;
    for (auto& h : heldNotes)
        h = {};

    clearHeldAndKeys();
    arrivalCounter = 0;
    retrigOriginBeat = 0;
    lastEditTime = -1e18;
    lastBeat = -1e18;
    freeClockBeat = 0;
    lastClockWasTempoMap = true;
    wasPlaying = false;
}

void ArpPlugin::clearHeldAndKeys()
{
    ++heldWrites;
    for (auto& h : heldNotes)
        h = {};
    for (auto& row : keyDown)
        std::fill (std::begin (row), std::end (row), false);
    for (auto& row : consumed)
        std::fill (std::begin (row), std::end (row), false);
    keysDown = 0;
    latchReleasePending = false;
}

bool ArpPlugin::noteOn (int note, int channel, int velocity, bool holdOn)
{
    ++heldWrites;
    note = juce::jlimit (0, 127, note);
    channel = juce::jlimit (1, 16, channel);

    auto findHeld = [&]() -> HeldNote* {
        for (auto& h : heldNotes)
            if (h.held && h.note == note && h.channel == channel)
                return &h;
        return nullptr;
    };

    if (keyDown[channel - 1][note])
    {
        if (auto* h = findHeld())
            h->velocity = juce::jmax (1, velocity);
        return false;
    }

    if (holdOn && keysDown == 0)
        for (auto& h : heldNotes)
            h = {};

    keyDown[channel - 1][note] = true;
    ++keysDown;

    if (auto* h = findHeld())
    {
        h->velocity = juce::jmax (1, velocity);
        return true;
    }

    for (auto& h : heldNotes)
        if (! h.held)
        {
            h = { note, channel, juce::jmax (1, velocity), arrivalCounter++, true };
            break;
        }

    return true;
}

void ArpPlugin::noteOff (int note, int channel, bool holdOn)
{
    ++heldWrites;
    note = juce::jlimit (0, 127, note);
    channel = juce::jlimit (1, 16, channel);

    if (keyDown[channel - 1][note])
    {
        keyDown[channel - 1][note] = false;
        keysDown = juce::jmax (0, keysDown - 1);
    }

    if (! holdOn)
        for (auto& h : heldNotes)
            if (h.held && h.note == note && h.channel == channel)
                h = {};

    if (latchReleasePending && keysDown == 0)
    {
        for (auto& h : heldNotes)
            h = {};
        latchReleasePending = false;
    }
}

void ArpPlugin::updateLatchRelease (bool holdOn)
{
    if (holdOn)
        latchReleasePending = false;
    else if (holdLastBlock)
        latchReleasePending = true;

    holdLastBlock = holdOn;

    if (latchReleasePending && keysDown == 0)
    {
        ++heldWrites;
        for (auto& h : heldNotes)
            h = {};
        latchReleasePending = false;
    }
}

int ArpPlugin::buildPool (int style, int* pitches, int* channels, int* velocities)
{
    HeldNote sorted[maxHeld];
    int count = 0;

    for (auto& h : heldNotes)
    {
        if (! h.held)
            continue;

        bool taken = false;
        for (int i = 0; i < count && ! taken; ++i)
            taken = sorted[i].note == h.note;

        if (! taken)
            sorted[count++] = h;
    }

    const bool byArrival = style == arppat::played;
    for (int i = 1; i < count; ++i)
    {
        auto item = sorted[i];
        int j = i - 1;
        for (; j >= 0 && (byArrival ? sorted[j].order > item.order : sorted[j].note > item.note); --j)
            sorted[j + 1] = sorted[j];
        sorted[j + 1] = item;
    }

    int notes[maxHeld], sources[arppat::maxPool];
    for (int i = 0; i < count; ++i)
        notes[i] = sorted[i].note;

    auto size = arppat::stackPool (notes, count, audio.octaves.load (std::memory_order_relaxed),
                                   audio.shift.load (std::memory_order_relaxed), audio.scale.load (std::memory_order_relaxed),
                                   audio.key.load (std::memory_order_relaxed), pitches, sources, arppat::maxPool);

    for (int i = 0; i < size; ++i)
    {
        channels[i] = sorted[sources[i]].channel;
        velocities[i] = sorted[sources[i]].velocity;
    }

    return size;
}

bool ArpPlugin::sameHeld (const HeldNote* a, const HeldNote* b) noexcept
{
    for (int i = 0; i < maxHeld; ++i)
        if (a[i].held != b[i].held || (a[i].held && (a[i].note != b[i].note || a[i].channel != b[i].channel
                                                     || a[i].velocity != b[i].velocity || a[i].order != b[i].order)))
            return false;

    return true;
}

void ArpPlugin::noteSoundingStarted (double endBeat) noexcept
{
    earliestEndBeat = soundingCount == 0 ? endBeat : juce::jmin (earliestEndBeat, endBeat);
    ++soundingCount;
    soundingChanged = true;
}

int ArpPlugin::currentPool (int style)
{
    static_assert (maxPoolNotes == arppat::maxPool, "the kept pool holds a whole pool");
    constexpr auto relaxed = std::memory_order_relaxed;
    const int settings[5] { style == arppat::played ? 1 : 0, audio.octaves.load (relaxed), audio.shift.load (relaxed),
                            audio.scale.load (relaxed), audio.key.load (relaxed) };

    // The held table is compared only when something wrote to it since the pool was made.
    const bool heldAsPooled = heldWrites == poolHeldWrites || sameHeld (heldNotes, poolHeld);
    poolHeldWrites = heldWrites;

    if (! poolValid || ! std::equal (std::begin (settings), std::end (settings), std::begin (poolSettings))
        || ! heldAsPooled)
    {
        // A chord the table does not hold yet is written from the pool before it changes.
        writeChordSounding();
        poolCount = buildPool (style, poolPitches, poolChannels, poolVelocities);

        const auto& noteOffs = arpNoteOffs();
        for (int i = 0; i < poolCount; ++i)
        {
            poolNoteOns[i].message = juce::MidiMessage::noteOn (poolChannels[i], poolPitches[i],
                                                                (juce::uint8) juce::jlimit (1, 127, poolVelocities[i]));
            poolNoteOffs[i] = noteOffs.messages[juce::jlimit (1, 16, poolChannels[i]) - 1][poolPitches[i] & 127];
        }
        ++poolBuilds;
        std::copy (std::begin (settings), std::end (settings), std::begin (poolSettings));
        std::copy (std::begin (heldNotes), std::end (heldNotes), std::begin (poolHeld));
        poolValid = true;
    }

    return poolCount;
}

void ArpPlugin::publishHeld() noexcept
{
    const bool heldAsPublished = heldWrites == publishedHeldWrites || sameHeld (heldNotes, publishedHeldCopy);
    publishedHeldWrites = heldWrites;

    if (publishedOnce && ! soundingChanged && heldAsPublished)
        return;

    // Only the sounding notes changed: the held notes published last are in place.
    const bool writeHeld = ! (publishedOnce && heldAsPublished);
    publishedOnce = true;
    soundingChanged = false;

    HeldNote ordered[maxHeld];
    int count = 0;
    if (writeHeld)
    {
        std::copy (std::begin (heldNotes), std::end (heldNotes), std::begin (publishedHeldCopy));

        for (auto& h : heldNotes)
            if (h.held)
                ordered[count++] = h;

        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && ordered[j - 1].order > ordered[j].order; --j)
                std::swap (ordered[j - 1], ordered[j]);
    }

    constexpr auto relaxed = std::memory_order_relaxed;
    auto seq = heldSequence.load (relaxed);
    heldSequence.store (seq + 1, relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    if (writeHeld)
    {
        for (int i = 0; i < count; ++i)
            publishedHeld[i].store (ordered[i].note, relaxed);
        publishedHeldCount.store (count, relaxed);
    }

    int sounds = 0;
    if (chordSounding && publishedChord && publishedChordBuild == chordPoolBuild)
    {
        // The same chord as the last list written: its notes are in place.
        sounds = soundingCount;
    }
    else
    {
        writeChordSounding();
        for (int i = 0; i < soundingTop; ++i)
        {
            auto& s = sounding[i];
            if (! s.active)
                continue;

            publishedSoundingPitch[sounds].store (s.pitch, relaxed);
            publishedSoundingChannel[sounds++].store (s.channel, relaxed);
        }

        // An empty list writes no notes: the last ones written stay in place.
        if (sounds > 0)
        {
            publishedChord = chordSounding;
            publishedChordBuild = chordPoolBuild;
        }
    }
    publishedSounding.store (sounds, relaxed);

    std::atomic_thread_fence (std::memory_order_release);
    heldSequence.store (seq + 2, std::memory_order_release);
}

int ArpPlugin::readHeldNotes (int* notes, int maxNotes) const noexcept
{
    for (;;)
    {
        auto before = heldSequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;

        auto count = juce::jmin (maxNotes, publishedHeldCount.load (std::memory_order_relaxed));
        for (int i = 0; i < count; ++i)
            notes[i] = publishedHeld[i].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);
        if (heldSequence.load (std::memory_order_relaxed) == before)
            return count;
    }
}

int ArpPlugin::readSoundingNotes (int* pitches, int maxPitches, int* channels) const noexcept
{
    for (;;)
    {
        auto before = heldSequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            continue;

        auto count = juce::jmin (maxPitches, publishedSounding.load (std::memory_order_relaxed));
        for (int i = 0; i < count; ++i)
        {
            pitches[i] = publishedSoundingPitch[i].load (std::memory_order_relaxed);

            if (channels != nullptr)
                channels[i] = publishedSoundingChannel[i].load (std::memory_order_relaxed);
        }

        std::atomic_thread_fence (std::memory_order_acquire);
        if (heldSequence.load (std::memory_order_relaxed) == before)
            return count;
    }
}

double ArpPlugin::beatsOfTime (const tempo::Sequence& map, double seconds) noexcept
{
    // tempo::Sequence::toBeats, starting from the section the clock read last: the blocks
    // follow one another, so it nearly always still holds the time.
    const auto& sections = map.getSections();
    const auto count = sections.size();
    auto index = clockSection;

    if (! (index < count && sections[index].startTime <= seconds
           && (index + 1 == count || seconds < sections[index + 1].startTime)))
        index = clockSection = map.indexOfSectionAt (TimePosition::fromSeconds (seconds));

    const auto& s = sections[index];
    return s.startBeat + (seconds - s.startTime) * s.beatsPerSecond;
}

void ArpPlugin::barOfBeat (const tempo::Sequence& map, double beat) noexcept
{
    // time_sig_math::toBarsAndBeats, with the signature looked up only when the beat has
    // left the one found last: the signature in force is the last one starting at or
    // before the beat (give or take the epsilon), or the first one.
    const auto& sigs = map.getTimeSigs();
    const auto count = sigs.size();
    const double x = beat + constants::beatEpsilon;
    auto index = clockTimeSig;

    if (! (index < count && (index == 0 || sigs[index].startBeat <= x) && (index + 1 == count || x < sigs[index + 1].startBeat)))
    {
        auto it = std::upper_bound (sigs.begin(), sigs.end(), x, [] (double b, const auto& s) { return b < s.startBeat; });
        index = clockTimeSig = it == sigs.begin() ? 0 : (size_t) (std::prev (it) - sigs.begin());
    }

    // Where the bar starts only the bar retrigger asks: it is worked out then.
    const auto& s = sigs[index];
    barBeats = juce::jmax (1, s.numerator);
    barOfBeatAsked = { beat, s.startBeat, s.numerator };
    barFirstBeatPending = true;
}

double ArpPlugin::getBarFirstBeat() noexcept
{
    if (barFirstBeatPending)
    {
        const auto& a = barOfBeatAsked;
        const double rel = a.beat - a.sigStartBeat;
        const int barsIn = (int) std::floor ((rel + constants::beatEpsilon) / a.sigNumerator);
        barFirstBeat = a.beat - std::max (0.0, rel - barsIn * (double) a.sigNumerator);
        barFirstBeatPending = false;
    }

    return barFirstBeat;
}

double ArpPlugin::timeOfBeat (double beat) const noexcept
{
    return blockH + juce::jmin (blockG, juce::jmax ((beat - blockU) / blockBps, 0.0));
}

void ArpPlugin::addOutput (const BlockMidiMessage& m, double time) noexcept
{
    if (outputMessages.size() < storeCapacity)
    {
        noteOutputTime (time);
        outputMessages.add ({ m, time });
    }
}

void ArpPlugin::noteOutputTime (double time) noexcept
{
    outputOutOfOrder = outputOutOfOrder || time < lastOutputTime;
    lastOutputTime = time;
}

inline void ArpPlugin::appendMade (const MidiMessageArray::Message& made, double time) noexcept
{
    // Copied whole from a message made before the block (no byte-wise build just before
    // the copy reads it back), and stamped in place.
    if (outputMessages.size() < storeCapacity)
    {
        outputMessages.add (made);
        outputMessages.getReference (outputMessages.size() - 1).timeSeconds = time;
    }
}

void ArpPlugin::appendMadeRun (const MidiMessageArray::Message* made, int count, double time) noexcept
{
    // As many as there is room for: copied in one go into the room made at preparation,
    // then stamped.
    noteOutputTime (time);

    const int start = outputMessages.size();
    const int added = juce::jlimit (0, count, storeCapacity - start);

    if (added <= 0)
        return;

    outputMessages.addArray (made, added);

    auto* stamped = outputMessages.data() + start;
    for (int i = 0; i < added; ++i)
        stamped[i].timeSeconds = time;
}

void ArpPlugin::soundChord (int poolSize, double startTime, double endBeat) noexcept
{
    // Every note ended on this step before the chord: the pool takes the first slots. They
    // are written only when something reads them one by one (a chord that ends whole as it
    // started never is).
    jassert (soundingCount == 0 && poolSize <= maxSounding);
    appendMadeRun (poolNoteOns, poolSize, startTime);

    if (poolSize > 0)
    {
        chordUnwritten = true;
        earliestEndBeat = endBeat;
        soundingCount = poolSize;
        soundingTop = poolSize;
        soundingChanged = true;
        chordSounding = true;
        chordPoolBuild = poolBuilds;
        chordEndBeat = endBeat;
    }
}

void ArpPlugin::writeChordSounding() noexcept
{
    if (! chordUnwritten)
        return;

    chordUnwritten = false;
    for (int i = 0; i < soundingCount; ++i)
        sounding[i] = { poolPitches[i], poolChannels[i], chordEndBeat, true };
}

void ArpPlugin::addMadeOutput (const MidiMessageArray::Message& made, double time) noexcept
{
    if (outputMessages.size() < storeCapacity)
    {
        noteOutputTime (time);
        appendMade (made, time);
    }
}

void ArpPlugin::addNoteOutput (bool on, int channel, int pitch, int velocity, double time) noexcept
{
    // The bytes juce::MidiMessage::noteOn and noteOff make (a note-off has velocity 0),
    // built straight into the block's list: the arpeggiator's chords put hundreds of
    // notes into one block.
    if (outputMessages.size() < storeCapacity)
    {
        noteOutputTime (time);
        outputMessages.add ({ BlockMidiMessage ((on ? 0x90 : 0x80) | juce::jlimit (0, 15, channel - 1), pitch & 127,
                                                 on ? juce::jlimit (0, 127, velocity) : 0, 0.0),
                              time });
    }
}

void ArpPlugin::endSounding (bool all, double byBeat, double atTime)
{
    // Nothing sounds, or nothing ends by then: the table is not walked.
    if (soundingCount == 0 || (! all && earliestEndBeat > byBeat + 1e-9))
        return;

    // A chord sounded whole from the pool that is still current ends whole: its note-offs
    // are the pool's, in slot order.
    if (chordSounding && chordPoolBuild == poolBuilds && (all || chordEndBeat <= byBeat + 1e-9))
    {
        const auto time = atTime >= 0 ? atTime : timeOfBeat (juce::jmax (chordEndBeat, blockU));
        appendMadeRun (poolNoteOffs, soundingCount, time);

        if (chordUnwritten)
            chordUnwritten = false;
        else
            for (int i = 0; i < soundingCount; ++i)
                sounding[i].active = false;

        soundingChanged = true;
        soundingCount = 0;
        soundingTop = 0;
        earliestEndBeat = 0;
        chordSounding = false;
        return;
    }

    writeChordSounding();
    const auto& noteOffs = arpNoteOffs();
    int left = 0;
    double earliest = 0;
    // The notes of a chord end together: their time is worked out once.
    double lastEnd = 0, lastTime = atTime;
    bool timed = atTime >= 0;
    double orderedTime = std::numeric_limits<double>::quiet_NaN();   // the time the order was last checked for

    for (int i = 0; i < soundingTop; ++i)
    {
        auto& s = sounding[i];
        if (! s.active)
            continue;

        if (all || s.endBeat <= byBeat + 1e-9)
        {
            if (atTime < 0 && (! timed || s.endBeat != lastEnd))
            {
                lastEnd = s.endBeat;
                lastTime = timeOfBeat (juce::jmax (s.endBeat, blockU));
                timed = true;
            }

            if (lastTime != orderedTime)
            {
                noteOutputTime (lastTime);
                orderedTime = lastTime;
            }

            appendMade (noteOffs.messages[juce::jlimit (1, 16, s.channel) - 1][s.pitch & 127], lastTime);
            s.active = false;
            soundingChanged = true;
        }
        else
        {
            earliest = left == 0 ? s.endBeat : juce::jmin (earliest, s.endBeat);
            ++left;
        }
    }

    soundingCount = left;
    earliestEndBeat = earliest;
    chordSounding = false;
    if (left == 0)
        soundingTop = 0;
}

void ArpPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto* midi = rc.bufferForMidiMessages;
    if (midi == nullptr)
        return;

    constexpr auto relaxed = std::memory_order_relaxed;
    const bool holdOn = audio.hold.load (relaxed);
    const double h = rc.midiBufferOffset;
    const int n = rc.bufferNumSamples;

    outputMessages.clearQuick();
    outputOutOfOrder = false;
    lastOutputTime = -1.0e300;
    passedOffs.clearQuick();
    blockH = h;
    blockG = sampleRate > 0 ? juce::jmax ((n - 1) / sampleRate, 0.0) : 0.0;

    if (wasPlaying && ! rc.isPlaying)
    {
        clearHeldAndKeys();
        flushRequested = true;
        retrigOriginBeat = 0;
    }
    wasPlaying = rc.isPlaying;

    auto publish = [&] (int64_t step)
    {
        publishedStep.store (step, relaxed);
        publishHeld();
    };

    if (audio.bypassed.load (relaxed))
    {
        flushRequested = false;
        writeChordSounding();
        for (auto& s : sounding)
            if (s.active)
            {
                midi->addMidiMessage (juce::MidiMessage::noteOff (s.channel, s.pitch), h);
                s.active = false;
                soundingChanged = true;
            }
        soundingCount = 0;
        soundingTop = 0;
        chordSounding = false;

        if (midi->isAllNotesOff)
            clearHeldAndKeys();
        else
            for (auto& m : midi->messages)
            {
                auto& msg = m.message;
                if (msg.isNoteOn())
                {
                    consumed[juce::jlimit (1, 16, msg.getChannel()) - 1][msg.getNoteNumber()] = false;
                    if (noteOn (msg.getNoteNumber(), msg.getChannel(), msg.getVelocity(), holdOn) && keysDown == 1)
                        retrigOriginBeat = 0;
                }
                else if (msg.isNoteOff())
                {
                    consumed[juce::jlimit (1, 16, msg.getChannel()) - 1][msg.getNoteNumber()] = false;
                    noteOff (msg.getNoteNumber(), msg.getChannel(), holdOn);
                }
            }

        arpSortByTime (midi->messages);
        updateLatchRelease (holdOn);
        publish (-1);
        return;
    }

    // Clock.
    const double m = sampleRate > 0 ? n / sampleRate : 0.0;
    double bps = getSongBpm() / 60.0;
    double u, t;
    const double editTime = rc.editTime.getStart().inSeconds();
    const bool freeRunning = ! rc.isPlaying && std::abs (editTime - lastEditTime) <= 1e-9;

    if (freeRunning)
    {
        u = freeClockBeat;
        t = u + m * bps;
        freeClockBeat = t;
        lastBeat = t;
        barBeats = getSongBeatsPerBar();
    }
    else
    {
        lastEditTime = editTime;
        const bool mapped = tempoFeed->read ([&] (const tempo::Sequence& map)
        {
            u = beatsOfTime (map, editTime);
            barOfBeat (map, u);
            t = beatsOfTime (map, editTime + m);
        });

        if (! mapped)
        {
            // No map yet: the tempo and bar the session handed over.
            u = editTime * bps;
            t = u + m * bps;
            barBeats = getSongBeatsPerBar();
            barFirstBeat = std::floor (u / juce::jmax (barBeats, 1.0)) * juce::jmax (barBeats, 1.0);
            barFirstBeatPending = false;
        }

        freeClockBeat = t;

        if (m > 0 && t - u > 1e-12)
            bps = (t - u) / m;

        if (u < lastBeat - 1e-6)
        {
            flushRequested = true;
            retrigOriginBeat = u;
        }

        lastBeat = t;
    }

    if (lastClockWasTempoMap == freeRunning)
    {
        flushRequested = true;
        retrigOriginBeat = 0;
    }
    lastClockWasTempoMap = ! freeRunning;

    blockU = u;
    blockBps = bps > 0 ? bps : 2.0;

    const bool allOff = midi->isAllNotesOff;
    if (allOff)
    {
        clearHeldAndKeys();
        retrigOriginBeat = 0;
    }
    updateLatchRelease (holdOn);

    // Input: note-ons are swallowed into the held table; note-offs of keys we let through pass on.
    const int retrig = audio.retrig.load (relaxed);
    const double rate = audio.rateBeats.load (relaxed);

    for (auto& msg : midi->messages)
    {
        auto& mm = msg.message;
        if (mm.isNoteOn())
        {
            auto ch = juce::jlimit (1, 16, mm.getChannel());
            auto isNew = noteOn (mm.getNoteNumber(), ch, mm.getVelocity(), holdOn);
            consumed[ch - 1][mm.getNoteNumber()] = true;

            if (isNew && retrig == 1 && keysDown == 1 && rate > 0)
                retrigOriginBeat = u + juce::jmax (msg.timeSeconds - h, 0.0) * blockBps;
        }
        else if (mm.isNoteOff())
        {
            auto ch = juce::jlimit (1, 16, mm.getChannel());
            if (! consumed[ch - 1][mm.getNoteNumber()] && passedOffs.size() < storeCapacity)
                passedOffs.add ({ mm, msg.timeSeconds });

            consumed[ch - 1][mm.getNoteNumber()] = false;
            noteOff (mm.getNoteNumber(), ch, holdOn);
        }
        else
        {
            addOutput (mm, msg.timeSeconds);
        }
    }

    for (auto& p : passedOffs)
        addOutput (p.message, p.time);

    if (allOff || flushRequested)
    {
        endSounding (true, 0, h);
        flushRequested = false;
    }

    auto finish = [&] (int64_t step)
    {
        midi->messages.swapWith (outputMessages);
        if (outputOutOfOrder)
            arpSortByTime (midi->messages);
        publish (step);
    };

    if (sampleRate <= 0 || rate <= 0)
        return finish (-1);

    const int style = audio.style.load (relaxed);
    const int poolSize = currentPool (style);
    const int* pitches = poolPitches;
    const int* channels = poolChannels;
    const int* velocities = poolVelocities;

    if (poolSize == 0)
    {
        endSounding (true, 0, timeOfBeat (juce::jmax (u, 0.0)));
        return finish (-1);
    }

    const double r = rate, rr = juce::jmax (r, 1e-6), bar = juce::jmax (barBeats, 1e-6);
    const double swing = audio.swing.load (relaxed), chance = audio.chance.load (relaxed);
    const double gate = audio.gate.load (relaxed), velDecay = audio.velDecay.load (relaxed);
    const int repeats = audio.repeats.load (relaxed);
    int64_t lastStep = publishedStep.load (relaxed);
    if (lastStep < 0)
        lastStep = -1;

    // The steps that may start in the block, from two before the one at or before its start to
    // two after the one at or after its end. A step starts at most half a step after j·r (the
    // swing), and a step is at least 1/32 beat: so the first of them and the last two start
    // out of the block, and the walk starts one later and ends two earlier, still counting
    // the steps it would have visited.
    const auto fromJ = arpFloorToInt (u / r), toJ = arpCeilToInt (t / r);
    const auto firstJ = fromJ - 1, lastJ = toJ;

    for (int64_t j = firstJ, visited = 1; j <= lastJ && visited < 4096; ++j, ++visited)
    {
        auto L = arppat::stepStartBeats (j, r, swing);
        if (L < u - 1e-9 || L >= t - 1e-9)
            continue;

        int64_t first = 0;
        if (retrig == 1)
        {
            first = (int64_t) std::ceil (retrigOriginBeat / rr - 1e-9);
            if (j < first)
                continue;
        }
        else if (retrig == 2)
        {
            first = arppat::barOriginStep (j, r, bar, getBarFirstBeat());
        }

        endSounding (false, L, -1.0);

        auto M = arppat::patternStep (j, first, repeats);
        if (! arppat::stepPlays (j, chance))
            continue;

        endSounding (true, 0, timeOfBeat (L));

        auto factor = arppat::velocityFactor (poolSize, style, M, velDecay, r, repeats, bar);
        auto endBeat = L + gate * r;
        const auto startTime = timeOfBeat (L);

        if (style == arppat::chord && factor == 1.0)
        {
            soundChord (poolSize, startTime, endBeat);
        }
        else
        {
            int searchFrom = 0;   // slots before it are taken: a chord fills the table in one pass
            auto sound = [&] (int index)
            {
                for (; searchFrom < maxSounding; ++searchFrom)
                    if (auto& s = sounding[searchFrom]; ! s.active)
                    {
                        if (factor == 1.0)
                            addMadeOutput (poolNoteOns[index], startTime);
                        else
                            addNoteOutput (true, channels[index], pitches[index],
                                           juce::jlimit (1, 127, arpRoundPositive (factor * velocities[index])), startTime);
                        s = { pitches[index], channels[index], endBeat, true };
                        soundingTop = juce::jmax (soundingTop, searchFrom + 1);
                        chordSounding = false;
                        noteSoundingStarted (endBeat);
                        return;
                    }
            };

            if (style == arppat::chord)
                for (int i = 0; i < poolSize; ++i)
                    sound (i);
            else
                sound (arppat::pickIndex (poolSize, style, M, r, repeats, bar, randomOrder));
        }

        lastStep = j;
    }

    // A note whose end falls on the next block's first sample ends there, not on this
    // block's last one.
    endSounding (false, t - blockEdgeBeats, -1.0);
    finish (lastStep);
}

} // namespace tracktion::engine
