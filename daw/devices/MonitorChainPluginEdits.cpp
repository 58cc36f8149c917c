/*
 * Edits the chain, its lanes and its modulators, and moves them between working copies and JSON
 * properties of the plug-in's state. Setters change the working copy alone, while the step, sync
 * and commit methods write the property, with or without an undo step. In the other direction
 * valueTreeChanged rebuilds the chain when its property's text differs from the last text stored.
 * Audio passes through the channel controls and then the delay line, which initialise has to
 * prepare first.
 */
#include "MonitorChainPlugin.h"

#include "MonitorChain.h"

#include "engine/model/PluginRenderContext.h"

namespace tracktion::engine
{

namespace
{
    const juce::Identifier chainProp ("pelChain"), lanesProp ("pelAutomation"), modifiersProp ("pelModifiers"),
                           trackDelayProp ("trackDelayMs");

    juce::var parsedArray (const juce::String& json)
    {
        auto parsed = juce::JSON::parse (json);
        return parsed.isArray() ? parsed : juce::var();
    }

    // One fixed formatting matters here, because chain changes are detected by comparing this
    // text.
    juce::String oneLineJson (const juce::var& v)
    {
        return juce::JSON::toString (v, true);
    }
}

juce::var MonitorChainPlugin::serializeLanesUncapped() const
{
    // Until lanes have been set in this session the answer is parsed from the state; afterwards
    // the working copy wins, even when it is void.
    return lanesSet ? lanesVar.clone() : parsedArray (state[lanesProp].toString());
}

juce::var MonitorChainPlugin::getModifiersVar() const
{
    return modifiersSet ? modifiersVar.clone() : parsedArray (state[modifiersProp].toString());
}

void MonitorChainPlugin::valueTreeChanged()
{
    Plugin::valueTreeChanged();

    // An undo or redo of a chain step brings the description back with the property.
    const auto json = state[chainProp].toString();

    // Other properties of the tree also lead here, and the text comparison keeps them from
    // replacing the chain. Text that is not a JSON object leaves the chain void.
    if (json != storedChainJson)
    {
        storedChainJson = json;
        auto parsed = juce::JSON::parse (json);
        chainVar = parsed.isObject() ? parsed : juce::var();
    }
}

void MonitorChainPlugin::setChainStep (const juce::var& chain)
{
    setChain (chain);
    const auto json = oneLineJson (chainVar);

    if (state[chainProp].toString() != json)
    {
        // Remembered before the property is written, so that valueTreeChanged recognises the text
        // as its own and does not parse it back. An unchanged chain adds no undo step.
        storedChainJson = json;
        state.setProperty (chainProp, json, getUndoManager());
    }
}

// Brings the property in line with the working chain without an undo step; a chain that is not an
// object removes the property.
void MonitorChainPlugin::syncChainProperty()
{
    if (chainVar.isObject())
    {
        storedChainJson = oneLineJson (chainVar);
        state.setProperty (chainProp, storedChainJson, nullptr);
    }
    else
    {
        storedChainJson = {};
        state.removeProperty (chainProp, nullptr);
    }
}

void MonitorChainPlugin::setChainParts (const juce::StringArray& parts)
{
    juce::StringArray kept;

    // Empty names are skipped before counting, so the first 15 non-empty parts are kept in their
    // order.
    for (auto& part : parts)
        if (part.isNotEmpty() && kept.size() < 15)
            kept.add (part);

    if (kept != chainParts)
    {
        chainParts = kept;
        setChain (chainVar);
    }
}

void MonitorChainPlugin::setTrackDelayMs (double ms, juce::UndoManager* um)
{
    state.setProperty (trackDelayProp, ms, um);
}

void MonitorChainPlugin::setStemGainDb (float gainDb)
{
    auto chain = chainVar.isObject() ? chainVar.clone() : juce::var (new juce::DynamicObject());
    // This var shares its array with the cloned chain, so edits made through it reach the chain
    // passed to setChain.
    auto entries = chain.getProperty ("entries", {});

    if (! entries.isArray())
    {
        entries = juce::Array<juce::var>();
        chain.getDynamicObject()->setProperty ("entries", entries);
        entries = chain.getProperty ("entries", {});
    }

    for (auto& entry : *entries.getArray())
    {
        if (entry.getProperty ("type", {}).toString() == "gain")
        {
            if (auto* object = entry.getDynamicObject())
                object->setProperty ("gain_db", gainDb);

            setChain (chain);
            return;
        }
    }

    auto* gain = new juce::DynamicObject();
    gain->setProperty ("type", "gain");
    gain->setProperty ("gain_db", gainDb);
    // With no gain entry yet, one is put at the front, ahead of the devices already in the chain.
    entries.getArray()->insert (0, juce::var (gain));
    setChain (chain);
}

void MonitorChainPlugin::setAutomationFromVar (const juce::var& lanes)
{
    juce::Array<juce::var> kept;

    if (auto* list = lanes.getArray())
        for (auto& lane : *list)
            if (MonitorChain::isLiveParamTarget (lane.getProperty ("param", {}).toString()))
                kept.add (lane.clone());

    // Lanes for targets that are not live are dropped. When none remain the copy is void, yet
    // lanesSet still marks it as the valid answer, so older lanes in the state are not read back.
    lanesVar = kept.isEmpty() ? juce::var() : juce::var (kept);
    lanesSet = true;
}

void MonitorChainPlugin::commitLanesToState (bool undoable)
{
    auto* um = undoable ? getUndoManager() : nullptr;

    // An empty list removes the property instead of storing an empty array; the null undo manager
    // makes the change without an undo step.
    if (lanesVar.isArray() && lanesVar.size() > 0)
        state.setProperty (lanesProp, oneLineJson (lanesVar), um);
    else
        state.removeProperty (lanesProp, um);
}

// Anything but an array clears the modifiers, and the flag stops getModifiersVar from falling back
// to the state. The state itself changes only in commitModifiersToState.
void MonitorChainPlugin::setModifiersFromVar (const juce::var& modifiers)
{
    modifiersVar = modifiers.isArray() ? modifiers.clone() : juce::var();
    modifiersSet = true;
}

void MonitorChainPlugin::commitModifiersToState()
{
    if (modifiersVar.isArray() && modifiersVar.size() > 0)
        state.setProperty (modifiersProp, oneLineJson (modifiersVar), getUndoManager());
    else
        state.removeProperty (modifiersProp, getUndoManager());
}

//==============================================================================
void MonitorChainPlugin::initialise (const PluginInitialisationInfo& info)
{
    delayLine.prepare (info.sampleRate, info.blockSizeSamples, 2);
    prepareChannelControls();
}

void MonitorChainPlugin::deinitialise()
{
    delayLine.release();
}

void MonitorChainPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer != nullptr)
    {
        // The delay comes second, so it delays samples that the channel controls have already
        // processed.
        applyChannelControls (*rc.destBuffer, rc.bufferStartSample, rc.bufferNumSamples);
        delayLine.process (*rc.destBuffer, rc.bufferStartSample, rc.bufferNumSamples);
    }
}

} // namespace tracktion::engine
