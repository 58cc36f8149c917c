#include "daw/window/DawComponent.h"

#include "daw/core/project/EditDuplicate.h"

juce::File DawComponent::brainDirForEditFile (const juce::File& file) const
{
    return dawcore::editcopies::brainFolderOfEditFile (projectFolder, library.get(), file);
}

void DawComponent::noteRecovered (const juce::File& kept)
{
    // The status line is written directly here, so it is repainted here too.
    statusText = dawcore::opening::recoveredText (kept);
    statusAt = juce::Time::getMillisecondCounter();
    repaint();
}
