#pragma once

#include "engine/model/Plugin.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/graph/SkippableWhenIdle.h"
#include "SimplerVoice.h"
#include "engine/io/CheckedNumbers.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace tracktion::engine
{
    class TempoFeed;

    /** The workstation's sampler instrument (also the sound of every drum-rack pad).

        Its settings live in its tree as cached values bound with the plug-in's undo manager;
        21 of them are automatable parameters attached to their stored properties. The audio
        thread reads only the parameters' atomic values and plain clamped single-word copies
        of the other settings, written by syncAtomicsFromCached whenever the tree changes.

        Besides the main sample it holds up to 16 key and velocity layers (further samples
        with a key range, a velocity range, a root note, a gain and soft edges); a note in
        classic or one-shot mode sounds the layers that hold it, up to four, instead of the
        main sample.

        Decoding, reversing, stretching and layer decoding run on the message thread through the asynchronous updater;
        only the swap of counted references happens under the sample lock. A real-time block
        only tries that lock (a block that finds it held adds nothing and counts a miss); an
        offline render waits for it so that a bounce never loses a block. */
    class SimplerPlugin : public Plugin,
                          public SkippableWhenIdle,
                          private juce::AsyncUpdater
    {
    public:
        explicit SimplerPlugin (PluginCreationInfo);
        ~SimplerPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronSampler";
        static constexpr int maxVoices = 32;
        static constexpr int maxSlices = 64;
        static constexpr int maxLayers = 16;
        /** Layers sounding at once for one note. */
        static constexpr int maxLayersPerNote = 4;

        /** A counted decoded sample: two float channels (a mono file fills both) and the
            file's sample rate; at most 60 seconds of a file. */
        struct SampleBlob : public juce::ReferenceCountedObject
        {
            using Ptr = juce::ReferenceCountedObjectPtr<SampleBlob>;
            juce::AudioBuffer<float> audio;
            double sampleRate = 0.0;
            /** Both channels hold the same samples (a mono file): a voice reads one of them. */
            bool identicalChannels = false;
        };

        /** One decoded layer: its source path and its sample (null when it could not be read). */
        struct LayerBlob
        {
            juce::String source;
            SampleBlob::Ptr sample;
        };

        //==============================================================================
        juce::String getName() const override                   { return "Sampler"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return TRANS("Sampler Instrument"); }
        juce::String getShortName (int) override                { return TRANS("Smplr"); }
        void initialise (const PluginInitialisationInfo&) override;
        void deinitialise() override {}
        void applyToBuffer (const PluginRenderContext&) override;
        int getNumOutputChannelsGivenInputs (int) override      { return 2; }
        bool producesAudioWhenNoAudioInput() override           { return true; }
        /** No voice sounds: a block without MIDI adds nothing and changes nothing. */
        bool isIdleWithoutMidi() const noexcept override;
        bool takesMidiInput() override                          { return true; }
        bool isSynth() override                                 { return true; }
        double getLatencySeconds() override                     { return 0.0; }
        double getTailLength() const override;
        bool canBeAddedToClip() override                        { return false; }
        void valueTreeChanged() override;
        void restorePluginStateFromValueTree (const juce::ValueTree&) override;

        //==============================================================================
        static const juce::Identifier& sourceProp();
        static const juce::Identifier& rootNoteProp();
        static const juce::Identifier& modeProp();
        static const juce::Identifier& loopOnProp();
        static const juce::Identifier& startProp();
        static const juce::Identifier& endProp();
        static const juce::Identifier& loopStartProp();
        static const juce::Identifier& loopEndProp();
        static const juce::Identifier& xfadeProp();
        static const juce::Identifier& voicesProp();
        static const juce::Identifier& warpOnProp();
        static const juce::Identifier& warpBpmProp();
        static const juce::Identifier& reverseProp();
        static const juce::Identifier& sliceSensProp();
        static const juce::Identifier& filterTypeProp();
        static const juce::Identifier& lfoShapeProp();
        static const juce::Identifier& lfoTargetProp();
        static const juce::Identifier& lfoSyncProp();
        static const juce::Identifier& lfoRateBeatsProp();
        static const juce::Identifier& gainDbProp();
        /** The gain a new sampler starts at, stored in it: three notes of a full-scale sample
            at velocity 100 peak more than 6 dB under full scale at a 0 dB fader. A sampler
            stored without a gain plays at 0 dB, as it was made. */
        static constexpr float newSamplerGainDb = -15.0f;
        static const juce::Identifier& attackProp();
        static const juce::Identifier& decayProp();
        static const juce::Identifier& sustainProp();
        static const juce::Identifier& releaseProp();
        static const juce::Identifier& transposeProp();
        static const juce::Identifier& detuneProp();
        static const juce::Identifier& glideProp();
        static const juce::Identifier& velAmtProp();
        static const juce::Identifier& cutoffProp();
        static const juce::Identifier& resoProp();
        static const juce::Identifier& fDriveProp();
        static const juce::Identifier& fEnvProp();
        static const juce::Identifier& fAttackProp();
        static const juce::Identifier& fDecayProp();
        static const juce::Identifier& fSustainProp();
        static const juce::Identifier& fReleaseProp();
        static const juce::Identifier& velFilterProp();
        static const juce::Identifier& keyTrackProp();
        static const juce::Identifier& lfoRateHzProp();
        static const juce::Identifier& lfoAmountProp();
        static const juce::Identifier& layersProp();
        static const juce::Identifier& slicesProp();

        /** The automatable parameters, in their fixed order. */
        enum ParamIndex
        {
            pGain, pAttack, pDecay, pSustain, pRelease, pTranspose, pDetune, pGlide, pVelAmount,
            pCutoff, pResonance, pDrive, pFilterEnv, pFAttack, pFDecay, pFSustain, pFRelease,
            pVelFilter, pKeyTrack, pLfoRateHz, pLfoAmount, numParams
        };

        //==============================================================================
        /** The sample file the sampler names ("source"); the empty file when it names none. */
        juce::File getSampleFile() const;
        /** Points the sampler at another sample file (no undo); answers "sample not found",
            "could not read audio file" or an empty text. The sample reloads asynchronously. */
        juce::String relinkSample (const juce::File& file);

        /** Raises the change counter, then refreshes the audio-thread copies of the settings
            that are not parameters and the slice table. Message thread. */
        void syncAtomicsFromCached();
        /** An array value as it is; a text that parses as a JSON array; else void. */
        static juce::var listFromState (const juce::var&);
        /** An array as JSON text on one line (at most 15 decimals), the stored form. */
        static juce::String listForState (const juce::var& array);
        /** The stored layer objects (empty when absent or unreadable; elements that are not
            objects are skipped). */
        juce::Array<juce::var> layersArray() const;
        /** A layer object in its stored key order, its ranges ordered and every value clamped. */
        static juce::var makeLayer (const juce::File&, int rootNote, int loNote, int hiNote, int loVel, int hiVel,
                                    double gainDb, int keyFade, int velFade);
        /** Brings the decoded layers and the audio thread's layer table in step with the
            stored layers (the first 16); voices of layer samples that went away stop at once.
            Message thread. */
        void syncLayers();
        /** The layers as a report: per layer source, index, name, root_note, lo_note, hi_note,
            lo_vel, hi_vel, gain_db, key_fade, vel_fade, length_s and loaded. Message thread. */
        juce::var getLayersVar() const;
        /** The sampler's parameters and settings under their command names, with the sample's
            length and missing state; read without the sample lock. Message thread. */
        juce::var getSamplerVar() const;

        /** Decodes at most 60 s of a file through the engine's formats; null when it cannot. */
        SampleBlob::Ptr loadFile (const juce::File&) const;
        static SampleBlob::Ptr reversedCopy (const SampleBlob::Ptr&);
        /** Puts the reversed copy of the main sample in, or back, to follow the reverse setting. */
        void applyOrientation();
        /** Stretches the main sample from the warp tempo to the song tempo through the engine's
            time-stretcher (pitch kept), or drops the warped copy when warp is off or cannot be
            made; sounding voices keep their place in the sample. Notifies change listeners. */
        void rebuildWarpNow();
        /** Reloads a missing main sample and missing layer samples; true when nothing is
            missing any more. */
        bool retryMissingFiles();
        /** The sample or a layer's sample could not be loaded from its file. Message thread. */
        bool hasMissingFiles() const                    { return isSampleMissing() || anyLayerMissing(); }

        /** Lock-free readers for the message thread (published at every swap). */
        bool hasSample() const noexcept                 { return publishedFrames.load (std::memory_order_relaxed) > 0; }
        bool isSampleMissing() const noexcept           { return publishedMissing.load (std::memory_order_relaxed); }
        double getSampleLengthSeconds() const noexcept;
        /** The warped copy's length (0 when there is none). */
        double getWarpedLengthSeconds() const noexcept;
        /** Nothing the stored settings ask of the message thread is left to do: the file is
            decoded, the reversed copy follows the reverse setting, the layers are synced and
            the warped copy was made for the warp settings (a background rebuild for a new song
            tempo is not counted). Message thread. */
        bool hasSettled() const                         { return ! isUpdatePending() && ! needsReload(); }
        /** Raised by every sync of the audio copies; editors compare it to refresh. */
        uint32_t getChangeCount() const noexcept        { return changeCount.load (std::memory_order_relaxed); }
        /** Real-time blocks skipped because the message thread held the sample lock. */
        uint32_t getMissedBlockCount() const noexcept   { return missedBlocks.load (std::memory_order_relaxed); }

        /** The voices' playheads of the last block: per voice a position (0..1 in the main
            sample, -2 for a layer voice, -1 when silent) and its key (-1 when silent). */
        void getActiveVoiceUi (float* positions, int* notes) const noexcept;

        /** The slice points as the audio code reads them (clamped, at most 64). */
        juce::Array<double> getPlayedSlices() const;

        //==============================================================================
        // The name interface (SamplerParams.cpp): 38 snake_case names, each a stored setting
        // or one of the automatable parameters. Setters write through the edit's undo manager
        // only when the value changes (or the property is missing), then publish.

        /** The 38 names in their fixed order, shared by every sampler. */
        static const juce::StringArray& paramNames();
        /** Exact, case-sensitive test against paramNames. */
        static bool isParamName (const juce::String&);
        /** The refusal text for a name and value, or empty when acceptable; changes nothing. */
        juce::String paramProblem (const juce::String& name, const juce::var& value) const;
        /** Sets a setting or parameter by name; false for an unknown name or a missing parameter. */
        bool setParamByName (const juce::String& name, const juce::var& value);
        /** The same write through another undo manager (null: outside the undo history). */
        bool setParamByName (const juce::String& name, const juce::var& value, juce::UndoManager*);

        void setModeName (const juce::String&);
        void setFilterTypeName (const juce::String&);
        void setLfoShapeName (const juce::String&);
        void setLfoTargetName (const juce::String&);
        void setLoopOn (bool);
        void setWarpOn (bool);
        void setReverse (bool);
        void setLfoSync (bool);
        void setRootNote (int);
        void setVoices (int);
        void setLoopXfade (double);
        void setLfoRateBeats (double);
        /** Orders and clamps the play region (never empty), then pulls the loop inside it. */
        void setRegion (double start, double end);
        /** Orders and clamps the loop, then pulls it inside the region. */
        void setLoopRegion (double start, double end);
        /** Moves the stored loop inside the region; does not publish. */
        void clampLoopIntoRegion();
        /** The loop end as played: inside the region and after the loop start. */
        double getLoopEndFrac() const;
        /** The loop start as played: inside the region. */
        double getLoopStartFrac() const;

        //==============================================================================
        // Slices (SamplerSlices.cpp).

        /** Sorts, clamps and thins the points (more than 0.0001 apart, at most 64) and stores them. */
        void setSlices (const juce::Array<double>& points);
        /** The same, written through the given undo manager (none for a live edit). */
        void setSlices (const juce::Array<double>& points, juce::UndoManager*);
        /** The stored slice list, number by number, as stored. */
        juce::Array<double> getSlices() const;
        /** Finds the onsets of the play region (512-frame windows) at a sensitivity of 0..1,
            stores them as the slices and answers them. */
        juce::Array<double> detectSlices (double sensitivity);

        //==============================================================================
        // Layer edits (SamplerLayerEdits.cpp); each answers an empty text or the refusal.

        juce::String addLayer (const juce::File&, int rootNote, int loNote, int hiNote, int loVel, int hiVel,
                               double gainDb, int* outIndex = nullptr, int keyFade = 0, int velFade = 0);
        juce::String removeLayer (int index);
        /** Changes a layer's fields from a patch of snake_case keys; its file stays. */
        juce::String setLayer (int index, const juce::var& patch);
        /** The same, written through the given undo manager (none for a live edit). */
        juce::String setLayer (int index, const juce::var& patch, juce::UndoManager*);

        //==============================================================================
        // Warp (SamplerWarp.cpp).

        /** Clamps the sample's own tempo to 0..400, stores it, publishes and rebuilds at once. */
        void setWarpBpm (double bpm);
        /** The song tempo handed over by the session (at least 1); when warping and the warped
            copy was made for a tempo more than 0.01 bpm away, schedules the update, which
            stretches on a worker thread. */
        void setSongTempo (double bpm);
        double getSongTempo() const noexcept            { return songTempo.load (std::memory_order_relaxed); }
        /** The song tempo the warped copy was made for; 0 without one. Message thread. */
        double getWarpTempo() const;
        /** True while a stretch for a new song tempo runs on the worker or waits to be swapped in. */
        bool isWarpRebuildPending() const noexcept      { return warpJobTempo > 0.0; }

        //==============================================================================
        // Loading (SamplerLoading.cpp).

        /** Loads a new sample and resets root note, region, loop, warp tempo and slices. */
        juce::String setSample (const juce::File&, int rootNote);
        /** The primary sample, a reference taken under the sample lock (null without one). */
        SampleBlob::Ptr getSampleBlob() const;
        /** The largest absolute sample value of the decoded sample over all its channels; 0
            without one. The lock is held only to take the reference; the scan runs without it. */
        double getPeakLinear() const;

        AutomatableParameter* getParam (ParamIndex i) const noexcept    { return params[(size_t) i].get(); }

        /** The clamped copies of the non-parameter settings, each a single word. */
        struct AudioCopies
        {
            std::atomic<int> playMode { 0 }, rootNote { 60 }, voices { 8 }, filterType { 0 },
                             lfoShape { 0 }, lfoTarget { 0 };
            std::atomic<bool> loopOn { false }, warpOn { false }, lfoSync { false };
            std::atomic<double> startFrac { 0.0 }, endFrac { 1.0 }, loopStartFrac { 0.25 }, loopEndFrac { 0.75 },
                                loopXfade { 0.05 }, lfoRateBeats { 1.0 };
        };
        const AudioCopies& getAudioCopies() const noexcept  { return audio; }

        /** The lock guarding samples, slices and voices (exposed for tests of its hand-over). */
        juce::CriticalSection& getSampleLock() noexcept      { return sampleLock; }

    private:
        //==============================================================================
        void handleAsyncUpdate() override;
        bool needsReload() const;
        void publishSampleInfo();
        void forceUpdateCachedValues();
        /** Binds the stored settings and parameter values to the state with an undo manager. */
        void bindState (juce::UndoManager*);
        bool anyLayerMissing() const;
        /** The stored layers as one line of JSON, the form compared to know whether they changed. */
        juce::String layersText() const;
        /** Orders, clamps and writes a pair of fractions, then keeps the loop in the region and publishes. */
        void writeSpan (juce::CachedValue<double>& first, juce::CachedValue<double>& second, double a, double b);
        /** Writes the layer list, then syncs, publishes and notifies. */
        void storeLayerList (const juce::Array<juce::var>&, juce::UndoManager*);
        /** Stretches the primary sample for the song tempo (null when no warp results). */
        SampleBlob::Ptr makeWarped (const SampleBlob::Ptr& primary, double sourceBpm, double tempo,
                                    const std::function<bool()>& shouldStop) const;
        /** Swaps a warped copy in, keeping the voices' places, and remembers what it was made from. */
        void swapWarped (SampleBlob::Ptr built, double tempo, bool on, double sourceBpm, uint32_t madeFromSerial);
        /** Hands a rebuild for the current song tempo to the worker thread. */
        void requestWarpInBackground();
        void cancelBackgroundWarp();
        /** Warp is on, can be made, and the last rebuild was for a tempo more than 0.01 bpm away. */
        bool warpDueFor (double tempo) const;
        /** Called back on the message thread with the worker's result. */
        void warpArrived (SampleBlob::Ptr built, uint32_t madeFromSerial, bool on, double sourceBpm,
                          double tempo, uint32_t syncSerial);

        // Audio thread (SimplerPluginAudio.cpp).
        struct BlockValues;
        /** One sound a note-on starts: the main sample's region (no layer) or a whole layer. */
        struct SoundEntry
        {
            const SampleBlob* layer = nullptr;
            int root = 60;
            float gain = 1.0f;
        };
        void startVoice (int note, float velocity, int offset, const SampleBlob* sample);
        int chooseLayers (int note, float velocity, bool mono, SoundEntry* entries, bool& layerMissing) const noexcept;
        int allocateVoice (int offset);
        void fadeOutVoice (simpler::Voice&, int offset);
        void renderVoice (simpler::Voice&, const BlockValues&, const SampleBlob* main, juce::AudioBuffer<float>&, int startSample, int numSamples);
        /** The voice's samples from j on over a stretch where nothing but the sample position
            moves (steady pitch, envelope held, no filter, LFO, loop or cut); answers the first
            sample not rendered. */
        int renderSteadyVoice (simpler::Voice&, const BlockValues&, const SampleBlob&, double step, double endLimit,
                               double amplitude, float* out0, float* out1, int j, int numSamples) noexcept;
        void writeVoiceUi (const SampleBlob*);
        double blockTempo (const PluginRenderContext&) const noexcept;

        /** One layer as the audio thread reads it. */
        struct LayerZone
        {
            const SampleBlob* sample = nullptr;
            int loNote = 0, hiNote = 127, loVel = 1, hiVel = 127, rootNote = 60;
            float gain = 1.0f;
            int keyFade = 0, velFade = 0;
        };

        //==============================================================================
        juce::CachedValue<juce::String> source;
        juce::CachedValue<int> rootNote, playMode;
        juce::CachedValue<bool> loopOn;
        juce::CachedValue<double> startFrac, endFrac, loopStartFrac, loopEndFrac, loopXfade;
        juce::CachedValue<int> voices;
        juce::CachedValue<bool> warpOn;
        juce::CachedValue<double> warpBpm;
        juce::CachedValue<bool> reverse;
        juce::CachedValue<double> sliceSensitivity;
        juce::CachedValue<int> filterType, lfoShape, lfoTarget;
        juce::CachedValue<bool> lfoSync;
        juce::CachedValue<double> lfoRateBeats;
        std::array<juce::CachedValue<float>, numParams> paramValues;
        std::array<AutomatableParameter::Ptr, numParams> params;

        AudioCopies audio;
        std::atomic<uint32_t> changeCount { 0 }, missedBlocks { 0 };
        std::atomic<double> songTempo { 120.0 };
        std::atomic<juce::int64> publishedFrames { 0 };
        std::atomic<double> publishedRate { 0.0 };
        std::atomic<bool> publishedMissing { false };
        std::atomic<juce::int64> publishedWarpFrames { 0 };
        std::unique_ptr<TempoFeed> tempoFeed;

        // Controller state, audio thread only.
        double bend = 0.0;
        float modWheel = 0.0f, expression = 1.0f, brightness = 1.0f;

        // Guarded by the sample lock.
        juce::CriticalSection sampleLock;
        SampleBlob::Ptr mainSample, warpedSample;
        double warpBuiltForTempo = 0.0, warpBuiltBpm = 0.0;
        double warpTriedTempo = 0.0;        // the song tempo of the last rebuild, whatever it made
        uint32_t primarySerial = 0;         // counts swaps of the primary sample (message thread)
        uint32_t warpBuiltSerial = 0;       // the primary sample the last rebuild started from
        bool warpBuiltOn = false;
        juce::String loadedPath;
        bool isReversed = false;
        std::array<double, maxSlices> sliceTable {};
        int sliceCount = 0;
        juce::Array<LayerBlob> layerList;   // written on the message thread only, under the lock
        std::array<LayerZone, maxLayers> layerTable {};
        int layerCount = 0;
        juce::String lastSyncedLayers;      // message thread only
        std::array<simpler::Voice, maxVoices> voiceList {};
        uint64_t voiceSerial = 0;
        double lastNote = -1.0;
        double deviceRate = 0.0;

        // Warp worker: the newest tempo-only rebuild (message thread).
        struct WarpWorker;
        std::unique_ptr<WarpWorker> warpWorker;
        double warpJobTempo = 0.0;          // the tempo a background rebuild works toward; 0 for none
        uint32_t warpSyncSerial = 0;        // counts synchronous rebuilds

        std::array<std::atomic<float>, maxVoices> uiPositions;
        std::array<std::atomic<int>, maxVoices> uiNotes;
        bool uiShowsNoVoice = true;         // audio thread: the last write showed every voice idle

        JUCE_DECLARE_NON_COPYABLE (SimplerPlugin)
    };
}
