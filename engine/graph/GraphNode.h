#pragma once

#include "AudioClipPlayer.h"
#include "GraphDelayLine.h"
#include "GraphSlotDelay.h"
#include "LauncherSlotPlayer.h"
#include "RackRenderer.h"
#include "TrackMidiSequence.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>

#include <memory>
#include <utility>
#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class AuxSendPlugin;
class EngineBehaviour;
class Plugin;
class Track;
class VCAPlugin;

/** One stage of the render graph: a track (audio track or submix folder) or the master.
    Each block it sums its inputs (each delayed so that every path arrives with the same
    latency), adds its clips and, in playback, the device inputs monitored through it, then
    runs its plug-ins in order; sends copy the signal at their place in the list (before
    the fader: pre-fader), returns add their bus there.
    Everything is sized when the graph is built: process() only moves samples. */
class GraphNode
{
public:
    enum class Mode
    {
        normal,          ///< heard
        outputSilenced,  ///< processed (sends may still be heard) but its output is silent
        skipped          ///< not processed at all
    };

    struct Step
    {
        enum class Kind { plugin, send, returnBus, rack };

        struct BusInput
        {
            GraphNode* source = nullptr;
            int sendStep = 0;
            GraphDelayLine delay;
        };

        Kind kind = Kind::plugin;
        Plugin* plugin = nullptr;
        int latency = 0;            ///< the plug-in's own latency in samples
        int latencyBefore = 0;      ///< the latency of the steps before this one

        // Sends
        AuxSendPlugin* send = nullptr;
        bool sendActive = false;
        bool preFader = false;      ///< the send sits before the track's volume-and-pan plug-in
        bool trimInSignal = false;  ///< what it picks up already carries the send's trim
        int sendLatency = 0;        ///< the latency of the signal the send picks up
        juce::AudioBuffer<float> sendBuffer;
        bool sendClear = false;     ///< the send buffer's block holds only zeros (see GraphNode::BlockChanges)

        // Racks
        std::unique_ptr<RackRenderer> rack;

        // Returns
        int bus = -1;
        std::vector<BusInput> busInputs;

        // Sidechain: a plug-in keyed from another track hears that track's signal (taken
        // where the engine's constants say, delayed into line with this step) as channels
        // 2 and 3 of its block.
        GraphNode* keySource = nullptr;
        GraphDelayLine keyDelay;
        juce::AudioBuffer<float> keyBuffer;
    };

    struct Input
    {
        GraphNode* source = nullptr;
        GraphDelayLine delay;
    };

    /** The audio device's input channels of the block being played, as the device gave
        them (its open channels in order). Set before each block; read by the nodes that
        play live input through. */
    struct LiveInputs
    {
        static constexpr int maxChannels = 64;
        std::array<const float*, maxChannels> channels {};
        int numChannels = 0;
    };

    /** What a playback graph found at a block's start, for its sleeping chains: whether any
        plug-in value of the edit moved, and whether live MIDI was queued for any track, since
        the block before. A chain looks at its plug-ins' values and its track's live MIDI only
        when they may have moved.

        In playback every node also keeps silence marks: whether its output, its sends' and
        its key tap's block (their first slot, the one a playback graph uses) hold nothing but
        zeros. A mark is set only where the whole block was cleared (a chain asleep, a node not
        processed) and goes with the first write; so a clear block is not cleared again, and
        what reads it (the node it feeds, a return of its send, a plug-in keyed from it)
        neither sums nor scans it. An offline render keeps no marks. */
    struct BlockChanges
    {
        bool valuesMoved = true, liveMidiQueued = true;
    };

    /** An audio input heard through the track: the indexes into LiveInputs::channels of
        its left and right (the same channel twice for a mono input). */
    struct LiveInputPair
    {
        int left = 0, right = 0;
    };

    Track* track = nullptr;            ///< null for the master
    AudioTrack* audioTrack = nullptr;
    EngineBehaviour* behaviour = nullptr;
    Mode mode = Mode::normal;
    bool takeLiveMidi = false;
    int destination = -1;              ///< index of the node this one feeds; -1 for none

    std::vector<AudioClipPlayer> clips;
    TrackMidiSequence midi;
    std::vector<Step> steps;
    std::vector<Input> inputs;
    std::vector<VCAPlugin*> vcas;
    std::vector<LiveInputPair> liveInputPairs;
    /** A frozen track's freeze render, played from frozenStart on in place of its clips;
        null for a track that is not frozen. */
    std::shared_ptr<const juce::AudioBuffer<float>> frozenAudio;
    /** The timeline sample the freeze renders start at (both start together). */
    juce::int64 frozenStart = 0;
    /** The frozen track's pre-fader freeze render, which its pre-fader sends pick up; null
        without one (they then pick up the freeze render). */
    std::shared_ptr<const juce::AudioBuffer<float>> frozenPreFaderAudio;
    /** The pre-fader freeze being rendered: the node ends before this send, and its output
        carries the send's trim. */
    AuxSendPlugin* preFaderTapSend = nullptr;
    const LiveInputs* liveInputs = nullptr;     ///< the graph's; null when nothing plays live
    const BlockChanges* blockChanges = nullptr; ///< a playback graph's; null: anything may have moved

    int inLatency = 0, outLatency = 0;
    juce::AudioBuffer<float> buffer;
    MidiMessageArray midiBuffer;

    /** For a node other plug-ins are keyed from: the step before which its signal is
        copied for them (steps.size() for after the last), or -1 when they hear its output.
        keyTapLatency is the latency of that signal. */
    int keyTapStep = -1;
    int keyTapLatency = 0;
    juce::AudioBuffer<float> keyTap;
    /** The block of the pre-fader freeze render that the pre-fader sends pick up. */
    juce::AudioBuffer<float> preFaderBlock;
    /** What plug-ins keyed from this node hear, slot after slot like the output. */
    const juce::AudioBuffer<float>& getKeySignal() const noexcept  { return keyTapStep >= 0 ? keyTap : buffer; }

    /** Sizes every buffer for blocks of up to maxBlockSize samples, with room for the
        outputs of numSlots blocks in a row (a batch of blocks each node runs in one go). */
    void allocate (int maxBlockSize, int numSlots = 1);

    /** Renders one block: graphStart is the graph's sample position, which for this node
        is graphStart - inLatency on the timeline. In a batch, block number slot of the
        batch reads its inputs' and writes its own output in that slot. isPlaying tells the
        plug-ins whether the block plays the timeline (false while the transport stands). */
    void process (juce::int64 graphStart, int numSamples, double sampleRate, bool isRendering, int slot = 0,
                  bool isPlaying = true) noexcept;

    /** Renders one stage of a block: the steps [firstStep, endStep) of the chain, as
        process() runs them. The first stage (stage 0) gathers the block's input and MIDI
        before its steps (it may hold no step at all), the last (endStep at the number of
        steps) ends the block after them. The stages of one block run in order; with the
        chain cut in stages (prepareStages) the first stage of a block of the batch may run
        while a later stage of an earlier block still runs, each in its own slot. */
    void processSteps (juce::int64 graphStart, int numSamples, double sampleRate, bool isRendering, int slot,
                       bool isPlaying, int stage, int firstStep, int endStep) noexcept;

    /** Makes room for a chain cut in numStages stages in an offline render (message thread,
        after allocate). With handMidiOn each block of the batch keeps the MIDI its first
        stage hands on to the later ones; without, no block carries MIDI past the steps before
        the last stage (see carriesMidiBefore) and each later stage has a MIDI buffer of its
        own for the steps it runs. Only for a node that never sleeps (see prepareIdleRule). */
    void prepareStages (int numSlots, int numStages, bool handMidiOn);

    /** Whether a block's MIDI may hold anything after the first endStep steps: the node plays
        MIDI, or one of those steps takes it in (and so may change or make it). */
    bool carriesMidiBefore (int endStep) const noexcept;

    /** Set when the graph's threads sum this node's inputs into its buffer ahead of
        process(), a stretch of the batch at a time (sumInputs): process() then finds them
        there. Only for a node that plays no clips of its own, whose inputs come undelayed. */
    bool inputsSummedAhead = false;

    /** Sums the inputs, in their order, into samples [from, from + numSamples) of the
        batch's outputs: the very sum process() makes block by block. */
    void sumInputs (int from, int numSamples) noexcept;

    /** The outputs of the batch's blocks, slot after slot (a single block is the first
        numSamples of the buffer). */
    const juce::AudioBuffer<float>& getOutput() const noexcept  { return buffer; }

    //==============================================================================
    // Launcher: the slot clips the track plays in playback (in slot order), the track's
    // slot mode as the audio thread hears it, and the samples [from, to) of the piece the
    // graph last advanced in which the arrangement is silent (from at the piece's length or
    // more: it plays throughout).
    std::vector<LauncherSlotPlayer> slotPlayers;
    std::atomic<bool> slotMode { false };
    bool hasSlotMode = false;   // an audio track's node: it may give way to slot clips
    int arrangementSilentFrom = std::numeric_limits<int>::max();
    int arrangementSilentTo = std::numeric_limits<int>::max();
    /** A track that receives another track's signal plays its arrangement inLatency samples
        behind the graph's position: its slot clips and hand-over are delayed into line. */
    GraphSlotDelay slotDelay;

    /** Sizes the slot delay for the node's input latency (message thread, once the
        latencies are known; before allocate). */
    void prepareSlotDelay (int maxBlockSize, bool isRendering);

    //==============================================================================
    // Idle: in playback, a chain whose input has been silent for longer than its tails (its
    // plug-ins' tails one after the other, its latency and its delays), with no note held
    // and no sustain pedal down, and whose output and sends were silent for
    // constants::idleQuietOutputSeconds, sleeps: its plug-ins are not run and it gives
    // silence, until sound or MIDI reaches it, one of its plug-ins' values moves, or the
    // transport starts or stops. That block is processed as any other.

    /** Sets the rule up (message thread, once the plug-ins are prepared and the latencies
        known). A node of an offline render never sleeps, nor one running a plug-in that
        plays on its own (Plugin::playsOnItsOwn) while the transport is as it says. */
    void prepareIdleRule (bool isRendering);
    /** Whether the chain slept through its last block. */
    bool isAsleep() const noexcept                      { return idle.asleep.load (std::memory_order_relaxed); }
    /** Whether the output's block holds only zeros (see BlockChanges; never in an offline render). */
    bool isOutputClear() const noexcept                 { return silence.output; }

    /** Resting: in playback, the node's last block gave silence and changed nothing of its
        own, and so would a block in which nothing reaches it: asleep (or not processed) with
        every buffer marked clear, no clip note under way, no live input and no slot clips.
        The graph counts its resting nodes in restingCount (while it is set). */
    bool isResting() const noexcept                     { return resting; }
    std::atomic<int>* restingCount = nullptr;
    /** The first timeline sample at which the node plays anything of its own (its clips,
        notes and freeze renders); the latest sample there is for none. */
    juce::int64 getFirstOwnSoundSample() const noexcept;

private:
    // Notes the clips started and have not ended yet, so that a jump of the play position
    // (a loop wrap, a locate) can end them instead of leaving them hanging.
    std::array<std::bitset<128>, 16> soundingNotes;
    int numSoundingNotes = 0;
    juce::int64 nextTimelineSample = std::numeric_limits<juce::int64>::min();
    static constexpr int maxReleasesPerJump = 256;

    void releaseNotesAfterJump (juce::int64 timelineStart) noexcept;
    /** These add into the block and answer whether they may have added anything. */
    bool addInputs (juce::AudioBuffer<float>& view, int offset, int numSamples) noexcept;
    bool addLiveInputs (juce::AudioBuffer<float>& view, int numSamples) const noexcept;
    static bool addFrozenAudio (const juce::AudioBuffer<float>& render, juce::int64 timelineStart, int numSamples,
                                juce::AudioBuffer<float>& view) noexcept;
    void followSoundingNotes (int firstEvent) noexcept;
    int slotSize = 0;   // samples from one slot of the batch to the next
    // A chain cut in stages: the MIDI each block of the batch hands from its first stage on,
    // or, for a chain that carries none, the MIDI buffer of each stage after the first.
    std::vector<MidiMessageArray> stageMidi, laterStageMidi;

    PluginRenderContext makeContext (juce::AudioBuffer<float>& view, juce::int64 time, int numSamples, double sampleRate,
                                     bool isRendering, bool isPlaying, MidiMessageArray& midi) const noexcept;
    void runSteps (int firstStep, int endStep, juce::AudioBuffer<float>& view, juce::AudioBuffer<float>* preFaderView,
                   const PluginRenderContext&, int offset) noexcept;
    void endBlock (juce::AudioBuffer<float>& view, int offset, double sampleRate, bool idleRuleApplies) noexcept;

    void runStep (Step&, juce::AudioBuffer<float>& view, const PluginRenderContext&, int offset) noexcept;
    void runKeyedPlugin (Step&, juce::AudioBuffer<float>& view, const PluginRenderContext&, int offset) noexcept;
    void copyKeyTap (const juce::AudioBuffer<float>& view, int offset) noexcept;
    float getVCAGain() const noexcept;

    // Launcher hand-over (in the launcher's own file).
    /** The spans of a block in which the arrangement sounds, in order. */
    struct AudibleSpans
    {
        static constexpr int capacity = 16;   // further hand-overs in one block keep the arrangement silent
        std::array<std::pair<int, int>, capacity> spans {};
        int size = 0;
        void add (int from, int to) noexcept
        {
            if (to > from && size < capacity)
                spans[(size_t) size++] = { from, to };
        }
        const std::pair<int, int>* begin() const noexcept   { return spans.data(); }
        const std::pair<int, int>* end() const noexcept     { return spans.data() + size; }
    };

    MidiMessageArray slotMidi;   // a delayed node's slot events of the block, before the delay
    bool wasPlaying = false;

    struct IdleRule
    {
        bool allowed = false;
        // Whether one of its plug-ins plays on its own with the transport playing, stopped.
        bool playsOnItsOwnPlaying = false, playsOnItsOwnStopped = false;
        std::vector<Plugin*> plugins;           // every plug-in the chain runs, those in racks too
        std::vector<std::uint32_t> stamps;      // their values-moved stamps as last seen
        juce::int64 fixedSamples = 0;           // the chain's latency and its longest bus or key delay
        juce::int64 silentInput = 0, quietOutput = 0;
        int notesHeld = 0;                      // notes the chain was sent that have not ended
        std::bitset<16> pedalsDown;             // channels whose sustain pedal is down
        bool wasPlaying = false;
        std::atomic<bool> asleep { false };
    };
    IdleRule idle;

    struct SilenceMarks
    {
        bool kept = false;            // a playback graph's node keeps them
        bool output = false;          // the output's block holds only zeros
        bool sendsAndKeyTap = false;  // so do every send's and the key tap's
        bool keyTap = false;          // so does the key tap's
        bool hearsOthersPartWay = false;   // it returns a bus or is keyed from another node
    };
    SilenceMarks silence;
    bool resting = false;
    void noteResting (bool) noexcept;

    /** Clears the output's whole block (not only the samples of this one) and marks it. */
    void clearOutputBlock (int offset) noexcept;
    void noteOutputWritten() noexcept       { if (silence.output) silence.output = false; }
    void noteSendsOrKeyTapWritten() noexcept { if (silence.sendsAndKeyTap) silence.sendsAndKeyTap = false; }

    /** Whether anything reached the chain in this block (its input and MIDI gathered);
        inputClear tells that the block holds only zeros. */
    bool idleInputHeard (const juce::AudioBuffer<float>& view, int offset, bool isPlaying, bool inputClear) noexcept;
    /** Follows the notes and sustain pedals the block's MIDI starts and ends. */
    void followHeldNotes() noexcept;
    /** After the steps: counts the silence of what the chain gave, and puts it to sleep. */
    void followIdleOutput (const juce::AudioBuffer<float>& view, int offset, double sampleRate) noexcept;
    /** Silence in the block's sends and key tap (a node not processed). */
    void clearSendsAndKeyTap (int offset, int numSamples) noexcept;

    AudibleSpans findAudibleSpans (int numSamples, bool isPlaying) noexcept;
    void addArrangementEvents (juce::int64 time, const AudibleSpans&, int numSamples, double sampleRate) noexcept;
    void releaseArrangementNotes (int silentFrom, int numSamples, double sampleRate) noexcept;
    bool addSlotAudio (juce::AudioBuffer<float>& view, int numSamples) noexcept;
    void addSlotEvents (int numSamples, double sampleRate) noexcept;
    void endSlotNotesAtStop() noexcept;
    bool renderArrangementAudio (juce::int64 time, int from, int to, juce::AudioBuffer<float>& view) noexcept;
};

} // namespace tracktion::engine
