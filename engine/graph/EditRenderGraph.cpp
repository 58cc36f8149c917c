#include "EditRenderGraph.h"

#include "../model/AudioTrack.h"
#include "../model/Edit.h"
#include "../model/EditTracks.h"
#include "../model/FolderTrack.h"
#include "../model/racks/RackInstance.h"
#include "../model/automation/CurveLaw.h"
#include "../model/clips/MidiClip.h"
#include "../model/clips/StepClip.h"
#include "../plugins/AuxReturnPlugin.h"
#include "../plugins/AuxSendPlugin.h"
#include "../plugins/VCAPlugin.h"
#include "../plugins/VolumeAndPanPlugin.h"
#include "../devices/DeviceManager.h"
#include "../devices/WaveInputDevice.h"
#include "../inputs/EditInputDevices.h"
#include "AudioFileCache.h"
#include "TrackFreeze.h"

#include <algorithm>
#include <cmath>

#include "../model/EngineConstants.h"

namespace tracktion::engine
{

std::unique_ptr<EditRenderGraph> EditRenderGraph::build (Edit& edit, const Options& options)
{
    std::unique_ptr<EditRenderGraph> g (new EditRenderGraph (edit, options));
    g->createNodes();
    g->addLiveInputs();
    g->holdWhatTheNodesUse();
    g->initialisePlugins();
    g->chooseModes();
    g->connect();
    g->connectSidechains();
    g->sortNodes();
    g->computeLatencies();
    g->collectAutomation();
    g->makeSchedule();
    g->prepare();
    g->startStretchReadAhead();
    return g;
}

EditRenderGraph::EditRenderGraph (Edit& e, const Options& o) : edit (e), options (o), keepAlive (e)
{
    options.sampleRate = std::max (1.0, options.sampleRate);
    options.maxBlockSize = std::max (1, options.maxBlockSize);
}

EditRenderGraph::~EditRenderGraph()
{
    // A render's helpers end on their own time: the render is written by now.
    if (options.isRendering)
        GraphWorkers::releaseInBackground (std::move (workers));
    else
        workers.reset();

    // Automation moved the values only for the render: give them back their own. A
    // playback graph leaves them where playback left them, as its successor may already
    // be driving them.
    if (options.isRendering)
        for (auto& a : automation)
            a.param->setValueFromAutomation (a.param->getCurrentBaseValue());

    for (auto* p : plugins)
        if (p->isInitialised())
            p->baseClassDeinitialise();
}

//==============================================================================
void EditRenderGraph::createNodes()
{
    edit.updateMuteSoloStatuses();
    auto all = getAllTracks (edit);

    for (int i = 0; i < all.size(); ++i)
    {
        auto* t = all.getUnchecked (i);

        if (! options.includeAllTracks && ! options.tracksToInclude[i])
            continue;
        if (! t->isProcessing (true))
            continue;

        auto* folder = dynamic_cast<FolderTrack*> (t);
        auto* audio = dynamic_cast<AudioTrack*> (t);

        if (audio == nullptr && (folder == nullptr || ! folder->isSubmixFolder()))
            continue;

        // A track heard through a group-frozen bus is already in the bus's freeze render.
        if (audio != nullptr && track_freeze::heardThroughGroupFreeze (*audio))
            continue;

        auto node = std::make_unique<GraphNode>();
        node->track = t;
        node->audioTrack = audio;
        node->behaviour = &edit.engine.getEngineBehaviour();
        node->takeLiveMidi = audio != nullptr;

        if (audio != nullptr && track_freeze::playsFreezeFile (*audio))
        {
            addFrozenTrack (*node);
            nodes.push_back (std::move (node));
            continue;
        }

        addSteps (*node, t->pluginList, options.usePlugins);

        if (options.preFaderTapOf.isValid() && t->itemID == options.preFaderTapOf && endAtPreFaderTap (*node))
        {
            if (audio != nullptr)
                addClips (*node);

            nodes.push_back (std::move (node));
            continue;
        }

        for (auto* p = t->getParentFolderTrack(); p != nullptr; p = p->getParentFolderTrack())
            if (auto* vca = p->getVCAPlugin(); vca != nullptr && p->isProcessing (true))
            {
                node->vcas.push_back (vca);
                plugins.addIfNotAlreadyThere (vca);
            }

        if (audio != nullptr)
        {
            addClips (*node);
            addSlotClips (*node);
        }

        nodes.push_back (std::move (node));
    }

    auto master = std::make_unique<GraphNode>();
    master->behaviour = &edit.engine.getEngineBehaviour();
    addMasterSteps (*master);
    nodes.push_back (std::move (master));
}

void EditRenderGraph::holdWhatTheNodesUse()
{
    for (auto& n : nodes)
    {
        keepAlive.hold (n->track);
        for (auto& s : n->steps)
            if (s.rack != nullptr)
                keepAlive.hold (s.rack->getRackType());
    }

    // Every plug-in a step, a rack or a VCA runs, and the master's.
    for (auto* p : plugins)
        keepAlive.hold (p);
}

void EditRenderGraph::addSteps (GraphNode& node, PluginList& list, bool usePlugins)
{
    if (! usePlugins)
        return;

    // Sends before the volume-and-pan plug-in pick up the signal before the fader.
    bool pastFader = false;

    for (auto* p : list)
    {
        pastFader = pastFader || dynamic_cast<VolumeAndPanPlugin*> (p) != nullptr;

        if (! p->isEnabled() || ! p->isProcessingEnabled() || dynamic_cast<VCAPlugin*> (p) != nullptr)
            continue;

        GraphNode::Step s;
        s.plugin = p;

        if (auto* send = dynamic_cast<AuxSendPlugin*> (p))
        {
            s.kind = GraphNode::Step::Kind::send;
            s.send = send;
            s.bus = send->getBusNumber();
            s.preFader = ! pastFader;
        }
        else if (auto* ret = dynamic_cast<AuxReturnPlugin*> (p))
        {
            s.kind = GraphNode::Step::Kind::returnBus;
            s.bus = ret->getBusNumber();
        }
        else if (auto* rackInstance = dynamic_cast<RackInstance*> (p))
        {
            s.kind = GraphNode::Step::Kind::rack;
            s.rack = std::make_unique<RackRenderer>();
            if (! s.rack->prepare (*rackInstance, options.maxBlockSize))
                continue;
            for (auto* inner : s.rack->getPlugins())
                plugins.addIfNotAlreadyThere (inner);
        }

        node.steps.push_back (std::move (s));
        plugins.addIfNotAlreadyThere (p);
    }
}

void EditRenderGraph::addFrozenTrack (GraphNode& node)
{
    // The freeze render holds the track's clips, plug-ins and level; only its sends still
    // run, feeding their returns from the render. Its pre-fader sends keep their tap: they
    // pick up the pre-fader render, which already carries their trim.
    node.takeLiveMidi = false;
    node.frozenAudio = track_freeze::loadFreezeAudio (track_freeze::getFreezeFile (*node.audioTrack), options.sampleRate,
                                                      &node.frozenStart);

    if (auto pre = track_freeze::getPreFaderFreezeFile (*node.audioTrack); pre.existsAsFile())
        node.frozenPreFaderAudio = track_freeze::loadFreezeAudio (pre, options.sampleRate);

    addSteps (node, node.track->pluginList, options.usePlugins);

    node.steps.erase (std::remove_if (node.steps.begin(), node.steps.end(),
                                      [] (const GraphNode::Step& s) { return s.kind != GraphNode::Step::Kind::send; }),
                      node.steps.end());

    for (auto& s : node.steps)
        s.trimInSignal = s.preFader && node.frozenPreFaderAudio != nullptr;
}

bool EditRenderGraph::endAtPreFaderTap (GraphNode& node)
{
    // The track's sound up to its first pre-fader send, nothing after it (no fader, no VCA).
    auto first = std::find_if (node.steps.begin(), node.steps.end(),
                               [] (const GraphNode::Step& s) { return s.kind == GraphNode::Step::Kind::send && s.preFader; });

    if (first == node.steps.end())
        return false;

    node.preFaderTapSend = first->send;
    node.steps.erase (first, node.steps.end());
    return true;
}

void EditRenderGraph::addMasterSteps (GraphNode& master)
{
    if (! options.useMasterPlugins)
        return;

    addSteps (master, edit.getMasterPluginList(), true);

    if (auto* vol = edit.getMasterVolumePlugin(); vol != nullptr && ! plugins.contains (vol))
    {
        GraphNode::Step s;
        s.plugin = vol;
        master.steps.push_back (std::move (s));
        plugins.add (vol);
    }
}

void EditRenderGraph::addClips (GraphNode& node)
{
    auto& cache = edit.engine.getAudioFileCache();

    for (auto* c : node.audioTrack->getClips())
    {
        if (c->isMuted() || (! options.allowedClips.isEmpty() && ! options.allowedClips.contains (c)))
            continue;

        if (auto* audio = dynamic_cast<AudioClipBase*> (c))
        {
            AudioClipPlayer player;
            if (player.prepare (*audio, cache, options.sampleRate,
                                options.isRendering ? AudioClipPlayer::Use::offlineRender : AudioClipPlayer::Use::playback))
                node.clips.push_back (std::move (player));
        }
        else if (auto* midi = dynamic_cast<MidiClip*> (c))
        {
            node.midi.addClip (*midi, edit.tempoSequence, options.sampleRate);
        }
        else if (auto* step = dynamic_cast<StepClip*> (c))
        {
            node.midi.addClip (*step, edit.tempoSequence, options.sampleRate);
        }
    }

    node.midi.finalise();
}

void EditRenderGraph::startStretchReadAhead()
{
    if (! edit.engine.getEngineBehaviour().enableReadAheadForTimeStretchNodes())
        return;

    // The players have their final places now: the thread may hold on to them.
    std::vector<TimeStretchReadAhead::Source*> sources;
    std::vector<AudioClipPlayer*> players;
    for (auto& n : nodes)
        for (auto& c : n->clips)
            if (auto* source = c.prepareReadAhead())
            {
                sources.push_back (source);
                players.push_back (&c);
            }

    if (sources.empty())
        return;

    // As many threads as the graph may process on: an offline render keeps every core busy.
    stretchReadAhead = std::make_unique<TimeStretchReadAhead> (std::move (sources), options.numThreads);
    for (auto* p : players)
        p->attachReadAhead (*stretchReadAhead);
}

void EditRenderGraph::addLiveInputs()
{
    // Only playback hears the device; a render is the edit alone.
    if (options.isRendering)
        return;

    auto* device = edit.engine.getDeviceManager().getCurrentAudioDevice();
    if (device == nullptr || ! device->isOpen())
        return;

    // The callback gets the open channels only, packed in channel order.
    const auto open = device->getActiveInputChannels();
    expectedLiveInputChannels = open.countNumberOfSetBits();

    auto indexOf = [&open] (int channel)
    {
        int index = 0;
        for (int c = 0; c < channel; ++c)
            index += open[c] ? 1 : 0;
        return open[channel] && index < GraphNode::LiveInputs::maxChannels ? index : -1;
    };

    auto& inputs = edit.getEditInputDevices();

    for (auto& n : nodes)
    {
        if (n->audioTrack == nullptr)
            continue;

        for (auto* wave : inputs.getLiveWaveInputs (*n->audioTrack))
        {
            auto& channels = wave->getChannels();
            if (channels.empty())
                continue;

            const int left = indexOf (channels.front());
            const int right = indexOf (channels.back());
            if (left >= 0 && right >= 0)
                n->liveInputPairs.push_back ({ left, right });
        }

        if (! n->liveInputPairs.empty())
        {
            n->liveInputs = &liveInputs;
            ++numLiveInputNodes;
        }
    }
}

void EditRenderGraph::setLiveInputs (const float* const* channels, int numChannels) noexcept
{
    if (channels == nullptr || numChannels != expectedLiveInputChannels)
        numChannels = 0;

    numChannels = std::min (numChannels, GraphNode::LiveInputs::maxChannels);
    for (int i = 0; i < numChannels; ++i)
        liveInputs.channels[(size_t) i] = channels[i];
    liveInputs.numChannels = numChannels;
}

void EditRenderGraph::chooseModes()
{
    auto& behaviour = edit.engine.getEngineBehaviour();

    for (auto& n : nodes)
    {
        if (n->track == nullptr)
            continue;

        bool muted = ! n->track->isAudible();

        if (muted && n->audioTrack != nullptr && behaviour.shouldTrackFeedDestinationTrackWhenSilenced (*n->audioTrack))
            muted = false;

        if (! muted)
            n->mode = GraphNode::Mode::normal;
        else
            n->mode = behaviour.shouldProcessMutedTracks() ? GraphNode::Mode::outputSilenced : GraphNode::Mode::skipped;

        for (auto& s : n->steps)
            if (s.kind == GraphNode::Step::Kind::send)
                s.sendActive = ! s.send->isMute()
                                 && (n->mode == GraphNode::Mode::normal
                                     || (n->mode == GraphNode::Mode::outputSilenced
                                         && behaviour.shouldProcessAuxSendWhenTrackIsMuted (*s.send)));
    }
}

int EditRenderGraph::findNodeFor (const Track* t) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->track == t && t != nullptr)
            return (int) i;
    return -1;
}

int EditRenderGraph::getNumStages (const Track* t) const noexcept
{
    for (size_t p = 0; p < order.size() && p < stageCuts.size(); ++p)
        if (order[p]->track == t)
            return (int) stageCuts[p].size() - 1;
    return 1;
}

int EditRenderGraph::findDestination (const Track& t) const
{
    auto masterIndex = (int) nodes.size() - 1;

    if (auto* audio = dynamic_cast<const AudioTrack*> (&t))
    {
        auto& out = audio->getOutput();

        if (auto* dest = out.getDestinationTrack())
            if (auto i = findNodeFor (dest); i >= 0)
                return i;

        // A named device: offline there is one output, the master's.
        if (! out.usesDefaultAudioOut() && out.getDestinationTrack() == nullptr)
            return masterIndex;
    }

    for (auto* p = t.getParentFolderTrack(); p != nullptr; p = p->getParentFolderTrack())
        if (auto i = findNodeFor (p); i >= 0)
            return i;

    return masterIndex;
}

void EditRenderGraph::connect()
{
    for (auto& n : nodes)
        if (n->track != nullptr)
        {
            n->destination = findDestination (*n->track);
            GraphNode::Input in;
            in.source = n.get();
            nodes[(size_t) n->destination]->inputs.push_back (std::move (in));
        }

    for (auto& dest : nodes)
        for (auto& r : dest->steps)
            if (r.kind == GraphNode::Step::Kind::returnBus)
                for (auto& src : nodes)
                    for (size_t i = 0; i < src->steps.size(); ++i)
                        if (src->steps[i].kind == GraphNode::Step::Kind::send && src->steps[i].bus == r.bus && src.get() != dest.get())
                        {
                            GraphNode::Step::BusInput b;
                            b.source = src.get();
                            b.sendStep = (int) i;
                            r.busInputs.push_back (std::move (b));
                        }
}

namespace edit_render_graph_feeds
{
    /** Whether a node hears another's signal this block: as an input, through a return
        or as a sidechain key. */
    inline bool feeds (const GraphNode& src, const GraphNode& dest)
    {
        for (auto& in : dest.inputs)
            if (in.source == &src)
                return true;
        for (auto& s : dest.steps)
        {
            if (s.keySource == &src)
                return true;
            for (auto& b : s.busInputs)
                if (b.source == &src)
                    return true;
        }
        return false;
    }
}

void EditRenderGraph::connectSidechains()
{
    // A plug-in with inputs past its main pair and a sidechain source track hears that
    // track. A key that would make two tracks wait for each other (A keys B and B keys A,
    // directly or through routing) is left out: its device hears no key, and one line
    // says which.
    auto reaches = [this] (const GraphNode& from, const GraphNode& to)
    {
        std::vector<const GraphNode*> pending { &from }, seen { &from };

        while (! pending.empty())
        {
            auto* n = pending.back();
            pending.pop_back();

            if (n == &to)
                return true;

            for (auto& next : nodes)
                if (std::find (seen.begin(), seen.end(), next.get()) == seen.end() && edit_render_graph_feeds::feeds (*n, *next))
                {
                    seen.push_back (next.get());
                    pending.push_back (next.get());
                }
        }

        return false;
    };

    for (auto& n : nodes)
        for (auto& s : n->steps)
        {
            if (s.kind != GraphNode::Step::Kind::plugin || s.plugin == nullptr || s.plugin->getSidechainSourceID().isInvalid())
                continue;

            juce::StringArray ins;
            s.plugin->getChannelNames (&ins, nullptr);
            if (ins.size() <= 2)
                continue;

            const auto sourceIndex = findNodeFor (edit.findTrackForID (s.plugin->getSidechainSourceID()));
            if (sourceIndex < 0 || nodes[(size_t) sourceIndex].get() == n.get())
                continue;

            auto& source = *nodes[(size_t) sourceIndex];

            if (reaches (*n, source))
            {
                auto nameOf = [] (const GraphNode& node) { return node.track != nullptr ? node.track->getName() : juce::String ("Master"); };
                juce::Logger::writeToLog ("Sidechain left out: \"" + nameOf (*n) + "\" and \"" + nameOf (source)
                                          + "\" would key each other in a loop");
                continue;
            }

            s.keySource = &source;

            if (constants::sidechainTap == constants::SidechainTap::afterPlugins && source.keyTapStep < 0)
            {
                auto* fader = source.audioTrack != nullptr ? source.audioTrack->getVolumePlugin() : nullptr;
                auto at = std::find_if (source.steps.begin(), source.steps.end(),
                                        [fader] (const GraphNode::Step& step) { return fader != nullptr && step.plugin == fader; });
                source.keyTapStep = (int) std::distance (source.steps.begin(), at);
            }
        }
}

void EditRenderGraph::sortNodes()
{
    // Every node after the nodes that feed it (outputs, sends and keys); nodes caught in a
    // loop of routing keep their list order and hear the other side one block late.
    using edit_render_graph_feeds::feeds;

    std::vector<bool> done (nodes.size(), false);

    while (order.size() < nodes.size())
    {
        bool progressed = false;

        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (done[i])
                continue;

            bool ready = true;
            for (size_t j = 0; j < nodes.size() && ready; ++j)
                if (! done[j] && j != i && feeds (*nodes[j], *nodes[i]))
                    ready = false;

            if (ready)
            {
                done[i] = true;
                order.push_back (nodes[i].get());
                progressed = true;
            }
        }

        if (! progressed)
            for (size_t i = 0; i < nodes.size(); ++i)
                if (! done[i])
                {
                    done[i] = true;
                    order.push_back (nodes[i].get());
                    break;
                }
    }
}

void EditRenderGraph::computeLatencies()
{
    std::vector<GraphNode*> processed;
    auto isBefore = [&processed] (const GraphNode* n) { return std::find (processed.begin(), processed.end(), n) != processed.end(); };

    for (auto* n : order)
    {
        int cumulative = 0;
        for (auto& s : n->steps)
        {
            s.latencyBefore = cumulative;
            cumulative += s.latency;
        }

        int in = 0;
        for (auto& i : n->inputs)
            if (isBefore (i.source))
                in = std::max (in, i.source->outLatency);

        for (auto& s : n->steps)
            for (auto& b : s.busInputs)
                if (isBefore (b.source))
                    in = std::max (in, b.source->steps[(size_t) b.sendStep].sendLatency - s.latencyBefore);

        for (auto& s : n->steps)
            if (s.keySource != nullptr && isBefore (s.keySource))
                in = std::max (in, s.keySource->keyTapLatency - s.latencyBefore);

        n->inLatency = in;
        n->outLatency = in + cumulative;
        n->prepareSlotDelay (options.maxBlockSize, options.isRendering);
        n->keyTapLatency = n->keyTapStep >= 0 && n->keyTapStep < (int) n->steps.size()
                               ? in + n->steps[(size_t) n->keyTapStep].latencyBefore
                               : n->outLatency;

        for (auto& s : n->steps)
            if (s.keySource != nullptr)
                s.keyDelay.prepare (2, isBefore (s.keySource) ? in + s.latencyBefore - s.keySource->keyTapLatency : 0);

        for (auto& s : n->steps)
            s.sendLatency = in + s.latencyBefore;

        for (auto& i : n->inputs)
            i.delay.prepare (2, isBefore (i.source) ? in - i.source->outLatency : 0);

        for (auto& s : n->steps)
            for (auto& b : s.busInputs)
                b.delay.prepare (2, isBefore (b.source) ? in + s.latencyBefore - b.source->steps[(size_t) b.sendStep].sendLatency : 0);

        processed.push_back (n);
    }

    latency = nodes.back()->outLatency;
}

void EditRenderGraph::collectAutomation()
{
    for (auto& n : nodes)
    {
        int step = 0;
        auto addParam = [&] (AutomatableParameter* param)
        {
            if (param->hasAutomationPoints())
                automation.push_back ({ param, param->getCurve().getPoints(), n->inLatency, n.get(), step });
        };
        auto addFor = [&] (Plugin* p)
        {
            for (auto* param : p->getAutomatableParameters())
                addParam (param);
        };

        for (auto& s : n->steps)
        {
            addFor (s.plugin);
            if (s.rack != nullptr)
            {
                for (auto* inner : s.rack->getPlugins())
                    addFor (inner);
                for (auto* macro : s.rack->getMacroParameters())
                    addParam (macro);
            }
            ++step;
        }
        for (auto* v : n->vcas)
            addFor (v);
    }

    // Each node finds its own parameters in one run (a batch moves them node by node), in
    // the order of the steps that read them (a stage of a chain moves its own).
    std::stable_sort (automation.begin(), automation.end(), [] (const Automation& a, const Automation& b)
                      {
                          if (a.node != b.node)
                              return std::less<const GraphNode*>() (a.node, b.node);
                          return a.step < b.step;
                      });
}

bool EditRenderGraph::automationFollowsItsNodes() const
{
    // A node that runs a batch moves its automated parameters block by block as it goes, so
    // nobody else may hear them: each parameter belongs to one node only (a VCA fader heard
    // by several tracks does not), and no modifier, whose source cannot be told, reads one.
    for (size_t i = 0; i < automation.size(); ++i)
        for (size_t j = i + 1; j < automation.size(); ++j)
            if (automation[i].param == automation[j].param)
                return false;

    for (auto* p : plugins)
        for (auto* param : p->getAutomatableParameters())
            if (param->getNumModifiers() > 0)
                return false;

    for (auto& n : nodes)
        for (auto& s : n->steps)
            if (s.rack != nullptr)
                for (auto* inner : s.rack->getPlugins())
                    for (auto* param : inner->getAutomatableParameters())
                        if (param->getNumModifiers() > 0)
                            return false;

    return true;
}

void EditRenderGraph::initialisePlugins()
{
    // Automated values start where their curves are at the start, so that a fader's first
    // ramp does not begin from the unautomated value.
    for (auto* p : plugins)
        for (auto* param : p->getAutomatableParameters())
            if (param->hasAutomationPoints())
                param->setValueFromAutomation (Automation { param, param->getCurve().getPoints(), 0 }.valueAt (0.0));

    PluginInitialisationInfo info { TimePosition(), options.sampleRate, options.maxBlockSize };

    for (auto* p : plugins)
    {
        // A plug-in the playing graph already runs keeps its state: resetting it here, on
        // the message thread, would race the audio thread and cut its tails.
        const bool alreadyRunning = p->isInitialised();
        p->baseClassInitialise (info);
        if (! alreadyRunning)
            p->reset();
        // Unless the device moved to another rate: the graph it ran in plays no more blocks
        // (a graph made for another rate is never played), so it is prepared again here,
        // at the new rate, before the new graph reaches the audio thread.
        else if (! options.isRendering && p->getPreparedSampleRate() != options.sampleRate)
            p->prepareAgain (info);
    }

    // Latency is known once a plug-in is prepared at the graph's rate.
    for (auto& n : nodes)
        for (auto& s : n->steps)
            if (s.kind == GraphNode::Step::Kind::plugin)
                s.latency = std::max (0, (int) std::llround (s.plugin->getLatencySeconds() * options.sampleRate));
            else if (s.kind == GraphNode::Step::Kind::rack)
                s.latency = s.rack->prepareLatency (options.sampleRate);
}

void EditRenderGraph::prepare()
{
    for (auto& n : nodes)
    {
        n->allocate (options.maxBlockSize, blocksPerBatch);
        n->prepareIdleRule (options.isRendering);
        n->blockChanges = options.isRendering ? nullptr : &blockChanges;
        n->restingCount = options.isRendering ? nullptr : &restingNodes;
    }

    // Before this graph sample no node plays anything of its own.
    ownSoundFrom = std::numeric_limits<juce::int64>::max();
    for (auto& n : nodes)
        if (auto first = n->getFirstOwnSoundSample(); first < std::numeric_limits<juce::int64>::max() - n->inLatency)
            ownSoundFrom = std::min (ownSoundFrom, first + n->inLatency);

    // A chain's blocks carry MIDI from stage to stage only where something before its last
    // stage may put some in.
    for (size_t p = 0; p < stageCuts.size(); ++p)
        if (const auto& cuts = stageCuts[p]; cuts.size() > 2)
            order[p]->prepareStages (blocksPerBatch, (int) cuts.size() - 1, order[p]->carriesMidiBefore (cuts[cuts.size() - 2]));
}

int EditRenderGraph::getNumNodesAsleep() const noexcept
{
    return (int) std::count_if (nodes.begin(), nodes.end(), [] (auto& n) { return n->isAsleep(); });
}

namespace edit_render_graph_detail
{
    // The samples a node renders in one go when it may run several blocks at once.
    constexpr int batchSamplesWanted = 4096;
    // With helper threads, a batch holds this many of those runs of each node.
    constexpr int tasksPerThreadedBatch = 8;
    // A node summing this many inputs or more has its sum made ahead, in this many pieces a part.
    constexpr int inputsForSumAhead = 8, sumPiecesPerPart = 4;
    // A live block's work up to this share of its duration runs on one thread (the device's
    // own); heavier work takes one more thread for every such share. Fewer threads wake
    // fewer helpers, and on a loaded machine wait for fewer that lost their core.
    constexpr double lightBlockShare = 4.0;
    // An offline render with helpers cuts its chains into stages until there are about this
    // many stages a thread, at most maxStagesPerChain a chain; a stage holds at least one step
    // that costs this much (see Plugin::getRelativeProcessingCost).
    constexpr double stagesPerThread = 3.0;
    constexpr int maxStagesPerChain = 8;
    constexpr double leastStageCost = 0.5;
    // What gathering a block costs a node that plays clips, in the same terms (reading a
    // 16-bit clip takes about as long as the engine's filter), and a light step.
    constexpr double clipsCost = 1.0, lightStepCost = 0.05;
    // How long the helpers of an offline render look for work before they sleep.
    constexpr std::chrono::microseconds renderSpinTime { 3000 };

    /** The plug-ins a node runs (its own and those inside its racks). */
    inline std::vector<Plugin*> pluginsRunBy (const GraphNode& n)
    {
        std::vector<Plugin*> run;
        for (auto& s : n.steps)
        {
            if (s.plugin != nullptr)
                run.push_back (s.plugin);
            if (s.rack != nullptr)
                for (auto* inner : s.rack->getPlugins())
                    run.push_back (inner);
        }
        std::sort (run.begin(), run.end());
        return run;
    }

    /** What a step costs a block, and whether it keeps to itself (see
        Plugin::keepsToItselfWhileProcessing): a send's trim may follow a plug-in before it. */
    inline std::pair<double, bool> costOf (const GraphNode::Step& s)
    {
        using Kind = GraphNode::Step::Kind;

        switch (s.kind)
        {
            case Kind::plugin:
                return { std::max (0.0, s.plugin->getRelativeProcessingCost()), s.plugin->keepsToItselfWhileProcessing() };

            case Kind::rack:
            {
                double cost = 0.0;
                bool keeps = true;
                for (auto* inner : s.rack->getPlugins())
                {
                    cost += std::max (0.0, inner->getRelativeProcessingCost());
                    keeps = keeps && inner->keepsToItselfWhileProcessing();
                }
                return { cost, keeps };
            }

            case Kind::send:        return { lightStepCost, false };
            case Kind::returnBus:   return { lightStepCost * (double) s.busInputs.size(), true };
        }

        return { 1.0, false };
    }

    /** The first step of each of at most maxStages stages of a chain (then the number of
        steps) that make its most costly stage as cheap as it can be, cutting only where
        mayCut[i] allows a cut before step i. Each stage holds a step that is worth one. */
    inline std::vector<int> cutChain (const std::vector<double>& cost, const std::vector<bool>& worthAStage,
                                      const std::vector<bool>& mayCut, int maxStages)
    {
        const auto n = (int) cost.size();
        std::vector<double> before ((size_t) n + 1, 0.0);
        for (int i = 0; i < n; ++i)
            before[(size_t) i + 1] = before[(size_t) i] + cost[(size_t) i];

        const auto k = std::min (maxStages, (int) std::count (worthAStage.begin(), worthAStage.end(), true));
        if (k <= 1)
            return { 0, n };

        // worst[s][j]: the cheapest most costly stage of the first j steps in s stages;
        // from[s][j] where the last of them starts.
        constexpr auto none = std::numeric_limits<double>::infinity();
        std::vector<std::vector<double>> worst ((size_t) k + 1, std::vector<double> ((size_t) n + 1, none));
        std::vector<std::vector<int>> from ((size_t) k + 1, std::vector<int> ((size_t) n + 1, 0));
        auto holdsHeavy = [&] (int a, int b)
        {
            for (int i = a; i < b; ++i)
                if (worthAStage[(size_t) i])
                    return true;
            return false;
        };
        worst[0][0] = 0.0;

        for (int st = 1; st <= k; ++st)
            for (int j = 1; j <= n; ++j)
            {
                if (j < n && ! mayCut[(size_t) j])
                    continue;
                for (int i = st - 1; i < j; ++i)
                {
                    if (worst[(size_t) st - 1][(size_t) i] == none || ! holdsHeavy (i, j))
                        continue;
                    const auto w = std::max (worst[(size_t) st - 1][(size_t) i], before[(size_t) j] - before[(size_t) i]);
                    if (w < worst[(size_t) st][(size_t) j])
                    {
                        worst[(size_t) st][(size_t) j] = w;
                        from[(size_t) st][(size_t) j] = i;
                    }
                }
            }

        // The fewest stages that reach the cheapest most costly stage.
        int best = 1;
        for (int st = 2; st <= k; ++st)
            if (worst[(size_t) st][(size_t) n] < worst[(size_t) best][(size_t) n])
                best = st;
        if (best <= 1 || worst[(size_t) best][(size_t) n] == none)
            return { 0, n };

        std::vector<int> cuts ((size_t) best + 1);
        cuts[(size_t) best] = n;
        for (int st = best, j = n; st > 0; --st)
            j = cuts[(size_t) st - 1] = from[(size_t) st][(size_t) j];
        return cuts;
    }

    inline bool sharesAny (const std::vector<Plugin*>& a, const std::vector<Plugin*>& b)
    {
        for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();)
        {
            if (*i == *j)
                return true;
            if (*i < *j)
                ++i;
            else
                ++j;
        }
        return false;
    }
}

void EditRenderGraph::makeSchedule()
{
    using namespace edit_render_graph_detail;

    // Two nodes that touch the same samples keep the order one thread runs them in: a node
    // after the nodes it hears (outputs, sends), a node caught in a routing loop after the
    // node that hears its last block (so it cannot overwrite that block while it is read),
    // and nodes sharing a plug-in (a rack used twice) one after the other.
    GraphWorkers::Schedule schedule;
    schedule.nodes = order;
    schedule.dependents.resize (order.size());

    auto positionOf = [this] (const GraphNode* n)
    {
        return (int) (std::find (order.begin(), order.end(), n) - order.begin());
    };
    bool hearsALateBlock = false, sharesPlugins = false;
    auto addEdge = [&] (int a, int b)
    {
        if (a == b || a >= (int) order.size() || b >= (int) order.size())
            return;
        hearsALateBlock = hearsALateBlock || a > b;
        auto& list = schedule.dependents[(size_t) std::min (a, b)];
        if (std::find (list.begin(), list.end(), std::max (a, b)) == list.end())
            list.push_back (std::max (a, b));
    };

    std::vector<std::vector<Plugin*>> pluginsOf;
    for (auto* n : order)
        pluginsOf.push_back (pluginsRunBy (*n));

    for (int p = 0; p < (int) order.size(); ++p)
    {
        auto* n = order[(size_t) p];
        for (auto& in : n->inputs)
            addEdge (positionOf (in.source), p);
        for (auto& s : n->steps)
        {
            for (auto& b : s.busInputs)
                addEdge (positionOf (b.source), p);
            if (s.keySource != nullptr)
                addEdge (positionOf (s.keySource), p);
        }
        for (int q = 0; q < p; ++q)
            if (sharesAny (pluginsOf[(size_t) q], pluginsOf[(size_t) p]))
            {
                addEdge (q, p);
                sharesPlugins = true;
            }
    }

    // Helpers only pay when two nodes can run at once: more than one node waits for nothing
    // or one node lets several go.
    int roots = 0;
    std::vector<bool> waits (order.size(), false);
    for (auto& list : schedule.dependents)
        for (auto d : list)
            waits[(size_t) d] = true;
    for (auto w : waits)
        roots += w ? 0 : 1;
    const bool anyParallel = roots > 1 || std::any_of (schedule.dependents.begin(), schedule.dependents.end(),
                                                       [] (auto& l) { return l.size() > 1; });

    // A node may run a batch of blocks in one go when that cannot change what it hears.
    const bool batches = options.isRendering && ! hearsALateBlock && ! sharesPlugins && automationFollowsItsNodes();
    if (batches)
        blocksPerTask = blocksPerBatch = std::max (1, batchSamplesWanted / options.maxBlockSize);

    if (options.numThreads <= 1)
        return;

    // A long chain cut in stages runs on several threads even alone.
    if (batches)
        chooseStages();
    const bool staged = std::any_of (stageCuts.begin(), stageCuts.end(), [] (auto& cuts) { return cuts.size() > 2; });

    if (! anyParallel && ! staged)
        return;

    // An offline render's batches follow each other at once (the render thread only hands
    // the last one to the writer): its helpers stay awake from one to the next.
    const auto spin = options.isRendering ? renderSpinTime
                                          : GraphWorkers::spinTimeForBlock (options.maxBlockSize / options.sampleRate);

    const auto start = options.isRendering ? GraphWorkers::Start::asleep : GraphWorkers::Start::spinning;

    if (! batches)
    {
        workers = std::make_unique<GraphWorkers> (options.numThreads - 1, std::move (schedule),
                                                  [this] (GraphNode& n) { runBatch (n); }, spin, start);
        return;
    }

    // Several parts a batch, each node's parts one after the other: part p of a node waits
    // for its own part p - 1 and for part p of the nodes it waited for. Between batches the
    // threads still meet, so the batch is long enough for them to meet seldom.
    tasksPerBatch = tasksPerThreadedBatch;
    blocksPerBatch = blocksPerTask * tasksPerBatch;

    // A node that sums many tracks (the master, a folder) has its sum made ahead in pieces
    // that run side by side, so only its own plug-ins wait for its last part: the sum is
    // the same, each sample's inputs added in the same order.
    const auto numNodes = (int) order.size();
    std::vector<int> piecesOf ((size_t) numNodes, 0);
    for (int p = 0; p < numNodes; ++p)
    {
        auto& n = *order[(size_t) p];
        const bool undelayed = std::all_of (n.inputs.begin(), n.inputs.end(), [] (auto& in) { return in.delay.getDelay() == 0; });
        if (n.mode == GraphNode::Mode::normal && undelayed && (int) n.inputs.size() >= inputsForSumAhead)
        {
            n.inputsSummedAhead = true;
            piecesOf[(size_t) p] = sumPiecesPerPart;
        }
    }

    // A long chain runs in stages one after the other along it, a block apart: the stages
    // of a part wait for the stage before them, as the parts of a node wait for the part
    // before them, so while a later stage runs a part, an earlier one runs the next part.
    std::vector<int> stagesOf ((size_t) numNodes);
    for (int p = 0; p < numNodes; ++p)
        stagesOf[(size_t) p] = (int) stageCuts[(size_t) p].size() - 1;

    // The tasks of a part in the one-thread order, a node's sum pieces just before its stages.
    tasks.clear();
    std::vector<int> firstTaskOf ((size_t) (numNodes * tasksPerBatch));
    for (int part = 0; part < tasksPerBatch; ++part)
        for (int p = 0; p < numNodes; ++p)
        {
            firstTaskOf[(size_t) (part * numNodes + p)] = (int) tasks.size();
            for (int piece = 0; piece < piecesOf[(size_t) p]; ++piece)
                tasks.push_back ({ p, part, piece });
            for (int stage = 0; stage < stagesOf[(size_t) p]; ++stage)
                tasks.push_back ({ p, part, -1, stage });
        }

    GraphWorkers::Schedule parts;
    parts.dependents.resize (tasks.size());
    auto runOf = [&] (int part, int p) { return firstTaskOf[(size_t) (part * numNodes + p)] + piecesOf[(size_t) p]; };
    auto lastStageOf = [&] (int part, int p) { return runOf (part, p) + stagesOf[(size_t) p] - 1; };

    for (int part = 0; part < tasksPerBatch; ++part)
        for (int p = 0; p < numNodes; ++p)
        {
            const auto run = runOf (part, p), last = lastStageOf (part, p);
            for (int t = firstTaskOf[(size_t) (part * numNodes + p)]; t <= last; ++t)
                parts.nodes.push_back (order[(size_t) p]);

            // What waited for the node waits for its last stage (its output, sends and key
            // are all made by then); a node summed ahead waits for its pieces, and they for
            // what it waited for.
            auto& list = parts.dependents[(size_t) last];
            for (auto d : schedule.dependents[(size_t) p])
                for (int t = firstTaskOf[(size_t) (part * numNodes + d)]; t <= runOf (part, d); ++t)
                    if (t == runOf (part, d) || piecesOf[(size_t) d] > 0)
                        list.push_back (t);
            for (int t = firstTaskOf[(size_t) (part * numNodes + p)]; t < run; ++t)
                parts.dependents[(size_t) t].push_back (run);
            for (int t = run; t < last; ++t)
                parts.dependents[(size_t) t].push_back (t + 1);
            if (part + 1 < tasksPerBatch)
                for (int stage = 0; stage < stagesOf[(size_t) p]; ++stage)
                    parts.dependents[(size_t) (run + stage)].push_back (runOf (part + 1, p) + stage);
        }

    workers = std::make_unique<GraphWorkers> (options.numThreads - 1, std::move (parts),
                                              GraphWorkers::ByIndex { [this] (int i) { runTask (i); } }, spin, start);
}

void EditRenderGraph::chooseStages()
{
    using namespace edit_render_graph_detail;

    const auto numNodes = (int) order.size();
    stageCuts.assign ((size_t) numNodes, {});
    for (int p = 0; p < numNodes; ++p)
        stageCuts[(size_t) p] = { 0, (int) order[(size_t) p]->steps.size() };

    // Enough stages for the threads to find work while the chains' parts follow each other.
    const auto wanted = (int) std::ceil (stagesPerThread * options.numThreads / std::max (1, numNodes));
    const auto stagesPerChain = std::min (maxStagesPerChain, wanted);
    if (stagesPerChain <= 1 || ! options.isRendering)
        return;

    for (int p = 0; p < numNodes; ++p)
    {
        auto& n = *order[(size_t) p];
        const auto numSteps = (int) n.steps.size();

        if (n.mode == GraphNode::Mode::skipped || numSteps < 2)
            continue;

        // A plug-in the node runs twice (a rack used twice) hears its blocks in order only
        // when one stage runs both.
        auto run = pluginsRunBy (n);
        if (std::adjacent_find (run.begin(), run.end()) != run.end())
            continue;

        // Reading the block's clips counts as a step of its own before the first: it touches
        // nothing the steps share, so the first stage may do that alone.
        const int lead = ! n.clips.empty() || n.frozenAudio != nullptr ? 1 : 0;

        // The steps that may share anything but the block lie in one stage: no cut between
        // the first and the last of them (the end of a pre-fader freeze render reads a send's
        // trim, as a send does).
        std::vector<double> cost ((size_t) (lead + numSteps), clipsCost);
        std::vector<bool> worthAStage ((size_t) (lead + numSteps), clipsCost >= leastStageCost);
        int firstShared = numSteps, lastShared = -1;
        for (int i = 0; i < numSteps; ++i)
        {
            const auto [c, keeps] = costOf (n.steps[(size_t) i]);
            cost[(size_t) (lead + i)] = c;
            worthAStage[(size_t) (lead + i)] = c >= leastStageCost;
            if (! keeps)
            {
                firstShared = std::min (firstShared, i);
                lastShared = i;
            }
        }
        if (n.preFaderTapSend != nullptr)
            lastShared = numSteps;

        // mayCut[lead + i]: a cut before step i.
        std::vector<bool> mayCut ((size_t) (lead + numSteps), false);
        for (int i = 1 - lead; i < numSteps; ++i)
            mayCut[(size_t) (lead + i)] = i <= firstShared || i > lastShared;

        auto cuts = cutChain (cost, worthAStage, mayCut, stagesPerChain);
        for (auto& c : cuts)
            c = std::max (0, c - lead);
        stageCuts[(size_t) p] = std::move (cuts);
    }
}

void EditRenderGraph::runTask (int index) noexcept
{
    const auto& t = tasks[(size_t) index];
    auto& n = *order[(size_t) t.node];
    const auto first = t.part * blocksPerTask;
    const auto end = std::min (batchBlocks, first + blocksPerTask);

    if (t.sumPiece < 0)
    {
        const auto& cuts = stageCuts[(size_t) t.node];
        runBlocks (n, first, end, t.stage, cuts[(size_t) t.stage], cuts[(size_t) t.stage + 1]);

        // The master's part, done, goes straight into the batch's output, beside the parts
        // still being rendered, rather than all of it after the batch on one thread.
        if (&n == nodes.back().get() && t.stage + 2 == (int) cuts.size() && batchOutput[0] != nullptr)
        {
            const auto size = options.maxBlockSize;
            const auto from = first * size, to = std::max (from, std::min (end * size, batchSamples));
            const auto& out = std::as_const (n.getOutput());
            for (int ch = 0; ch < 2; ++ch)
                if (batchOutput[ch] != nullptr)
                    juce::FloatVectorOperations::copy (batchOutput[ch] + from, out.getReadPointer (ch, from), to - from);
        }
        return;
    }

    // The part's samples lie one after the other in the node's slots.
    const auto size = options.maxBlockSize;
    const auto from = first * size, to = std::max (from, std::min (end * size, batchSamples));
    const auto pieceLength = (to - from + edit_render_graph_detail::sumPiecesPerPart - 1) / edit_render_graph_detail::sumPiecesPerPart;
    const auto start = std::min (to, from + t.sumPiece * pieceLength);
    n.sumInputs (start, std::min (to, start + pieceLength) - start);
}

void EditRenderGraph::runBatch (GraphNode& n) noexcept
{
    runBlocks (n, 0, batchBlocks);
}

void EditRenderGraph::runBlocks (GraphNode& n, int firstBlock, int endBlock, int stage, int firstStep, int endStep) noexcept
{
    const auto size = options.maxBlockSize;
    const auto numSteps = (int) n.steps.size();
    if (endStep < 0 || endStep > numSteps)
        endStep = numSteps;

    // The node's own automated parameters, moved before each of its blocks as process()
    // moves every parameter before a block; a stage moves those its own steps read (the
    // last those read after the steps).
    auto mine = automation.end(), mineEnd = automation.end();
    if (automationPerNode)
    {
        auto byNode = [] (const Automation& a, const GraphNode* node) { return std::less<const GraphNode*>() (a.node, node); };
        mine = std::lower_bound (automation.begin(), automation.end(), &n, byNode);
        while (mine != automation.end() && mine->node == &n && mine->step < firstStep)
            ++mine;
        mineEnd = mine;
        while (mineEnd != automation.end() && mineEnd->node == &n && (mineEnd->step < endStep || endStep == numSteps))
            ++mineEnd;
    }

    for (int b = firstBlock; b < endBlock; ++b)
    {
        const auto start = blockStart + (juce::int64) b * size;
        const auto numSamples = std::min (size, batchSamples - b * size);

        for (auto a = mine; a != mineEnd; ++a)
            a->param->setValueFromAutomation (a->valueAt ((double) (start + numSamples - a->latency) / options.sampleRate));

        n.processSteps (start, numSamples, options.sampleRate, options.isRendering, b, transportPlaying, stage, firstStep, endStep);
    }
}

void EditRenderGraph::moveAutomation (juce::int64 start, int numSamples) noexcept
{
    // Parameters move once per block, to where their curve is at the block's end: the
    // faders ramp across the block towards it.
    for (auto& a : automation)
        a.param->setValueFromAutomation (a.valueAt ((double) (start + numSamples - a.latency) / options.sampleRate));
}

//==============================================================================
float EditRenderGraph::Automation::valueAt (double x) const noexcept
{
    if (points.empty())
        return param->getCurrentBaseValue();

    // A point outside the parameter's range (a hand-edited or older file) moves the value
    // only to the range's end, as the message thread's pass (updateToFollowCurve) holds it.
    const auto range = param->getValueRange();
    const auto inRange = [range] (float v) { return range.clipValue (v); };

    if (x <= points.front().time.inSeconds())
        return inRange (points.front().value);
    if (x >= points.back().time.inSeconds() || points.size() == 1)
        return inRange (points.back().value);

    auto next = std::lower_bound (points.begin() + 1, points.end(), x,
                                  [] (const AutomationCurve::Point& p, double t) { return p.time.inSeconds() < t; });
    if (next == points.end())
        return inRange (points.back().value);

    auto& p = *std::prev (next);
    return inRange (curvelaw::segmentValue (x, p.time.inSeconds(), p.value, p.curve, next->time.inSeconds(), next->value));
}

void EditRenderGraph::touchSources (juce::int64 graphStart, int numSamples) const noexcept
{
    for (auto& n : nodes)
        for (auto& c : n->clips)
            c.touchSource (graphStart - n->inLatency, numSamples);
}

void EditRenderGraph::process (juce::int64 graphStart, int numSamples, juce::AudioBuffer<float>& dest, int destStart) noexcept
{
    numSamples = std::min (numSamples, options.maxBlockSize);

    moveAutomation (graphStart, numSamples);

    if (! options.isRendering)
    {
        findBlockChanges();

        if (restsThrough (graphStart, numSamples))
        {
            // Every node would give silence again and change nothing: none need run.
            for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
                dest.clear (ch, destStart, numSamples);
            return;
        }
    }

    blockStart = graphStart;
    batchSamples = numSamples;
    batchBlocks = 1;
    automationPerNode = false;

    if (workers != nullptr)
    {
        // Live blocks whose work is light (a stopped edit's) stay on this thread; the time
        // is a share of the device's block, which a callback cut in pieces shares out.
        const bool alone = options.lightBlocksAlone && ! options.isRendering;
        workers->processBlock (alone ? std::chrono::nanoseconds ((long long) (options.maxBlockSize / options.sampleRate * 1.0e9 / edit_render_graph_detail::lightBlockShare))
                                     : std::chrono::nanoseconds());
    }
    else
        for (auto* n : order)
            runBatch (*n);

    auto& out = nodes.back()->getOutput();
    for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
        dest.copyFrom (ch, destStart, out, ch, 0, numSamples);
}

bool EditRenderGraph::restsThrough (juce::int64 graphStart, int numSamples) noexcept
{
    // The transport stood through the last block too: a start or a stop reaches every chain.
    const bool stood = ! transportPlaying && ! lastBlockPlayed;
    lastBlockPlayed = transportPlaying;

    return stood && ! blockChanges.valuesMoved && ! blockChanges.liveMidiQueued
        && graphStart + numSamples <= ownSoundFrom
        && restingNodes.load (std::memory_order_relaxed) == (int) nodes.size();
}

void EditRenderGraph::findBlockChanges() noexcept
{
    // After the automation moved: what it moved wakes the chains in this block. The first
    // block looks at everything.
    const auto values = edit.getValuesMovedCount(), liveMidi = edit.getLiveMidiQueuedCount();
    blockChanges.valuesMoved = ! changesSeenOnce || values != valuesSeen;
    blockChanges.liveMidiQueued = ! changesSeenOnce || liveMidi != liveMidiSeen;
    valuesSeen = values;
    liveMidiSeen = liveMidi;
    changesSeenOnce = true;
}

void EditRenderGraph::processBatch (juce::int64 graphStart, int numSamples, juce::AudioBuffer<float>& dest, int destStart) noexcept
{
    const auto size = options.maxBlockSize;
    numSamples = std::min (numSamples, size * blocksPerBatch);

    if (blocksPerBatch == 1)
    {
        for (int done = 0; done < numSamples; done += size)
            process (graphStart + done, std::min (size, numSamples - done), dest, destStart + done);
        return;
    }

    // Each node moves its own automated parameters before each of its blocks (a batch is
    // only made when no other node hears them).
    blockStart = graphStart;
    batchSamples = numSamples;
    batchBlocks = (numSamples + size - 1) / size;
    automationPerNode = ! automation.empty();

    if (workers != nullptr && ! tasks.empty())
    {
        // The master's parts copy themselves into dest as they are done (see runTask),
        // through pointers taken here, so that dest is marked as written on this thread.
        for (int ch = 0; ch < 2; ++ch)
            batchOutput[ch] = ch < dest.getNumChannels() ? dest.getWritePointer (ch, destStart) : nullptr;
        workers->processBlock();
        batchOutput[0] = batchOutput[1] = nullptr;
        return;
    }

    if (workers != nullptr)
        workers->processBlock();
    else
        for (auto* n : order)
            runBatch (*n);

    // The master's slots lie one after the other: the batch's output in one piece.
    auto& out = nodes.back()->getOutput();
    for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
        dest.copyFrom (ch, destStart, out, ch, 0, numSamples);
}

} // namespace tracktion::engine
