/*
 * Hosts one plug-in instance: finds it from the identity in the state tree, creates it, pairs its
 * parameters with automatable ones and runs it on the track's blocks. Construction and
 * forceFullReinitialise go through loadInstance, which publishes the instance under a spin lock;
 * the audio thread only tries that lock. Parameter values reach the instance from the message
 * thread or at the head of a block, while changes the plug-in reports come back as atomic flags
 * that a timer picks up. The tree carries the saved settings from one instance to the next.
 */
#include "ExternalPlugin.h"
#include <atomic>

#include "../graph/AudioThreadMarks.h"
#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/EngineConstants.h"
#include "../model/PluginIdentifiers.h"
#include "../model/PluginManager.h"

namespace tracktion::engine
{
namespace
{
    /** How often the message thread looks at what the plug-in reported from its own
        threads (latency, parameters it moved, state it changed). */
    constexpr int reportPollHz = 30;

    /** Room for a block's MIDI events, made ready before the audio thread runs. */
    constexpr int midiBufferBytes = 32768;

    // Hexadecimal text, the form the constructor parses back with getHexValue32, so an id in the
    // tree and one in a description can be compared as strings. An id of 255 gives "ff".
    juce::String uniqueIdText (const juce::PluginDescription& d)
    {
        return juce::String::toHexString (d.uniqueId);
    }
}

//==============================================================================
ExternalPlugin::ExternalPlugin (PluginCreationInfo info)
    : Plugin (info), PluginMarks (static_cast<Plugin&> (*this))
{
    // The tree's own account of the plug-in comes first, so its maker, format and instrument flag
    // can be answered even when nothing can be loaded. On success loadInstance replaces it with
    // the full description.
    description.name = state[IDs::name].toString();
    description.pluginFormatName = state[IDs::pluginFormat].toString();
    description.fileOrIdentifier = state[IDs::filename].toString();
    description.manufacturerName = state[IDs::manufacturer].toString();
    description.uniqueId = (int) state[IDs::uniqueId].toString().getHexValue32();
    description.isInstrument = state[IDs::isInstrument];

    loadInstance();
    noteNamesForCrashReport();
    startTimerHz (reportPollHz);
}

ExternalPlugin::~ExternalPlugin()
{
    stopTimer();
    // This also takes the object off the instance's listener list, so the instance can't call back
    // into it later.
    dropInstance();
}

juce::String ExternalPlugin::getName() const
{
    auto n = state[IDs::name].toString();
    return n.isNotEmpty() ? n : description.name;
}

juce::String ExternalPlugin::getVendor()                { return description.manufacturerName; }
juce::String ExternalPlugin::getPluginFormatName() const { return description.pluginFormatName; }

//==============================================================================
std::optional<juce::PluginDescription> ExternalPlugin::findDescription (Engine& engine, const juce::ValueTree& v)
{
    // The search goes from strict to loose: known types with the same format, file and id, then
    // known types with the same name and maker, and last the file itself, scanned by its format.
    // The result is nullopt when none of them matches.
    auto& manager = engine.getPluginManager();
    auto format = v[IDs::pluginFormat].toString();
    auto file = v[IDs::filename].toString();
    auto uid = v[IDs::uniqueId].toString();
    auto name = v[IDs::name].toString();
    auto maker = v[IDs::manufacturer].toString();

    auto types = manager.knownPluginList.getTypes();

    // A tree without an id accepts the first listed type of that file and format.
    for (auto& t : types)
        if (t.pluginFormatName == format && t.fileOrIdentifier == file && (uid.isEmpty() || uniqueIdText (t) == uid))
            return t;

    // This finds a plug-in whose path has changed but whose name and maker have not. The id plays
    // no part here, and an empty format matches any.
    if (name.isNotEmpty())
        for (auto& t : types)
            if (t.name == name && t.manufacturerName == maker && (format.isEmpty() || t.pluginFormatName == format))
                return t;

    auto* f = manager.findFormat (format);
    if (f == nullptr || file.isEmpty() || ! f->doesPluginStillExist ([&] { juce::PluginDescription d; d.fileOrIdentifier = file; return d; }()))
        return std::nullopt;

    juce::OwnedArray<juce::PluginDescription> found;
    f->findAllTypesForFile (found, file);

    // One file can hold several plug-ins, so the scan result is filtered by id first, and by name
    // only when no id fits.
    for (auto* d : found)
        if (uid.isEmpty() || uniqueIdText (*d) == uid)
            return *d;

    for (auto* d : found)
        if (d->name == name)
            return *d;

    return std::nullopt;
}

// Creates the instance and brings it to the tree's state. The steps depend on each other: the
// buses are settled before prepareInstance sizes its buffers from them, and the state is restored
// before the parameters read their values. No instance may be present on entry, which is why
// forceFullReinitialise drops the old one first.
void ExternalPlugin::loadInstance()
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    // After any early return pluginInstance stays null, which the other methods take as an absent
    // plug-in: applyToBuffer leaves the audio as it is and getLatencySeconds answers 0.
    auto found = findDescription (engine, state);
    if (! found)
        return;

    if (! engine.getEngineBehaviour().shouldLoadPlugin (*found))
        return;

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    {
        const ScopedOnThisThread mark (*this);
        // Before the first initialise there is no real rate or block size, so 44100 Hz and 512
        // samples stand in; prepareInstance passes the actual figures later.
        instance = engine.getPluginManager().formats().createPluginInstance (
            *found, isInitialised() ? getSampleRate() : 44100.0, isInitialised() ? getBlockSize() : 512, error);
    }

    if (instance == nullptr)
        return;

    description = *found;
    {
        // The counter is shared by all objects of this class and starts at 1, so a new instance
        // can be told from an earlier one even if it gets the same address.
        static std::atomic<std::uint64_t> lastSerial { 0 };
        // Only the pointer move happens under the lock. The slow creation above stays outside it,
        // so it doesn't make the audio thread skip blocks.
        const juce::SpinLock::ScopedLockType sl (instanceLock);
        pluginInstance = std::move (instance);
        instanceSerial = ++lastSerial;
    }

    writeIdentity();
    configureBuses();
    // This has to come before bindParameters, which copies the instance's values into the engine's
    // parameters; the other way round they would pick up the plug-in's defaults.
    restoreInstanceFromTree();
    bindParameters();
    // Listening starts after the restore, so what the plug-in reports while its state is being set
    // doesn't raise the change flags.
    pluginInstance->addListener (this);
    knownLatencySamples = pluginInstance->getLatencySamples();

    if (isInitialised())
        prepareInstance (getSampleRate(), getBlockSize());
}

void ExternalPlugin::dropInstance()
{
    if (pluginInstance == nullptr)
        return;

    // Editors of the instance go before it does.
    instanceListeners.call ([this] (InstanceListener& l) { l.instanceAboutToGo (*this); });

    pluginInstance->removeListener (this);

    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        // Waits for a block that is running the instance to finish.
        const juce::SpinLock::ScopedLockType sl (instanceLock);
        // The parameter objects outlive the instance. Clearing their hosted pointers under the
        // lock keeps a block, or a later request for a parameter's text, from following a pointer
        // into the deleted instance.
        for (auto* p : externalParams)
            p->bind (nullptr);
        old = std::move (pluginInstance);
    }

    // Release and deletion happen after the lock is let go, so a plug-in that is slow to shut down
    // doesn't hold it. Blocks that run meanwhile find a null instance and return.
    const ScopedOnThisThread mark (*this);
    old->releaseResources();
    old.reset();
}

void ExternalPlugin::writeIdentity()
{
    // A tree made from a description, or one that names its plug-in only in part, gets the
    // whole identity, so a saved edit finds the plug-in again. No undo: this is what the
    // plug-in is, not an edit.
    auto setIfEmpty = [this] (const juce::Identifier& id, const juce::var& value)
    {
        // Only gaps are filled; a value already in the tree stays, even where the found
        // description differs.
        if (state[id].toString().isEmpty())
            state.setProperty (id, value, nullptr);
    };

    setIfEmpty (IDs::name, description.name);
    setIfEmpty (IDs::pluginFormat, description.pluginFormatName);
    setIfEmpty (IDs::filename, description.fileOrIdentifier);
    setIfEmpty (IDs::uniqueId, uniqueIdText (description));
    setIfEmpty (IDs::manufacturer, description.manufacturerName);
    if (! state.hasProperty (IDs::isInstrument))
        state.setProperty (IDs::isInstrument, description.isInstrument, nullptr);
}

void ExternalPlugin::forceFullReinitialise()
{
    // The new instance is restored from the tree, so the running one's settings have to be written
    // there first or they would be lost.
    if (pluginInstance != nullptr)
        flushPluginStateToValueTree();

    dropInstance();
    loadInstance();
    noteNamesForCrashReport();

    // Windows that followed the old instance close on this; the graph runs the new one.
    state.sendPropertyChangeMessage (IDs::process);
    edit.restartPlayback();
}

//==============================================================================
void ExternalPlugin::configureBuses()
{
    auto& p = *pluginInstance;
    const ScopedOnThisThread mark (*this);

    auto layout = p.getBusesLayout();
    auto stereo = juce::AudioChannelSet::stereo();
    auto mono = juce::AudioChannelSet::mono();

    // Works on its own copy of the layout, changes the main bus only and asks before setting, so a
    // refusal leaves the plug-in's present layout in place. It also answers false when there is no
    // bus in that direction.
    auto tryMain = [&p] (juce::AudioProcessor::BusesLayout l, bool isInput, const juce::AudioChannelSet& set)
    {
        auto& buses = isInput ? l.inputBuses : l.outputBuses;
        if (buses.isEmpty())
            return false;
        buses.getReference (0) = set;
        return p.checkBusesLayoutSupported (l) && p.setBusesLayout (l);
    };

    // Stereo main buses where the plug-in allows them, mono where it only does mono.
    if (! layout.outputBuses.isEmpty())
        if (! tryMain (p.getBusesLayout(), false, stereo))
            tryMain (p.getBusesLayout(), false, mono);

    // Instruments keep the main input layout they came with.
    if (! layout.inputBuses.isEmpty() && ! isSynth())
        if (! tryMain (p.getBusesLayout(), true, stereo))
            tryMain (p.getBusesLayout(), true, mono);

    // The sidechain bus, in stereo where possible.
    if (p.getBusCount (true) > 1)
        if (auto* side = p.getBus (true, 1))
            if (! side->isEnabled() || side->getLastEnabledLayout() != stereo)
                if (! side->setCurrentLayout (stereo))
                    side->enable (true);

    // Counted after the negotiation, since the plug-in may have settled on something other than
    // what was asked. A stereo main input with a stereo sidechain has 4 inputs in total, so
    // mainIns is 2 and sideIns is 4 - 2 = 2. processChunk uses these counts to place channels in
    // scratch.
    mainIns = p.getBusCount (true) > 0 ? p.getChannelCountOfBus (true, 0) : 0;
    mainOuts = p.getBusCount (false) > 0 ? p.getChannelCountOfBus (false, 0) : 0;
    sideIns = p.getTotalNumInputChannels() - mainIns;
}

// Runs on each initialise, and from loadInstance when the plug-in is already initialised. It needs
// an instance, which both callers make sure of.
void ExternalPlugin::prepareInstance (double rate, int blockSize)
{
    auto& p = *pluginInstance;
    {
        const ScopedOnThisThread mark (*this);
        p.setRateAndBufferSizeDetails (rate, blockSize);
        p.prepareToPlay (rate, blockSize);
    }

    // The plug-in works in place, so the buffer has to hold the larger of its input and output
    // totals: 4 channels for four inputs and two outputs. Its length also becomes the chunk size
    // in applyToBuffer.
    scratch.setSize (juce::jmax (1, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize);
    scratch.clear();
    midiBuffer.ensureSize (midiBufferBytes);

    // JUCE's LV2 host makes the plug-in anew for a new rate, from a state that holds the
    // values its controls had when it last ran, and reports those back as if the plug-in had
    // moved them: give the new plug-in the parameters' own values instead.
    if (keepsControlsApart())
        handParametersToFreshInstance();

    // An LV2 plug-in reports its latency through an output port, which it only writes when
    // it runs: run one silent block so that the graph, built next, knows it (and its
    // controls hold the values just handed over).
    if (description.pluginFormatName == "LV2")
    {
        const ScopedOnThisThread mark (*this);
        juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), blockSize);
        midiBuffer.clear();
        p.processBlock (view, midiBuffer);
        // Drops what the silent run left inside the plug-in, such as filter or delay memory, so
        // playback doesn't start from it.
        p.reset();
        scratch.clear();
    }

    // Noted here so that the timer, on a latency report, restarts playback only if the figure has
    // changed since this point.
    knownLatencySamples = p.getLatencySamples();

    // The first block hands every parameter's value over again.
    if (keepsControlsApart())
        for (auto* param : externalParams)
            param->lastSent = -1.0f;
}

void ExternalPlugin::initialise (const PluginInitialisationInfo& info)
{
    if (pluginInstance != nullptr)
        prepareInstance (info.sampleRate, info.blockSizeSamples);

    noteNamesForCrashReport();
}

void ExternalPlugin::deinitialise()
{
    // The instance survives with its resources released, and a later initialise prepares it again.
    if (pluginInstance != nullptr)
    {
        const ScopedOnThisThread mark (*this);
        pluginInstance->releaseResources();
    }
}

void ExternalPlugin::reset()
{
    if (pluginInstance != nullptr)
    {
        const ScopedOnThisThread mark (*this);
        pluginInstance->reset();
    }
}

//==============================================================================
void ExternalPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    // A failed try means the message thread is swapping the instance or its parameter bindings
    // right now. Waiting could make the audio thread miss its deadline, so the block is left
    // unprocessed instead.
    const juce::SpinLock::ScopedTryLockType tl (instanceLock);
    if (! tl.isLocked() || pluginInstance == nullptr)
        return;

    const ScopedOnThisThread mark (*this);

    // Automated values reach the instance here, once per call and ahead of the first chunk, so
    // they move in steps of a block.
    for (auto* p : externalParams)
        p->sendToInstanceIfChanged();

    // The floor of 1 keeps the loop below advancing when scratch has no length.
    auto chunk = juce::jmax (1, scratch.getNumSamples());

    // A block longer than the prepared size is cut up, so the plug-in isn't handed more samples
    // than prepareToPlay announced. With 512 prepared and 1200 to do, the chunks are 512, 512 and
    // 176 samples.
    for (int done = 0; done < rc.bufferNumSamples; done += chunk)
        processChunk (*rc.destBuffer, rc.bufferStartSample + done, juce::jmin (chunk, rc.bufferNumSamples - done), rc);
}

void ExternalPlugin::processChunk (juce::AudioBuffer<float>& dest, int start, int numSamples, const PluginRenderContext& rc)
{
    auto& p = *pluginInstance;
    auto destChannels = dest.getNumChannels();
    auto rate = getSampleRate();
    // The chunk's offset from the start of the block, because event times count from there. With
    // bufferStartSample 64 and start 576 it is 512.
    auto chunkStart = start - rc.bufferStartSample;

    // The block's MIDI, at sample positions inside this chunk.
    midiBuffer.clear();
    if (auto* midi = rc.bufferForMidiMessages)
    {
        // Sent in the first chunk only, so notes that start later in the same block aren't cut
        // off. Being added first, it also precedes the block's own events at sample 0.
        if (midi->isAllNotesOff && chunkStart == 0)
            for (int ch = 1; ch <= 16; ++ch)
                midiBuffer.addEvent (juce::MidiMessage::allNotesOff (ch), 0);

        for (auto& m : *midi)
        {
            // Converts seconds to a sample inside this chunk. At 48000 Hz an event at 0.0125 s is
            // sample 600: out of range for a first chunk of 512, and position 600 - 512 = 88 in
            // the second.
            auto pos = (int) std::llround (m.timeSeconds * rate) - chunkStart;
            // Events timed before the block are moved to its first sample, and only by the first
            // chunk. Later chunks also see negative positions, but those belong to events an
            // earlier chunk has already delivered.
            if (pos >= 0 && pos < numSamples)
                midiBuffer.addEvent (m.message, pos);
            else if (pos < 0 && chunkStart == 0)
                midiBuffer.addEvent (m.message, 0);
        }
    }

    // The main inputs from the block's first channels (a mono input gets the mix of two),
    // the sidechain inputs from the channels after them.
    for (int ch = 0; ch < scratch.getNumChannels(); ++ch)
        scratch.clear (ch, 0, numSamples);

    if (mainIns == 1 && destChannels >= 2)
    {
        scratch.addFrom (0, 0, dest, 0, start, numSamples, constants::hostedMonoInputGain);
        scratch.addFrom (0, 0, dest, 1, start, numSamples, constants::hostedMonoInputGain);
    }
    else
    {
        for (int ch = 0; ch < juce::jmin (mainIns, destChannels); ++ch)
            scratch.copyFrom (ch, 0, dest, ch, start, numSamples);
    }

    // In the block the sidechain starts at channel 2 however wide the main input is, while in
    // scratch it follows the main inputs directly. With mainIns 1, block channel 2 goes to scratch
    // channel 1.
    for (int i = 0; i < sideIns && 2 + i < destChannels; ++i)
        scratch.copyFrom (mainIns + i, 0, dest, 2 + i, start, numSamples);

    // Refers to scratch's memory but has this chunk's length, so the plug-in sees the true sample
    // count without any audio being copied.
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), numSamples);
    {
        const audio_thread_marks::ScopedInsideHostedPlugin insidePlugin;
        p.processBlock (view, midiBuffer);
    }

    // The main outputs back into the block's first channels; a mono output feeds both.
    if (mainOuts == 1 && destChannels >= 2)
    {
        dest.copyFrom (0, start, scratch, 0, 0, numSamples);
        dest.copyFrom (1, start, scratch, 0, 0, numSamples);
    }
    else
    {
        // At least the first two channels are dealt with, so a plug-in without main outputs leaves
        // silence there and not its input. Channels from 2 upwards that it has no main output for
        // keep their content.
        for (int ch = 0; ch < juce::jmin (juce::jmax (mainOuts, 2), destChannels); ++ch)
        {
            if (ch < mainOuts)
                dest.copyFrom (ch, start, scratch, ch, 0, numSamples);
            else
                dest.clear (ch, start, numSamples);
        }
    }
}

//==============================================================================
bool ExternalPlugin::isSynth()              { return description.isInstrument; }
// An effect counts as taking audio in any case, an instrument only when configureBuses found
// channels on its main input.
bool ExternalPlugin::takesAudioInput()      { return ! isSynth() || mainIns > 0; }

bool ExternalPlugin::takesMidiInput()
{
    // Without an instance the stored instrument flag answers, so a synth that couldn't be loaded
    // still counts as taking MIDI.
    return pluginInstance != nullptr ? pluginInstance->acceptsMidi() : isSynth();
}

double ExternalPlugin::getLatencySeconds()
{
    // The rate check protects the division below. A latency of 480 samples at 48000 Hz gives 0.01
    // s.
    if (pluginInstance == nullptr || getSampleRate() <= 0.0)
        return 0.0;
    return pluginInstance->getLatencySamples() / getSampleRate();
}

double ExternalPlugin::getTailLength() const
{
    return pluginInstance != nullptr ? pluginInstance->getTailLengthSeconds() : 0.0;
}

int ExternalPlugin::getNumOutputChannelsGivenInputs (int numInputChannels)
{
    // The track stays stereo: a mono output feeds both channels.
    return pluginInstance != nullptr ? 2 : juce::jmin (numInputChannels, 2);
}

bool ExternalPlugin::canSidechain()
{
    return pluginInstance != nullptr && pluginInstance->getBusCount (true) > 1;
}

void ExternalPlugin::getChannelNames (juce::StringArray* ins, juce::StringArray* outs)
{
    if (pluginInstance == nullptr)
    {
        Plugin::getChannelNames (ins, outs);
        return;
    }

    // Names are appended bus by bus, leaving out disabled buses. The first bus gives plain names
    // such as "Left"; on later ones the bus name goes in front, so a bus called "Key" gives "Key
    // Left".
    auto namesOf = [this] (bool isInput, juce::StringArray& names)
    {
        for (int b = 0; b < pluginInstance->getBusCount (isInput); ++b)
            if (auto* bus = pluginInstance->getBus (isInput, b); bus != nullptr && bus->isEnabled())
            {
                auto set = bus->getCurrentLayout();
                for (int ch = 0; ch < set.size(); ++ch)
                {
                    auto channel = juce::AudioChannelSet::getChannelTypeName (set.getTypeOfChannel (ch));
                    names.add (b == 0 ? channel : bus->getName() + " " + channel);
                }
            }
    };

    if (ins != nullptr)
        namesOf (true, *ins);
    if (outs != nullptr)
        namesOf (false, *outs);
}

//==============================================================================
juce::String ExternalPlugin::encodeState (const juce::MemoryBlock& mb)
{
    return juce::Base64::toBase64 (mb.getData(), mb.getSize());
}

juce::MemoryBlock ExternalPlugin::decodeState (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // Text that isn't valid Base64 gives an empty block, which restoreInstanceFromTree doesn't
    // pass on to the instance.
    if (! juce::Base64::convertFromBase64 (out, text))
        return {};
    return out.getMemoryBlock();
}

void ExternalPlugin::flushPluginStateToValueTree()
{
    // The tree stays untouched without an instance, so a plug-in that couldn't be loaded keeps the
    // settings it was saved with.
    if (pluginInstance == nullptr)
        return;

    juce::MemoryBlock mb;
    int program = 0;
    {
        const ScopedOnThisThread mark (*this);
        pluginInstance->getStateInformation (mb);
        program = pluginInstance->getCurrentProgram();
    }

    // These writes mirror what the instance already holds, so they bypass the undo manager and add
    // no undo step.
    state.setProperty (IDs::pluginState, encodeState (mb), nullptr);
    state.setProperty (IDs::programNum, program, nullptr);

    if (keepsControlsApart())
        writeControlsToTree();
}

bool ExternalPlugin::keepsControlsApart() const
{
    // JUCE's LV2 host saves the values the plug-in's control ports held when it last ran: a
    // control moved since (while nothing plays) is missing from that state.
    return description.pluginFormatName == "LV2";
}

void ExternalPlugin::writeControlsToTree()
{
    // Values the plug-in reported itself and the timer has not taken yet come first.
    for (auto* p : externalParams)
        if (p->changedByPlugin.exchange (false))
            p->takePluginValue();

    // Parameters without a counterpart in the present instance are left out, as there is no
    // control behind their value.
    juce::ValueTree controls (IDs::CONTROLS);
    for (auto* p : externalParams)
        if (p->hosted != nullptr)
            controls.appendChild (juce::ValueTree (IDs::CONTROL)
                                      .setProperty (IDs::id, p->paramID, nullptr)
                                      .setProperty (IDs::controlValue, (double) p->getCurrentValue(), nullptr),
                                  nullptr);

    // An equal set is left in place, so repeated flushes don't send tree changes when nothing has
    // moved.
    auto old = state.getChildWithName (IDs::CONTROLS);
    if (old.isValid() && old.isEquivalentTo (controls))
        return;

    if (old.isValid())
        state.removeChild (old, nullptr);
    state.appendChild (controls, nullptr);
}

void ExternalPlugin::applyControlsFromTree()
{
    auto controls = state.getChildWithName (IDs::CONTROLS);
    if (! controls.isValid())
        return;

    // Message thread, the instance made and not yet running in a block of this plug-in's.
    const ScopedOnThisThread mark (*this);

    // Goes through the instance's own parameters and not externalParams, because on loading the
    // restore runs before bindParameters has tied those to the instance.
    for (auto* hp : pluginInstance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (hp))
        {
            // A control without a stored value keeps what the plug-in's state gave it. Stored
            // values are held to the range 0 to 1, so 1.2 would arrive as 1.
            auto stored = controls.getChildWithProperty (IDs::id, hosted->getParameterID());
            if (stored.isValid() && stored.hasProperty (IDs::controlValue))
                hp->setValue (juce::jlimit (0.0f, 1.0f, (float) (double) stored[IDs::controlValue]));
        }
}

// The opposite direction to refreshParametersFromInstance: here the engine's values win over
// whatever the instance holds.
void ExternalPlugin::handParametersToFreshInstance()
{
    {
        const ScopedOnThisThread mark (*this);
        for (auto* p : externalParams)
            if (p->hosted != nullptr)
                p->hosted->setValue (p->getCurrentValue());
    }

    // What the re-made plug-in reported were the stale values: not changes of its own.
    for (auto* p : externalParams)
        p->changedByPlugin.store (false);
    pluginChangedParameter.store (false);
}

void ExternalPlugin::restoreInstanceFromTree()
{
    auto text = state[IDs::pluginState].toString();

    const ScopedOnThisThread mark (*this);
    // If the plug-in runs a message loop while it restores, timerCallback sees this flag and
    // doesn't mark the state as needing a flush.
    const juce::ScopedValueSetter<bool> svs (restoringState, true);

    // The saved state takes precedence, and the program number is used only when there is no state
    // text at all.
    if (text.isNotEmpty())
    {
        auto mb = decodeState (text);
        if (mb.getSize() > 0)
            pluginInstance->setStateInformation (mb.getData(), (int) mb.getSize());
    }
    else if (state.hasProperty (IDs::programNum))
    {
        pluginInstance->setCurrentProgram (state[IDs::programNum]);
    }

    // This comes after the state, because the separately stored values are to override the port
    // values inside it.
    if (keepsControlsApart())
        applyControlsFromTree();
}

void ExternalPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    // ValueTree comparison asks whether both refer to the same underlying tree, so passing the
    // plug-in's own state skips the copying. Properties that v lacks keep their present values.
    if (v != state)
    {
        for (auto id : { IDs::pluginState, IDs::programNum })
            if (v.hasProperty (id))
                state.setProperty (id, v[id], nullptr);

        if (auto controls = v.getChildWithName (IDs::CONTROLS); controls.isValid())
        {
            if (auto old = state.getChildWithName (IDs::CONTROLS); old.isValid())
                state.removeChild (old, nullptr);
            // A ValueTree node can have only one parent, so a copy is added and v keeps its own
            // child.
            state.appendChild (controls.createCopy(), nullptr);
        }
    }

    // The tree is up to date by now, so an instance loaded later still picks these settings up.
    if (pluginInstance == nullptr)
        return;

    restoreInstanceFromTree();
    // The restore changed values inside the instance, so the engine's parameters have to be read
    // from it again.
    refreshParametersFromInstance();
    noteNamesForCrashReport();
}

//==============================================================================
int ExternalPlugin::getNumPrograms() const
{
    return pluginInstance != nullptr ? pluginInstance->getNumPrograms() : 0;
}

juce::String ExternalPlugin::getProgramName (int index) const
{
    juce::String name;
    if (pluginInstance != nullptr && juce::isPositiveAndBelow (index, pluginInstance->getNumPrograms()))
        name = pluginInstance->getProgramName (index).trim();
    // A blank name or an index out of range gives a number counted from 1, so index 0 becomes
    // "Program 1".
    return name.isNotEmpty() ? name : "Program " + juce::String (index + 1);
}

int ExternalPlugin::getCurrentProgram() const
{
    return pluginInstance != nullptr ? pluginInstance->getCurrentProgram() : (int) state[IDs::programNum];
}

void ExternalPlugin::setCurrentProgram (int program, bool sendChange)
{
    if (pluginInstance == nullptr || ! juce::isPositiveAndBelow (program, pluginInstance->getNumPrograms()))
        return;

    {
        const ScopedOnThisThread mark (*this);
        pluginInstance->setCurrentProgram (program);
    }

    // A program can move many parameters at once; reading them back keeps the engine's values in
    // step with the instance.
    refreshParametersFromInstance();

    // With sendChange the tree is written at once and the change announced; otherwise the state is
    // only marked, and the flush is left for later.
    if (sendChange)
    {
        flushPluginStateToValueTree();
        changed();
    }
    else
    {
        markStateAsNeedingFlush();
    }
}

//==============================================================================
bool ExternalPlugin::hasEditor() const
{
    return pluginInstance != nullptr && pluginInstance->hasEditor();
}

std::unique_ptr<juce::AudioProcessorEditor> ExternalPlugin::createEditor()
{
    if (! hasEditor())
        return {};

    const ScopedOnThisThread mark (*this);
    // JUCE's createEditor hands ownership to the caller. The editor must be gone before the
    // instance is, which is what the instanceAboutToGo call in dropInstance gives its holders the
    // chance to do.
    return std::unique_ptr<juce::AudioProcessorEditor> (pluginInstance->createEditor());
}

//==============================================================================
void ExternalPlugin::bindParameters()
{
    auto& hostedParams = pluginInstance->getParameters();

    // Parameters are kept across re-instantiation and matched by id, so that curves,
    // targets and the graph's references stay with them.
    juce::Array<ExternalAutomatableParameter*> ordered;

    for (auto* hp : hostedParams)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (hp);
        // A hosted parameter brings its own id. For others the index stands in, and matching then
        // relies on the plug-in keeping its parameter order.
        auto id = hosted != nullptr ? hosted->getParameterID() : juce::String (hp->getParameterIndex());

        ExternalAutomatableParameter* param = nullptr;
        for (auto* existing : externalParams)
            if (existing->paramID == id)
                param = existing;

        if (param == nullptr)
        {
            auto p = new ExternalAutomatableParameter (*this, id, hp->getName (1024));
            addAutomatableParameter (p);
            param = p;
        }

        ordered.add (param);
    }

    // Parameters the new instance lacks go to the end and stay unbound, so positions at the front
    // equal the instance's own indices, which audioProcessorParameterChanged relies on. If a, b, c
    // were known and the instance now offers c, a, the order becomes c, a, b.
    for (auto* existing : externalParams)
        if (! ordered.contains (existing))
            ordered.add (existing);

    {
        // The audio thread walks externalParams under the same lock, so it sees the new order and
        // the new bindings as one step.
        const juce::SpinLock::ScopedLockType sl (instanceLock);
        externalParams = ordered;
        for (int i = 0; i < hostedParams.size(); ++i)
            externalParams.getUnchecked (i)->bind (hostedParams[i]);
    }

    refreshParametersFromInstance();
}

void ExternalPlugin::refreshParametersFromInstance()
{
    for (auto* p : externalParams)
        if (p->hosted != nullptr)
        {
            // While this is set parameterChanged returns early, so the value isn't written
            // straight back to the plug-in it came from.
            const juce::ScopedValueSetter<bool> svs (p->takingPluginValue, true);
            auto v = p->hosted->getValue();
            p->lastSent = v;
            p->setParameter (v, juce::sendNotification);
        }
}

void ExternalPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Any thread, the audio thread included: atomics only, read by the timer.
    if (juce::isPositiveAndBelow (index, externalParams.size()))
    {
        // The value is stored before its own flag, and that flag before the shared one, so a timer
        // that sees a flag also finds the value behind it.
        auto* p = externalParams.getUnchecked (index);
        p->valueFromPlugin.store (newValue);
        p->changedByPlugin.store (true);
        pluginChangedParameter.store (true);
    }

    pluginChangedState.store (true);
}

// This too can be called from other threads, so it only raises flags and leaves the work to
// timerCallback.
void ExternalPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        latencyReported.store (true);

    if (details.programChanged || details.nonParameterStateChanged)
        pluginChangedState.store (true);
}

void ExternalPlugin::timerCallback()
{
    // exchange reads and clears a flag in one step, so a report that arrives during the pass stays
    // for the next tick.
    if (pluginChangedParameter.exchange (false))
        for (auto* p : externalParams)
            if (p->changedByPlugin.exchange (false))
                p->takePluginValue();

    if (pluginChangedState.exchange (false) && ! restoringState)
        markStateAsNeedingFlush();

    if (latencyReported.exchange (false) && pluginInstance != nullptr)
    {
        auto latency = pluginInstance->getLatencySamples();
        // A report that repeats the known figure costs no graph rebuild.
        if (latency != knownLatencySamples)
        {
            // The graph compensates latency when it is built: build it again.
            knownLatencySamples = latency;
            edit.restartPlayback();
        }
    }
}

//==============================================================================
ExternalAutomatableParameter::ExternalAutomatableParameter (ExternalPlugin& p, const juce::String& id, const juce::String& name)
    : AutomatableParameter (id, name, p, { 0.0f, 1.0f }), plugin (p)
{
    // Both conversions look at hosted when they are called, so they follow the parameter from one
    // instance to the next. While unbound, the plain number is shown with three decimals: 0.5 as
    // "0.500".
    valueToStringFunction = [this] (float v)
    {
        return hosted != nullptr ? hosted->getText (v, 1024) : juce::String (v, 3);
    };

    stringToValueFunction = [this] (const juce::String& text)
    {
        return hosted != nullptr ? hosted->getValueForText (text) : text.getFloatValue();
    };
}

bool ExternalAutomatableParameter::isDiscrete() const
{
    return hosted != nullptr && hosted->isDiscrete();
}

int ExternalAutomatableParameter::getNumberOfStates() const
{
    // 0 stands for a continuous parameter, or for one with no instance behind it.
    return isDiscrete() ? hosted->getNumSteps() : 0;
}

juce::String ExternalAutomatableParameter::getLabel()
{
    return hosted != nullptr ? hosted->getLabel() : AutomatableParameter::getLabel();
}

void ExternalAutomatableParameter::bind (juce::AudioProcessorParameter* p)
{
    hosted = p;
    // Parameter values lie between 0 and 1, so -1 can't equal one of them and the next block sends
    // the value whatever it is. Both callers hold the instance lock, as the audio thread reads
    // hosted under it.
    lastSent = -1.0f;
}

void ExternalAutomatableParameter::sendToInstanceIfChanged() noexcept
{
    if (hosted == nullptr)
        return;

    auto v = getCurrentValue();
    // The comparison is exact: the smallest move is sent, and a parameter at rest costs no call
    // into the plug-in. Relaxed order is enough because the number guards no other data.
    if (v != lastSent.load (std::memory_order_relaxed))
    {
        lastSent.store (v, std::memory_order_relaxed);
        hosted->setValue (v);
    }
}

void ExternalAutomatableParameter::takePluginValue()
{
    const juce::ScopedValueSetter<bool> svs (takingPluginValue, true);
    auto v = valueFromPlugin.load();
    // The plug-in already holds this value, so it counts as sent.
    lastSent = v;
    setParameter (v, juce::sendNotification);
}

void ExternalAutomatableParameter::parameterChanged (float newValue, bool byAutomation)
{
    // A value set on the message thread reaches the instance at once; automation reaches
    // it from the audio thread, block by block.
    if (byAutomation || takingPluginValue || hosted == nullptr)
        return;

    // Recorded as sent, so the next block doesn't repeat the call made below.
    lastSent = newValue;
    const PluginMarks::ScopedOnThisThread mark (plugin);
    hosted->setValue (newValue);
    // Only a mark, since fetching the plug-in's whole state at each small move of a control would
    // be costly.
    plugin.markStateAsNeedingFlush();
}

} // namespace tracktion::engine
