#pragma once

#include "engine/model/Plugin.h"

namespace tracktion::engine
{
    /** The workstation's arpeggiator, placed before a track's instrument. Its pattern
        settings are kept in its tree; until its step scheduler arrives it leaves the
        track's MIDI and audio as they are. */
    class ArpPlugin : public Plugin
    {
    public:
        explicit ArpPlugin (PluginCreationInfo);
        ~ArpPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronArp";

        juce::String getName() const override                   { return "Arpeggiator"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return TRANS("Arpeggiator Plugin"); }
        juce::String getShortName (int) override                { return TRANS("Arp"); }
        bool canBeAddedToClip() override                        { return false; }

    private:
        JUCE_DECLARE_NON_COPYABLE (ArpPlugin)
    };
}
