/*
 * Keeps a folder's media library, which is a project file of its own, and tells what still plays
 * its items. When ensureLibraryProject meets a library file the project manager does not know yet,
 * it first has rekeyCopiedLibrary settle a project id clash, which also carries the folder's edits
 * and .edits subfolders over to the new id. Removing an item goes through libraryItemUse, which
 * searches the open edit's tree and the saved edit files. Lookups in saved edits share one static
 * index that takes no lock, so calls must not overlap.
 */
#include "DawLibrary.h"
#include "DawOpening.h"

#include "engine/model/projects/ProjectIdentifiers.h"
#include "engine/model/projects/ProjectManager.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"
#include "engine/io/OutsideText.h"

#include <cstring>
#include <unordered_map>

namespace te = tracktion::engine;

namespace daw_library_detail
{
    static constexpr const char* libraryFileName = "library.tracktion";
    static constexpr juce::int64 largestEditExamined = 268435455;
    // Counted in bytes. Longer quoted texts are left out of the index, so savedEditNames searches
    // the file's text itself for a longer id.
    static constexpr size_t longestIndexedId = 48;

    struct SavedEditEntry
    {
        // The zeros equal what JUCE reports for a file that does not exist, so a new entry for a
        // missing file already matches and gives an empty set without a read.
        juce::int64 modified = 0, size = 0;
        std::unordered_set<std::string> candidates;
    };

    // References to an unordered_map's values survive later insertions, which lets
    // sourcesNamedInSavedEdit hand out a set that lives in here.
    static std::unordered_map<std::string, SavedEditEntry>& savedEditIndex()
    {
        static std::unordered_map<std::string, SavedEditEntry> index;
        return index;
    }

    static juce::String hexOf (int projectId)
    {
        // The prefix of the .edits subfolder names is built from this: project id 255 gives "ff".
        return juce::String::toHexString ((juce::uint32) projectId);
    }

    /** Points every attribute that is exactly an item id of the old project at the new
        one, in the element and all its descendants; true when anything changed. */
    static bool rewriteItemIds (juce::XmlElement& element, int oldId, int newId)
    {
        bool changed = false;

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            auto value = element.getAttributeValue (i);

            // A cheap test that spares most attributes the parsing, since an item id's text holds
            // a slash.
            if (! value.containsChar ('/'))
                continue;

            te::ProjectItemID id (value);

            // The value must equal the parsed id written out again, so a path or other text that
            // merely parses as an id is left alone.
            if (id.isValid() && id.getProjectID() == oldId && id.toString() == value)
            {
                element.setAttribute (element.getAttributeName (i), id.withNewProjectID (newId).toString());
                changed = true;
            }
        }

        // The recursive call stands before the || so that later children are still rewritten once
        // one has changed.
        for (auto* child : element.getChildIterator())
            changed = rewriteItemIds (*child, oldId, newId) || changed;

        return changed;
    }

    static void rewriteEditFiles (const juce::File& folder, int oldId, int newId)
    {
        // Subfolders are searched too, but links are not followed, which keeps the rewrite from
        // reaching edits through a link out of this folder.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.tracktionedit", juce::File::findFiles,
                                                               juce::File::FollowSymlinks::no))
        {
            auto file = entry.getFile();

            // A damaged edit (one kept aside among them) is never read whole nor rewritten.
            if (dawsession::editFileDamage (file).isNotEmpty())
                continue;

            auto xml = tracktion::engine::safeParseXml (file);

            // The rewrite is the last condition, so only a tree with an EDIT root is touched, and
            // a file without any old id is not written again.
            if (xml == nullptr || ! xml->hasTagName ("EDIT") || ! rewriteItemIds (*xml, oldId, newId))
                continue;

            // The edit file is only replaced once its new text is wholly on disk.
            tracktion::engine::xml::writeTo (*xml, file);
        }
    }

    static void moveBrainFolders (const juce::File& folder, int oldId, int newId)
    {
        auto edits = folder.getChildFile (".edits");

        if (! edits.isDirectory())
            return;

        // The underscore belongs to the prefix, so that project ff does not also claim a folder
        // named "ff1_7".
        const auto oldPrefix = hexOf (oldId) + "_";

        for (const auto& entry : juce::RangedDirectoryIterator (edits, false, "*", juce::File::findDirectories))
        {
            auto sub = entry.getFile();
            auto name = sub.getFileName();

            if (! name.startsWith (oldPrefix))
                continue;

            // With old id ff and new id 1a, the folder "ff_12" becomes "1a_12".
            auto renamed = edits.getChildFile (hexOf (newId) + "_" + name.substring (oldPrefix.length()));

            // A folder already there under the new name is not merged or replaced; the old one
            // then keeps its name.
            if (! renamed.exists())
                sub.moveFileTo (renamed);
        }
    }

    /** The candidates of a saved edit: the text between each pair of neighbouring double
        quotes, when it is 1 to 48 bytes long and holds a "/". */
    static void scanQuotedIds (const char* data, size_t size, std::unordered_set<std::string>& out)
    {
        const char* end = data + size;
        auto* quote = static_cast<const char*> (std::memchr (data, '"', size));

        while (quote != nullptr && quote + 1 < end)
        {
            auto* start = quote + 1;
            auto* close = static_cast<const char*> (std::memchr (start, '"', (size_t) (end - start)));

            if (close == nullptr)
                break;

            const auto length = (size_t) (close - start);

            if (length >= 1 && length <= longestIndexedId && std::memchr (start, '/', length) != nullptr)
                out.emplace (start, length);

            // The closing quote also serves as the next opening one, so the text between
            // attributes is tested as well: a="1/2" b="3/4" yields 1/2 and 3/4, while the piece
            // between them has no slash and is dropped. A stray piece that does get in only counts
            // if it equals a whole id.
            quote = close;
        }
    }
}

//==============================================================================
te::Project::Ptr dawsession::ensureLibraryProject (te::Engine& engine, const juce::File& folder)
{
    using namespace daw_library_detail;
    auto& pm = engine.getProjectManager();
    auto file = folder.getChildFile (libraryFileName);

    // A library the manager already lists is returned as it is, without the check for a clashing
    // id.
    if (auto known = pm.findProjectWithFile (file))
        return known;

    if (file.existsAsFile())
    {
        // This has to run before the project is opened below, so that it opens with the id the
        // edits were rewritten to.
        rekeyCopiedLibrary (engine, folder);
        te::Project::Ptr opened (new te::Project (engine, pm, file));

        // A file that exists but is no valid project gives null; it is not replaced by a fresh
        // library.
        if (! opened->isValid())
            return {};

        return pm.addProjectToList (file, false, pm.getActiveProjectsFolder(), -1);
    }

    te::Project::Ptr fresh (new te::Project (engine, pm, file));
    fresh->createNewProjectId();

    // A library that cannot be written still serves this session from memory.
    if (! fresh->save())
        return fresh;

    auto registered = pm.addProjectToList (file, false, pm.getActiveProjectsFolder(), -1);
    // If registering fails, the file just saved is opened directly, so the caller still gets a
    // project.
    return registered != nullptr ? registered : te::Project::Ptr (new te::Project (engine, pm, file));
}

bool dawsession::rekeyCopiedLibrary (te::Engine& engine, const juce::File& folder)
{
    using namespace daw_library_detail;
    auto& pm = engine.getProjectManager();
    auto file = folder.getChildFile (libraryFileName);

    if (! file.existsAsFile())
        return false;

    // The manager's own object is preferred, so a new id shows in the instance already in use and
    // not only in the file.
    auto library = pm.findProjectWithFile (file);

    if (library == nullptr)
        library = new te::Project (engine, pm, file);

    if (! library->isValid())
        return false;

    const int oldId = library->getProjectID();
    bool clash = false;

    // Only another listed project with the same id whose own file still exists counts as a clash.
    // A folder that was moved leaves no file at the old place and so keeps its id; a copied one
    // has its original beside it and gets a new id.
    for (auto other : pm.getAllProjects())
        if (other != library.get() && other->getProjectID() == oldId && other->getProjectFile() != file
            && other->getProjectFile().existsAsFile())
            clash = true;

    if (! clash)
        return false;

    library->createNewProjectId();

    // Edits pointed at an id the library file does not hold would lose their media, so
    // nothing is rewritten unless the new id reached the disk.
    if (! library->save())
    {
        // Puts the old id back in memory, so that the library goes on matching its file and the
        // edits that name it.
        library->state.setProperty (te::projectids::projectId, oldId, nullptr);
        return false;
    }

    const int newId = library->getProjectID();

    if (newId == oldId)
        return false;

    rewriteEditFiles (folder, oldId, newId);
    moveBrainFolders (folder, oldId, newId);
    return true;
}

//==============================================================================
juce::String dawsession::libraryCategoryWord (te::ProjectItem::Category category)
{
    using C = te::ProjectItem::Category;

    switch (category)
    {
        case C::edit:      return "edit";
        case C::recorded:  return "recorded";
        case C::exports:   return "export";
        case C::imported:  return "imported";
        case C::rendered:  return "rendered";
        case C::frozen:    return "frozen";
        case C::video:     return "video";
        case C::none:      break;
    }

    return "none";
}

te::ProjectItem::Ptr dawsession::libraryAddItem (te::Project& library, const juce::File& file, const juce::String& name,
                                                 const juce::String& description)
{
    if (! file.existsAsFile())
        return {};

    // The type follows from the extension alone: mid and midi make a MIDI item, any other file a
    // wave item.
    const auto* type = file.hasFileExtension ("mid;midi") ? te::ProjectItem::midiItemType : te::ProjectItem::waveItemType;
    const auto itemName = name.isNotEmpty() ? name : file.getFileNameWithoutExtension();

    return library.createNewItem (file, type, itemName, description, te::ProjectItem::Category::imported, false);
}

juce::ReferenceCountedArray<te::ProjectItem> dawsession::librarySearch (te::Project& library, const juce::String& query)
{
    juce::ReferenceCountedArray<te::ProjectItem> found;
    auto search = te::ProjectManager::createSearchForKeywords (query);

    if (search == nullptr)
        return found;

    // An id the library cannot turn into an item is skipped, so the result holds no null pointers.
    for (auto id : library.searchFor (*search))
        if (auto item = library.getProjectItemForID (id))
            found.add (item);

    return found;
}

juce::String dawsession::libraryRemoveItem (te::Project& library, const juce::String& idText, te::Edit* openEdit)
{
    auto item = library.getProjectItemForID (te::ProjectItemID (idText));

    if (item == nullptr)
        return "no library item " + idText;

    if (item->isEdit())
        return juce::String::fromUTF8 ("that's an edit \xe2\x80\x94 use edit.delete, not library.remove");

    // The use is checked before anything is removed, and its text becomes part of the refusal.
    auto use = libraryItemUse (library, *item, openEdit);

    if (use.isNotEmpty())
        return "\"" + item->getName() + "\" is still played by " + use
                 + juce::String::fromUTF8 (" \xe2\x80\x94 removing it would leave that audio silent, with no undo. "
                                           "Delete the clips (and save) first.");

    library.removeProjectItem (item->getID(), false);
    library.save();
    return {};
}

namespace daw_library_detail
{
    static int countSourceNodes (const juce::ValueTree& node, const juce::String& idText)
    {
        // Every node counts whose "source" property is exactly the id, whatever its type, at any
        // depth of the tree.
        int count = node.getProperty ("source").toString() == idText ? 1 : 0;

        for (const auto& child : node)
            count += countSourceNodes (child, idText);

        return count;
    }

    static bool savedEditNames (const juce::File& editFile, const juce::String& idText)
    {
        if (! editFile.existsAsFile() || editFile.getSize() > largestEditExamined)
            return false;

        if ((size_t) idText.getNumBytesAsUTF8() <= longestIndexedId)
            return dawsession::sourcesNamedInSavedEdit (editFile).count (idText.toStdString()) > 0;

        // The surrounding quotes are part of the search, so an id that is only a piece of a longer
        // value does not match.
        return tracktion::engine::outsideFileText (editFile, tracktion::engine::OutsideTextLimits::editFile).contains ("\"" + idText + "\"");
    }
}

juce::String dawsession::libraryItemUse (te::Project& library, te::ProjectItem& item, te::Edit* openEdit)
{
    using namespace daw_library_detail;
    const auto idText = item.getID().toString();
    const int clips = openEdit != nullptr ? countSourceNodes (openEdit->state, idText) : 0;

    juce::StringArray editNames;

    // The open edit's own file is searched too if it is a library item, so clips deleted but not
    // yet saved still count as use.
    for (auto* other : library.getAllProjectItems())
        if (other->isEdit() && savedEditNames (other->getSourceFile(), idText))
            editNames.add ("\"" + other->getName() + "\"");

    juce::StringArray parts;

    if (clips > 0)
        parts.add (juce::String (clips) + (clips == 1 ? " clip in the open edit" : " clips in the open edit"));

    if (! editNames.isEmpty())
        parts.add (juce::String ("the saved ") + (editNames.size() == 1 ? "edit " : "edits ") + editNames.joinIntoString (", "));

    // Two clips and one saved edit give: 2 clips in the open edit and the saved edit "Song". No
    // use gives the empty text, which libraryRemoveItem takes as leave to remove.
    return parts.joinIntoString (" and ");
}

// The returned set belongs to the index. A later call for the same path clears and refills it once
// the file has changed, so a caller that needs it for longer must copy it.
const std::unordered_set<std::string>& dawsession::sourcesNamedInSavedEdit (const juce::File& editFile)
{
    using namespace daw_library_detail;
    auto& entry = savedEditIndex()[editFile.getFullPathName().toStdString()];
    const auto modified = editFile.getLastModificationTime().toMilliseconds();
    const auto size = editFile.getSize();

    // Time and size together decide whether the set is still good; while both match, the file is
    // not opened.
    if (entry.modified == modified && entry.size == size)
        return entry.candidates;

    entry.modified = modified;
    entry.size = size;
    entry.candidates.clear();
    ++savedEditIndexReads();

    juce::MemoryBlock bytes;

    if (editFile.loadFileAsData (bytes) && bytes.getSize() > 0)
        scanQuotedIds (static_cast<const char*> (bytes.getData()), bytes.getSize(), entry.candidates);

    return entry.candidates;
}

// Counts the times the index had to be refreshed, not the lookups: two calls for an unchanged file
// that exists add one.
juce::int64& dawsession::savedEditIndexReads()
{
    static juce::int64 reads = 0;
    return reads;
}
