/*
 * Passes property changes of one state tree on to two optional callbacks, and detaches from the
 * old tree before taking a new one.
 */
#include "daw/window/EditWatcher.h"

EditWatcher::~EditWatcher()
{
    watched.removeListener (this);
}

void EditWatcher::watch (const juce::ValueTree& tree)
{
    watched.removeListener (this);
    watched = tree;
    watched.addListener (this);
}

void EditWatcher::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (onProperty != nullptr)
        onProperty (property);

    if (onChange != nullptr)
        onChange();
}
