// The window's part of relinking missing media: the relink is the session's
// (daw/core/ProjectOps.h); the window repaints what it showed.
#include "daw/window/DawComponent.h"

#include "daw/core/ProjectOps.h"

int DawComponent::relinkMissing (const juce::File& chosenFolder, int* ambiguous)
{
    const int relinked = dawcore::projectops::relinkMissing (getSession(), chosenFolder, ambiguous);

    if (relinked > 0)
        repaint();

    return relinked;
}

juce::StringArray DawComponent::missingMediaNames() const
{
    return dawcore::projectops::missingMediaNames (*session);
}
