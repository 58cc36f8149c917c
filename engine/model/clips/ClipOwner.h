#pragma once

#include "Clip.h"

namespace tracktion::engine
{

/** Something that holds clips as children of its tree: a track's arrangement or a
    launcher slot. Code that copies or moves clips works on either through this. */
class ClipOwner
{
public:
    virtual ~ClipOwner() = default;

    /** The clips held, in the order of their trees. */
    virtual const juce::Array<Clip*>& getClips() const = 0;

    /** Inserts a clip tree (given a new id when it has none or one in use); answers its
        clip, or null when refused. */
    virtual Clip* insertClipWithState (juce::ValueTree clipState) = 0;

    /** The tree whose children are the clips' trees. */
    virtual juce::ValueTree& getClipOwnerState() = 0;
};

} // namespace tracktion::engine
