#pragma once

#include "GraphKeepAlive.h"
#include "GraphNode.h"
#include "GraphWorkers.h"
#include "../io/TimeStretchReadAhead.h"
#include "../model/automation/AutomationCurve.h"
#include "../model/launcher/MonotonicBeat.h"

#include <limits>
#include <memory>
#include <vector>

namespace tracktion::engine
{
class Edit;
class Clip;
class AutomatableParameter;
class PluginList;

/** The audio graph of an edit, the one design behind playback and offline rendering.
    build() runs on the message thread: it reads the edit (routing, mute and solo through
    the engine's behaviour hooks, clips, plug-ins, automation), decodes the sources,
    prepares the plug-ins and sizes every buffer. process() then runs on one audio thread
    and never allocates, locks or waits.

    Positions given to process() are graph samples. Paths with plug-in latency are
    aligned by delaying the shorter ones, so the whole graph has one latency: the output
    of the block at graph sample s is the edit's sound at s - getLatencySamples(). */
class EditRenderGraph
{
public:
    struct Options
    {
        double sampleRate = 44100.0;
        int maxBlockSize = 512;
        /** Every track, or only those whose bits are set (over the edit's list of all tracks). */
        bool includeAllTracks = true;
        juce::BigInteger tracksToInclude;
        bool usePlugins = true;
        bool useMasterPlugins = true;
        /** When not empty, only these clips play. */
        juce::Array<Clip*> allowedClips;
        bool isRendering = false;
        /** When valid, that track ends at its first pre-fader send (see
            Renderer::Parameters::preFaderTapOf). */
        EditItemID preFaderTapOf;
        /** Threads that process independent nodes of a block together (the calling
            thread counts as one). */
        int numThreads = 1;
        /** A graph that plays live (not rendering) runs a block whose work is light, under a
            quarter of the block's duration, on the calling thread alone, and wakes one helper
            for each further quarter of work (see GraphWorkers::processBlock); false wakes
            the helpers for every block. */
        bool lightBlocksAlone = true;
    };

    /** Builds the graph (message thread). */
    static std::unique_ptr<EditRenderGraph> build (Edit&, const Options&);
    ~EditRenderGraph();

    /** Renders a block of up to maxBlockSize samples into the first two channels of dest
        (replacing what was there). Audio thread. */
    void process (juce::int64 graphStart, int numSamples, juce::AudioBuffer<float>& dest, int destStartSample = 0) noexcept;

    /** How the live blocks ran: on the calling thread alone, or starting alone and calling
        the helpers in (nothing without helpers). Audio thread. */
    GraphWorkers::LightBlockCounts getLightBlockCounts() const noexcept
    {
        return workers != nullptr ? workers->getLightBlockCounts() : GraphWorkers::LightBlockCounts {};
    }

    /** Whether the blocks processed from now on play the timeline: false while the
        transport stands and the graph runs on in its idle region (tails and live input
        still sound), which the plug-ins see as PluginRenderContext::isPlaying. Audio
        thread, before process(). */
    void setTransportPlaying (bool playing) noexcept    { transportPlaying = playing; }

    /** Renders numSamples samples (up to getMaxBlockSize() * getBlocksPerBatch()) as the
        blocks of getMaxBlockSize() samples that process() would render one after the other,
        into dest from destStart on. Each node runs all the batch's blocks in one go, so the
        helpers meet once a batch instead of once a block: the samples are the same. Audio
        thread. */
    void processBatch (juce::int64 graphStart, int numSamples, juce::AudioBuffer<float>& dest, int destStart = 0) noexcept;

    /** How many blocks processBatch() renders at once: more than one only for an offline
        render where nothing could tell the difference (no routing loop hears a block late,
        no plug-in runs on two nodes, and each automated parameter is heard by the one node
        that moves it block by block within the batch). With helper threads a batch is
        longer, and each node runs it in parts that the threads share out. */
    int getBlocksPerBatch() const noexcept          { return blocksPerBatch; }

    /** How many stages a track's chain runs in, one after the other a block apart, on the
        helpers of an offline render (1 for a chain run whole; the master for null). A chain
        is cut only between plug-ins that keep to themselves (see
        Plugin::keepsToItselfWhileProcessing), into stages of about equal cost, as many as
        give the threads work. */
    int getNumStages (const Track*) const noexcept;

    /** The audio device's inputs for the next process() call (audio thread, before each
        call; the pointers already advanced to the block's first sample): the device's open
        input channels in order, as its callback gives them. Playback graphs play them
        through the tracks whose inputs are monitored; a device whose channels no longer
        match those the graph was built for is not heard until the graph is rebuilt. */
    void setLiveInputs (const float* const* channels, int numChannels) noexcept;
    /** Whether any track of the graph plays live input through. */
    bool hasLiveInputs() const noexcept             { return numLiveInputNodes > 0; }

    /** Brings the streamed sources that process() will read for [graphStart, graphStart +
        numSamples) into memory, so the render threads do not wait for the disk there. Any
        thread, alongside process(): it only reads what build() set up. */
    void touchSources (juce::int64 graphStart, int numSamples) const noexcept;

    int getLatencySamples() const noexcept          { return latency; }
    double getSampleRate() const noexcept           { return options.sampleRate; }
    int getMaxBlockSize() const noexcept            { return options.maxBlockSize; }
    int getNumNodes() const noexcept                { return (int) nodes.size(); }
    /** How many nodes' chains slept through their last block (see GraphNode::prepareIdleRule). */
    int getNumNodesAsleep() const noexcept;
    /** How many tracks, plug-ins and rack types the graph holds on to until it goes. */
    int getNumObjectsHeld() const noexcept          { return keepAlive.getNumHeld(); }
    /** The plug-ins the graph prepared and runs. */
    const juce::Array<Plugin*>& getPlugins() const noexcept  { return plugins; }

    /** The thread that stretches the graph's stretched clips ahead of it, when the engine's
        behaviour switches read-ahead for stretch nodes on and a clip plays stretched. */
    TimeStretchReadAhead* getStretchReadAhead() const noexcept  { return stretchReadAhead.get(); }

    /** Moves every launcher slot clip's launch handle through the piece of playback that the
        next process() call renders (audio thread, once a piece, before process()), first
        carrying out the follow actions that fall due in it (choosing with the playback's
        own random numbers), and decides for each track where in the piece its arrangement
        gives way to slot clips. */
    void advanceLaunchers (const SyncRange& piece, int numSamples, juce::Random&) noexcept;
    /** Reads every track's slot mode again (message thread): switching it needs no rebuild. */
    void refreshSlotModes() noexcept;

private:
    struct Automation
    {
        AutomatableParameter* param = nullptr;
        std::vector<AutomationCurve::Point> points;
        int latency = 0;
        const GraphNode* node = nullptr;   // the node that runs the parameter's plug-in
        int step = 0;                      // the step of the node that reads it (its steps' number: after them)
        float valueAt (double seconds) const noexcept;
    };

    explicit EditRenderGraph (Edit&, const Options&);

    Edit& edit;
    Options options;
    GraphKeepAlive keepAlive;   // before the nodes: what they point at goes after them
    std::vector<std::unique_ptr<GraphNode>> nodes;   // the master is the last
    std::vector<GraphNode*> order;
    std::unique_ptr<GraphWorkers> workers;
    juce::int64 blockStart = 0;
    int batchSamples = 0, batchBlocks = 1, blocksPerBatch = 1;
    // With helpers, a batch is cut into parts of blocksPerTask blocks, one task per node and
    // part: a node's next part waits only for its own last one and its inputs' same part, so
    // no thread waits at the end of each part for the slowest node (nor for the master).
    int blocksPerTask = 1, tasksPerBatch = 1;
    struct Task
    {
        int node = 0, part = 0;
        int sumPiece = -1;   // a piece of the node's input sum, or -1 for a stage of the node's run
        int stage = 0;
    };
    std::vector<Task> tasks;   // the helpers' schedule, by index
    float* batchOutput[2] = { nullptr, nullptr };   // where the master's parts go during a batch of tasks
    // An offline render with helpers may cut a node's chain into stages that run a block
    // apart (a stage's part waits for the stage before it in the same part and for its own
    // last part): by the node's place in the order, the first step of each stage and, last,
    // the number of steps. A node run whole has { 0, steps }.
    std::vector<std::vector<int>> stageCuts;
    std::vector<Automation> automation;   // sorted by node
    bool automationPerNode = false;       // a batch moves each node's parameters itself
    bool transportPlaying = true;         // audio thread: what the plug-ins see as isPlaying
    juce::Array<Plugin*> plugins;
    int latency = 0;
    GraphNode::LiveInputs liveInputs;
    int expectedLiveInputChannels = 0, numLiveInputNodes = 0;
    std::unique_ptr<TimeStretchReadAhead> stretchReadAhead;     // stopped before the nodes go
    double nextFollowDue = -std::numeric_limits<double>::infinity();   // audio thread: the earliest follow action waiting
    // Audio thread, playback: what moved since the block before (the nodes read it).
    GraphNode::BlockChanges blockChanges;
    juce::uint32 valuesSeen = 0, liveMidiSeen = 0;
    bool changesSeenOnce = false;
    // Playback: the nodes resting (GraphNode::isResting), whether the last block played the
    // timeline, and the graph sample before which no node plays anything of its own.
    std::atomic<int> restingNodes { 0 };
    bool lastBlockPlayed = true;
    juce::int64 ownSoundFrom = std::numeric_limits<juce::int64>::max();

    void createNodes();
    void holdWhatTheNodesUse();
    void addSteps (GraphNode&, PluginList&, bool usePlugins);
    void addMasterSteps (GraphNode&);
    /** A frozen track: its freeze render in place of its clips, and its sends. */
    void addFrozenTrack (GraphNode&);
    /** The pre-fader freeze render of a track: the node ends before its first pre-fader
        send. False (nothing changed) when it has none. */
    bool endAtPreFaderTap (GraphNode&);
    void addClips (GraphNode&);
    void addSlotClips (GraphNode&);
    void carryOutFollowAction (GraphNode&, int playerIndex, double beat, juce::Random&) noexcept;
    static bool anotherSlotPlays (const GraphNode&, int playerIndex) noexcept;
    void addLiveInputs();
    void chooseModes();
    void connect();
    void connectSidechains();
    void sortNodes();
    void computeLatencies();
    void initialisePlugins();
    void prepare();
    void makeSchedule();
    void runBatch (GraphNode&) noexcept;
    void runBlocks (GraphNode&, int firstBlock, int endBlock, int stage = 0, int firstStep = 0, int endStep = -1) noexcept;
    /** Where to cut each node's chain into stages for the helpers (see stageCuts). */
    void chooseStages();
    void runTask (int index) noexcept;
    bool automationFollowsItsNodes() const;
    void moveAutomation (juce::int64 blockStart, int numSamples) noexcept;
    void findBlockChanges() noexcept;
    /** Whether a playback block may be given as silence without running any node: the
        transport stood through it and the last block, nothing moved, no node plays anything
        of its own in it, and every node rests. */
    bool restsThrough (juce::int64 graphStart, int numSamples) noexcept;
    void collectAutomation();
    void startStretchReadAhead();
    int findNodeFor (const Track*) const;
    int findDestination (const Track&) const;

    JUCE_DECLARE_NON_COPYABLE (EditRenderGraph)
};

} // namespace tracktion::engine
