#pragma once

#include "engine/model/Plugin.h"

namespace tracktion::engine
{
    /** The head of a drum-rack pad chain: lets only its pad's note through to the pad's
        sampler. Audio passes through untouched; the note filtering comes with the drum rack. */
    class KeyFilterPlugin : public Plugin
    {
    public:
        explicit KeyFilterPlugin (PluginCreationInfo);
        ~KeyFilterPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronKeyFilter";

        juce::String getName() const override                   { return "Key Filter"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return TRANS("Key Filter Plugin"); }
        juce::String getShortName (int) override                { return TRANS("Key"); }

        /** The stored pad note ("padNote", 36 when absent) that the filter passes, 0 to 127. */
        int getNote() const;
        /** Stores the pad note, limited to 0 to 127 (no undo). */
        void setNote (int note);

    private:
        JUCE_DECLARE_NON_COPYABLE (KeyFilterPlugin)
    };
}
