#pragma once

#include "AutomatableEditItem.h"
#include "PluginIdentifiers.h"
#include "PluginRenderContext.h"
#include "tempo/InternalTempoSequence.h"
#include "Selectable.h"

#include <juce_events/juce_events.h>

namespace tracktion::engine
{
class Edit;
class Engine;
class Track;
class Clip;
class PluginList;
class TempoSequence;

/** What a plug-in is made from: its edit and its stored tree. */
struct PluginCreationInfo
{
    PluginCreationInfo (Edit& e, const juce::ValueTree& v, bool isNew) : edit (e), state (v), isNewPlugin (isNew) {}

    Edit& edit;
    juce::ValueTree state;
    bool isNewPlugin = false;
};

/** The base of every plug-in: a view over its "PLUGIN" tree, with its parameters.
    The tree keeps "type", "id", "enabled" and "process" and everything the plug-in
    stores; properties and children it does not know survive untouched. The graph
    prepares it with initialise and runs applyToBuffer on the audio thread. */
class Plugin : public juce::ReferenceCountedObject,
               public AutomatableEditItem,
               public juce::ChangeBroadcaster,
               public Selectable,
               protected juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Plugin>;
    using Array = juce::ReferenceCountedArray<Plugin>;

    explicit Plugin (PluginCreationInfo);
    ~Plugin() override;

    Engine& engine;
    juce::ValueTree state;

    //==============================================================================
    juce::String getName() const override           { return getPluginTypeName(); }
    virtual juce::String getPluginType() = 0;
    virtual juce::String getShortName (int maxLength)  { return getName().substring (0, maxLength); }
    juce::String getSelectableDescription() override { return getName(); }
    virtual juce::String getVendor()                 { return {}; }
    virtual juce::String getTooltip()                { return getName(); }

    //==============================================================================
    virtual void initialise (const PluginInitialisationInfo&) {}
    virtual void deinitialise() {}
    virtual void reset() {}
    /** Processes one block in place. Called on the audio thread: no allocation, no locks. */
    virtual void applyToBuffer (const PluginRenderContext&) {}

    /** Prepares the plug-in for the graph and remembers the rate and block size. */
    void baseClassInitialise (const PluginInitialisationInfo&);
    void baseClassDeinitialise();
    bool isInitialised() const noexcept                 { return initialiseCount > 0; }
    /** The rate the plug-in was last prepared at (0 before it was prepared). */
    double getPreparedSampleRate() const noexcept       { return preparedSampleRate; }
    /** How many times initialise has run on this plug-in (first preparations and prepareAgain). */
    int getNumPrepares() const noexcept                 { return numPrepares; }
    /** Prepares an initialised plug-in again from scratch (deinitialise, initialise, reset),
        as when the device moved to another rate. Message thread, while no block processes
        the plug-in; nothing happens to a plug-in that is not initialised. */
    void prepareAgain (const PluginInitialisationInfo&);

    /** The edit's tempo map at the start of a block: the beat, bar and tempo of the block's
        edit time. The cursor is made on the message thread when the plug-in is first
        initialised (null before) and reads the map as it was then. Audio thread. */
    TempoSequencePosition* getTempoPosition (const PluginRenderContext&);
    double getSampleRate() const noexcept               { return sampleRate; }
    int getBlockSize() const noexcept                   { return blockSizeSamples; }

    virtual int getNumOutputChannelsGivenInputs (int numInputChannels) { return juce::jmin (numInputChannels, 2); }
    virtual void getChannelNames (juce::StringArray* ins, juce::StringArray* outs);
    virtual bool takesAudioInput()                      { return true; }
    virtual bool takesMidiInput()                       { return false; }
    virtual bool isSynth()                              { return false; }
    virtual bool producesAudioWhenNoAudioInput()        { return isSynth() || isAutomationNeeded(); }
    virtual bool noTail()                               { return getTailLength() <= 0.0; }
    virtual double getLatencySeconds()                  { return 0.0; }
    virtual double getTailLength() const                { return 0.0; }
    /** getTailLength as it was when the plug-in was prepared or its tree last changed, for
        the audio thread (which may not call getTailLength). */
    virtual double getKnownTailLength() const noexcept  { return knownTailLength.load (std::memory_order_relaxed); }
    /** Reads getTailLength again into getKnownTailLength (message thread; a plug-in whose
        tail changes without its tree calls it when it does). */
    void refreshKnownTailLength();
    /** Whether the plug-in may make sound (or MIDI) that neither its audio nor its MIDI
        input nor a move of its values brought, with the transport playing or stopped: a
        click (while playing), an arpeggiator, a hosted plug-in whose inside nobody knows.
        A chain holding one does not sleep while idle then. */
    virtual bool playsOnItsOwn (bool /*transportPlaying*/)  { return false; }
    /** Whether the plug-in keeps to itself while it processes: it reads and writes only its
        own state, its own parameters and the block it is given, and no other plug-in or
        step of its chain reads what it writes meanwhile. An offline render may then run it
        in a stage of its chain apart from the plug-ins before and after it, a block ahead
        of or behind them (each plug-in still sees its blocks in order: the same samples). */
    virtual bool keepsToItselfWhileProcessing()         { return false; }
    /** Roughly what a block of the plug-in costs, counted in blocks of the engine's own
        filter (LowPassPlugin is 1); 0 for one whose cost does not matter. An offline render
        that cuts a long chain into stages balances them by it. */
    virtual double getRelativeProcessingCost()          { return 1.0; }
    virtual bool canBeAddedToClip()                     { return true; }
    virtual bool canBeAddedToRack()                     { return true; }
    virtual bool canBeMoved()                           { return true; }
    virtual bool canBeDisabled()                        { return true; }
    virtual bool needsConstantBufferSize()              { return false; }

    //==============================================================================
    /** "enabled": a disabled plug-in is bypassed. Refused when it cannot be disabled. */
    virtual void setEnabled (bool);
    bool isEnabled() const;
    /** "process": whether the plug-in is processed at all (frozen tracks turn it off). */
    void setProcessingEnabled (bool);
    bool isProcessingEnabled() const;

    /** Called on the message thread after anything in the plug-in's tree changed. */
    virtual void valueTreeChanged();
    /** Writes the plug-in's live state (e.g. a hosted plug-in's chunk) into its tree. */
    virtual void flushPluginStateToValueTree();
    /** Brings the plug-in to a stored state (a preset, a rack copy, an undo). */
    virtual void restorePluginStateFromValueTree (const juce::ValueTree&) {}
    /** Asks for flushPluginStateToValueTree before the next save. */
    void markStateAsNeedingFlush() noexcept             { flushNeeded = true; }
    bool isStateFlushNeeded() const noexcept            { return flushNeeded; }
    /** Flushes when asked for; answers whether it did. */
    bool flushPluginStateIfNeeded();

    //==============================================================================
    /** Adds a parameter; its value starts at the range's start. */
    AutomatableParameter::Ptr addParam (const juce::String& paramID, const juce::String& name,
                                        juce::NormalisableRange<float> valueRange);
    AutomatableParameter::Ptr addParam (const juce::String& paramID, const juce::String& name,
                                        juce::NormalisableRange<float> valueRange,
                                        std::function<juce::String (float)> valueToString,
                                        std::function<float (const juce::String&)> stringToValue);

    juce::UndoManager* getUndoManager() const;
    /** Tells listeners the plug-in changed (its display, its routing). */
    void changed();
    /** Removes the plug-in's tree from its parent, through the undo manager. */
    void removeFromParent();

    /** The track holding the plug-in (directly or on one of its clips), or null. */
    Track* getOwnerTrack() const;
    /** The clip holding the plug-in, or null. */
    Clip* getOwnerClip() const;
    /** The list holding the plug-in, or null. */
    PluginList* getOwnerList() const;
    bool isInRack() const;

    //==============================================================================
    /** A track whose audio feeds this plug-in's extra inputs. */
    EditItemID getSidechainSourceID() const;
    void setSidechainSourceID (EditItemID);
    /** The sidechain source track's name, or empty. */
    juce::String getSidechainSourceName();
    /** The wires from input channels to plug-in pins ("SIDECHAINCONNECTION" rows). */
    int getNumWires() const;
    void makeConnection (int srcChannel, int dstChannel, juce::UndoManager*);
    /** With a sidechain source and no wires: feeds the track to pins 0/1 and the source
        to pins 2/3 when the plug-in has four inputs. */
    void guessSidechainRouting();

    /** The plug-in whose state matches, in any list of the edit. */
    static Plugin* findPluginForState (Edit&, const juce::ValueTree&);

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    juce::String getPluginTypeName() const              { return state[IDs::type].toString(); }

private:
    int initialiseCount = 0, numPrepares = 0;
    std::unique_ptr<TempoSequencePosition> tempoPosition;
    double sampleRate = 44100.0, preparedSampleRate = 0.0;
    int blockSizeSamples = 512;
    bool flushNeeded = false;
    std::atomic<double> knownTailLength { 0.0 };

    void treeChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plugin)
};

} // namespace tracktion::engine
