#pragma once

#include "engine/model/Plugin.h"

namespace tracktion::engine
{
    /** The workstation's sampler instrument (also the sound of every drum-rack pad). Its
        samples and settings are kept in its tree; until its voice engine arrives it
        leaves the audio as it is. */
    class SimplerPlugin : public Plugin
    {
    public:
        explicit SimplerPlugin (PluginCreationInfo);
        ~SimplerPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronSampler";

        juce::String getName() const override                   { return "Sampler"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return TRANS("Sampler Instrument"); }
        juce::String getShortName (int) override                { return TRANS("Smplr"); }
        bool canBeAddedToClip() override                        { return false; }

        /** The sample file the sampler names ("source"); the empty file when it names none. */
        juce::File getSampleFile() const;
        /** Points the sampler at another sample file (no undo); answers "sample not found",
            "could not read audio file" or an empty text. */
        juce::String relinkSample (const juce::File& file);

    private:
        JUCE_DECLARE_NON_COPYABLE (SimplerPlugin)
    };
}
