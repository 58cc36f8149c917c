// What the browser's rows do: the gesture actions of each list, the five context menus and the
// inline rename of a library edit. Nothing here changes the project: the window's callbacks do.
#include "daw/content/FileBrowserPanel.h"

#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"
#include "daw/platform/SystemOpen.h"

namespace
{
    using Item = FileBrowserPanel::ItemList::Item;
    using RowMenu = FileBrowserPanel::RowMenu;

    const juce::String revealText ("Reveal in File Manager");

    /** The text after the first ":" of a library key. */
    juce::String idOfKey (const juce::String& key)
    {
        // Later colons stay in the id: "edit:a:b" gives "a:b". A key without a colon gives empty
        // text.
        return key.fromFirstOccurrenceOf (":", false, false);
    }

    /** A choice that acts only while the panel lives. */
    std::function<void (int)> whilePanelLives (FileBrowserPanel& panel, std::function<void (FileBrowserPanel&, int)> act)
    {
        // Menus are asynchronous, so a choice can arrive after the panel is gone; the weak
        // reference turns that into nothing. Id 0 means the menu was closed without a choice, so
        // act does not have to handle it.
        return [weak = juce::WeakReference<FileBrowserPanel> (&panel), act = std::move (act)] (int id)
        {
            if (auto* p = weak.get(); p != nullptr && id != 0)
                act (*p, id);
        };
    }

    bool containsFile (const juce::Array<juce::File>& files, const juce::File& f)
    {
        return files.contains (f);
    }
}

//==============================================================================
void FileBrowserPanel::installRowActions()
{
    // These helpers are locals, so the handlers below capture them by copy; a reference would
    // dangle once this method returns.
    auto previewRow = [this] (const Item& it) { preview (it.file, false, 0.0, 1.0f, -1.0); };
    auto addFileAsTrack = [this] (const juce::File& file)
    {
        if (onAddFileAsTrack == nullptr)
            return;

        // A file enters the recent list only when there is a handler to add it, and before that
        // handler runs.
        noteRecent (file);
        onAddFileAsTrack (file);
    };
    auto headerToggle = [this] (const Item& it)
    {
        // A header without a key has no section to fold, so clicking it does nothing.
        if (it.header && it.key.isNotEmpty())
            toggleSection (it.key);
    };
    // Rows with a warning and rows whose key starts with "rack:" can be neither added nor pinned.
    // A row with a warning offers the trust menu instead.
    auto pluginUsable = [] (const Item& it) { return ! it.warn && ! it.key.startsWith ("rack:"); };

    // The Samples tree.
    treeList.onClick = [this, previewRow] (const Item& it)
    {
        // The folder test comes first, so a row that is both folder and header folds.
        if (it.folder)
            toggleFold (it.key);
        else if (! it.header)
            previewRow (it);
    };
    treeList.onActivate = [this, addFileAsTrack] (const Item& it)
    {
        if (it.header)
        {
            // In this tree, activating a header that is not a folder adds a new place, while
            // clicking it does nothing.
            addFolderPlace();
        }
        else if (it.folder)
        {
            // Activation only opens a folder, unlike a click, which toggles it. On a folder that
            // is already open, nothing is saved or rebuilt.
            if (! openFolders.contains (it.key))
            {
                openFolders.add (it.key);
                saveFolds();
                rebuildTree();
            }
        }
        else if (it.file != juce::File())
        {
            addFileAsTrack (it.file);
        }
    };
    treeList.onMenu = [this] (const Item& it, juce::Point<int> at)
    {
        // Rows that are not folders end up in showFileMenu even if they have no file; fileMenu
        // then gives an empty menu, which showRowMenu does not show.
        if (it.folder)
            showFolderMenu (it, at);
        else
            showFileMenu (it.file, at);
    };

    // The search results.
    searchList.onClick = previewRow;
    searchList.onActivate = [addFileAsTrack] (const Item& it) { addFileAsTrack (it.file); };
    searchList.onMenu = [this] (const Item& it, juce::Point<int> at) { showFileMenu (it.file, at); };

    // Devices.
    devicesList.onClick = headerToggle;
    devicesList.onActivate = [this] (const Item& it)
    {
        // The row's drag text, not its key, tells an instrument from another device. The key is
        // what both callbacks receive.
        if (it.drag.startsWith ("pelbrowser:instrument:"))
        {
            if (onAddInstrument != nullptr)
                onAddInstrument (it.key);
        }
        else if (onAddDevice != nullptr)
        {
            onAddDevice (it.key);
        }
    };
    devicesList.onMenu = nullptr;

    // Plug-ins.
    pluginsList.onClick = headerToggle;
    pluginsList.onActivate = [this, pluginUsable] (const Item& it)
    {
        if (pluginUsable (it) && onAddPlugin != nullptr)
            onAddPlugin (it.key);
    };
    pluginsList.onStar = [this, pluginUsable] (const Item& it)
    {
        if (pluginUsable (it))
            togglePluginPin (it.key);
    };
    pluginsList.onMenu = [this] (const Item& it, juce::Point<int>)
    {
        // Plug-in rows without a warning have no context menu.
        if (it.warn)
            showRowMenu (trustMenu (it.key), menus::atMouse());
    };

    // Library.
    libraryList.onClick = [headerToggle, previewRow] (const Item& it)
    {
        if (it.header)
            headerToggle (it);
        else if (it.file != juce::File())
            previewRow (it);
    };
    libraryList.onActivate = [this] (const Item& it)
    {
        // Taken before the row's kind is known; the branches below use it once the prefix has
        // matched.
        const auto id = idOfKey (it.key);

        if (it.header)
        {
            // Clicking a library header folds it, but activating one asks for a new edit.
            if (onNewEdit != nullptr)
                onNewEdit();
        }
        else if (it.key.startsWith ("edit:"))
        {
            if (onOpenEdit != nullptr)
                onOpenEdit (id);
        }
        else if (it.key.startsWith ("peek:"))
        {
            // The id of a "peek:" row means something only together with the folder being peeked
            // at, so both are passed.
            if (onImportPeekTrack != nullptr)
                onImportPeekTrack (peekDir, id);
        }
        else if (it.key.startsWith ("media:"))
        {
            if (onImportMedia != nullptr)
                onImportMedia (id);
        }
    };
    libraryList.onMenu = [this] (const Item& it, juce::Point<int> at)
    {
        const auto id = idOfKey (it.key);

        // Uses the same key prefixes as activation above, so a new kind of library row needs a
        // branch in both. Rows with another key get no menu.
        if (it.key.startsWith ("edit:"))
            showEditMenu (id, at);
        else if (it.key.startsWith ("media:"))
            showLibraryMediaMenu (id, at);
        else if (it.key.startsWith ("peek:"))
            showPeekTrackMenu (id);
    };

    // Grooves.
    groovesList.onClick = headerToggle;
    groovesList.onActivate = [this] (const Item& it)
    {
        if (! it.header && onApplyGroove != nullptr)
            onApplyGroove (it.key);
    };
    groovesList.onMenu = [this] (const Item& it, juce::Point<int> at)
    {
        if (! it.header)
            showRowMenu (grooveMenu (it.key), menus::base().withTargetScreenArea ({ at.x, at.y, 1, 1 }));
    };
}

// The key may be a folder path or a section such as "::recent". The new state is saved before the
// tree is rebuilt.
void FileBrowserPanel::toggleFold (const juce::String& key)
{
    if (openFolders.contains (key))
        openFolders.removeString (key);
    else
        openFolders.add (key);

    saveFolds();
    rebuildTree();
}

//==============================================================================
void FileBrowserPanel::showRowMenu (RowMenu m, const juce::PopupMenu::Options& options)
{
    // Builders return an empty menu to say there is nothing to offer, as fileMenu does for a
    // missing file. Such a menu is neither counted nor remembered.
    if (m.menu.getNumItems() == 0)
        return;

    ++menusShown;
    lastShownMenu = m.menu;
    // Returns at once; choose runs later, when the user picks an item or closes the menu.
    m.menu.showMenuAsync (options, m.choose);
}

static juce::PopupMenu::Options optionsAt (juce::Point<int> at)
{
    // The point is in screen coordinates, and the one-pixel area makes the menu open right there.
    return menus::base().withTargetScreenArea ({ at.x, at.y, 1, 1 });
}

void FileBrowserPanel::showFolderMenu (const ItemList::Item& row, juce::Point<int> at)   { showRowMenu (folderMenu (row), optionsAt (at)); }
void FileBrowserPanel::showFileMenu (const juce::File& file, juce::Point<int> at)        { showRowMenu (fileMenu (file), optionsAt (at)); }
void FileBrowserPanel::showEditMenu (const juce::String& id, juce::Point<int> at)        { showRowMenu (editMenu (id), optionsAt (at)); }
void FileBrowserPanel::showLibraryMediaMenu (const juce::String& id, juce::Point<int> at) { showRowMenu (mediaMenu (id), optionsAt (at)); }
// Takes no point, unlike its neighbours, and opens at the mouse.
void FileBrowserPanel::showPeekTrackMenu (const juce::String& stem)                      { showRowMenu (peekMenu (stem), menus::atMouse()); }

RowMenu FileBrowserPanel::folderMenu (const ItemList::Item& row)
{
    RowMenu m;
    // Key and folder are copied because the row is just a reference and may be gone by the time a
    // choice arrives.
    const auto key = row.key;
    const auto folder = row.file;

    if (key == "::recent")
    {
        // The last argument enables the item, so it is greyed out when there are no recents.
        m.menu.addItem (1, "Clear Recent", ! recents.isEmpty());
    }
    else if (key == "::favorites")
    {
        m.menu.addItem (2, "Clear Favorites", ! favorites.isEmpty());
    }
    else
    {
        m.menu.addItem (3, containsFile (favorites, folder) ? "Remove Folder from Favorites" : "Add Folder to Favorites");
        m.menu.addItem (4, revealText);

        // Both lists are searched, so a place listed in offlinePlaces can be removed too.
        if (containsFile (places, folder) || containsFile (offlinePlaces, folder))
        {
            m.menu.addSeparator();
            m.menu.addItem (5, "Remove from Places");
        }
    }

    m.menu.addSeparator();
    // The bytes are the UTF-8 form of an ellipsis. They go through fromUTF8 because a plain JUCE
    // string literal is expected to be ASCII.
    m.menu.addItem (6, juce::String::fromUTF8 ("Add Folder\xe2\x80\xa6"));

    m.choose = whilePanelLives (*this, [folder] (FileBrowserPanel& p, int id)
    {
        // The numbers must match the ids given to addItem above; an item with a new id needs its
        // own case.
        switch (id)
        {
            case 1:
                p.recents.clear();
                // Both lists are emptied before saving, and the panel is refreshed after that.
                p.offlineRecents.clear();
                p.saveRecents();
                p.refresh();
                break;
            case 2:
                p.favorites.clear();
                p.offlineFavorites.clear();
                p.saveFavorites();
                p.refresh();
                break;
            case 3: p.toggleFavorite (folder); break;
            case 4: systemopen::reveal (folder); break;
            case 5: p.removePlace (folder); break;
            case 6: p.addFolderPlace(); break;
            default: break;
        }
    });
    return m;
}

RowMenu FileBrowserPanel::fileMenu (const juce::File& file)
{
    RowMenu m;

    // Checked when the menu is built, not again when an item is chosen.
    if (! file.existsAsFile())
        return m;

    m.menu.addItem (1, "Add as Track");
    // Items whose callback is not set are greyed out. The choice tests the callback again through
    // call, since it may have changed while the menu was open.
    m.menu.addItem (2, "Set as Reference", onSetReference != nullptr);
    m.menu.addSeparator();
    m.menu.addItem (3, containsFile (favorites, file) ? "Remove from Favorites" : "Add to Favorites");
    m.menu.addItem (4, revealText);
    m.menu.addItem (5, "Add to Library", onAddToLibrary != nullptr);
    m.menu.addItem (6, "Add as Sampler Instrument", onAddSampler != nullptr);

    m.choose = whilePanelLives (*this, [file] (FileBrowserPanel& p, int id)
    {
        // Capturing the file by reference is fine here, because call is used only during this one
        // choice and the outer lambda owns the file.
        auto call = [&file] (const std::function<void (const juce::File&)>& f)
        {
            if (f != nullptr)
                f (file);
        };

        switch (id)
        {
            case 1: call (p.onAddFileAsTrack); break;
            case 2: call (p.onSetReference); break;
            case 3: p.toggleFavorite (file); break;
            case 4: systemopen::reveal (file); break;
            case 5: call (p.onAddToLibrary); break;
            case 6: call (p.onAddSampler); break;
            default: break;
        }
    });
    return m;
}

RowMenu FileBrowserPanel::editMenu (const juce::String& editId)
{
    RowMenu m;
    m.menu.addItem (1, "Open");
    m.menu.addItem (2, juce::String::fromUTF8 ("Rename\xe2\x80\xa6"));
    m.menu.addItem (3, "Duplicate");
    m.menu.addItem (4, "Delete");

    // No question before "Delete": the window decides what a delete asks.
    m.choose = whilePanelLives (*this, [editId] (FileBrowserPanel& p, int id)
    {
        auto call = [&editId] (const std::function<void (const juce::String&)>& f)
        {
            if (f != nullptr)
                f (editId);
        };

        switch (id)
        {
            case 1: call (p.onOpenEdit); break;
            case 2:
                // Renaming happens in the row itself, which is found by rebuilding its key: id "7"
                // looks for "edit:7". The name arrives well after this choice, so the callback
                // carries its own weak reference instead of using p.
                p.libraryList.startRename ("edit:" + editId,
                                           [weak = juce::WeakReference<FileBrowserPanel> (&p), editId] (const juce::String& name)
                                           {
                                               if (auto* panel = weak.get(); panel != nullptr && panel->onRenameEdit != nullptr)
                                                   panel->onRenameEdit (editId, name);
                                           });
                break;
            case 3: call (p.onDuplicateEdit); break;
            case 4: call (p.onDeleteEdit); break;
            default: break;
        }
    });
    return m;
}

RowMenu FileBrowserPanel::mediaMenu (const juce::String& itemId)
{
    RowMenu m;
    m.menu.addItem (1, "Import as Track");
    m.menu.addItem (2, "Remove from Library");
    m.choose = whilePanelLives (*this, [itemId] (FileBrowserPanel& p, int id)
    {
        // Any id other than 1 selects the remove callback at this point, so the range test in the
        // next statement keeps an unknown id from removing something.
        const auto& f = id == 1 ? p.onImportMedia : p.onRemoveMedia;

        if ((id == 1 || id == 2) && f != nullptr)
            f (itemId);
    });
    return m;
}

RowMenu FileBrowserPanel::peekMenu (const juce::String& stem)
{
    RowMenu m;
    m.menu.addItem (1, "Import into this project");
    m.menu.addSeparator();
    m.menu.addItem (2, "Close project view");
    // Only the stem is captured; the folder is read from the panel at the time of the choice.
    // Closing the view passes three empty values to setPeekProject.
    m.choose = whilePanelLives (*this, [stem] (FileBrowserPanel& p, int id)
    {
        // The folder is the one peeked at when the item is chosen.
        if (id == 1 && p.onImportPeekTrack != nullptr)
            p.onImportPeekTrack (p.peekDir, stem);
        else if (id == 2)
            p.setPeekProject ({}, {}, {});
    });
    return m;
}

RowMenu FileBrowserPanel::grooveMenu (const juce::String& name)
{
    RowMenu m;
    m.menu.addItem (1, "Apply to selected clip");
    m.menu.addItem (2, juce::String::fromUTF8 ("Export\xe2\x80\xa6"));
    m.menu.addItem (3, "Delete from pool");
    m.choose = whilePanelLives (*this, [name] (FileBrowserPanel& p, int id)
    {
        // An id that is neither 1 nor 2 falls to the delete callback, so the check on the range 1
        // to 3 must stay with it.
        const auto& f = id == 1 ? p.onApplyGroove : id == 2 ? p.onExportGroove : p.onDeleteGroove;

        if (id >= 1 && id <= 3 && f != nullptr)
            f (name);
    });
    return m;
}

RowMenu FileBrowserPanel::trustMenu (const juce::String& pluginName)
{
    RowMenu m;
    // The quotation marks and the dash are outside ASCII and are converted separately, with the
    // plug-in's name joined in between as it stands.
    m.menu.addItem (1, juce::String::fromUTF8 ("Trust \xe2\x80\x9c") + pluginName
                           + juce::String::fromUTF8 ("\xe2\x80\x9d \xe2\x80\x94 re-enable it"));
    m.choose = whilePanelLives (*this, [pluginName] (FileBrowserPanel& p, int id)
    {
        if (id == 1 && p.onTrustPlugin != nullptr)
            p.onTrustPlugin (pluginName);
    });
    return m;
}

//==============================================================================
void filebrowser::ItemList::startRename (const juce::String& key, std::function<void (const juce::String&)> onName)
{
    // Stays -1 when no row has the key, for instance if the row went away while the menu was open;
    // the rename is then dropped silently.
    int row = -1;

    for (size_t i = 0; i < items.size(); ++i)
    {
        // The first match wins if a key occurs twice.
        if (items[i].key == key)
        {
            row = (int) i;
            break;
        }
    }

    if (row < 0)
        return;

    // The editor joins the list at the first rename and is reused afterwards. It is added
    // invisible, and show is called once its place is known.
    if (renameEditor.getParentComponent() == nullptr)
        addChildComponent (renameEditor);

    // Scrolling must come before the position is read, because it moves the row.
    listBox.scrollToEnsureRowIsOnscreen (row);
    renameRow = row;

    // The row's position is relative to the list box, but the editor is a child of this component,
    // so the box's own offset is added.
    const auto r = listBox.getRowPosition (row, true).translated (listBox.getX(), listBox.getY());
    // The editor starts 20 pixels in and ends 2 short of the row's right edge: a row 200 wide
    // gives 178. A row only 10 wide gives 0, not a negative width.
    const int width = juce::jmax (0, juce::jmax (r.getWidth() - 4, 18) - 18);
    // The height leaves one pixel free above and below: a row 20 high gets an editor 18 high. The
    // row's current label is passed as the text to edit.
    renameEditor.show ({ r.getX() + 20, r.getY() + 1, width, juce::jmax (0, r.getHeight() - 2) }, items[(size_t) row].label,
                       std::move (onName), 11.5f, PelPalette::text);
    // Repainted last, when renameRow is already set to this row.
    listBox.repaintRow (row);
}
