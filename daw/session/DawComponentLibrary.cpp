/*
 * Fills the window's lists from the project library, the engine's known plug-ins and the chat
 * sessions. Each refresh builds its list anew and hands it to the panel, so nothing is merged with
 * what was shown before. The edit picker and editPickerIds are filled in step, so a row's id leads
 * back to its project item. A panel that does not exist ends its refresh early, while a missing
 * library leaves the browser with empty lists.
 */
#include "daw/window/DawComponent.h"

#include "DawLibrary.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/snapshot/SnapshotDevices.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginManager.h"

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
namespace dawcomponentlibrary_lists_detail
{
    juce::String openEditId (te::Edit* edit)
    {
        return edit != nullptr ? edit->getProjectItemID().toString() : juce::String();
    }
}

void DawComponent::refreshEditPicker()
{
    // Cleared silently, since a rebuild is no choice of the user's; the ids go with the rows even
    // when there is nothing to list.
    editPicker.clear (juce::dontSendNotification);
    editPickerIds.clearQuick();

    if (library == nullptr || edit == nullptr)
        return;

    const auto current = dawcomponentlibrary_lists_detail::openEditId (edit.get());
    int selected = 0;

    for (auto& item : library->getAllProjectItems())
    {
        if (! item->isEdit())
            continue;

        // Ids count from 1 because a ComboBox keeps 0 for no selection: the third edit gets id 3
        // and its item id sits at index 2.
        const int id = editPickerIds.size() + 1;
        const auto itemId = item->getID().toString();
        editPicker.addItem (item->getName(), id);
        editPickerIds.add (itemId);

        if (itemId == current)
            selected = id;
    }

    editPicker.addSeparator();
    // This row has no entry in editPickerIds, so its id must stay clear of the edits' running
    // numbers.
    editPicker.addItem (juce::String::fromUTF8 ("+ New Edit\xe2\x80\xa6"), 9999);
    // Still 0 when the open edit is not among the library's items, which leaves the picker with
    // nothing selected.
    editPicker.setSelectedId (selected, juce::dontSendNotification);
}

void DawComponent::refreshLibraryBrowser()
{
    using namespace dawcomponentlibrary_lists_detail;

    if (browser == nullptr)
        return;

    std::vector<FileBrowserPanel::LibraryEdit> edits;
    std::vector<FileBrowserPanel::LibraryItem> items;

    if (library != nullptr)
    {
        for (auto& item : library->getAllProjectItems())
        {
            if (item->isEdit())
                edits.push_back ({ item->getID().toString(), item->getName(), item->getDescription() });
            else
            {
                FileBrowserPanel::LibraryItem entry;
                entry.id = item->getID().toString();
                entry.name = item->getName();
                entry.type = item->getType();
                entry.category = dawsession::libraryCategoryWord (item->getCategory());
                entry.description = item->getDescription();
                entry.length = item->getLength();
                entry.file = item->getSourceFile();
                items.push_back (std::move (entry));
            }
        }
    }

    // Stored before the refresh below, so that a visible tab is redrawn from the new items.
    browser->libraryItems = std::move (items);

    if (browser->tab == 3)
        browser->refresh();

    browser->setLibraryEdits (std::move (edits), library != nullptr ? openEditId (edit.get()) : juce::String());
}

std::vector<FileBrowserPanel::PluginInfo> DawComponent::availablePluginInfos() const
{
    std::vector<FileBrowserPanel::PluginInfo> infos;
    juce::StringArray seen;

    if (edit == nullptr)
        return infos;

    // The cast is needed because this method is const and the plug-in manager is reached through a
    // non-const engine; the list is only read.
    auto& known = const_cast<te::Engine&> (engine).getPluginManager().knownPluginList;

    for (const auto& description : editsnapshot::hostablePluginTypes (known.getTypes()))
    {
        // One plug-in in two formats stays as two entries, while a second description with the
        // same name and format is dropped, even from another manufacturer.
        const auto key = description.name + "\n" + description.pluginFormatName;

        if (seen.contains (key))
            continue;

        seen.add (key);
        FileBrowserPanel::PluginInfo info;
        info.name = description.name;
        info.format = description.pluginFormatName;
        info.manufacturer = description.manufacturerName;
        info.isInstrument = description.isInstrument;
        infos.push_back (std::move (info));
    }

    return infos;
}

void DawComponent::refreshPluginBrowser()
{
    if (browser == nullptr)
        return;

    // The quarantine is loaded anew at each refresh, so marks stored by another window show here
    // too.
    browser->setAvailablePlugins (availablePluginInfos(), dawguard::loadQuarantine (dawguard::defaultPaths()));
}

void DawComponent::ensureSessions()
{
    dawcore::chatrail::load (*session, projectDir);
    // Pushed only after loading, because the panel is given whatever sessions are held at that
    // moment.
    pushSessions();
}

void DawComponent::pushSessions()
{
    if (engineerPanel != nullptr)
        engineerPanel->setSessions (chatsessions::toVar (allProjectSessions(), chatSessionId));
}
