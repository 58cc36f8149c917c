/*
 * Keeps outside MIDI gear in step with playback by sending clock, song position and timecode, and
 * builds machine control commands and locates that go out at once. For each audio block,
 * beginBlock must come first to fix the time base and the outputs; processPiece then follows for
 * the block's pieces in order, since each call moves pieceOffset on. A Link per output remembers
 * the next clock and the next quarter frame it is due, or notRunning. Starts and jumps set those
 * indices, the send loops advance them, and a stop clears them. Messages carry both a due time in
 * milliseconds and their timeline sample.
 */
#include "MidiSyncSender.h"

#include "../devices/DeviceManager.h"
#include "../devices/MidiOutputDevice.h"

namespace tracktion::engine
{

namespace midi_sync_detail
{
    constexpr juce::uint8 clockByte = 0xf8, startByte = 0xfa, continueByte = 0xfb, stopByte = 0xfc,
                          songPositionByte = 0xf2, quarterFrameByte = 0xf1;
    constexpr int clocksPerSixteenth = MidiSyncSender::clocksPerBeat / 4;
    // Sysex device id "all call": every machine on the cable listens.
    constexpr juce::uint8 allDevices = 0x7f;
}

MidiSyncSender::MidiSyncSender (DeviceManager& dm)
    : deviceManager (dm)
{
    // Filled here because a change message comes only when the devices change later; without this
    // the first blocks would find no outputs.
    refreshOutputs();
    deviceManager.addChangeListener (this);
}

MidiSyncSender::~MidiSyncSender()
{
    // Listening ends first, so no device change can call back into a half-destroyed object.
    deviceManager.removeChangeListener (this);

    // Playback ended without a block that played nothing: the followers hear the stop here.
    for (auto& l : links)
        if (l.device != nullptr && l.nextClock != notRunning)
            l.device->sendMessageNow (juce::MidiMessage::midiStop());
}

void MidiSyncSender::setFramesPerSecond (int fps)
{
    framesPerSecond = (fps == 24 || fps == 30) ? fps : defaultFramesPerSecond;
}

void MidiSyncSender::refreshOutputs()
{
    // The list is built whole and then written in one go, so the block code takes over a complete
    // set. Null devices are left out and those past maxOutputs are ignored.
    Outputs o;
    for (int i = 0; i < deviceManager.getNumMidiOutDevices() && o.num < maxOutputs; ++i)
        if (auto* d = deviceManager.getMidiOutDevice (i))
            o.devices[(size_t) o.num++] = d;

    outputs.write (o);
    outputLatencyMs = deviceManager.getOutputLatencySeconds() * 1000.0;
}

void MidiSyncSender::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshOutputs();
}

//==============================================================================
void MidiSyncSender::beginBlock (double sampleRate) noexcept
{
    rate = sampleRate > 0 ? sampleRate : 44100.0;
    blockStartMs = juce::Time::getMillisecondCounterHiRes();
    // Offsets count from the block's start, so this has to be zero before the block's first piece.
    pieceOffset = 0;

    auto o = outputs.read();
    numLinks = o.num;

    // Progress belongs to a slot together with its device: when another device takes the slot, a
    // fresh Link replaces the old one and the new device inherits no clock or timecode position.
    // Slots past the list's end get a null device.
    for (int i = 0; i < maxOutputs; ++i)
    {
        auto* d = i < o.num ? o.devices[(size_t) i] : nullptr;
        if (links[(size_t) i].device != d)
            links[(size_t) i] = Link { d };
    }
}

// Handles one piece of the block, whose chunks are stretches of continuous timeline. A chunk that
// doesn't begin where the last one ended counts as a jump and makes followers start or relocate
// before its clocks and quarter frames are sent. A null tempo stops the clock, but timecode goes
// on, as it depends on seconds alone.
void MidiSyncSender::processPiece (const tracktion::graph::PlayHead& playHead, const Chunk* chunks,
                                   int numChunks, const tempo::Sequence* tempo, int numSamples) noexcept
{
    if (numChunks == 0)
    {
        // Followers are stopped once, on the first piece without chunks; later idle pieces only
        // move the offset on, so that playback starting later in the block is still timed
        // correctly.
        if (wasPlaying)
            stopAll (expectedNext);
        wasPlaying = false;
        pieceOffset += numSamples;
        return;
    }

    const auto fps = framesPerSecond.load();
    const auto looping = playHead.isLooping();
    const auto loop = playHead.getLoopRange();

    for (int i = 0; i < numChunks; ++i)
    {
        auto& c = chunks[i];
        const bool jumped = ! wasPlaying || c.timelineStart != expectedNext;
        // A wrap is the one jump that leaves the loop's exact end and lands on its exact start.
        // With a loop from 48000 to 96000, expecting 96000 and getting 48000 is a wrap; getting
        // 50000 is an ordinary jump.
        const bool wrapped = wasPlaying && jumped && looping
                              && c.timelineStart == loop.getStart() && expectedNext == loop.getEnd();

        for (int l = 0; l < numLinks; ++l)
        {
            auto& link = links[(size_t) l];
            if (link.device == nullptr)
                continue;

            if (tempo != nullptr && link.device->isSendingClock())
            {
                // An output whose clock was switched on during playback joins here without waiting
                // for a jump.
                if (jumped || link.nextClock == notRunning)
                    startClock (link, c, *tempo, wrapped);
            }
            else if (link.nextClock != notRunning)
            {
                queue (link, { midi_sync_detail::stopByte }, c, c.timelineStart);
                link.nextClock = notRunning;
            }

            if (link.device->isSendingTimecode())
            {
                if (jumped || link.nextQuarterFrame == notRunning)
                    startTimecode (link, c, fps);
            }
            else
            {
                // Timecode has no stop message: the quarter frames just cease, and switching it on
                // again brings a new full-frame message.
                link.nextQuarterFrame = notRunning;
            }
        }

        if (tempo != nullptr)
            sendClocks (c, *tempo);
        sendQuarterFrames (c, fps);

        // One past the chunk's last sample, kept across pieces and blocks; the next chunk is
        // compared with it.
        expectedNext = c.timelineStart + c.numSamples;
        wasPlaying = true;
    }

    pieceOffset += numSamples;
}

// The stop is timed at the start of the current piece, while atSample names the timeline place
// playback had reached. Clearing both indices makes the next playing chunk send a new start.
void MidiSyncSender::stopAll (juce::int64 atSample) noexcept
{
    const juce::uint8 stop[] = { midi_sync_detail::stopByte };

    for (int l = 0; l < numLinks; ++l)
    {
        auto& link = links[(size_t) l];
        if (link.device != nullptr && link.nextClock != notRunning)
            queue (link, stop, 1, pieceOffset, atSample);

        link.nextClock = notRunning;
        link.nextQuarterFrame = notRunning;
    }
}

//==============================================================================
juce::int64 MidiSyncSender::sampleOfClock (const tempo::Sequence& tempo, juce::int64 clock) const noexcept
{
    auto t = tempo.toTime (BeatPosition::fromBeats ((double) clock / clocksPerBeat));
    return (juce::int64) std::llround (t.inSeconds() * rate);
}

// Four quarter frames make a frame: at 25 fps and 48000 Hz they lie 480 samples apart.
juce::int64 MidiSyncSender::sampleOfQuarterFrame (juce::int64 quarterFrame, int fps) const noexcept
{
    return (juce::int64) std::llround ((double) quarterFrame * rate / (4.0 * fps));
}

void MidiSyncSender::startClock (Link& link, const Chunk& c, const tempo::Sequence& tempo, bool wrapped) noexcept
{
    using namespace midi_sync_detail;

    // Followers count from a song position (in sixteenths) and move there on the first clock
    // after Continue: playback picks up at the first sixteenth from where it starts.
    auto beat = tempo.toBeats (TimePosition::fromSeconds ((double) c.timelineStart / rate)).inBeats();
    // Begins one sixteenth early to allow for rounding, then steps up to the first one not before
    // the chunk. At 120 bpm and 48000 Hz a sixteenth is 6000 samples, so a start at 13000 tries 1
    // and 2 and settles on 3, at 18000. A start before zero gives 0, and the clocks then wait for
    // the edit's start.
    auto sixteenth = std::max ((juce::int64) 0, (juce::int64) std::floor (beat * 4.0) - 1);
    while (sampleOfClock (tempo, sixteenth * clocksPerSixteenth) < c.timelineStart)
        ++sixteenth;

    const bool wasRunning = link.nextClock != notRunning;
    // Song position holds 14 bits, sent as two 7-bit halves, low half first: 300 becomes 0x2c and
    // 0x02. Larger positions are held at 0x3fff.
    const auto pointer = (int) std::min (sixteenth, (juce::int64) 0x3fff);
    const auto lsb = (juce::uint8) (pointer & 0x7f), msb = (juce::uint8) ((pointer >> 7) & 0x7f);

    // On a loop wrap a running follower only gets the new position and keeps running; any other
    // jump stops it first and then starts it again.
    if (wasRunning && wrapped)
    {
        queue (link, { songPositionByte, lsb, msb }, c, c.timelineStart);
    }
    else
    {
        if (wasRunning)
            queue (link, { stopByte }, c, c.timelineStart);

        // Start already means the beginning of the song, so no position is needed; elsewhere the
        // position must come before Continue.
        if (sixteenth == 0)
        {
            queue (link, { startByte }, c, c.timelineStart);
        }
        else
        {
            queue (link, { songPositionByte, lsb, msb }, c, c.timelineStart);
            queue (link, { continueByte }, c, c.timelineStart);
        }
    }

    // Clocks before the announced sixteenth are withheld, so the follower's count agrees with the
    // position it was given.
    link.nextClock = sixteenth * clocksPerSixteenth;
}

void MidiSyncSender::sendClocks (const Chunk& c, const tempo::Sequence& tempo) noexcept
{
    if (! anyFollowing (&Link::nextClock))
        return;

    const auto end = c.timelineStart + c.numSamples;
    auto beat = tempo.toBeats (TimePosition::fromSeconds ((double) c.timelineStart / rate)).inBeats();

    // Starts a clock early to allow for rounding and skips what lies before the chunk. The range
    // includes the chunk's start but not its end, so a clock on the border of two chunks belongs
    // to the second.
    for (auto k = (juce::int64) std::floor (beat * clocksPerBeat) - 1;; ++k)
    {
        auto s = sampleOfClock (tempo, k);
        if (s < c.timelineStart)
            continue;
        if (s >= end)
            break;

        const juce::uint8 clock[] = { midi_sync_detail::clockByte };
        sendToFollowers (&Link::nextClock, k, clock, 1, c, s);
    }
}

// Sends the whole time in one full-frame message, so that a follower can locate at once without
// gathering eight quarter frames, and sets where the quarter frames begin.
void MidiSyncSender::startTimecode (Link& link, const Chunk& c, int fps) noexcept
{
    auto q = std::max ((juce::int64) 0, (juce::int64) std::floor ((double) c.timelineStart * 4.0 * fps / rate) - 1);
    while (sampleOfQuarterFrame (q, fps) < c.timelineStart)
        ++q;

    // The tiny addition keeps a position exactly on a frame from dropping to the frame before
    // through floating-point error.
    auto frames = c.timelineStart <= 0 ? (juce::int64) 0
                                       : (juce::int64) std::floor ((double) c.timelineStart * fps / rate + 1.0e-9);
    auto tc = toTimecode (frames, fps);

    queue (link, { 0xf0, 0x7f, midi_sync_detail::allDevices, 0x01, 0x01,
                   (juce::uint8) (tc.hours | (rateCode (fps) << 5)),
                   (juce::uint8) tc.minutes, (juce::uint8) tc.seconds, (juce::uint8) tc.frames, 0xf7 },
           c, c.timelineStart);

    link.nextQuarterFrame = q;
}

void MidiSyncSender::sendQuarterFrames (const Chunk& c, int fps) noexcept
{
    if (! anyFollowing (&Link::nextQuarterFrame))
        return;

    const auto end = c.timelineStart + c.numSamples;
    auto q = std::max ((juce::int64) 0, (juce::int64) std::floor ((double) c.timelineStart * 4.0 * fps / rate) - 1);

    for (;; ++q)
    {
        auto s = sampleOfQuarterFrame (q, fps);
        if (s < c.timelineStart)
            continue;
        if (s >= end)
            break;

        // Eight quarter frames carry the time of the frame where the first of them went out.
        auto piece = (int) (q % 8);
        // Messages 16 to 23 all carry frame 4, since eight quarter frames last two frames. At 25
        // fps, message 17 is piece 1 and holds the high bits of that 4, giving the data byte 0x10.
        auto tc = toTimecode ((q / 8) * 2, fps);
        int nibble = 0;

        switch (piece)
        {
            case 0:  nibble = tc.frames & 0x0f; break;
            case 1:  nibble = tc.frames >> 4; break;
            case 2:  nibble = tc.seconds & 0x0f; break;
            case 3:  nibble = tc.seconds >> 4; break;
            case 4:  nibble = tc.minutes & 0x0f; break;
            case 5:  nibble = tc.minutes >> 4; break;
            case 6:  nibble = tc.hours & 0x0f; break;
            // The last piece shares its nibble between the top bit of the hours and the rate code:
            // hour 17 at 25 fps gives 1 | 2 = 3.
            default: nibble = ((tc.hours >> 4) & 0x01) | (rateCode (fps) << 1); break;
        }

        const juce::uint8 quarterFrame[] = { midi_sync_detail::quarterFrameByte, (juce::uint8) ((piece << 4) | nibble) };
        sendToFollowers (&Link::nextQuarterFrame, q, quarterFrame, 2, c, s);
    }
}

bool MidiSyncSender::anyFollowing (juce::int64 Link::* next) const noexcept
{
    for (int l = 0; l < numLinks; ++l)
        if (links[(size_t) l].*next != notRunning)
            return true;

    return false;
}

void MidiSyncSender::sendToFollowers (juce::int64 Link::* next, juce::int64 index, const juce::uint8* data,
                                      int numBytes, const Chunk& c, juce::int64 sample) noexcept
{
    // An output that started (or jumped) later than this message's place skips it.
    for (int l = 0; l < numLinks; ++l)
    {
        auto& link = links[(size_t) l];
        if (link.*next != notRunning && link.*next <= index)
        {
            queue (link, data, numBytes, pieceOffset + c.offsetInBlock + (int) (sample - c.timelineStart), sample);
            // Moving past the index just sent keeps the same clock or quarter frame from going out
            // twice.
            link.*next = index + 1;
        }
    }
}

void MidiSyncSender::queue (Link& link, std::initializer_list<juce::uint8> bytes, const Chunk& c, juce::int64 sample) noexcept
{
    auto offset = pieceOffset + c.offsetInBlock + (int) std::max ((juce::int64) 0, sample - c.timelineStart);
    queue (link, bytes.begin(), (int) bytes.size(), offset, sample);
}

// With the block's start as zero, offset 480 at 48000 Hz and 12 ms of output latency make the
// message due at 22 ms.
void MidiSyncSender::queue (Link& link, const juce::uint8* data, int numBytes, int offsetInBlock, juce::int64 sample) noexcept
{
    // Due when the device plays the sample: the block's start, the sample's place in it and
    // the device's output latency.
    auto due = blockStartMs + offsetInBlock * 1000.0 / rate + outputLatencyMs.load();
    link.device->queueTimedMessage (data, numBytes, due, sample);
}

//==============================================================================
MidiSyncSender::Timecode MidiSyncSender::toTimecode (juce::int64 totalFrames, int fps) noexcept
{
    // Negative counts become zero, and the hours wrap after 23. At 25 fps, 90000 frames are 3600
    // seconds, hence 1:00:00:00.
    totalFrames = std::max ((juce::int64) 0, totalFrames);
    auto totalSeconds = totalFrames / fps;
    return { (int) ((totalSeconds / 3600) % 24), (int) ((totalSeconds / 60) % 60),
             (int) (totalSeconds % 60), (int) (totalFrames % fps) };
}

int MidiSyncSender::rateCode (int fps) noexcept
{
    // These are the timecode standard's codes, with 1 for 25 fps; callers shift them into place
    // beside the hours.
    return fps == 24 ? 0 : (fps == 30 ? 3 : 1);
}

juce::MidiMessage MidiSyncSender::makeMMCCommand (MMCCommand command)
{
    const juce::uint8 bytes[] = { 0xf0, 0x7f, midi_sync_detail::allDevices, 0x06, (juce::uint8) command, 0xf7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

juce::MidiMessage MidiSyncSender::makeMMCLocate (TimePosition t, int fps)
{
    auto exact = std::max (0.0, t.inSeconds()) * fps;
    auto frames = (juce::int64) std::floor (exact + 1.0e-9);
    // The fraction can come out slightly below zero when the line above rounded up to a whole
    // frame, hence the limit. 1.5 s at 25 fps is 37.5 frames: 1 second, 12 frames and 50
    // hundredths.
    auto subFrames = juce::jlimit (0, 99, (int) std::floor ((exact - (double) frames) * 100.0));
    auto tc = toTimecode (frames, fps);

    const juce::uint8 bytes[] = { 0xf0, 0x7f, midi_sync_detail::allDevices, 0x06, 0x44, 0x06, 0x01,
                                  (juce::uint8) (tc.hours | (rateCode (fps) << 5)), (juce::uint8) tc.minutes,
                                  (juce::uint8) tc.seconds, (juce::uint8) tc.frames, (juce::uint8) subFrames, 0xf7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

bool MidiSyncSender::isAnyOutputSendingMMC (DeviceManager& dm)
{
    for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
        if (auto* d = dm.getMidiOutDevice (i); d != nullptr && d->isEnabled() && d->isSendingMMC())
            return true;

    return false;
}

// Messages go out immediately, not timed against the audio block as the clocks are.
void MidiSyncSender::sendToMMCOutputs (DeviceManager& dm, const juce::MidiMessage& m)
{
    for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
        if (auto* d = dm.getMidiOutDevice (i); d != nullptr && d->isSendingMMC())
            d->sendMessageNow (m);
}

void MidiSyncSender::sendMMC (DeviceManager& dm, MMCCommand command)
{
    sendToMMCOutputs (dm, makeMMCCommand (command));
}

void MidiSyncSender::sendMMCLocate (DeviceManager& dm, TimePosition t, int fps)
{
    sendToMMCOutputs (dm, makeMMCLocate (t, fps));
}

} // namespace tracktion::engine
