/*
 * Turns text keys into parameters of a track's devices and changes hosted plug-ins so that the
 * edit's undo manager can reverse it. The lookup functions each read one form of key and answer
 * null when nothing matches; the target listers write keys that the matching lookups read back.
 * setHostedParamUndoable wraps a value write in a SetHostedParamAction, while SetProgramAction
 * keeps whole plug-in states from before and after. Both actions hold the plug-in by a counted
 * pointer and look up its parameter or instance afresh on each run, because either can be gone by
 * then.
 */
#include "daw/session/DawHostedParams.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;

namespace dawsession
{

te::AutomatableParameter* hostedParameterFor (te::AudioTrack& track, const juce::String& key)
{
    if (! key.startsWith ("plugin#"))
        return nullptr;

    const auto rest = key.fromFirstOccurrenceOf ("plugin#", false, false);
    // Just the first dot splits the key, so "plugin#3.osc.1" means position 3 and id "osc.1", and
    // an id may hold dots itself.
    const int index = rest.upToFirstOccurrenceOf (".", false, false).getIntValue();
    const auto id = rest.containsChar ('.') ? rest.fromFirstOccurrenceOf (".", false, false) : juce::String();

    if (id.isEmpty() || ! juce::isPositiveAndBelow (index, track.pluginList.size()))
        return nullptr;

    auto* hosted = dynamic_cast<te::ExternalPlugin*> (track.pluginList[index]);

    if (hosted == nullptr)
        return nullptr;

    for (auto* parameter : hosted->getAutomatableParameters())
        if (parameter->paramID == id)
            return parameter;

    return nullptr;
}

juce::StringArray hostedAutomationTargets (te::AudioTrack& track)
{
    juce::StringArray out;

    // Each list position counts, hosted or not, so p means the same here as in hostedParameterFor.
    // A key therefore points elsewhere once a device is inserted or removed ahead of its plug-in.
    for (int p = 0; p < track.pluginList.size(); ++p)
        if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (track.pluginList[p]);
            hosted != nullptr && hosted->getAudioPluginInstance() != nullptr)
            for (auto* parameter : hosted->getAutomatableParameters())
                out.add ("plugin#" + juce::String (p) + "." + parameter->paramID);

    return out;
}

juce::StringArray instrumentAutomationTargets (te::AudioTrack& track)
{
    juce::StringArray out;
    auto* instrument = trackInstrument (track);

    // A track without an instrument leaves here too, since dynamic_cast keeps null as null; past
    // this point the pointer can be dereferenced.
    if (dynamic_cast<te::FourOscPlugin*> (instrument) == nullptr && dynamic_cast<te::SimplerPlugin*> (instrument) == nullptr)
        return out;

    // The keys carry the id because instrumentParameterFor accepts an id match at once, while a
    // shared display name finds nothing.
    for (auto* parameter : instrument->getAutomatableParameters())
        out.add ("instrument." + parameter->paramID);

    return out;
}

te::AutomatableParameter* sendParameterFor (te::AudioTrack& track, const juce::String& key)
{
    const auto wanted = sendTargetReturn (key);

    if (wanted.isEmpty())
        return nullptr;

    // A send holds a bus number while the key names a return, so each bus is translated to its
    // return's id before the comparison.
    for (auto* plugin : track.pluginList)
        if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin))
            if (returnIdOfBus (track.edit, send->getBusNumber()) == wanted)
                return send->gainParam.get();

    return nullptr;
}

te::AutomatableParameter* instrumentParameterFor (te::AudioTrack& track, const juce::String& key)
{
    if (! key.startsWith ("instrument."))
        return nullptr;

    auto* instrument = trackInstrument (track);

    if (dynamic_cast<te::FourOscPlugin*> (instrument) == nullptr && dynamic_cast<te::SimplerPlugin*> (instrument) == nullptr)
        return nullptr;

    const auto name = key.fromFirstOccurrenceOf ("instrument.", false, false).trim();

    if (name.isEmpty())
        return nullptr;

    te::AutomatableParameter* candidate = nullptr;
    int candidates = 0;

    // An id match ends the search even after a display name has matched, so the whole list is
    // walked and the name serves as the fallback.
    for (auto* parameter : instrument->getAutomatableParameters())
    {
        if (parameter->paramID.equalsIgnoreCase (name))
            return parameter;

        if (parameter->getParameterName().equalsIgnoreCase (name))
        {
            candidate = parameter;
            ++candidates;
        }
    }

    // A display name two knobs share names neither.
    return candidates == 1 ? candidate : nullptr;
}

te::AutomatableParameter* macroParameterFor (te::Edit& edit, te::AudioTrack* track, const juce::String& key)
{
    if (! key.startsWith ("macro:") || ! key.containsChar ('#'))
        return nullptr;

    const auto body = key.fromFirstOccurrenceOf ("macro:", false, false);
    // The last "#" splits the text, so a rack name may contain one: "macro:Bass #2#3" is macro 3
    // of the rack "Bass #2".
    const auto rackName = body.upToLastOccurrenceOf ("#", false, false);
    const auto indexText = body.fromLastOccurrenceOf ("#", false, false);

    if (indexText.isEmpty() || ! indexText.containsOnly ("0123456789"))
        return nullptr;

    // The index counts from 0, and one past the end gives null. Both searches below return this
    // answer for the first rack with the name, so a later rack of the same name is not tried.
    auto macroOf = [index = indexText.getIntValue()] (te::RackType& rack) -> te::AutomatableParameter*
    {
        const auto macros = rack.getMacroParameters();
        return juce::isPositiveAndBelow (index, macros.size()) ? macros.getUnchecked (index) : nullptr;
    };

    if (track != nullptr)
        for (auto* plugin : track->pluginList)
            if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                if (auto rack = instance->getRackType(); rack != nullptr && rack->getName() == rackName)
                    return macroOf (*rack);

    auto& racks = edit.getRackList();

    for (int i = 0; i < racks.size(); ++i)
        if (auto rack = racks.getRackType (i); rack != nullptr && rack->getName() == rackName)
            return macroOf (*rack);

    return nullptr;
}

bool setHostedParamUndoable (te::Edit& edit, te::AutomatableParameter& parameter, float value)
{
    // A knob kept in its plug-in's state (a built-in instrument's) is already written through
    // the edit's undo manager, whose property changes merge within a transaction. An action
    // of ours around it would record that change inside itself and could not set the
    // property again while undoing.
    if (parameter.isAttachedToCurrentValue() && parameter.getPlugin() != nullptr)
    {
        parameter.setParameter (value, juce::sendNotification);
        return true;
    }

    // The current value is read while the action is built, before perform changes it, and is what
    // undo restores. The undo manager owns the action and deletes it when perform fails.
    if (te::Plugin::Ptr plugin = parameter.getPlugin())
        if (edit.getUndoManager().perform (new SetHostedParamAction (plugin, parameter.paramID, parameter.getCurrentValue(), value)))
            return true;

    // Reached without an owning plug-in or when the action was refused. The value is set all the
    // same, and false tells the caller that no undo step holds it.
    parameter.setParameter (value, juce::sendNotification);
    return false;
}

//==============================================================================
SetHostedParamAction::SetHostedParamAction (te::Plugin::Ptr p, const juce::String& id, float before, float after, bool done)
    : plugin (std::move (p)), paramId (id), oldValue (before), newValue (after), performed (done)
{
}

// Fails only while no perform has found the parameter yet. JUCE's undo manager clears its whole
// history when a redo fails, which is why a past success is remembered in performed.
bool SetHostedParamAction::perform()
{
    if (plugin != nullptr)
    {
        if (auto parameter = plugin->getAutomatableParameterByID (paramId))
        {
            performed = true;
            parameter->setParameter (newValue, juce::sendNotification);
            return true;
        }
    }

    // A redo of a parameter the plug-in no longer has still counts as done.
    return performed;
}

bool SetHostedParamAction::undo()
{
    if (plugin != nullptr)
        if (auto parameter = plugin->getAutomatableParameterByID (paramId))
            parameter->setParameter (oldValue, juce::sendNotification);

    // True even when the parameter is gone, since a failed undo would also clear the history.
    return true;
}

// Keeps the older start and the newer end: 0.2 to 0.5 followed by 0.5 to 0.8 becomes 0.2 to 0.8.
// The merged action takes the place of both without being performed itself, so it is built as
// already performed.
juce::UndoableAction* SetHostedParamAction::createCoalescedAction (juce::UndoableAction* next)
{
    if (auto* later = dynamic_cast<SetHostedParamAction*> (next))
        if (later->plugin == plugin && later->paramId == paramId)
            return new SetHostedParamAction (plugin, paramId, oldValue, later->newValue, true);

    return nullptr;
}

//==============================================================================
namespace
{
    juce::AudioPluginInstance* instanceOfHosted (te::Plugin* plugin)
    {
        auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin);
        return hosted != nullptr ? hosted->getAudioPluginInstance() : nullptr;
    }

    // Call this and putState only with an instance from instanceOfHosted: the reference cast
    // throws for a plug-in of another kind.
    void takeState (te::Plugin& plugin, juce::AudioPluginInstance& instance, juce::MemoryBlock& into)
    {
        const te::PluginMarks::ScopedOnThisThread mark (dynamic_cast<te::ExternalPlugin&> (plugin));
        into.reset();
        instance.getStateInformation (into);
    }

    void putState (te::Plugin& plugin, juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        auto& hosted = dynamic_cast<te::ExternalPlugin&> (plugin);

        {
            const te::PluginMarks::ScopedOnThisThread mark (hosted);
            instance.setStateInformation (state.getData(), (int) state.getSize());
        }

        // The stored state follows at once, so a save right after the undo holds it.
        hosted.flushPluginStateToValueTree();
    }
}

SetProgramAction::SetProgramAction (te::Plugin::Ptr p, int programIndex)
    : plugin (std::move (p)), program (programIndex)
{
}

bool SetProgramAction::perform()
{
    auto* instance = instanceOfHosted (plugin.get());

    // Runs until a state has been captured once. A failure here leaves the program untouched and
    // captured false, so there is never a recorded change without a state to go back to.
    if (! captured)
    {
        if (instance == nullptr)
            return false;

        takeState (*plugin, *instance, stateBefore);

        if (stateBefore.isEmpty())
            return false;

        captured = true;
    }
    else if (instance == nullptr)
    {
        // On a redo without an instance there is nothing to restore, but the step counts as done
        // to keep the history.
        return true;
    }

    // Empty on the first perform, which goes on to select the program. If the plug-in gave no
    // state after that, a redo selects the program again.
    if (! stateAfter.isEmpty())
    {
        putState (*plugin, *instance, stateAfter);
        return true;
    }

    dynamic_cast<te::ExternalPlugin&> (*plugin).setCurrentProgram (program, true);
    takeState (*plugin, *instance, stateAfter);
    return true;
}

bool SetProgramAction::undo()
{
    if (auto* instance = instanceOfHosted (plugin.get()); instance != nullptr && ! stateBefore.isEmpty())
        putState (*plugin, *instance, stateBefore);

    return true;
}

int SetProgramAction::getSizeInUnits()
{
    // Counts kilobytes within limits: two states of 300 KB give 600, tiny ones 10 and very large
    // ones 2000. The undo manager adds up these units to decide when old transactions are dropped.
    return juce::jlimit (10, 2000, (int) ((stateBefore.getSize() + stateAfter.getSize()) / 1024));
}

} // namespace dawsession
