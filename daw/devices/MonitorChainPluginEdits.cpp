#include "MonitorChainPlugin.h"

#include "ChainJson.h"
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

    juce::String oneLineJson (const juce::var& v)
    {
        return chainjson::oneLine (v);
    }

    /** Sets a flag for the scope of a write of the plug-in's own state. */
    struct OwnStateWrite
    {
        explicit OwnStateWrite (bool& f) : flag (f), saved (f)  { flag = true; }
        ~OwnStateWrite()                                        { flag = saved; }
        bool& flag;
        const bool saved;
    };
}

juce::var MonitorChainPlugin::serializeLanesUncapped() const
{
    return lanesSet ? lanesVar.clone() : parsedArray (state[lanesProp].toString());
}

juce::var MonitorChainPlugin::getModifiersVar() const
{
    return modifiersSet ? modifiersVar.clone() : parsedArray (state[modifiersProp].toString());
}

void MonitorChainPlugin::setTrackDelayMs (double ms, juce::UndoManager* um)
{
    state.setProperty (trackDelayProp, ms, um);
}

void MonitorChainPlugin::setStemGainDb (float gainDb)
{
    auto chain = chainVar.isObject() ? chainVar.clone() : juce::var (new juce::DynamicObject());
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

    lanesVar = kept.isEmpty() ? juce::var() : juce::var (kept);
    lanesSet = true;
}

void MonitorChainPlugin::commitLanesToState (bool undoable)
{
    auto* um = undoable ? getUndoManager() : nullptr;
    const OwnStateWrite writing (writingOwnState);

    if (lanesVar.isArray() && lanesVar.size() > 0)
        state.setProperty (lanesProp, oneLineJson (lanesVar), um);
    else
        state.removeProperty (lanesProp, um);
}

void MonitorChainPlugin::setModifiersFromVar (const juce::var& modifiers)
{
    modifiersVar = modifiers.isArray() ? modifiers.clone() : juce::var();
    modifiersSet = true;
}

void MonitorChainPlugin::commitModifiersToState()
{
    const OwnStateWrite writing (writingOwnState);

    if (modifiersVar.isArray() && modifiersVar.size() > 0)
        state.setProperty (modifiersProp, oneLineJson (modifiersVar), getUndoManager());
    else
        state.removeProperty (modifiersProp, getUndoManager());
}

} // namespace tracktion::engine
