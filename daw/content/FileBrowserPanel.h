#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The side panel of the project's files, library and plug-ins. This form holds the lists
    the session window hands it, knows which view it shows, and keeps its preview player's
    binding to one audio device manager. */
class FileBrowserPanel : public juce::Component
{
public:
    /** One stem of another project the user peeks into: its id, its device types joined
        by " · " (or "no devices") and its WAV file. */
    struct PeekTrack
    {
        juce::String stemId, devices;
        juce::File file;
    };

    /** A hostable plug-in as the browser lists it. */
    struct PluginInfo
    {
        juce::String name, format, manufacturer;
        bool isInstrument = false;
    };

    /** One edit of the project's library. */
    struct LibraryEdit
    {
        juce::String id, name, description;
    };

    /** One other item of the project's library. */
    struct LibraryItem
    {
        juce::String id, name, type, category, description;
        double lengthSeconds = 0.0;
        juce::File source;
    };

    enum class View { places, library, plugins };

    explicit FileBrowserPanel (const juce::File& projectFolder);
    ~FileBrowserPanel() override;

    /** Takes the hostable plug-ins and the quarantined names; refreshes when the plug-in
        view shows. */
    void setAvailablePlugins (std::vector<PluginInfo> plugins, const juce::StringArray& quarantined);
    /** Takes the library's edits and the open one's id. */
    void setLibraryEdits (std::vector<LibraryEdit> edits, const juce::String& currentEditId);
    /** Rebuilds the shown list from what the panel holds. */
    void refresh()                                      { ++refreshes; repaint(); }

    /** Binds the preview player to a device manager; bound to another one, it stops its
        preview and detaches from that one first. */
    void bindPreviewTo (juce::AudioDeviceManager& manager);
    /** Stops the preview and leaves the device manager it was bound to (a window behind
        gives the audio device up); bindPreviewTo binds it again. */
    void unbindPreview()                                { stopPreview(); previewManager = nullptr; }
    /** Stops the preview that is playing. */
    void stopPreview()                                  { previewing = juce::File(); }
    /** Auditions a file (play off stops), transposed, at a gain, from a fraction of its
        length (-1: from its start). */
    void preview (const juce::File& file, bool play, double /*semitones*/, float /*gain*/, double /*startFraction*/)
    {
        previewing = play ? file : juce::File();
    }
    /** The file being auditioned while a preview plays; empty otherwise. */
    juce::File auditioningFile() const                  { return previewing; }

    const juce::File& getProjectFolder() const noexcept { return folder; }
    juce::AudioDeviceManager* previewDeviceManager() const noexcept { return previewManager; }
    const std::vector<PluginInfo>& getAvailablePlugins() const noexcept { return plugins; }
    const juce::StringArray& getQuarantined() const noexcept { return quarantined; }
    const std::vector<LibraryEdit>& getLibraryEdits() const noexcept { return libraryEdits; }
    const juce::String& getCurrentEditId() const noexcept { return currentEditId; }

    /** Records a used audio file: an existing file with an audio extension moves to the
        front of the recent files (once), which keep the 20 newest. Anything else is
        ignored. */
    void noteRecent (const juce::File& file);
    /** The recent audio files, newest first. */
    juce::Array<juce::File> recents;
    static constexpr int maxRecents = 20;

    /** Lists another project's stems under its name, for the user to drag one in. */
    void setPeekProject (const juce::String& name, const juce::File& dir, std::vector<PeekTrack> tracks)
    {
        peekName = name;
        peekDir = dir;
        peekTracks = std::move (tracks);
        refresh();
    }
    /** The project peeked into last: its name, folder and stems. */
    juce::String peekName;
    juce::File peekDir;
    std::vector<PeekTrack> peekTracks;

    /** The library's items other than edits; replaced whole by the window. */
    std::vector<LibraryItem> libraryItems;
    View view = View::places;
    /** How many times the panel rebuilt its shown list. */
    int refreshes = 0;

    void paint (juce::Graphics&) override;

private:
    juce::File folder, previewing;
    juce::AudioDeviceManager* previewManager = nullptr;
    std::vector<PluginInfo> plugins;
    juce::StringArray quarantined;
    std::vector<LibraryEdit> libraryEdits;
    juce::String currentEditId;

    JUCE_DECLARE_NON_COPYABLE (FileBrowserPanel)
};
