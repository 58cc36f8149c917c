#include "daw/window/DawComponent.h"

juce::File DawComponent::brainDirForEditFile (const juce::File& file) const
{
    if (file == projectFolder.getChildFile ("session.tracktionedit"))
        return projectFolder;

    if (library != nullptr)
        for (auto* item : library->getAllProjectItems())
            if (item->isEdit() && item->getSourceFile() == file)
                return editBrainDir (item);

    return {};
}

void DawComponent::noteRecovered (const juce::File& kept)
{
    // The status line is written directly here, so it is repainted here too.
    statusText = dawcore::opening::recoveredText (kept);
    statusAt = juce::Time::getMillisecondCounter();
    repaint();
}
