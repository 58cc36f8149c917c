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

        /** The rhythm and sound the click is set to, as stored ("clickRhythm", "clickSound"). */
        juce::String getRhythm() const                          { return state.getProperty ("clickRhythm").toString(); }
        juce::String getSound() const                           { return state.getProperty ("clickSound").toString(); }

    private:
        JUCE_DECLARE_NON_COPYABLE (ClickPlugin)
    };
}
