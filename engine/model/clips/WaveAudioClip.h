#pragma once

#include "AudioClipBase.h"
#include "CompManager.h"

namespace tracktion::engine
{

/** An audio clip that plays a file, and may hold several recorded takes of it. The
    takes are the "TAKE" children (each with its "source") of the clip's "TAKES" child;
    comps, takes assembled from sections of the others, follow the recorded takes and
    carry "isComp". The clip's own "source" is the current take's. */
class WaveAudioClip : public AudioClipBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WaveAudioClip>;

    WaveAudioClip (const juce::ValueTree&, EditItemID, ClipTrack&);
    ~WaveAudioClip() override;

    bool hasAnyTakes() const override;
    /** Takes counted with or without the comps. */
    int getNumTakes (bool includeComps) const override;
    int getCurrentTake() const override;
    /** Makes a take the one the clip plays: the clip's source becomes the take's. */
    void setCurrentTake (int takeIndex) override;
    /** "Take 1", "Take 2" ... then "Comp 1" ... */
    juce::StringArray getTakeDescriptions() const override;

    juce::ValueTree getTakesState() const;
    /** Adds a recorded take playing a source (a project item id or a path), before any
        comps; answers its index. */
    int addTake (const juce::String& source);

    /** A reversed or warped clip (following the tempo, or through warp markers) renders
        its own playback, so it takes no offline effects on top. */
    bool canHaveEffects() const override;

    bool isCurrentTakeComp() const;
    CompManager& getCompManager()               { return compManager; }

private:
    CompManager compManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveAudioClip)
};

} // namespace tracktion::engine
