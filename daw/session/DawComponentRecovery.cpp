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
    statusText = juce::String::fromUTF8 ("recovered the unsaved work \xe2\x80\x94 your last save is kept as ") + kept.getFileName();
    statusAt = juce::Time::getMillisecondCounter();
    repaint();
}
