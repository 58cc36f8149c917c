#pragma once

#include "ClipTrack.h"
#include "PluginRenderContext.h"
#include "TrackOutput.h"

#include <juce_events/juce_events.h>

#include <array>

namespace tracktion::engine
{
class VolumeAndPanPlugin;
class LevelMeterPlugin;
class ClipSlotList;

/** A track that plays audio and MIDI clips through its plug-ins into its output. Live
    MIDI (guide notes, the computer keyboard) is queued here for the playback graph. */
class AudioTrack : public ClipTrack,
                   private juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioTrack>;

    AudioTrack (Edit&, const juce::ValueTree&);
    ~AudioTrack() override;

    bool isAudioTrack() const override          { return true; }

    /** The track's fader: its first volume-and-pan plug-in. */
    VolumeAndPanPlugin* getVolumePlugin() const;
    LevelMeterPlugin* getLevelMeterPlugin() const;
    TrackOutput& getOutput() const noexcept     { return *output; }

    /** "playSlotClips": whether the launcher's clips play instead of the arrangement. */
    juce::CachedValue<bool> playSlotClips;
    /** The track's launcher slots ("CLIPSLOTS"), one per scene. */
    ClipSlotList& getClipSlotList();
    /** The MIDI output device of the track, empty for none. */
    juce::CachedValue<juce::String> midiOutputDevice;

    //==============================================================================
    /** Plays a note on the track's instrument for auditioning. Refused (unless forced)
        when the engine's behaviour does not play guide notes. With autoRelease the note
        stops by itself after a moment. */
    void playGuideNote (int noteNumber, int midiChannel, int velocity, bool stopOthersFirst,
                        bool forceNote, bool autoRelease);
    void playGuideNotes (const juce::Array<int>& noteNumbers, int midiChannel, const juce::Array<int>& velocities,
                         bool stopOthersFirst);
    /** Sends note-offs for every guide note still sounding. */
    void turnOffGuideNotes();
    int getNumGuideNotesSounding() const noexcept   { return soundingGuideNotes.size(); }

    /** Passes a live MIDI message (keyboard, pads) to the track's instrument. */
    void injectLiveMidiMessage (const juce::MidiMessage&);

    /** Moves the queued live messages into a block's buffer; called by the graph on the
        audio thread (no locks, no allocation). Answers how many were moved. */
    int takeLiveMidiMessages (MidiMessageArray& dest);
    int getNumQueuedLiveMidiMessages() const        { return liveFifo.getNumReady(); }

private:
    std::unique_ptr<TrackOutput> output;
    std::shared_ptr<ClipSlotList> clipSlotList;   // made on first use (launcher/ClipSlotList.cpp)

    static constexpr int liveQueueSize = 512;
    juce::AbstractFifo liveFifo { liveQueueSize };
    // Several writers (the message thread's guide notes, each MIDI input's thread) share
    // the one-writer FIFO: they take turns; the audio thread reads without it.
    juce::SpinLock liveWriteLock;
    std::array<juce::MidiMessage, liveQueueSize> liveMessages;

    struct GuideNote { int note, channel; juce::uint32 releaseAt; };
    juce::Array<GuideNote> soundingGuideNotes;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (AudioTrack)
};

} // namespace tracktion::engine
