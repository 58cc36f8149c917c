#pragma once

#include "engine/model/AutomatableParameter.h"
#include "engine/model/Plugin.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

/** The parameters a key names beyond the built-in devices: a hosted plug-in's own parameter
    ("plugin#<list position>.<paramID>"), a send level ("send:<return>") and a knob of the
    track's own instrument ("instrument.<id or display name>"), and the undoable actions
    through which hosted plug-ins are changed. Message thread. */
namespace dawsession
{
    /** The hosted plug-in's parameter at that position of the track's whole plug-in list
        whose id equals the text after the "." exactly; null on any mismatch (not a hosted
        plug-in there, no ".", no such id). */
    tracktion::engine::AutomatableParameter* hostedParameterFor (tracktion::engine::AudioTrack&, const juce::String& key);

    /** "plugin#<position>.<paramID>" of every automatable parameter of each hosted plug-in
        with a loaded instance, positions counted over the whole plug-in list. */
    juce::StringArray hostedAutomationTargets (tracktion::engine::AudioTrack&);

    /** "instrument.<paramID>" of every automatable parameter of the track's four-oscillator
        synth or sampler; none for another instrument. */
    juce::StringArray instrumentAutomationTargets (tracktion::engine::AudioTrack&);

    /** The gain of the track's first send (in list order) to the return the key names;
        null when there is none. */
    tracktion::engine::AutomatableParameter* sendParameterFor (tracktion::engine::AudioTrack&, const juce::String& key);

    /** The knob of the track's four-oscillator synth or sampler whose id equals the name
        ignoring case, else the one parameter whose display name does; null when the name
        is shared by several, unknown, or the instrument is another kind. */
    tracktion::engine::AutomatableParameter* instrumentParameterFor (tracktion::engine::AudioTrack&, const juce::String& key);

    /** The macro "macro:<rack name>#<index>" names: of the first rack on the track with that
        name, else of the edit's first rack type with it; null when there is none. */
    tracktion::engine::AutomatableParameter* macroParameterFor (tracktion::engine::Edit&, tracktion::engine::AudioTrack*,
                                                                const juce::String& key);

    /** Sets a parameter of a plug-in through the edit's undo manager, so successive writes
        of one parameter inside one open transaction collapse into one action (a knob kept in
        its plug-in's state is written as that state's own undoable change). True when the
        write was recorded; false when it had to be made directly (no owning plug-in). */
    bool setHostedParamUndoable (tracktion::engine::Edit&, tracktion::engine::AutomatableParameter&, float value);

    /** A write of one plug-in parameter, found again by id on every perform and undo. It
        merges with a following write of the same parameter of the same plug-in. */
    class SetHostedParamAction : public juce::UndoableAction
    {
    public:
        SetHostedParamAction (tracktion::engine::Plugin::Ptr plugin, const juce::String& paramId,
                              float oldValue, float newValue, bool performed = false);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override       { return 16; }
        juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

        const tracktion::engine::Plugin::Ptr plugin;
        const juce::String paramId;
        const float oldValue, newValue;

    private:
        bool performed = false;
    };

    /** A program change of a hosted plug-in that undoes by restoring the instance's whole
        state from before the change, and redoes by restoring the state the change left
        (the program is selected only on the first perform). Hand it to the edit's undo
        manager; a first perform without an instance or state fails, and the caller then
        selects the program directly. */
    class SetProgramAction : public juce::UndoableAction
    {
    public:
        SetProgramAction (tracktion::engine::Plugin::Ptr plugin, int program);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

        const tracktion::engine::Plugin::Ptr plugin;
        const int program;

    private:
        juce::MemoryBlock stateBefore, stateAfter;
        bool captured = false;
    };
}
