#pragma once

#include "engine/model/Plugin.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AutomatableParameter;
class Edit;
}

/** Undoable writes of hosted plug-in parameters and programs. Message thread; each runs
    inside the caller's open undo transaction. */
namespace dawsession
{
    /** One write of a plug-in parameter, found again by its id on every perform and undo.
        Successive writes of one parameter within one transaction collapse into one. */
    class SetHostedParamAction : public juce::UndoableAction
    {
    public:
        SetHostedParamAction (tracktion::engine::Plugin::Ptr plugin, juce::String paramId,
                              float oldValue, float newValue, bool performed = false);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override          { return 16; }
        juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

    private:
        tracktion::engine::Plugin::Ptr plugin;
        juce::String paramId;
        float oldValue = 0.0f, newValue = 0.0f;
        bool performed = false;
    };

    /** Writes the parameter through a SetHostedParamAction on the edit's undo manager; a
        parameter without a plug-in (or a first perform that failed) is set directly.
        True when the write went through the undoable action. */
    bool setHostedParamUndoable (tracktion::engine::Edit&, tracktion::engine::AutomatableParameter&, float value);

    /** Selects a program of a hosted plug-in, keeping the instance's whole state before and
        after: undo brings the state before back, every redo the state after. Perform fails
        when the plug-in has no instance or gives no state. */
    class SetProgramAction : public juce::UndoableAction
    {
    public:
        SetProgramAction (tracktion::engine::Plugin::Ptr plugin, int program);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

    private:
        tracktion::engine::Plugin::Ptr plugin;
        int program = 0;
        juce::MemoryBlock stateBefore, stateAfter;
        bool captured = false;
    };
}
