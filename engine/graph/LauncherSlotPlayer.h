#pragma once

#include "../model/PluginRenderContext.h"
#include "../model/launcher/FollowActions.h"
#include "../model/launcher/LaunchHandle.h"
#include "../model/launcher/LauncherPlaybackRules.h"

#include <array>
#include <bitset>
#include <memory>
#include <optional>
#include <vector>

namespace tracktion::engine
{
class AudioClipPlayer;
class AudioFileCache;
class Clip;
class MidiClip;
class AudioClipBase;

/** Plays one clip of a launcher slot through its launch handle: a MIDI clip's notes to the
    track's plug-ins, an audio clip's sound warped to the song's tempo. The graph gives it
    each piece of playback as the monotonic sync range it covers (advance, once a piece, in
    order, before any node renders the piece); the track's node then takes the piece's
    events (addEvents) and sound (renderAudio). Everything is read when the graph is built,
    relative to where the clip plays from, so the audio thread only places it: nothing here
    allocates, locks for long or waits. */
/** The filled slot (an index among the track's filled slots, in slot order) that a track
    follow action moves to from the one at index current; random01 serves the random
    choices. None for the actions that launch no slot of the track (none, the global ones,
    the other groups'). */
std::optional<int> launcherFollowTarget (FollowAction, int current, int numFilled, double random01) noexcept;

class LauncherSlotPlayer
{
public:
    LauncherSlotPlayer();
    ~LauncherSlotPlayer();
    LauncherSlotPlayer (LauncherSlotPlayer&&) noexcept;
    LauncherSlotPlayer& operator= (LauncherSlotPlayer&&) noexcept;

    /** Reads the clip of the slot with that index; false when it has no launch handle (not
        in a slot). A clip that cannot sound (an audio pad whose auto-tempo is off, a missing
        file) still counts as a filled slot: it is launched and followed, silently. */
    bool prepare (Clip&, int slotIndex, AudioFileCache&, double sampleRate);

    /** Moves the clip's launch handle through one piece of numSamples samples. */
    void advance (const SyncRange&, int numSamples) noexcept;

    /** Whether the clip sounds at some point of the piece last advanced, and from which
        sample of it (0 when it sounded before the piece began). */
    std::optional<int> getFirstSoundingSample() const noexcept
    {
        return firstSounding >= 0 ? std::optional<int> (firstSounding) : std::nullopt;
    }
    /** The sample of the piece last advanced from which the clip is silent again (the
        piece's length when it sounds to its end); only meaningful while it sounds. */
    int getSoundingEnd() const noexcept             { return lastSounding; }

    /** Adds the piece's events, timed in seconds from the piece's start, in time order. */
    void addEvents (double sampleRate, MidiMessageArray&) noexcept;
    /** Adds the piece's sound (an audio pad) into the node's block of the piece. */
    void renderAudio (juce::AudioBuffer<float>&) noexcept;

    /** The transport stopped: every note the clip holds ends on the block's first sample,
        events carried over for the next piece are dropped (note-offs given out) and nothing
        more sounds until the next piece. The launch itself is left as it is: the clip goes
        on when the transport plays again. */
    void endNotesAtStop (MidiMessageArray&) noexcept;

    /** Whether the clip has sound (an audio pad that can sound), and whether it sends events. */
    bool playsAudio() const noexcept                { return audio != nullptr; }
    bool playsMidi() const noexcept                 { return ! notes.empty() || ! controllers.empty(); }
    /** Whether it sounds at some point of the piece last advanced. */
    bool soundsInPiece() const noexcept             { return numSpans > 0; }

    //==============================================================================
    /** When the clip's follow-action time (counted from its launch) falls before the
        monotonic beat pieceEnd: the beat on which its action is carried out (not before
        pieceStart). Answered once per launch; none when a stop asked of the clip falls on
        or before that beat (also one asked after the clip played once to its end). */
    std::optional<double> takeFollowDue (double pieceStart, double pieceEnd) noexcept;
    /** Chooses one of the clip's follow actions by weight from a number in 0..1. */
    std::optional<FollowAction> chooseFollowAction (double random01) const noexcept;
    /** Forgets the follow action a clip that has ended by itself still waits to carry out
        (every slot clip stopped, or another clip of the track launched). */
    void cancelFollow() noexcept                    { followDue.reset(); }
    /** The monotonic beat on which the clip's follow action falls due, if one waits. */
    std::optional<double> getFollowDue() const noexcept     { return followDue; }
    /** Whether the clip played once to its end and waits for its follow-action beat. */
    bool isWaitingToFollow() const noexcept         { return followDue.has_value() && ! launchedAt.has_value(); }

    LaunchHandle& getHandle() const noexcept        { return *handle; }
    int getSlotIndex() const noexcept               { return slot; }
    bool isPlayingOrQueued() const noexcept;

private:
    struct Note
    {
        double start = 0.0, end = 0.0;   // beats from where the clip plays from
        int channel = 1, note = 60;
        juce::uint8 velocity = 100;
    };

    /** A controller event (a controller, pitch bend, pressure or program change). */
    struct Controller
    {
        double beat = 0.0;   // from where the clip plays from
        juce::MidiMessage message;
    };

    /** Within one sample: note-offs, then controllers, then note-ons. */
    enum class Order { noteOff, controller, noteOn };

    struct Pending
    {
        int sample = 0;
        Order order = Order::noteOff;
        juce::MidiMessage message;
    };

    /** A stretch of the piece in which the clip sounds from one launch. */
    struct Span
    {
        double from = 0.0, to = 0.0, base = 0.0;   // monotonic beats; base: the launch
        bool ends = false;                         // a one-shot clip reaches its end at `to`
        juce::int64 audioStart = 0;                // the audio's timeline sample at `from`
    };

    // What playback reads and writes every piece comes first, together, so that a piece
    // touches few of the player's cache lines.
    std::shared_ptr<LaunchHandle> handle;
    SyncRange range {};                     // the piece last advanced (audio thread)
    double pieceStartBeat = 0.0, samplesPerBeat = 0.0;
    int pieceSamples = 0;
    int firstSounding = -1, lastSounding = 0;   // the sounding samples, worked out once a piece
    int numSpans = 0;
    std::optional<int> releaseAt;           // every held note ends here, after releaseAfter spans
    int releaseAfter = 0;
    int numPending = 0;
    bool fresh = false;                     // advanced, and its events not yet taken
    bool finished = false;
    bool endedByItself = false;             // a one-shot clip stopped at its end: its follow action still waits
    bool looping = false;
    std::optional<double> launchedAt;       // the current launch, while the clip plays
    std::optional<double> followDue;
    std::array<Span, 2> spans {};
    juce::int64 audioNext = 0;

    int slot = -1;
    double length = 0.0;
    std::vector<Note> notes;
    std::vector<Controller> controllers;
    std::unique_ptr<AudioClipPlayer> audio;
    juce::int64 audioClipStart = 0;

    // Read only when due: kept out of the player's own memory, which playback walks every
    // piece (the lists are sized when the graph is built).
    std::vector<FollowActions::Action> followActions;
    int numFollowActions = 0;
    double followAfter = 0.0;   // beats from the launch; 0: never

    std::array<std::bitset<128>, 16> sounding;
    std::vector<Pending> pending;   // launcher_rules::maxSlotEventsPerPiece of them

    void prepareMidi (MidiClip&);
    void prepareAudio (AudioClipBase&, AudioFileCache&, double sampleRate);
    void startLaunch (double at, double pieceStart) noexcept;
    void addSpan (double from, double to) noexcept;
    void addRelease (double at) noexcept;
    void findSoundingSamples() noexcept;

    /** The sample of a monotonic beat from the piece's start (not clamped), and clamped. */
    juce::int64 positionOf (double monotonicBeat) const noexcept;
    int sampleOf (double monotonicBeat) const noexcept;
    void emitSpan (const Span&) noexcept;
    void queueReleases (int sample) noexcept;
    void push (int sample, Order, const juce::MidiMessage&) noexcept;
    void renderAudioSpan (const Span&, juce::AudioBuffer<float>&) noexcept;
    void flush (double sampleRate, MidiMessageArray&) noexcept;
};

} // namespace tracktion::engine
