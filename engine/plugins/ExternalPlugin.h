#pragma once

#include <cstdint>

#include "../io/PluginMarks.h"
#include "../model/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tracktion::engine
{
class ExternalAutomatableParameter;

/** A plug-in of the user's, VST3 or LV2, hosted through JUCE's plug-in formats.

    Its tree ("type" "vst") names what to load: "name", "format", "filename" (the file or
    identifier), "uniqueId", "manufacturer" and "isInstrument", and keeps the instance's
    state as Base64 in "state" with the current program in "programNum" (for LV2, whose
    host saves the controls as they were when the plug-in last ran, the parameters' values
    too, in a CONTROLS child). Without an
    instance (refused by the engine's behaviour, missing, or failing to load) the plug-in
    still exists: audio passes through untouched and its whole tree survives.

    The instance is made, prepared, re-made and asked for its state on the message thread;
    applyToBuffer runs it on an audio thread without allocating, locking or waiting. Every
    call into the plug-in's code runs with the thread marked (PluginMarks). */
class ExternalPlugin : public Plugin,
                       public PluginMarks,
                       private juce::AudioProcessorListener,
                       private juce::Timer
{
public:
    explicit ExternalPlugin (PluginCreationInfo);
    ~ExternalPlugin() override;

    static constexpr const char* xmlTypeName = "vst";

    //==============================================================================
    juce::String getName() const override;
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getVendor() override;
    /** The description the plug-in was loaded from (or, without an instance, the one its
        tree names). */
    const juce::PluginDescription& getPluginDescription() const noexcept   { return description; }
    /** The format's name of the plug-in ("VST3", "LV2"). */
    juce::String getPluginFormatName() const;

    /** The live instance, or null when the plug-in is not loaded. */
    juce::AudioPluginInstance* getAudioPluginInstance() const noexcept     { return pluginInstance.get(); }
    /** A number no other instance of this run has had: a reloaded plug-in's new instance
        differs even when it lands at the old one's address. 0 while there is none. */
    std::uint64_t getInstanceSerial() const noexcept                        { return pluginInstance != nullptr ? instanceSerial : 0; }

    /** Drops the instance and makes it again from the stored state, asking the engine's
        behaviour again. Listeners of the tree hear a change of "process" afterwards. */
    void forceFullReinitialise();

    /** Told just before the instance goes (re-made, dropped, or the plug-in deleted), while
        it still lives: what holds an editor of it lets go of the editor here. */
    struct InstanceListener
    {
        virtual ~InstanceListener() = default;
        virtual void instanceAboutToGo (ExternalPlugin&) = 0;
    };
    void addInstanceListener (InstanceListener* l)          { instanceListeners.add (l); }
    void removeInstanceListener (InstanceListener* l)       { instanceListeners.remove (l); }

    //==============================================================================
    void initialise (const PluginInitialisationInfo&) override;
    void deinitialise() override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    bool keepsToItselfWhileProcessing() override       { return true; }
    double getRelativeProcessingCost() override        { return 4.0; }

    bool isSynth() override;
    bool takesMidiInput() override;
    bool takesAudioInput() override;
    double getLatencySeconds() override;
    double getTailLength() const override;
    /** What a hosted plug-in does inside is unknown: it may sound on its own. */
    bool playsOnItsOwn (bool) override                  { return true; }
    int getNumOutputChannelsGivenInputs (int numInputChannels) override;
    /** Main inputs first, then the sidechain inputs; the outputs of the main bus. */
    void getChannelNames (juce::StringArray* ins, juce::StringArray* outs) override;
    /** True when the plug-in has an input bus besides its main one; it takes the block's
        channels beyond the main ones as that bus. */
    bool canSidechain();

    //==============================================================================
    void flushPluginStateToValueTree() override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    //==============================================================================
    int getNumPrograms() const;
    /** The program's name; a generic "Program N" when the plug-in gives none. */
    juce::String getProgramName (int index) const;
    int getCurrentProgram() const;
    /** Changes the program; with sendChange the new state is stored at once. */
    void setCurrentProgram (int program, bool sendChange);

    //==============================================================================
    bool hasEditor() const;
    /** Makes the plug-in's editor (message thread, under the mark); the caller owns it. */
    std::unique_ptr<juce::AudioProcessorEditor> createEditor();

    //==============================================================================
    /** The Base64 text stored in "state" for a block of plug-in state, and back. */
    static juce::String encodeState (const juce::MemoryBlock&);
    static juce::MemoryBlock decodeState (const juce::String&);

    /** The description a stored tree names: found in the engine's known list (format,
        file or identifier and unique id; then name and manufacturer), else by asking the
        stored format for the types in the stored file. */
    static std::optional<juce::PluginDescription> findDescription (Engine&, const juce::ValueTree&);

private:
    friend class ExternalAutomatableParameter;

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> pluginInstance;
    std::uint64_t instanceSerial = 0;
    juce::Array<ExternalAutomatableParameter*> externalParams;
    juce::ListenerList<InstanceListener> instanceListeners;

    // The audio thread only tries this lock: while the message thread replaces or drops the
    // instance, the block passes through.
    juce::SpinLock instanceLock;

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midiBuffer;
    int mainIns = 0, mainOuts = 0, sideIns = 0;
    int knownLatencySamples = 0;

    std::atomic<bool> latencyReported { false }, pluginChangedParameter { false }, pluginChangedState { false };
    bool restoringState = false;

    void loadInstance();
    void dropInstance();
    void configureBuses();
    void prepareInstance (double rate, int blockSize);
    void bindParameters();
    void refreshParametersFromInstance();
    void restoreInstanceFromTree();
    bool keepsControlsApart() const;
    void writeControlsToTree();
    void applyControlsFromTree();
    void handParametersToFreshInstance();
    void writeIdentity();
    void processChunk (juce::AudioBuffer<float>&, int start, int numSamples, const PluginRenderContext&);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (ExternalPlugin)
};

/** A parameter of a hosted plug-in: the instance's parameter in 0…1, with its host id as
    paramID, its own text and label. Values set here reach the instance at once; automation
    and macro values reach it once per block on the audio thread. */
class ExternalAutomatableParameter : public AutomatableParameter
{
public:
    ExternalAutomatableParameter (ExternalPlugin&, const juce::String& paramID, const juce::String& name);

    bool isDiscrete() const override;
    int getNumberOfStates() const override;
    juce::String getLabel() override;

    /** The instance's parameter, or null while the plug-in has no instance. */
    juce::AudioProcessorParameter* getHostedParameter() const noexcept    { return hosted; }

private:
    friend class ExternalPlugin;

    ExternalPlugin& plugin;
    juce::AudioProcessorParameter* hosted = nullptr;
    std::atomic<float> lastSent { -1.0f };
    std::atomic<float> valueFromPlugin { 0.0f };
    std::atomic<bool> changedByPlugin { false };
    bool takingPluginValue = false;

    void bind (juce::AudioProcessorParameter*);
    /** Audio thread: hands the parameter's current value to the instance when it moved. */
    void sendToInstanceIfChanged() noexcept;
    /** Message thread: takes over a value the plug-in set itself. */
    void takePluginValue();
    void parameterChanged (float newValue, bool byAutomation) override;

    JUCE_DECLARE_NON_COPYABLE (ExternalAutomatableParameter)
};

} // namespace tracktion::engine
