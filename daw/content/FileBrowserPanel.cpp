#include "daw/content/FileBrowserPanel.h"

#include "daw/look/PelPalette.h"

FileBrowserPanel::FileBrowserPanel (const juce::File& projectFolder) : folder (projectFolder) {}

FileBrowserPanel::~FileBrowserPanel()
{
    stopPreview();
}

void FileBrowserPanel::setAvailablePlugins (std::vector<PluginInfo> list, const juce::StringArray& names)
{
    plugins = std::move (list);
    quarantined = names;

    if (view == View::plugins)
        refresh();
}

void FileBrowserPanel::setLibraryEdits (std::vector<LibraryEdit> edits, const juce::String& current)
{
    libraryEdits = std::move (edits);
    currentEditId = current;
}

void FileBrowserPanel::bindPreviewTo (juce::AudioDeviceManager& manager)
{
    if (previewManager == &manager)
        return;

    if (previewManager != nullptr)
        stopPreview();

    previewManager = &manager;
}

void FileBrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::panel);
}

void FileBrowserPanel::noteRecent (const juce::File& file)
{
    if (! file.existsAsFile() || ! file.hasFileExtension ("wav;aif;aiff;flac;mp3;ogg"))
        return;

    recents.removeAllInstancesOf (file);
    recents.insert (0, file);

    if (recents.size() > maxRecents)
        recents.removeRange (maxRecents, recents.size());

    refresh();
}
