#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** What the user arranged in the interface, kept across launches: the interface state
    ("ui-state.json"), the recent projects ("recent-projects.json") and the changes to
    the command shortcuts ("key-mappings.xml"). Message thread only. */
namespace dawui
{
    /** A plain value record. Panel values of -1 were never stored: the window keeps its own. */
    struct UiState
    {
        int x = 0, y = 0, w = 0, h = 0;     // "windowBounds"
        bool maximized = false;
        int engineerW = -1;
        int browserW = -1;
        int headW = -1;
        int mixerH = -1;
        int dockH = -1;                     // carried through unchanged
        int launcherW = -1;
        int mixerWide = -1;
        int sessionRail = -1;
        int pianoLaneH = -1;
        int sgPicture = -1;
        int sgUnder = -1;
        int sgFull = -1;
        bool autoWarpImport = true;
        std::map<juce::String, juce::String> mixerHistByProject;   // project path -> strip ids joined with ","

        /** Which panels a project's window showed when it was last put away, so that it
            opens again as it was ("panelsByProject"). */
        struct PanelsShown
        {
            bool engineer = true, browser = true, mixer = true, dock = true, launcher = true;
            bool operator== (const PanelsShown&) const = default;
        };
        std::map<juce::String, PanelsShown> panelsByProject;   // project path -> its panels
    };

    juce::File defaultUiStateFile();
    UiState load (const juce::File& file);
    /** False when the file could not be replaced (the old one then stays). */
    bool save (const juce::File& file, const UiState& state);

    juce::File defaultRecentProjectsFile();
    juce::StringArray loadRecentProjects (const juce::File& file);
    juce::StringArray pushRecentProject (juce::StringArray list, const juce::String& path, int limit);
    void saveRecentProjects (const juce::File& file, const juce::StringArray& list);

    juce::File defaultKeyMappingsFile();

    /** For every registered command, the key presses now assigned to it. */
    std::map<int, juce::Array<juce::KeyPress>> keyTableOf (juce::ApplicationCommandManager& manager);

    /** Applies the user's file to the manager's mappings; mappings of commands that no
        longer exist are dropped. False when there is no mapping set, no file or no XML. */
    bool loadKeyMappings (const juce::File& file, juce::ApplicationCommandManager& manager);
}
