#include "DawHostedParams.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

namespace dawsession
{
SetHostedParamAction::SetHostedParamAction (te::Plugin::Ptr p, juce::String id, float before, float after, bool done)
    : plugin (std::move (p)), paramId (std::move (id)), oldValue (before), newValue (after), performed (done)
{
}

bool SetHostedParamAction::perform()
{
    auto param = plugin != nullptr ? plugin->getAutomatableParameterByID (paramId) : nullptr;

    // A redo of a parameter the plug-in no longer has still counts as done.
    if (param == nullptr)
        return performed;

    performed = true;
    param->setParameter (newValue, juce::sendNotification);
    return true;
}

bool SetHostedParamAction::undo()
{
    if (plugin != nullptr)
        if (auto param = plugin->getAutomatableParameterByID (paramId))
            param->setParameter (oldValue, juce::sendNotification);

    return true;
}

juce::UndoableAction* SetHostedParamAction::createCoalescedAction (juce::UndoableAction* next)
{
    if (auto* later = dynamic_cast<SetHostedParamAction*> (next))
        if (later->plugin == plugin && later->paramId == paramId)
            return new SetHostedParamAction (plugin, paramId, oldValue, later->newValue, true);

    return nullptr;
}

bool setHostedParamUndoable (te::Edit& edit, te::AutomatableParameter& param, float value)
{
    if (te::Plugin::Ptr owner = param.getPlugin())
        if (edit.getUndoManager().perform (new SetHostedParamAction (owner, param.paramID, param.getCurrentValue(), value)))
            return true;

    param.setParameter (value, juce::sendNotification);
    return false;
}

//==============================================================================
SetProgramAction::SetProgramAction (te::Plugin::Ptr p, int programIndex)
    : plugin (std::move (p)), program (programIndex)
{
}

namespace
{
    te::ExternalPlugin* hostedOf (const te::Plugin::Ptr& plugin)
    {
        return dynamic_cast<te::ExternalPlugin*> (plugin.get());
    }

    juce::AudioPluginInstance* instanceOf (const te::Plugin::Ptr& plugin)
    {
        auto* hosted = hostedOf (plugin);
        return hosted != nullptr ? hosted->getAudioPluginInstance() : nullptr;
    }
}

bool SetProgramAction::perform()
{
    auto* instance = instanceOf (plugin);

    if (! captured)
    {
        if (instance == nullptr)
            return false;

        stateBefore.reset();
        instance->getStateInformation (stateBefore);

        if (stateBefore.isEmpty())
            return false;

        captured = true;
    }
    else if (instance == nullptr)
    {
        return true;
    }

    if (! stateAfter.isEmpty())
    {
        instance->setStateInformation (stateAfter.getData(), (int) stateAfter.getSize());
        return true;
    }

    hostedOf (plugin)->setCurrentProgram (program, true);
    instance->getStateInformation (stateAfter);
    return true;
}

bool SetProgramAction::undo()
{
    if (auto* instance = instanceOf (plugin); instance != nullptr && ! stateBefore.isEmpty())
        instance->setStateInformation (stateBefore.getData(), (int) stateBefore.getSize());

    return true;
}

int SetProgramAction::getSizeInUnits()
{
    return juce::jlimit (10, 2000, (int) ((stateBefore.getSize() + stateAfter.getSize()) / 1024));
}
}
