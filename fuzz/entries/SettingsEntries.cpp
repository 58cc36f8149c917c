// The files the program keeps for the user and reads back at start: the key mappings, the
// preferences, the interface state and recent projects, and the chat sessions of an edit.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "daw/agent/ChatSessions.h"
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/window/KeyMappings.h"

namespace fuzz_settings_detail
{
    // Deletes the folder with whatever an earlier input left in it and makes it again, so that
    // fixed names such as saved.xml can be reused without one input reading another's files.
    static juce::File freshFolder (const char* name)
    {
        auto folder = fuzzscratch::folder().getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }
}

void fuzz_keymap (const uint8_t* data, size_t size)
{
    auto& manager = fuzzscratch::catalogueCommands();
    // The command manager is shared between calls, so the mappings a previous input loaded go back
    // to the defaults first; otherwise the result would depend on the inputs before this one.
    manager.getKeyMappings()->resetToDefaultMappings();

    const auto folder = fuzz_settings_detail::freshFolder ("keys");
    const auto file = folder.getChildFile ("key-mappings.xml");
    // For an empty input JUCE deletes the file instead of writing one, so the loader is then given
    // a path with no file.
    file.replaceWithData (data, size);

    if (dawui::loadKeyMappings (file, manager))
        dawui::saveKeyMappings (folder.getChildFile ("saved.xml"), manager);
}

void fuzz_prefs (const uint8_t* data, size_t size)
{
    const auto folder = fuzz_settings_detail::freshFolder ("prefs");
    const auto file = folder.getChildFile ("prefs.json");
    file.replaceWithData (data, size);

    juce::File keptAside;
    const auto prefs = dawprefs::load (file, &keptAside);
    dawprefs::save (folder.getChildFile ("saved.json"), prefs);
}

void fuzz_ui_state (const uint8_t* data, size_t size)
{
    const auto folder = fuzz_settings_detail::freshFolder ("ui");
    const auto state = folder.getChildFile ("ui-state.json");
    state.replaceWithData (data, size);
    dawui::save (folder.getChildFile ("saved.json"), dawui::load (state));

    // The recent projects' reader gets the same bytes under a file name of its own, so one corpus
    // serves both formats.
    const auto recent = folder.getChildFile ("recent-projects.json");
    recent.replaceWithData (data, size);
    dawui::loadRecentProjects (recent);
}

void fuzz_chat_session (const uint8_t* data, size_t size)
{
    // The same bytes as a transcript and as the sessions' index.
    const auto brain = fuzz_settings_detail::freshFolder ("brain");
    const auto transcript = chatsessions::file (brain, "s1");
    // The folder that holds the transcript has to exist before the write; index.json then goes
    // beside the transcript in it.
    transcript.getParentDirectory().createDirectory();
    transcript.replaceWithData (data, size);
    transcript.getSiblingFile ("index.json").replaceWithData (data, size);

    chatsessions::readTranscript (transcript);
    chatsessions::transcriptWords (transcript);
    juce::String activeId;
    chatsessions::load (brain, activeId, false);
    chatsessions::peek (brain);
    chatsessions::scanTranscripts (brain);
}
