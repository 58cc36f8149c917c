// The Samples search: the folders it walks, the walk on a thread of its own with its entry
// limit, the grouped rows with their caps and messages, the kind, tempo and key filters, and
// the two ways the current query runs again.
#include "daw/content/FileBrowserPanel.h"

#include "daw/content/FileBrowserAudioNames.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace
{
    using SearchRow = FileBrowserPanel::ItemList::Item;
    using SearchRows = std::vector<SearchRow>;

    // The limit applies to each root separately, since the walk counts from zero for each one.
    // Files, folders and hidden entries all count.
    constexpr int searchEntryLimit = 19999;
    // The cap for the whole list. Headers use up room as well, but the header of the group being
    // filled is not counted in advance, so the list can end at 501 rows.
    constexpr int searchRowCap = 500;
    // Rows of one group that look up their audio length; later rows do without it.
    constexpr int searchLengthRows = 128;
    // The most length requests that may wait in lengthAsks, shared by the rows and the tempo
    // filter.
    constexpr int searchAskCap = 128;
    // Measured in octaves, so it is the same ratio at any tempo: 2^0.0426 is about 1.03, which
    // lets a song at 120 match roughly 116.5 to 123.6.
    constexpr double searchTempoTolerance = 0.0426;

    juce::String searchDot()  { return juce::String::fromUTF8 (" \xc2\xb7 "); }

    /** The kinds' word prefixes, by bit. */
    struct SearchKind
    {
        // One bit per kind, tested against kindMask. A name can carry several.
        int bit;
        std::initializer_list<const char*> prefixes;
    };

    const SearchKind searchKinds[] = {
        { 1, { "kick", "snare", "clap", "hat", "hihat", "tom", "perc", "cymbal", "ride", "crash", "rim", "shaker", "tamb",
               "drum", "break", "snap", "cowbell", "fill" } },
        { 2, { "bass", "sub", "808", "reese" } },
        { 4, { "vox", "vocal", "voice", "acapella", "accapella", "adlib", "chant", "choir", "sing", "spoken" } },
        { 8, { "fx", "riser", "sweep", "impact", "downlifter", "uplifter", "whoosh", "transition", "noise", "foley", "atmos",
               "ambien", "texture", "drone", "swell", "siren" } },
    };

    /** The kind bits of the words of one name (already in lower case). */
    int kindsOfWords (const juce::String& lower)
    {
        int bits = 0;
        auto p = lower.getCharPointer();

        while (! p.isEmpty())
        {
            // Digits are not breaks, so "kick01" stays one word and still matches by its prefix.
            auto isBreak = [] (juce::juce_wchar c) { return juce::String (" _-.()[]").containsChar (c); };

            while (! p.isEmpty() && isBreak (*p))
                ++p;

            const auto wordStart = p;

            while (! p.isEmpty() && ! isBreak (*p))
                ++p;

            // Happens when the name ends in break characters, as in "kick_".
            if (wordStart == p)
                continue;

            const juce::String word (wordStart, p);

            // A kind already found is skipped, and one matching prefix settles a kind. "sub-kick
            // fx" gives 2, then 1, then 8, so 11.
            for (const auto& kind : searchKinds)
                if ((bits & kind.bit) == 0)
                    for (auto* prefix : kind.prefixes)
                        if (word.startsWith (prefix))
                        {
                            bits |= kind.bit;
                            break;
                        }
        }

        return bits;
    }
}

// ---------------------------------------------------------------------------------------------
// Starting a search and walking its folders.

void FileBrowserPanel::applySearch (const juce::String& text)
{
    stopTimer();
    // The generation number marks the current search. The panel compares its own copy on the
    // message thread, while the walking thread reads the shared atomic, so raising both makes any
    // earlier search stop early and its result be dropped.
    ++searchGeneration;
    latestSearch->store (searchGeneration);
    // The roots are collected here because they come from panel members, which the walking thread
    // must not touch.
    const auto roots = searchRoots();
    searchBusy = true;

    juce::WeakReference<FileBrowserPanel> weak (this);
    const int generation = searchGeneration;

    // The thread works on captured copies and never follows the weak reference itself, so the
    // panel may be deleted during a walk.
    juce::Thread::launch ([weak, generation, roots, text, project = projectFolder, latest = latestSearch, read = jobReader()]
    {
        std::vector<RootFiles> found;
        bool partial = false;

        for (const auto& root : roots)
        {
            if (latest->load() != generation)
                break;

            // The root is added before its walk so that the hits go straight into it. The partial
            // flag is shared: one root cut short marks the whole search.
            found.push_back ({ root, {} });
            enumerateAudioUnder (root, project, found.back().hits, partial, read, latest.get(), generation);
        }

        juce::MessageManager::callAsync ([weak, generation, text, partial, found = std::move (found)]
        {
            auto* self = weak.get();

            // The panel may have gone, or a newer search may have started while this result waited
            // in the message queue. In the second case searchBusy stays set for the newer search.
            if (self == nullptr || generation != self->searchGeneration)
                return;

            self->searchBusy = false;
            // The rows are built before the status, which reads the searchPartial flag that
            // searchItems() stores.
            self->searchList.setItems (self->searchItems (text, found, partial));

            bool anyFile = false;
            for (const auto& row : self->searchList.items)
                anyFile = anyFile || ! row.header;

            const auto narrow = juce::String::fromUTF8 (" \xe2\x80\x94 narrow the search or pick a smaller folder");
            juce::String status;

            // A search that was cut short says so even when it found files. A complete search with
            // matches leaves the status empty, which clears an older message.
            if (self->searchPartial)
                status = (anyFile ? "Showing partial matches" : "No samples match in what was searched") + narrow;
            else if (! anyFile)
                status = "No samples match";

            self->statusLabel.setText (status, juce::dontSendNotification);
            self->resized();
        });
    });
}

juce::Array<juce::File> FileBrowserPanel::searchRoots() const
{
    juce::Array<juce::File> roots { projectFolder };

    if (projectScope)
        return roots;

    roots.addArray (places);

    for (const auto& fav : favorites)
    {
        // Favorites may be files or folders. The answer comes from the facts already gathered,
        // without touching the disk here, and a path without a fact is left out.
        const auto fact = pathFacts.find (fav.getFullPathName());

        if (fact == pathFacts.end() || fact->second.kind != PathKind::folder)
            continue;

        // A favorite that is already a root, or lies inside one, would have its files listed
        // twice. Accepted favorites join the roots, so later ones are checked against them too.
        bool covered = false;
        for (const auto& r : roots)
            covered = covered || fav == r || fav.isAChildOf (r);

        if (! covered)
            roots.add (fav);
    }

    return roots;
}

// Walks the tree with a stack of its own instead of recursion, so deep folders cost no call stack;
// the folder added last is read first. It appends to hits and sets partial without ever clearing
// it.
void FileBrowserPanel::enumerateAudioUnder (const juce::File& root, const juce::File& project, std::vector<Hit>& hits,
                                            bool& partial, const DirReader& reader, const std::atomic<int>* latest, int generation)
{
    const auto read = reader != nullptr ? reader : jobReader();
    std::vector<juce::File> stack { root };
    int lookedAt = 0;
    bool stop = false;

    while (! stack.empty() && ! stop)
    {
        const auto folder = stack.back();
        stack.pop_back();
        // The exclusions below apply to the direct children of the project folder alone; the same
        // names deeper down, or under another root, are walked.
        const bool isProject = folder == project;

        read (folder, [&] (const DirEntry& e)
        {
            // A newer search makes this one's result useless: read no further.
            if (latest != nullptr && latest->load (std::memory_order_relaxed) != generation)
            {
                stop = true;
                return false;
            }

            // Tested before counting: a root with exactly 19999 entries is complete, and the
            // 20000th makes it partial.
            if (lookedAt == searchEntryLimit)
            {
                partial = true;
                stop = true;
                return false;
            }

            ++lookedAt;

            // Hidden entries are neither listed nor descended into, though they have already been
            // counted.
            if (e.isHidden)
                return true;

            if (e.isFolder)
            {
                if (! (isProject && (isHousekeepingName (e.file.getFileName()) || isAppOnlySamplesDir (e.file, read))))
                    stack.push_back (e.file);
            }
            else if (filebrowser::hasAudioExtension (e.file.getFullPathName().toRawUTF8()))
            {
                // Date and size are kept from the directory read, so building the rows needs no
                // further file access for them.
                hits.push_back ({ e.file, e.modified, e.size });
            }

            return true;
        });
    }
}

// ---------------------------------------------------------------------------------------------
// The rows.

namespace
{
    /** The song's answers and the file-name keys, read once per pass over the hits. */
    struct SearchPass
    {
        std::optional<FileBrowserPanel::KeyInfo> songKey;
        std::optional<double> songTempo;
        /** The key index of each file name, the names viewed in the paths of the files of
            the pass (which live longer than the pass). */
        std::unordered_map<std::string_view, int> keyIndexByName;
    };

    // Set by searchItems() while it runs and read by passesFilters(), which also works without a
    // pass. It is a plain pointer without a lock, so both belong on one thread.
    SearchPass* currentSearchPass = nullptr;

    /** The answer kept for the pass, asked once; asked every time outside a pass. */
    template <typename Value, typename Ask>
    Value askedOnce (std::optional<Value>* kept, const Ask& ask)
    {
        if (kept == nullptr)
            return ask();
        if (! kept->has_value())
            *kept = ask();
        return **kept;
    }
}

std::vector<FileBrowserPanel::ItemList::Item> FileBrowserPanel::searchItems (const juce::String& text, const std::vector<RootFiles>& roots,
                                                                             bool partial)
{
    SearchRows rows;

    // With no text and no filter there is nothing to search for, so the list is empty instead of
    // showing every sample.
    if (text.isEmpty() && kindMask == 0 && ! loopsOnly && ! tempoMatch && ! keyMatch)
        return rows;

    searchPartial = partial;
    SearchPass pass;
    // Puts the old pointer back on leaving, before the pass it points to is destroyed.
    const juce::ScopedValueSetter<SearchPass*> inPass (currentSearchPass, &pass);

    // The walk has already checked the extension of its hits, but favorites and recents have not
    // been through it. The name tests come first because the filters may ask for lengths, tempos
    // and keys.
    auto qualifies = [&] (const juce::File& file, juce::int64 modified)
    {
        return filebrowser::hasAudioExtension (file.getFullPathName().toRawUTF8())
            && (text.isEmpty() || file.getFileName().containsIgnoreCase (text))
            && passesFilters (file, modified);
    };

    SearchRows group;
    // Rows still free under the cap. Adding a full group with its header can take the list to 501,
    // where the difference would be -1, hence the floor of zero.
    auto room = [&] { return juce::jmax (0, searchRowCap - (int) rows.size()); };
    auto close = [&] (const juce::String& label)
    {
        if (group.empty())
            return;

        // The header shows the number of rows in its group, so it can be written just when the
        // group is finished. With the cap reached, that is the number shown, not the number of
        // matches. An empty group gets no header.
        pushGroupHeader (rows, label, (int) group.size());
        for (auto& r : group)
            rows.push_back (std::move (r));
        group.clear();
    };

    if (! projectScope)
    {
        for (auto [label, list] : { std::pair<const char*, const juce::Array<juce::File>*> { "Favorites", &favorites },
                                    std::pair<const char*, const juce::Array<juce::File>*> { "Recent", &recents } })
        {
            for (const auto& file : *list)
            {
                if ((int) group.size() >= room())
                    break;

                const auto path = file.getFullPathName();
                const auto fact = pathFacts.find (path);

                // Favorite folders are not rows; searchRoots() turns them into places to walk.
                if (fact != pathFacts.end() && fact->second.kind == PathKind::folder)
                    continue;

                const auto stat = fileStats.find (path);
                const auto known = stat != fileStats.end() ? stat->second : FileStat {};

                if (qualifies (file, known.modified))
                    pushSearchHit (group, file, known.modified, known.size);
            }

            close (label);
        }
    }

    for (const auto& root : roots)
    {
        if ((int) rows.size() >= searchRowCap)
            break;

        for (const auto& hit : root.hits)
        {
            if ((int) group.size() >= room())
                break;

            if (qualifies (hit.file, hit.modified))
                pushSearchHit (group, hit.file, hit.modified, hit.size);
        }

        // The groups are not compared with each other, so a favorite found under a root appears in
        // both.
        close (root.root.getFileName());
    }

    // Runs once the rows are complete, when all the length requests of this pass have been queued.
    fillDurationsAsync();
    return rows;
}

void FileBrowserPanel::pushGroupHeader (std::vector<ItemList::Item>& rows, const juce::String& label, int count)
{
    SearchRow r;
    r.label = label.toUpperCase() + searchDot() + juce::String (count);
    r.header = true;
    rows.push_back (std::move (r));
}

void FileBrowserPanel::pushSearchHit (std::vector<ItemList::Item>& rows, const juce::File& file, juce::int64 modified, juce::int64 size)
{
    SearchRow r;
    r.label = file.getFileName();
    r.key = file.getFullPathName();
    r.file = file;
    r.drag = "pelbrowser:file:" + r.key;

    double seconds = 0.0;

    // Here rows is the group still being filled, so the limit of 128 starts anew with each group.
    if ((int) rows.size() < searchLengthRows)
    {
        seconds = audioSecondsCached (file, modified);

        // Exactly -1 is the answer that gets queued; another negative value is not asked for again
        // from here.
        if (seconds == -1.0 && (int) lengthAsks.size() < searchAskCap)
            lengthAsks.push_back ({ file, modified });
    }

    r.detail = audioSub (file, juce::jmax (0.0, seconds));

    // A file without audio details shows its size instead; a negative size counts as unknown and
    // leaves the detail empty.
    if (r.detail.isEmpty() && size >= 0)
        r.detail = juce::File::descriptionOfSizeInBytes (size);

    rows.push_back (std::move (r));
}

// ---------------------------------------------------------------------------------------------
// The filters.

int FileBrowserPanel::fileKind (const juce::File& file)
{
    int bits = kindsOfWords (file.getFileNameWithoutExtension().toLowerCase());
    const auto parent = file.getParentDirectory();

    // The two folders above the file count as well, since packs often sort by folder:
    // "Bass/Loops/reverse_fx.wav" gets 8 from its name and 2 from "Bass", so 10.
    for (const auto& folder : { parent, parent.getParentDirectory() })
    {
        const auto name = folder.getFileName();
        if (name.isNotEmpty())
            bits |= kindsOfWords (name.toLowerCase());
    }

    return bits;
}

double FileBrowserPanel::durationForFilter (const juce::File& file, juce::int64 modified)
{
    const double seconds = audioSecondsCached (file, modified);

    if (seconds >= 0.0)
        return seconds;

    if (seconds == -1.0 && (int) lengthAsks.size() < searchAskCap)
        lengthAsks.push_back ({ file, modified });

    // An unknown length is passed on as zero, so bpmForFile can still answer from whatever else it
    // uses.
    return 0.0;
}

// The active filters must all pass. One whose callback is missing rejects every file, since its
// question cannot be answered.
bool FileBrowserPanel::passesFilters (const juce::File& file, juce::int64 modified)
{
    auto* pass = currentSearchPass;

    if (kindMask != 0 && (fileKind (file) & kindMask) == 0)
        return false;

    if (loopsOnly || tempoMatch)
    {
        if (bpmForFile == nullptr)
            return false;

        const double bpm = bpmForFile (file, durationForFilter (file, modified));

        // A file without a tempo does not count as a loop, and the positive value is also needed
        // for the logarithm below.
        if (bpm <= 0.0)
            return false;

        if (tempoMatch)
        {
            if (songTempo == nullptr)
                return false;

            const double s = askedOnce (pass != nullptr ? &pass->songTempo : nullptr, songTempo);

            if (s <= 0.0)
                return false;

            auto near = [s] (double b) { return std::abs (std::log2 (b / s)) < searchTempoTolerance; };

            // Half and double time count as a match: for a song at 140, a file at 70 passes
            // through 70 * 2. A file at 143 is 0.031 octaves away and passes, while 145 is 0.051
            // away and fails.
            if (! (near (bpm) || near (bpm * 0.5) || near (bpm * 2.0)))
                return false;
        }
    }

    if (keyMatch)
    {
        if (keyForFile == nullptr || songKey == nullptr)
            return false;

        const auto song = askedOnce (pass != nullptr ? &pass->songKey : nullptr, songKey);

        // The key is written in the file name, so one pass reads it once per name.
        int index = -1;

        if (pass != nullptr)
        {
            const char* path = file.getFullPathName().toRawUTF8();
            const char* slash = std::strrchr (path, '/');
            // The entry is created with -1 and filled in just when the name is new, so files of
            // the same name in different folders share one keyForFile() call.
            const auto [at, added] = pass->keyIndexByName.try_emplace (std::string_view (slash != nullptr ? slash + 1 : path), -1);

            if (added)
                at->second = keyForFile (file).index;

            index = at->second;
        }
        else
        {
            index = keyForFile (file).index;
        }

        // The test for a negative index comes first, or a file without a key would match a song
        // whose index is also -1.
        if (index < 0 || index != song.index)
            return false;
    }

    return true;
}

// ---------------------------------------------------------------------------------------------
// Running the query again.

void FileBrowserPanel::reQuery()
{
    // The refresh comes first, so the search that follows picks its roots and filters from the
    // refreshed state.
    refresh();

    if (isSearching())
        applySearch (searchBox.getText().trim());
}

void FileBrowserPanel::refreshSessionFilters()
{
    if (tab != 0)
        return;

    // The tempo is compared in whole beats per minute, so a move from 119.8 to 120.3 gives 120
    // both times and does not walk the folders again. Without a callback the tempo counts as 0 and
    // the key as empty.
    const int t = songTempo != nullptr ? (int) std::nearbyint (songTempo()) : 0;
    const auto k = songKey != nullptr ? songKey().label : juce::String();

    if (t != chipTempo || k != chipKey)
        reQuery();
}
