#pragma once

#include "Clip.h"

namespace tracktion::engine
{

/** Makes the clip object of the right kind for a clip tree that appeared in a track's
    state; null for a tree that is not a clip. A tree without an item id is given one. */
Clip::Ptr createClipObject (const juce::ValueTree&, ClipTrack&);

/** Inserts a clip tree into a track after its other clips (see
    ClipTrack::insertClipWithState); answers the new clip, or null when refused. */
Clip* insertClipWithState (ClipTrack&, const juce::ValueTree& clipState);

/** Gives every item inside a copied clip tree that carries an id (the modifiers of its
    automation curves, its plug-ins) a new id of the edit, keeping links between them;
    the clip's own id is left as it is. Written without undo, for trees not yet in the edit. */
void assignNewIDsToAutomationCurveModifiers (Edit&, juce::ValueTree& clipState);

/** How clip objects are made. */
class ClipFactory
{
public:
    /** While a clip's tree moves to another track, the factory hands that track the
        moving object instead of a new one, so every holder keeps a live clip. */
    class ScopedMove
    {
    public:
        explicit ScopedMove (Clip&);
        ~ScopedMove();

    private:
        Clip* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedMove)
    };

    static Clip::Ptr create (const juce::ValueTree&, ClipTrack&);
};

} // namespace tracktion::engine
