/*
 * Fills the window's edit picker, browser and chat list from lists read through the session. Data
 * runs one way: a refresh reads its lists anew, copies the entries into the panel's own types and
 * hands them over, so nothing shown here is patched in place. A refresh whose panel is missing
 * returns without doing anything. The picker's rows and editPickerIds are built together and have
 * to stay in the same order, because a row is tied to its edit only by position.
 */
#include "daw/window/DawComponent.h"

#include "daw/session/DawLibrary.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/core/LibraryLists.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/plugins/PluginGuard.h"

#include "engine/model/AudioTrack.h"

namespace te = tracktion::engine;

void DawComponent::openLibrary()
{
    session->openLibrary (editFile, fileOperations);
}

juce::File DawComponent::editBrainDir (const te::ProjectItem::Ptr& editItem) const
{
    return dawcore::editcopies::editBrainFolder (projectFolder, editItem);
}

//==============================================================================
// The project lists the window's panels show: the edit picker, the browser's library and
// plug-ins, and the engineer panel's chat sessions.
//==============================================================================
// The project lists the window's panels show: the edit picker and the browser's library
// (read from the session, daw/core/LibraryLists.h), the browser's plug-ins, and the
// engineer panel's chat sessions.
void DawComponent::refreshEditPicker()
{
    // Both lists are emptied before the check below, so without a library or an edit the picker
    // ends up blank instead of keeping rows of an earlier state. No notification is sent, since a
    // refresh is not a choice by the user.
    editPicker.clear (juce::dontSendNotification);
    editPickerIds.clearQuick();

    if (library == nullptr || edit == nullptr)
        return;

    const auto edits = dawcore::librarylists::edits (*session);

    for (const auto& entry : edits)
    {
        // The id is added first, so the size serves as a row number counted from 1: the first edit
        // gets item id 1, the third gets 3, and editPickerIds[itemId - 1] is the edit behind a
        // row. A combo box keeps 0 for no selection, so numbering cannot start there.
        editPickerIds.add (entry.id);
        editPicker.addItem (entry.name, editPickerIds.size());
    }

    editPicker.addSeparator();
    editPicker.addItem (juce::String::fromUTF8 ("+ New Edit\xe2\x80\xa6"), 9999);
    // The index counts from 0 and the item ids from 1: index 2 selects item 3, and an index of -1
    // would give 0, which selects nothing.
    editPicker.setSelectedId (dawcore::librarylists::openEditIndex (*session, edits) + 1, juce::dontSendNotification);
}

void DawComponent::refreshLibraryBrowser()
{
    if (browser == nullptr)
        return;

    std::vector<FileBrowserPanel::LibraryEdit> edits;
    std::vector<FileBrowserPanel::LibraryItem> items;

    for (auto& entry : dawcore::librarylists::edits (*session))
        edits.push_back ({ entry.id, entry.name, entry.description });

    for (auto& entry : dawcore::librarylists::items (*session))
        items.push_back ({ entry.id, entry.name, entry.type, entry.category, entry.description, entry.length, entry.file });

    browser->libraryItems = std::move (items);

    // The items are stored whichever tab is up, but the browser is redrawn for them only while tab
    // 3 is showing. The edits below are handed over for any tab.
    if (browser->tab == 3)
        browser->refresh();

    browser->setLibraryEdits (std::move (edits), dawcore::librarylists::openEditId (*session));
}

std::vector<FileBrowserPanel::PluginInfo> DawComponent::availablePluginInfos() const
{
    std::vector<FileBrowserPanel::PluginInfo> infos;

    for (auto& entry : dawcore::librarylists::plugins (*session))
        infos.push_back ({ entry.name, entry.format, entry.manufacturer, entry.isInstrument });

    return infos;
}

void DawComponent::refreshPluginBrowser()
{
    if (browser == nullptr)
        return;

    browser->setAvailablePlugins (availablePluginInfos(), dawguard::loadQuarantine (dawguard::defaultPaths()));
}

void DawComponent::ensureSessions()
{
    // Loading goes before pushing; the other way round the panel would be given the list as it
    // stood before the load.
    dawcore::chatrail::load (*session, projectDir);
    pushSessions();
}

void DawComponent::pushSessions()
{
    if (engineerPanel != nullptr)
        engineerPanel->setSessions (chatsessions::toVar (allProjectSessions(), chatSessionId));
}
