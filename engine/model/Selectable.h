#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{

/** Something the user can select: a track, a clip, a plug-in. Selections hold it weakly,
    so an object that goes away simply drops out of every selection. */
class Selectable
{
public:
    Selectable() = default;
    virtual ~Selectable();

    /** A short text naming the object, for menus and undo steps. */
    virtual juce::String getSelectableDescription() = 0;

    using WeakRef = juce::WeakReference<Selectable>;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Selectable)
    JUCE_DECLARE_NON_COPYABLE (Selectable)
};

} // namespace tracktion::engine
