// The rows of every browser tab: the Samples tree, devices by family, plug-ins with racks,
// pins and quarantine, grooves, and the library's edits, media and peeked tracks; and
// `refresh`, which decides which list shows.
#include "daw/content/FileBrowserPanel.h"

#include "daw/content/DeviceFamilies.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
    using BrowserItem = FileBrowserPanel::ItemList::Item;
    using BrowserRows = std::vector<BrowserItem>;

    // A soft limit, tested before places, favorites and folder contents are added. The Favorites
    // and Recent headings go in untested, so a full list can end at 802 rows.
    constexpr int browserTreeRowCap = 800;
    constexpr int browserLengthAskCap = 128;
    constexpr int browserTreeDeepest = 7;   // folders at this depth or less show their contents

    // hasFileExtension takes this semicolon list whole and ignores case, so "Kick.WAV" counts as
    // audio.
    const char* const browserAudioFileExtensions = "wav;aif;aiff;flac;mp3;ogg";

    juce::String middleDot()  { return juce::String::fromUTF8 (" \xc2\xb7 "); }

    // An empty search passes everything. Otherwise the whole text must occur, in any case, inside
    // one of the fields: "drum k" finds "Drum Kit", but "kit drum" does not, since the text is not
    // split into words.
    bool passes (const juce::String& text, std::initializer_list<juce::String> fields)
    {
        if (text.isEmpty())
            return true;

        for (const auto& f : fields)
            if (f.containsIgnoreCase (text))
                return true;

        return false;
    }

    /** A section's header row; while searching it cannot fold and the section stays open. */
    BrowserItem sectionHeader (const juce::String& title, int count, const juce::String& prefix,
                               const juce::String& text, const juce::StringArray& closed)
    {
        BrowserItem h;
        h.label = title + middleDot() + juce::String (count);
        h.header = true;
        // The key leaves out the count, so a fold survives a change in the number of rows: "fam:"
        // and a title "Delay" give "fam:Delay" whether the label says 3 or 4. toggleSection stores
        // this same string in closedSections.
        h.key = text.isEmpty() ? prefix + title : juce::String();
        h.open = ! closed.contains (h.key) || h.key.isEmpty();
        return h;
    }

    /** Appends a section: its header, and its rows unless it is folded. */
    void appendSection (BrowserRows& out, const juce::String& title, BrowserRows rows, const juce::String& prefix,
                        const juce::String& text, const juce::StringArray& closed, bool addable = false)
    {
        // A section with nothing to show loses its header too, so a search leaves only the
        // sections that have hits.
        if (rows.empty())
            return;

        auto h = sectionHeader (title, (int) rows.size(), prefix, text, closed);
        h.addable = addable;
        const bool open = h.open;
        out.push_back (std::move (h));

        if (open)
            for (auto& r : rows)
                out.push_back (std::move (r));
    }

    // The three instruments get their names and icons here and drag as
    // "pelbrowser:instrument:synth" and the like; every other key takes its name from deviceLabel
    // and drags as "pelbrowser:device:duck" does.
    BrowserItem deviceRow (const juce::String& key)
    {
        BrowserItem r;
        r.key = key;
        r.glyph = key;
        r.addable = true;

        if (key == "drums" || key == "sampler" || key == "synth")
        {
            r.label = key == "drums" ? "Drum Kit" : key == "sampler" ? "Sampler" : "Synth (4OSC)";
            r.icon = key == "drums" ? 6 : key == "sampler" ? 7 : 5;
            r.drag = "pelbrowser:instrument:" + key;
        }
        else
        {
            r.label = deviceLabel (key);
            r.icon = 2;
            r.drag = "pelbrowser:device:" + key;

            if (key == "duck")
                r.detail = "SC";
        }

        return r;
    }

    // The name alone stands for the plug-in in the key, the drag text and the pins, so entries of
    // one name in two formats are pinned together.
    BrowserItem pluginRow (const FileBrowserPanel::PluginInfo& p, bool pinned)
    {
        BrowserItem r;
        r.label = r.key = p.name;
        r.detail = (p.isInstrument ? juce::String::fromUTF8 ("INST \xc2\xb7 ") : juce::String())
                 + (p.format == "AudioUnit" ? juce::String ("AU") : p.format);
        r.drag = "pelbrowser:plugin:" + p.name;
        r.icon = 3;
        r.hasStar = true;
        r.starred = pinned;
        return r;
    }

    // Edits, peeked tracks and media share one list, and the prefix keeps an edit's id from
    // matching a track's stem or a media id.
    void prefixKeys (BrowserRows& rows, const juce::String& prefix)
    {
        for (auto& r : rows)
            r.key = prefix + r.key;
    }
}

// Shows the list that the tab and the search call for, fills it where the rows are at hand, and
// sets the timer: stopped outside the Samples tab, 180 ms while searching, 2500 ms for the tree.
void FileBrowserPanel::refresh()
{
    const auto text = searchBox.getText().trim();
    static const char* const placeholders[] = { "Search samples\xe2\x80\xa6", "Search devices\xe2\x80\xa6", "Search plug-ins\xe2\x80\xa6",
                                                "Search library\xe2\x80\xa6", "Search grooves\xe2\x80\xa6" };
    searchBox.setTextToShowWhenEmpty (juce::String::fromUTF8 (placeholders[juce::jlimit (0, 4, tab)]), PelPalette::textFaint);

    for (auto* list : { &treeList, &searchList, &libraryList })
        list->cueOn = cueOn;

    syncFilterChips (tab == 0);

    const bool searching = isSearching();
    treeList.setVisible (tab == 0 && ! searching);
    searchList.setVisible (searching);
    allPlacesToggle.setVisible (searching);
    thisProjectToggle.setVisible (searching);
    devicesList.setVisible (tab == 1);
    pluginsList.setVisible (tab == 2);
    scanRow.setVisible (tab == 2);
    libraryList.setVisible (tab == 3);
    browseRow.setVisible (tab == 3);
    groovesList.setVisible (tab == 4);

    if (tab != 0)
    {
        stopTimer();

        switch (tab)
        {
            case 1: devicesList.setItems (deviceItems (text)); break;
            case 2:
                pluginsList.setItems (pluginItems (text));
                // Judged by everything held and not by the rows left after filtering, so a search
                // without hits does not count as an empty tab. The library flag below is likewise
                // false during a search, because it requires an empty text.
                pluginsEmpty = plugins.empty() && quarantined.isEmpty();
                pluginsList.setVisible (true);
                break;
            case 3:
                libraryList.setItems (libraryItemsAll (text));
                libraryEmpty = libraryItems.empty() && libraryEdits.empty() && text.isEmpty();
                break;
            default: groovesList.setItems (grooveItems (text)); break;
        }

        if (tab == 2 || tab == 3)
        {
            resized();
            repaint();
        }
    }
    else if (searching)
    {
        // Starting a running timer resets its count, so refreshes in quick succession put off the
        // tick until 180 ms pass without one. The search list gets no rows here.
        startTimer (180);
    }
    else
    {
        rebuildTree();
        startTimer (2500);
    }

    statusLabel.setText ({}, juce::dontSendNotification);
    resized();
}

void FileBrowserPanel::rebuildTree()
{
    treeList.setItems (treeItems());
}

// Builds all the rows anew in a fixed order: project, Favorites, Recent, places, offline places.
// The row cap therefore cuts from the end. Folder contents come only from dirListings, and an open
// folder without a listing is queued for a later build.
std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::treeItems()
{
    lengthAsks.clear();
    BrowserRows rows;

    BrowserItem placesHeader;
    placesHeader.label = "PLACES";
    placesHeader.header = true;
    placesHeader.addable = true;
    rows.push_back (placesHeader);

    pushFolderRow (rows, projectFolder, 0, "PROJECT", {});
    // rows.back() is the row pushFolderRow has just added, so its open flag must be read before
    // anything else is pushed. The folders below follow the same pairing.
    if (rows.back().open)
        walkPlace (rows, projectFolder, 1);

    // Favorites and recents do not come from a folder listing, which carries its entries' times,
    // so theirs are looked up here; -1 stands for a file not in fileStats.
    auto modifiedOf = [this] (const juce::File& f) -> juce::int64
    {
        const auto found = fileStats.find (f.getFullPathName());
        return found != fileStats.end() ? found->second.modified : -1;
    };
    auto full = [&rows] { return (int) rows.size() >= browserTreeRowCap; };

    if (! favorites.isEmpty())
    {
        // The virtual headings keep their open state in openFolders beside real paths; a full path
        // does not begin with two colons, so the keys cannot collide.
        pushVirtualPlace (rows, "::favorites", "Favorites", favorites.size());

        if (rows.back().open)
        {
            for (const auto& fav : favorites)
            {
                if (full())
                    break;

                // Only a path known to be a folder becomes a folder row, at depth 1 with its
                // contents at 2. One with no fact yet gets an audio row and can turn into a folder
                // in a later build.
                const auto fact = pathFacts.find (fav.getFullPathName());

                if (fact != pathFacts.end() && fact->second.kind == PathKind::folder)
                {
                    pushFolderRow (rows, fav, 1, {}, {});
                    if (rows.back().open)
                        walkPlace (rows, fav, 2);
                }
                else
                {
                    pushAudioRow (rows, fav, 1, 4, modifiedOf (fav));
                }
            }
        }
    }

    if (! recents.isEmpty())
    {
        pushVirtualPlace (rows, "::recent", "Recent", recents.size());

        if (rows.back().open)
            for (const auto& recent : recents)
            {
                if (full())
                    break;
                pushAudioRow (rows, recent, 1, 0, modifiedOf (recent));
            }
    }

    for (const auto& place : places)
    {
        if (full())
            break;

        pushFolderRow (rows, place, 0, {}, {});
        if (rows.back().open)
            walkPlace (rows, place, 1);
    }

    for (const auto& offline : offlinePlaces)
    {
        if (full())
            break;

        BrowserItem r;
        r.label = offline.getFileName();
        r.detail = "offline";
        r.key = offline.getFullPathName();
        r.file = offline;
        r.folder = true;
        rows.push_back (r);
    }

    // Both calls come after the walk, which has by now filled lengthAsks and dirQueue with what
    // this build found lacking.
    fillDurationsAsync();
    fillDirsAsync();
    return rows;
}

// The full path is the row's key and its entry in openFolders, so a folder shown twice, say as a
// place and under Favorites, is open in both spots or closed in both.
void FileBrowserPanel::pushFolderRow (std::vector<ItemList::Item>& rows, const juce::File& folder, int depth,
                                      const juce::String& badge, const juce::String& detail) const
{
    BrowserItem r;
    r.label = folder.getFileName();
    r.detail = detail;
    r.badge = badge;
    r.key = folder.getFullPathName();
    r.file = folder;
    r.folder = true;
    r.open = openFolders.contains (r.key);
    r.depth = depth;
    rows.push_back (std::move (r));
}

void FileBrowserPanel::pushVirtualPlace (std::vector<ItemList::Item>& rows, const juce::String& key, const juce::String& label, int count) const
{
    BrowserItem r;
    r.label = label;
    r.detail = juce::String (count);
    r.key = key;
    r.folder = true;
    r.open = openFolders.contains (key);
    rows.push_back (std::move (r));
}

// Adds the contents of a folder whose own row is already in the list, and calls itself for open
// folders inside. A folder without a listing is queued once, however many builds ask, and shows
// nothing beneath it until a build finds the listing.
void FileBrowserPanel::walkPlace (std::vector<ItemList::Item>& rows, const juce::File& folder, int depth)
{
    if ((int) rows.size() >= browserTreeRowCap)
        return;

    const auto path = folder.getFullPathName();
    const auto found = dirListings.find (path);

    if (found == dirListings.end())
    {
        dirQueue.addIfNotAlreadyThere (path);
        return;
    }

    // Compared for this folder only, so housekeeping names are hidden directly under the project
    // folder but not in its subfolders. Files have already left the loop body at the test below,
    // so it hides folders alone.
    const bool insideProject = folder == projectFolder;

    // The loop keeps a reference into dirListings while it recurses, so nothing called from here
    // may change that listing.
    for (const auto& entry : found->second)
    {
        if ((int) rows.size() >= browserTreeRowCap)
            return;

        if (! entry.isFolder)
        {
            if (entry.file.hasFileExtension (browserAudioFileExtensions))
                pushAudioRow (rows, entry.file, depth, 0, entry.modified);
            continue;
        }

        if (insideProject && isHousekeepingName (entry.file.getFileName()))
            continue;

        pushFolderRow (rows, entry.file, depth, {}, {});

        // A folder at depth 7 puts its contents at depth 8; a folder at depth 8 still gets its row
        // but is not entered, even when open. This bounds the recursion.
        if (rows.back().open && depth <= browserTreeDeepest)
            walkPlace (rows, entry.file, depth + 1);
    }
}

void FileBrowserPanel::pushAudioRow (std::vector<ItemList::Item>& rows, const juce::File& file, int depth, int icon, juce::int64 modified)
{
    BrowserItem r;
    r.label = file.getFileName();
    r.key = file.getFullPathName();
    r.file = file;
    r.depth = depth;
    r.icon = icon;
    r.drag = "pelbrowser:file:" + file.getFullPathName();

    // A length above zero goes into the detail. Exactly -1.0 puts the file in lengthAsks while
    // there is room; zero or another negative leaves the detail blank and asks for nothing.
    const double seconds = audioSecondsCached (file, modified);

    if (seconds > 0.0)
        r.detail = audioSub (file, seconds);
    else if (seconds == -1.0 && (int) lengthAsks.size() < browserLengthAskCap)
        lengthAsks.push_back ({ file, modified });

    rows.push_back (std::move (r));
}

// Without a search the devices stand under their family headers, in the order deviceFamilies
// gives. With one they become a flat list sorted by label, and the key is matched too, so "duck"
// finds that device whatever its label says.
std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::deviceItems (const juce::String& text) const
{
    BrowserRows out;

    if (text.isEmpty())
    {
        for (const auto& family : deviceFamilies())
        {
            BrowserRows rows;
            for (const auto& key : family.types)
                rows.push_back (deviceRow (key));
            appendSection (out, family.header, std::move (rows), "fam:", text, closedSections);
        }

        return out;
    }

    for (const auto& family : deviceFamilies())
        for (const auto& key : family.types)
        {
            auto row = deviceRow (key);
            if (passes (text, { row.label, key }))
                out.push_back (std::move (row));
        }

    std::stable_sort (out.begin(), out.end(), [] (const BrowserItem& a, const BrowserItem& b)
                      { return a.label.compareIgnoreCase (b.label) < 0; });
    return out;
}

// The sections come out as racks, pinned, makers, quarantined, each filtered by the same text. A
// pinned plug-in shows under PINNED and not under its maker.
std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::pluginItems (const juce::String& text) const
{
    BrowserRows out, racks;

    BrowserItem fresh;
    fresh.label = "Audio Effect Rack";
    fresh.detail = "NEW";
    fresh.key = "rack:new";
    fresh.drag = "pelbrowser:rack:";
    fresh.icon = 3;
    if (passes (text, { fresh.label }))
        racks.push_back (fresh);

    if (rackPresetNames != nullptr)
        for (const auto& name : rackPresetNames())
        {
            if (! passes (text, { name }))
                continue;

            BrowserItem r;
            r.label = name;
            r.detail = "RACK";
            r.key = "rack:" + name;
            r.drag = "pelbrowser:rack:" + name;
            r.icon = 3;
            racks.push_back (std::move (r));
        }

    appendSection (out, "RACKS", std::move (racks), "plug:", text, closedSections);

    // One pass sorts the plug-ins into the pinned rows and their makers' groups, so that the
    // tab stays cheap with thousands of plug-ins and hundreds of pins.
    const std::set<juce::String> pins (pluginPins.begin(), pluginPins.end());
    // A plug-in without a maker is shown under "Other", but the search below reads the raw maker,
    // so typing "other" does not find it by its group.
    auto groupOf = [] (const PluginInfo& p) { return p.manufacturer.isEmpty() ? juce::String ("Other") : p.manufacturer; };
    BrowserRows pinned;
    std::map<juce::String, BrowserRows> byMaker;

    for (const auto& p : plugins)
    {
        const bool isPinned = pins.count (p.name) > 0;
        auto& group = byMaker[groupOf (p)];   // every maker is a group, even when it shows no rows

        if (! passes (text, { p.name, p.manufacturer }))
            continue;

        auto row = pluginRow (p, isPinned);
        (isPinned ? pinned : group).push_back (std::move (row));
    }

    appendSection (out, juce::String::fromUTF8 ("\xe2\x98\x85 PINNED"), std::move (pinned), "plug:", text, closedSections);

    std::vector<juce::String> groups;
    for (auto& entry : byMaker)
        groups.push_back (entry.first);
    // The map's own key order is not the one shown: the headers use natural order without regard
    // to case, so "Maker 2" comes before "maker 10".
    std::sort (groups.begin(), groups.end(), [] (const juce::String& a, const juce::String& b)
               { return a.compareNatural (b, false) < 0; });

    for (const auto& group : groups)
        appendSection (out, group.toUpperCase(), std::move (byMaker[group]), "plug:", text, closedSections);

    BrowserRows held;
    for (const auto& name : quarantined)
    {
        if (! passes (text, { name }))
            continue;

        BrowserItem r;
        r.label = r.key = name;
        r.detail = juce::String::fromUTF8 ("right-click \xe2\x86\x92 trust");
        r.icon = 3;
        r.warn = true;
        held.push_back (std::move (r));
    }
    appendSection (out, "QUARANTINED", std::move (held), "plug:", text, closedSections);

    return out;
}

// The callbacks are optional: without grooveNames the tab is empty, without groovesInSong every
// groove lands in POOL, and without grooveDetail the detail stays blank.
std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::grooveItems (const juce::String& text) const
{
    BrowserRows out;

    if (grooveNames == nullptr)
        return out;

    const auto names = grooveNames();
    const auto inSong = groovesInSong != nullptr ? groovesInSong() : juce::StringArray();
    BrowserRows used, pool;

    for (const auto& name : names)
    {
        if (! passes (text, { name }))
            continue;

        BrowserItem r;
        r.label = r.key = name;
        r.detail = grooveDetail != nullptr ? grooveDetail (name) : juce::String();
        r.drag = "pelbrowser:groove:" + name;
        r.icon = 0;
        (inSong.contains (name) ? used : pool).push_back (std::move (r));
    }

    appendSection (out, "IN THIS SONG", std::move (used), "groove:", text, closedSections);
    appendSection (out, "POOL", std::move (pool), "groove:", text, closedSections);
    return out;
}

std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::libraryEditItems (const juce::String& text) const
{
    BrowserRows rows;

    for (const auto& e : libraryEdits)
    {
        if (! passes (text, { e.name, e.description }))
            continue;

        BrowserItem r;
        r.label = e.name;
        r.key = e.id;
        r.icon = 1;
        r.glyph = "edit";

        if (e.id == liveEditId)
        {
            r.badge = "LIVE";
            r.lit = true;
        }

        rows.push_back (std::move (r));
    }

    return rows;
}

std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::libraryProjectItems (const juce::String& text) const
{
    BrowserRows rows;

    for (const auto& t : peekTracks)
    {
        if (! passes (text, { t.stem, t.devices }))
            continue;

        BrowserItem r;
        r.label = r.key = t.stem;
        r.detail = t.devices;
        r.file = t.file;
        r.icon = 0;
        // Nothing is escaped: the drop targets split at the first line feed.
        r.drag = "pelbrowser:xtrack:" + peekDir.getFullPathName() + "\n" + t.stem;
        rows.push_back (std::move (r));
    }

    return rows;
}

std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::libraryMediaItems (const juce::String& text) const
{
    BrowserRows rows;

    for (const auto& item : libraryItems)
    {
        if (! passes (text, { item.name, item.description }))
            continue;

        BrowserItem r;
        r.label = item.name;
        r.key = item.id;
        r.file = item.file;
        r.icon = 0;
        r.drag = "pelbrowser:file:" + item.file.getFullPathName();
        r.detail = item.type;

        if (item.length > 0.0)
        {
            // Rounded before splitting, so minutes and seconds agree: 59.6 becomes 60 and reads
            // "1:00", and 125.4 becomes 125 and reads "2:05". Minutes are not folded into hours,
            // so 3661 reads "61:01".
            const auto whole = (int) std::round (item.length);   // halves away from zero
            r.detail << middleDot() << juce::String::formatted ("%d:%02d", whole / 60, whole % 60);
        }

        rows.push_back (std::move (r));
    }

    return rows;
}

std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::libraryItemsAll (const juce::String& text) const
{
    BrowserRows out;

    auto edits = libraryEditItems (text);
    prefixKeys (edits, "edit:");
    appendSection (out, "EDITS", std::move (edits), "lib:", text, closedSections, true);

    auto peeked = libraryProjectItems (text);
    prefixKeys (peeked, "peek:");
    // peekName is part of the title and so of the fold key, which means a fold made for one
    // project does not close the section for another of a different name.
    appendSection (out, juce::String::fromUTF8 ("PROJECT \xc2\xb7 ") + peekName, std::move (peeked), "lib:", text, closedSections);

    auto media = libraryMediaItems (text);
    prefixKeys (media, "media:");
    appendSection (out, "MEDIA", std::move (media), "lib:", text, closedSections);

    return out;
}

// Only closed sections are recorded, so a section met for the first time starts open. The Samples
// tree keeps its folds in openFolders, so tab 0 has nothing to rebuild here.
void FileBrowserPanel::toggleSection (const juce::String& key)
{
    if (closedSections.contains (key))
        closedSections.removeString (key);
    else
        closedSections.add (key);

    saveFolds();
    const auto text = searchBox.getText().trim();

    // The rows are rebuilt with the present search text, just for the tab on show; the others pick
    // up the change when refresh next builds them.
    switch (tab)
    {
        case 1: devicesList.setItems (deviceItems (text)); break;
        case 2: pluginsList.setItems (pluginItems (text)); break;
        case 3: libraryList.setItems (libraryItemsAll (text)); resized(); break;
        case 4: groovesList.setItems (grooveItems (text)); break;
        default: break;
    }
}
