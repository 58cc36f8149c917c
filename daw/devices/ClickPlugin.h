#pragma once

#include "engine/model/Plugin.h"
#include "engine/playback/SharedRecord.h"

#include <array>
#include <atomic>
#include <memory>

namespace tracktion::engine
{
    class TempoFeed;
    namespace tempo { class Sequence; }

    /** The workstation's metronome, at the end of the edit's master plug-in list: while the
        transport plays it mixes short synthesised clicks onto the master's audio, on the
        beats, bars or note values of its rhythm, the bar lines accented. Whether it sounds
        follows the edit's click settings (on, only while recording, the range in which it
        always sounds, its level); a recording's count-in clicks its own beats whatever
        those settings say. Exports carry no click. */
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
        /** It clicks on the beat while the transport plays, with nothing reaching it. */
        bool playsOnItsOwn (bool transportPlaying) override     { return transportPlaying; }

        /** The rhythm and sound the click is set to, as stored ("clickRhythm", "clickSound";
            a stored text that is not a known name is kept, and plays as the default). */
        juce::String getRhythm() const                          { return state.getProperty (rhythmID, rhythmNames[0]).toString(); }
        juce::String getSound() const                           { return state.getProperty (soundID, soundNames[0]).toString(); }

        /** Stores a rhythm name (exact, case-sensitive; any other text stores "auto"), through
            the edit's undo manager. */
        void setRhythm (const juce::String& name);
        /** Stores a sound name ("classic" for any unknown text), through the undo manager. */
        void setSound (const juce::String& name);

        /** The rhythm and sound indices the audio thread plays, from the stored texts. */
        void syncAtomicsFromCached();
        int getRhythmIndex() const noexcept                     { return rhythmIndex.load(); }
        int getSoundIndex() const noexcept                      { return soundIndex.load(); }

        static constexpr std::array<const char*, 10> rhythmNames { "auto", "bar", "1/2", "1/2T", "1/4", "1/4T",
                                                                   "1/8", "1/8T", "1/16", "1/16T" };
        static constexpr std::array<const char*, 3> soundNames { "classic", "click", "wood" };
        static inline const juce::Identifier rhythmID { "clickRhythm" }, soundID { "clickSound" };

        /** The recipe of one click: a sine (with a second partial at `partial` times its
            frequency when above 0) decaying with time constant decayS, lengthS long, its
            last millisecond faded linearly to zero. */
        struct Spec
        {
            double freqHz, decayS, lengthS, partial;
        };

        /** The two clicks of one sound: the accent (bar lines) and the normal click. */
        struct SoundSet
        {
            juce::AudioBuffer<float> accent, normal;
        };

        /** The click of a sound index at the rate the plug-in was prepared for (empty
            before it was prepared). */
        const juce::AudioBuffer<float>& getClickBuffer (int sound, bool accent) const;

        /** Renders one click at the plug-in's rate into one channel of out. */
        void renderClick (juce::AudioBuffer<float>& out, Spec, float gain) const;
        /** Renders the six clicks at the plug-in's rate (nothing when the rate is not above 0). */
        void rebuildAllSounds();

        void initialise (const PluginInitialisationInfo&) override;
        void deinitialise() override;
        void applyToBuffer (const PluginRenderContext&) override;
        void valueTreeChanged() override;
        void restorePluginStateFromValueTree (const juce::ValueTree&) override;

        juce::CachedValue<juce::String> clickRhythm, clickSound;

    private:
        /** The edit's click settings as the audio thread reads them. */
        struct EditClickSettings
        {
            bool enabled = false, recordingOnly = false;
            float gain = 1.0f;
            double rangeStart = 0.0, rangeEnd = 0.0;
        };

        struct EditWatcher;

        std::atomic<int> rhythmIndex { 0 }, soundIndex { 0 };
        double sampleRate = 44100.0;
        bool prepared = false;
        std::unique_ptr<TempoFeed> tempoFeed;
        std::array<SoundSet, 3> sounds;
        SharedRecord<EditClickSettings> editSettings;
        std::unique_ptr<EditWatcher> editWatcher;

        // The one voice: the click sounding now and the next sample of it to play.
        const juce::AudioBuffer<float>* voiceBuffer = nullptr;
        int voicePos = -1;

        void refreshEditSettings();
        bool shouldSound (const PluginRenderContext&, const EditClickSettings&) const noexcept;
        void silenceVoice() noexcept                            { voiceBuffer = nullptr; voicePos = -1; }
        void renderVoice (const PluginRenderContext&, int startSample, int numSamples, float gain) noexcept;
        void placeClicks (const PluginRenderContext&, const tempo::Sequence&, float gain,
                          juce::int64 countInStart, juce::int64 countInEnd) noexcept;
        /** Starts a click at an edit time when it falls on a sample of the block; answers
            false once the time lies beyond the block. A time inside the count-in is passed
            over: the count-in clicks its own beats. */
        bool startClickAt (const PluginRenderContext&, const tempo::Sequence&, double seconds,
                           juce::int64 blockStart, float gain, int& clicksLeft,
                           juce::int64 countInStart, juce::int64 countInEnd) noexcept;
        /** Starts a click at a timeline sample when it is one of the block's; answers false
            once the sample lies beyond the block. */
        bool startClickAtSample (const PluginRenderContext&, juce::int64 at, bool accent, juce::int64 blockStart,
                                 float gain, int& clicksLeft) noexcept;

        JUCE_DECLARE_NON_COPYABLE (ClickPlugin)
    };
}
