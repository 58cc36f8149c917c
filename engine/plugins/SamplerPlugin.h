#pragma once

#include "SamplerKit.h"
#include "SamplerVoices.h"
#include "../model/Plugin.h"

#include <map>

namespace tracktion::engine
{

/** The engine's multi-sound sampler: a kit of sounds, one "SOUND" child of its tree each,
    usually one per key (a drum kit). A sound names its audio file ("source") and keeps its
    name, key note, lowest and highest note, the excerpt it plays (start and length in
    seconds), its gain in dB, pan, fine tune in semitones, whether it plays on past its
    note-off and its choke group. Every change goes through the edit's undo manager; the
    sampler rebuilds what it plays from its tree whenever the tree changes (load, undo,
    redo, a direct write), decoding a changed file again on the message thread and handing
    the result to the audio thread without locks.

    An index outside the list reads as a new sound's default and writes nothing. */
class SamplerPlugin : public Plugin
{
public:
    explicit SamplerPlugin (PluginCreationInfo);
    ~SamplerPlugin() override;

    static constexpr const char* xmlTypeName = "sampler";
    static inline const juce::Identifier soundType { "SOUND" };

    juce::String getName() const override                   { return TRANS("Sampler"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getSelectableDescription() override        { return TRANS("Sampler Plugin"); }
    juce::String getShortName (int) override                { return TRANS("Sampler"); }
    bool isSynth() override                                 { return true; }
    bool takesMidiInput() override                          { return true; }
    bool canBeAddedToClip() override                        { return false; }
    int getNumOutputChannelsGivenInputs (int) override      { return 2; }

    void initialise (const PluginInitialisationInfo&) override;
    void deinitialise() override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    bool keepsToItselfWhileProcessing() override       { return true; }
    double getRelativeProcessingCost() override        { return 2.0; }
    void valueTreeChanged() override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    //==============================================================================
    int getNumSounds() const;

    /** Appends a sound playing the file from startSeconds for lengthSeconds (to the file's
        end when not above 0). Answers "" or why nothing was added (a file that does not
        open as audio). */
    juce::String addSound (const juce::String& source, const juce::String& name,
                           double startSeconds, double lengthSeconds, float gainDb);
    void removeSound (int index);

    void setSoundParams (int index, int keyNote, int minNote, int maxNote);
    void setSoundOpenEnded (int index, bool);
    void setSoundMedia (int index, const juce::String& source);
    void setSoundExcerpt (int index, double startSeconds, double lengthSeconds);
    void setSoundName (int index, const juce::String&);
    void setSoundGains (int index, float gainDb, float pan);
    void setSoundFineTune (int index, float semitones);
    void setSoundChokeGroup (int index, int group);
    /** The same three, written through the given undo manager (none for a live edit). */
    void setSoundGains (int index, float gainDb, float pan, juce::UndoManager*);
    void setSoundFineTune (int index, float semitones, juce::UndoManager*);
    void setSoundChokeGroup (int index, int group, juce::UndoManager*);

    juce::String getSoundName (int index) const;
    /** The sound's "source" as stored (a path, or a project item's id). */
    juce::String getSoundMedia (int index) const;
    int getKeyNote (int index) const;
    int getMinKey (int index) const;
    int getMaxKey (int index) const;
    double getSoundStartTime (int index) const;
    double getSoundLength (int index) const;
    float getSoundGainDb (int index) const;
    float getSoundPan (int index) const;
    float getSoundFineTune (int index) const;
    int getSoundChokeGroup (int index) const;
    bool isSoundOpenEnded (int index) const;

    /** The file the sound's media names (relative paths against the edit's file). */
    juce::File getSoundFile (int index) const;
    /** True when the sound has decoded audio to play; false for a missing or unreadable file. */
    bool isSoundPlayable (int index) const;

    /** The sound's "SOUND" child, invalid outside the list. */
    juce::ValueTree getSoundState (int index) const;

    /** The stored property names of a sound. */
    struct SoundIDs
    {
        static inline const juce::Identifier source { "source" }, name { "name" },
            keyNote { "keyNote" }, minNote { "minNote" }, maxNote { "maxNote" },
            startTime { "startTime" }, length { "length" }, gainDb { "gainDb" }, pan { "pan" },
            fineTune { "fineTune" }, openEnded { "openEnded" }, chokeGroup { "chokeGroup" };
    };

    /** The kits kept for the audio thread (the playing one included); for checks. */
    size_t getNumKitsKept() const noexcept                  { return handover.getNumKitsKept(); }
    /** The voices sounding after the last block; read it where no audio thread runs. */
    int getNumActiveVoices() const noexcept                 { return voices.getNumActiveVoices(); }

private:
    /** One decoded file, kept while its path and its stamp on disk stay the same. */
    struct Decoded
    {
        juce::File file;
        juce::int64 modified = 0, size = 0;
        double rate = 0.0;
        std::shared_ptr<const juce::AudioBuffer<float>> audio;
    };

    std::map<juce::String, Decoded> decoded;
    SamplerKitHandover handover;
    SamplerVoices voices;

    void rebuildKit();
    const Decoded& decode (const juce::File&);
    void setSoundProperty (int index, const juce::Identifier&, const juce::var&);
    void setSoundProperty (int index, const juce::Identifier&, const juce::var&, juce::UndoManager*);

    JUCE_DECLARE_NON_COPYABLE (SamplerPlugin)
};

} // namespace tracktion::engine
