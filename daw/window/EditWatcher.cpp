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

void EditWatcher::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    if (onRemoved != nullptr)
        onRemoved();
}
