#pragma once

#include "../model/PluginRenderContext.h"
#include "../model/launcher/LaunchHandle.h"
#include "../model/launcher/LauncherPlaybackRules.h"

#include <array>
#include <bitset>
#include <memory>
#include <optional>
#include <vector>

namespace tracktion::engine
{
class MidiClip;

/** Plays one MIDI clip of a launcher slot through its launch handle. The graph gives it
    each piece of playback as the monotonic sync range it covers (advance, once a piece, in
    order, before any node renders the piece); the track's node then takes the piece's
    events (addEvents). The clip's notes are read when the graph is built, relative to
    where the clip plays from, so the audio thread only places them: nothing here
    allocates, locks for long or waits. */
class LauncherSlotPlayer
{
public:
    /** Reads the clip's notes; false when it has no launch handle (not in a slot). */
    bool prepare (MidiClip&);

    /** Moves the clip's launch handle through one piece of numSamples samples. */
    void advance (const SyncRange&, int numSamples) noexcept;

    /** Whether the clip sounds at some point of the piece last advanced, and from which
        sample of it (0 when it sounded before the piece began). */
    std::optional<int> getFirstSoundingSample() const noexcept   { return firstSounding; }

    /** Adds the piece's events, timed in seconds from the piece's start, in time order. */
    void addEvents (double sampleRate, MidiMessageArray&) noexcept;

    /** Ends every note the clip holds at a sample of the piece (a transport stop or jump). */
    void releaseAll (int sample, double sampleRate, MidiMessageArray&) noexcept;

private:
    struct Note
    {
        double start = 0.0, end = 0.0;   // beats from where the clip plays from
        int channel = 1, note = 60;
        juce::uint8 velocity = 100;
    };

    struct Pending
    {
        int sample = 0;
        bool isOn = false;
        juce::MidiMessage message;
    };

    std::shared_ptr<LaunchHandle> handle;
    std::vector<Note> notes;
    double length = 0.0;
    bool looping = false;

    // The piece last advanced (audio thread).
    SyncRange range {};
    int pieceSamples = 0;
    LaunchHandle::Advance advanced;
    std::optional<int> firstSounding;
    bool fresh = false;   // advanced, and its events not yet taken

    // The monotonic beat the clip plays from, while it plays (audio thread).
    std::optional<double> launchedAt;
    bool finished = false;
    std::array<std::bitset<128>, 16> sounding;
    std::array<Pending, (size_t) launcher_rules::maxSlotEventsPerPiece> pending;
    int numPending = 0;

    /** The sample of a monotonic beat from the piece's start (not clamped), and clamped. */
    juce::int64 positionOf (double monotonicBeat) const noexcept;
    int sampleOf (double monotonicBeat) const noexcept;
    void emitSpan (double from, double to) noexcept;
    void queueReleases (int sample) noexcept;
    void push (int sample, bool isOn, const juce::MidiMessage&) noexcept;
    void flush (double sampleRate, MidiMessageArray&) noexcept;
};

} // namespace tracktion::engine
