#pragma once

#include "engine/graph/SkippableWhenIdle.h"
#include "engine/model/Plugin.h"
#include "engine/io/CheckedNumbers.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tracktion::engine
{
    /** The head of a drum-rack pad chain: lets only its pad's note through to the pad's
        sampler, and stops the pad when another pad of its choke group is struck (an All
        Notes Off to its own sampler at the moment of that hit). It does not transpose.
        Audio passes through untouched. */
    class KeyFilterPlugin : public Plugin,
                            public SkippableWhenIdle
    {
    public:
        explicit KeyFilterPlugin (PluginCreationInfo);
        ~KeyFilterPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronKeyFilter";

        juce::String getName() const override                   { return "Key Filter"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return TRANS("Key Filter Plugin"); }
        juce::String getShortName (int) override                { return TRANS("Key"); }
        int getNumOutputChannelsGivenInputs (int numInputs) override { return juce::jmin (numInputs, 2); }

        /** The stored pad note ("padNote", 36 when absent) that the filter passes, 0 to 127. */
        int getNote() const;
        /** Stores the pad note, limited to 0 to 127, through the edit's undo manager. */
        void setNote (int note);

        /** The pad's stored choke group ("choke"), 0 (none) to 16. */
        int getChokeGroup() const;
        /** Stores the pad's choke group, limited to 0 to 16, through the edit's undo manager. */
        void setChokeGroup (int group);
        /** The same, written through the given undo manager (none for a live edit). */
        void setChokeGroup (int group, juce::UndoManager*);

        /** The rack's choke groups ("chokeMap"): "note:group" pairs joined by ",". */
        juce::String getChokeMap() const                        { return state.getProperty (chokeMapID).toString(); }
        /** The pad's display name ("padName"). */
        juce::String getPadName() const                         { return state.getProperty (padNameID).toString(); }

        /** Refreshes what the audio thread reads (pass note, own group, group of every
            note) from the stored properties. Message thread. */
        void syncAtomicsFromCached();

        /** The choke group of every note as a "chokeMap" text gives it: later pairs for the
            same note win; pieces without a note before their ":" or with a note outside
            0..127 are left out; groups are limited to 0 to 16. */
        static std::array<std::uint8_t, 128> parseChokeMap (const juce::String& map);

        void initialise (const PluginInitialisationInfo&) override;
        void applyToBuffer (const PluginRenderContext&) override;
        /** A block without MIDI has nothing to filter: the filter never touches audio. */
        bool isIdleWithoutMidi() const noexcept override        { return true; }
        void valueTreeChanged() override;
        void restorePluginStateFromValueTree (const juce::ValueTree&) override;

        static inline const juce::Identifier padNoteID { "padNote" }, chokeID { "choke" },
                                             chokeMapID { "chokeMap" }, padNameID { "padName" };
        static constexpr int defaultNote = 36;
        static constexpr int maxChokeGroup = 16;

        juce::CachedValue<int> padNote, choke;
        juce::CachedValue<juce::String> chokeMap, padName;

    private:
        std::atomic<int> passNote { defaultNote }, chokeGroup { 0 };
        std::array<std::atomic<std::uint8_t>, 128> chokeOfNote {};

        // The messages a block keeps, gathered here and swapped into the block's buffer, so
        // that dropping messages never resizes (and so never frees) the engine's storage.
        MidiMessageArray kept;

        JUCE_DECLARE_NON_COPYABLE (KeyFilterPlugin)
    };
}
