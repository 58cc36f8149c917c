#pragma once

#include "engine/model/Plugin.h"

namespace tracktion::engine
{
    /** The workstation's metronome, at the end of the edit's master plug-in list. Its
        rhythm and sound are kept in its tree; until its click synthesis arrives it adds
        nothing to the audio. */
    class ClickPlugin : public Plugin
    {
    public:
        explicit ClickPlugin (PluginCreationInfo);
        ~ClickPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronClick";

        juce::String getName() const override                   { return "Metronome"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return TRANS("Metronome"); }
        juce::String getShortName (int) override                { return TRANS("Click"); }

    private:
        JUCE_DECLARE_NON_COPYABLE (ClickPlugin)
    };
}
