/*
 * Auditioned notes become MIDI note-ons that are remembered with their release time, and both they
 * and other live messages go through one queue that the playback graph empties. Writers take turns
 * under a spin lock, while the reader takes whatever is ready without it. A timer runs only while
 * some remembered note has a release time, and sends the note-offs that are due.
 */
#include "AudioTrack.h"
#include "Edit.h"
#include "Engine.h"
#include "Identifiers.h"
#include "../plugins/LevelMeterPlugin.h"
#include "../plugins/VolumeAndPanPlugin.h"

namespace tracktion::engine
{

namespace audio_track_detail
{
    /** An auditioned note that asked to stop by itself sounds this long. */
    static constexpr juce::uint32 guideNoteAutoReleaseMs = 300;
}

AudioTrack::AudioTrack (Edit& e, const juce::ValueTree& v) : ClipTrack (e, v)
{
    playSlotClips.referTo (state, IDs::playSlotClips, &edit.getUndoManager(), false);
    midiOutputDevice.referTo (state, IDs::midiOutputDevice, &edit.getUndoManager());
    output = std::make_unique<TrackOutput> (*this);
}

AudioTrack::~AudioTrack()
{
    stopTimer();
}

VolumeAndPanPlugin* AudioTrack::getVolumePlugin() const
{
    return pluginList.findFirstPluginOfType<VolumeAndPanPlugin>();
}

LevelMeterPlugin* AudioTrack::getLevelMeterPlugin() const
{
    return pluginList.findFirstPluginOfType<LevelMeterPlugin>();
}

//==============================================================================
void AudioTrack::playGuideNote (int note, int channel, int velocity, bool stopOthersFirst, bool forceNote, bool autoRelease)
{
    if (! forceNote && ! edit.engine.getEngineBehaviour().shouldPlayMidiGuideNotes())
        return;

    // Clamped before use, so that the stored note and channel match the note-on and the later
    // note-off reaches the same pitch.
    channel = juce::jlimit (1, 16, channel);
    note = juce::jlimit (0, 127, note);

    // Must come before the new note-on, or its own note-off would follow it; it also stops the
    // timer, which is started again below if needed.
    if (stopOthersFirst)
        turnOffGuideNotes();

    // Velocity starts at 1 because a MIDI note-on with velocity 0 means note-off.
    injectLiveMidiMessage (juce::MidiMessage::noteOn (channel, note, (juce::uint8) juce::jlimit (1, 127, velocity)));

    // Zero marks a note that sounds until turnOffGuideNotes.
    auto releaseAt = autoRelease ? juce::Time::getMillisecondCounter() + audio_track_detail::guideNoteAutoReleaseMs : 0u;
    soundingGuideNotes.add ({ note, channel, releaseAt });
    if (autoRelease)
        startTimer (50);
}

void AudioTrack::playGuideNotes (const juce::Array<int>& notes, int channel, const juce::Array<int>& velocities, bool stopOthersFirst)
{
    if (stopOthersFirst)
        turnOffGuideNotes();
    // Others are stopped once above, not per note, or each note would cut off the chord's previous
    // one. Missing velocities repeat the last: with {90, 70}, a third note gets 70.
    for (int i = 0; i < notes.size(); ++i)
        playGuideNote (notes[i], channel, velocities[juce::jmin (i, velocities.size() - 1)], false, false, false);
}

void AudioTrack::turnOffGuideNotes()
{
    for (auto& n : soundingGuideNotes)
        injectLiveMidiMessage (juce::MidiMessage::noteOff (n.channel, n.note));
    soundingGuideNotes.clear();
    stopTimer();
}

void AudioTrack::timerCallback()
{
    auto now = juce::Time::getMillisecondCounter();
    // Runs backwards so that removing an entry doesn't shift those still to be visited.
    for (int i = soundingGuideNotes.size(); --i >= 0;)
    {
        auto n = soundingGuideNotes.getReference (i);
        // The signed difference survives the counter's 32-bit wrap: releaseAt 0xFFFFFFF0 and now
        // 0x10 give 32, so the note is due.
        if (n.releaseAt != 0 && (juce::int32) (now - n.releaseAt) >= 0)
        {
            injectLiveMidiMessage (juce::MidiMessage::noteOff (n.channel, n.note));
            soundingGuideNotes.remove (i);
        }
    }

    bool anyTimed = false;
    for (auto& n : soundingGuideNotes)
        anyTimed = anyTimed || n.releaseAt != 0;
    if (! anyTimed)
        stopTimer();
}

void AudioTrack::injectLiveMidiMessage (const juce::MidiMessage& m)
{
    // A full queue drops the message rather than block: nobody is reading (no graph yet,
    // or the device is stopped), and nothing is lost that would still sound right later.
    const juce::SpinLock::ScopedLockType writer (liveWriteLock);
    {
        // The slot becomes visible to the reader when this scope closes.
        const auto write = liveFifo.write (1);
        if (write.blockSize1 > 0)
            liveMessages[(size_t) write.startIndex1] = m;
    }

    // After the message is in the queue (the write above ends there).
    edit.noteLiveMidiQueued();
}

int AudioTrack::takeLiveMidiMessages (MidiMessageArray& dest)
{
    const auto read = liveFifo.read (liveFifo.getNumReady());
    int moved = 0;
    auto take = [&] (int start, int count)
    {
        for (int i = 0; i < count; ++i, ++moved)
            dest.addMidiMessage (liveMessages[(size_t) (start + i)], 0.0);
    };
    // Ready messages may wrap past the array's end, so the second block continues from its start,
    // keeping their order.
    take (read.startIndex1, read.blockSize1);
    take (read.startIndex2, read.blockSize2);
    return moved;
}

} // namespace tracktion::engine
