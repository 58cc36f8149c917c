/*
 * Scans the user's preset folder into a listing, keeps the newest listing for the process, and
 * turns a typed name into a Ref and a Ref into a patch on a synth. A rebuild runs from scan()
 * through forEachEntry() and readFile() to publish(), either at once in refresh() or on a thread
 * in refreshSoon(), whose result returns to the message thread before it touches the shared
 * listing. find() and all() join that listing with the factory bank, so they know no user presets
 * until a rebuild has been published.
 */
#include "SynthPresets.h"

#include "SynthPatch.h"
#include "daw/app/SettingsPaths.h"
#include "engine/io/SafeParse.h"
#include "engine/io/OutsideText.h"

#include <cstring>
#include <atomic>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace te = tracktion::engine;

namespace vessompresets
{
namespace preset_store_detail
{
    const juce::String extension (".vessom");

    /** Tickets order the rebuilds of the listing: every rebuild draws one when it starts,
        and a finished scan replaces the listing only when its ticket is newer than the
        one the listing was built from. */
    std::atomic<juce::uint64>& ticketCounter()
    {
        static std::atomic<juce::uint64> counter { 0 };
        return counter;
    }

    // A plain integer is enough here, unlike the atomic counter: it is used beside the cached
    // listing on the message thread and not by the scanning thread.
    juce::uint64& publishedTicket()
    {
        static juce::uint64 ticket = 0;
        return ticket;
    }

    // Counting up before returning makes the first ticket 1, already newer than the initial
    // published 0. If a background scan holds ticket 1 and a refresh() then draws and publishes 2,
    // the late scan fails 1 > 2 and its listing is dropped.
    juce::uint64 drawTicket()     { return ++ticketCounter(); }

    // The ticket comparison is the caller's job. The cached object stays in place while its arrays
    // are replaced, so a reference to cached() survives this call but a reference to one of its
    // refs does not.
    void publish (Listing&& listing, juce::uint64 ticket)
    {
        auto& c = cached();
        c.refs = std::move (listing.refs);
        c.categories = std::move (listing.categories);
        c.unreadable = std::move (listing.unreadable);
        publishedTicket() = ticket;
        ++generation();
    }

    /** Reads a file to its end as juce::FileInputStream does (nothing when it does not open,
        what came before a failing read) into bytes, which are kept from file to file, and
        answers how many it read; two zero bytes follow them. */
    size_t readWholeFile (const juce::File& file, std::vector<char>& bytes)
    {
        constexpr size_t chunk = 64 * 1024, zeros = 2;
        size_t size = 0;

        if (const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC); fd >= 0)
        {
            for (;;)
            {
                // Keeps room for a full chunk plus the two zeros before each read. An empty buffer
                // grows to 65538 bytes and 65536 are asked for; if all arrive, it doubles to
                // 131076 and the next read may take 65538.
                if (bytes.size() < size + chunk + zeros)
                    bytes.resize (std::max (bytes.size() * 2, size + chunk + zeros));

                const auto got = ::read (fd, bytes.data() + size, bytes.size() - size - zeros);
                // Zero is the end of the file, a negative result a failure. A folder can be opened
                // for reading but not read, so it ends here with size 0.
                if (got <= 0)
                    break;
                size += (size_t) got;
            }

            ::close (fd);
        }

        // Matters when the open failed and the buffer is still empty. The zeros are written every
        // time because the reused buffer can hold bytes of an earlier, longer file.
        if (bytes.size() < size + zeros)
            bytes.resize (size + zeros);
        bytes[size] = bytes[size + 1] = 0;
        return size;
    }

    void readFile (const juce::File& file, const juce::String& category, Listing& listing, std::vector<char>& bytes)
    {
        Ref ref;

        // The listing found it a file: it is opened without asking again (a file gone
        // since, or a folder in its place, reads as nothing either way).
        const auto size = readWholeFile (file, bytes);

        // A file that is no preset is noted by its bare file name, without its category, and gets
        // no Ref, so find() and all() do not offer it.
        if (! readListingFields (bytes.data(), size, ref.description, ref.tags))
        {
            listing.unreadable.add (file.getFileName());
            return;
        }

        ref.user = true;
        ref.category = category;
        ref.name = file.getFileNameWithoutExtension();
        ref.file = file;
        listing.refs.add (std::move (ref));
    }

    /** Visits a folder's entries as juce::DirectoryIterator finds them, in the same order:
        the names the pattern matches ignoring case, without names of dots only, each a
        folder when stat says its mode has the folder bit (a name stat cannot follow is a
        file). A plain file or folder is told by the kind its entry carries, without asking
        stat, and nothing asks whether the entry is writable. The visit is given the name as
        the folder holds it, the entry and whether it is a folder. */
    template <typename Visit>
    void forEachEntry (const juce::File& folder, const char* pattern, Visit&& visit)
    {
        auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
        if (dir == nullptr)
            return;

        const auto path = juce::File::addTrailingSeparator (folder.getFullPathName());

        while (const auto* entry = ::readdir (dir))
        {
            if (::fnmatch (pattern, entry->d_name, FNM_CASEFOLD) != 0)
                continue;

            const auto name = tracktion::engine::textFromOutsideUtf8 (entry->d_name, std::strlen (entry->d_name));
            if (name.containsOnly ("."))
                continue;

            const auto fullPath = path + name;
            bool isFolder = entry->d_type == DT_DIR;

            // Symbolic links come here, as do entries of file systems that report no kind. stat
            // follows a link, so a link to a category folder counts as a folder.
            if (entry->d_type != DT_DIR && entry->d_type != DT_REG)
            {
                struct stat info;
                isFolder = ::stat (fullPath.toRawUTF8(), &info) == 0 && (info.st_mode & S_IFDIR) != 0;
            }

            // The raw name belongs to readdir, whose next call may overwrite it: a visitor uses it
            // before returning and does not keep the pointer.
            visit (entry->d_name, juce::File (fullPath), isFolder);
        }

        ::closedir (dir);
    }

    void readFolder (const juce::File& folder, const juce::String& category, Listing& listing, std::vector<char>& bytes)
    {
        const auto pattern = "*" + extension;
        forEachEntry (folder, pattern.toRawUTF8(), [&] (const char*, const juce::File& file, bool isFolder)
        {
            // Folders inside a category are passed over, so presets are found at most one level
            // below the root. refForFile() draws the same line.
            if (! isFolder)
                readFile (file, category, listing, bytes);
        });
    }

    juce::String noun (bool isCategory)      { return isCategory ? "a category" : "a preset"; }
}

using namespace preset_store_detail;

// A user preset "Deep" in BASS gives "BASS/Deep", while a factory preset gives its name alone even
// though it has a category. find() compares typed text with this form when the text contains a
// slash.
juce::String Ref::id() const
{
    return user && category.isNotEmpty() ? category + "/" + name : name;
}

juce::String Ref::stamp() const
{
    // Tested first because refForFile() sets user on loose files too, and they would otherwise be
    // stamped "user:".
    if (looseFile)
        return "file:" + name;
    return juce::String (user ? "user:" : "factory:") + id();
}

const juce::StringArray& defaultCategories()
{
    static const juce::StringArray names { "BASS", "KEYS", "LEAD", "PAD", "PLUCK", "DRUMS", "FX" };
    return names;
}

// Worked out on each call and not kept here, so the answer can differ between the start and the
// end of a background scan; refreshSoon() compares the two.
juce::File userRoot()
{
    const auto music = dawpaths::musicFolder().getChildFile ("Quorvel").getChildFile ("Presets").getChildFile ("VESSOM");
    return dawpaths::fromEnvironment ("QUORVEL_PRESETS_DIR", music);
}

// The result is stored in out even when the answer is false. Both the text's top level and its
// "patch" must be objects, so a number or a list as the patch is refused.
bool parse (const juce::String& text, juce::var& out)
{
    out = tracktion::engine::safeParseJson (text);
    return out.getDynamicObject() != nullptr && out["patch"].getDynamicObject() != nullptr;
}

// Works on its own Listing and leaves the cached one alone, which lets a background thread run it.
// A missing root gives the default categories and no presets.
Listing scan (const juce::File& root)
{
    Listing listing;
    listing.categories = defaultCategories();

    if (! root.isDirectory())
        return listing;

    // One pass over the root reads its preset files and finds its folders, whose presets
    // follow in the order the folders were found.
    std::vector<char> bytes;
    juce::Array<juce::File> folders;
    const auto pattern = "*" + extension;

    forEachEntry (root, "*", [&] (const char* name, const juce::File& file, bool isFolder)
    {
        if (isFolder)
            folders.add (file);
        else if (::fnmatch (pattern.toRawUTF8(), name, FNM_CASEFOLD) == 0)
            readFile (file, {}, listing, bytes);
    });

    for (const auto& folder : folders)
    {
        const auto name = folder.getFileName();
        if (name.startsWith ("."))
            continue;
        // The comparison ignores case, so a folder "bass" adds no second entry beside "BASS"; its
        // presets still carry the category as the folder spells it.
        if (! listing.categories.contains (name, true))
            listing.categories.add (name);
        readFolder (folder, name, listing, bytes);
    }

    // Presets directly in the root come first, then categories and names by letter ignoring case:
    // PAD/air, Zed and BASS/deep become Zed, BASS/deep, PAD/air.
    std::sort (listing.refs.begin(), listing.refs.end(), [] (const Ref& a, const Ref& b)
    {
        if (a.category.isEmpty() != b.category.isEmpty())
            return a.category.isEmpty();
        if (auto c = a.category.compareIgnoreCase (b.category); c != 0)
            return c < 0;
        return a.name.compareIgnoreCase (b.name) < 0;
    });

    return listing;
}

Listing& cached()
{
    static Listing listing;
    return listing;
}

namespace
{
    juce::uint32& arrivedScans()
    {
        static juce::uint32 counter = 0;
        return counter;
    }
}

juce::uint32 scansArrived()
{
    return arrivedScans();
}

juce::uint32& generation()
{
    static juce::uint32 counter = 0;
    return counter;
}

void refresh()
{
    const auto ticket = drawTicket();
    auto listing = scan (userRoot());
    if (ticket > publishedTicket())
        publish (std::move (listing), ticket);
}

// The root and the ticket are taken before the thread starts, so the order of requests counts and
// not the order in which scans finish. The shared pointer lets the posted call be copied without
// copying the listing.
void refreshSoon (std::function<void()> done)
{
    const auto root = userRoot();
    const auto ticket = drawTicket();

    // The store is process-wide and outlives every scan, so the posted call needs no
    // weak reference of its own: it carries its listing and checks the root it was for.
    juce::Thread::launch ([root, ticket, done]
    {
        auto listing = std::make_shared<Listing> (scan (root));
        juce::MessageManager::callAsync ([listing, root, ticket, done]
        {
            ++arrivedScans();

            // A scan of a root that is no longer current is dropped and done is not called. A scan
            // that merely lost to a newer ticket still calls done, since the cached listing is
            // then at least as new.
            if (userRoot() != root)
                return;
            if (ticket > publishedTicket())
                publish (std::move (*listing), ticket);
            if (done)
                done();
        });
    });
}

// Factory presets come first, in bank order, then the user's as sorted by scan(). The refs are
// copies, so they outlast the next publish(). A factory note is passed on only with a kind;
// otherwise it is 0.
juce::Array<Ref> all()
{
    juce::Array<Ref> refs;
    for (auto& f : factory())
    {
        Ref r;
        r.name = f.name;
        r.category = f.category;
        r.description = f.description;
        r.kind = f.kind;
        r.tags = tagsOf (f);
        r.note = r.kind.isNotEmpty() ? f.note : 0;
        refs.add (r);
    }
    refs.addArray (cached().refs);
    return refs;
}

// Matching ignores case and reads the cached listing, not the disk. On success error is left
// untouched, so it must be empty beforehand if the caller tests it afterwards.
Ref find (const juce::String& typed, juce::String& error)
{
    const auto text = typed.trim();
    if (text.isEmpty())
    {
        error = "a preset needs a name";
        return {};
    }

    const bool withCategory = text.containsChar ('/');
    // A bare name goes to the factory bank first. The Ref made here has only name and category,
    // which is enough for id(), stamp() and patchOf().
    if (! withCategory)
        if (auto i = factoryIndex (text); i >= 0)
        {
            Ref r;
            r.name = factory()[(size_t) i].name;
            r.category = factory()[(size_t) i].category;
            return r;
        }

    juce::Array<Ref> matches;
    for (auto& r : cached().refs)
        if (withCategory ? r.id().equalsIgnoreCase (text) : r.name.equalsIgnoreCase (text))
            matches.add (r);

    if (matches.size() == 1)
        return matches.getFirst();

    // With BASS/Deep and PAD/Deep on the disk, "deep" matches both, and the error lists their ids
    // so that one can be typed in full.
    if (matches.size() > 1)
    {
        juce::StringArray ids;
        for (auto& m : matches)
            ids.add (m.id());
        error = "several presets are called '" + text + "': " + ids.joinIntoString (", ");
        return {};
    }

    // User presets fill the 40 places before factory ones. With 5 user and 60 factory presets the
    // text names all 5, then 35 of the bank, and gives 65 as the total.
    const auto everything = all();
    juce::StringArray ids;
    for (auto& r : everything)
        if (r.user && ids.size() < 40)
            ids.add (r.id());
    for (auto& r : everything)
        if (! r.user && ids.size() < 40)
            ids.add (r.id());

    error = "no preset '" + text + "' (presets: " + ids.joinIntoString (", ");
    if (everything.size() > 40)
        error << ", ... " << everything.size() << " in all: instrument.preset_list";
    error << ")";
    return {};
}

// A user preset is read from its file again on each call, so edits made since the scan count. Only
// this branch fills whole; a factory preset leaves it as it was.
juce::var patchOf (const Ref& ref, juce::String& error, juce::var* whole)
{
    if (ref.user)
    {
        if (! ref.file.existsAsFile())
        {
            error = "'" + ref.id() + "' is no longer on the disk";
            return {};
        }

        juce::var parsed;
        if (! parse (tracktion::engine::outsideFileText (ref.file, tracktion::engine::OutsideTextLimits::settingsFile), parsed))
        {
            error = "'" + ref.file.getFileName() + "' is not a VESSOM preset";
            return {};
        }

        if (whole != nullptr)
            *whole = parsed;
        return parsed["patch"];
    }

    const auto i = factoryIndex (ref.name);
    if (i < 0)
    {
        error = "no factory preset '" + ref.name + "'";
        return {};
    }
    return factoryPatch (factory()[(size_t) i]);
}

juce::String apply (te::FourOscPlugin& synth, const Ref& ref, juce::UndoManager* undo, juce::StringArray* skipped)
{
    juce::String error;
    const auto patch = patchOf (ref, error);
    if (error.isNotEmpty())
        return error;

    dawsession::SynthPatchWrite write;
    write.reset = true;
    write.strict = ! ref.user;
    write.apply = false;
    write.unknownKnobs = skipped;

    // The first pass runs with apply off, and a problem it reports ends the call before the pass
    // with apply on and before the stamp. Factory patches are checked strictly, user files are
    // not.
    if (auto problem = dawsession::synthApplyPatch (synth, patch, undo, write, nullptr); problem.isNotEmpty())
        return "'" + ref.id() + "': " + problem;

    write.apply = true;
    dawsession::synthApplyPatch (synth, patch, undo, write, nullptr);
    dawsession::synthStampPreset (synth, ref.name, ref.stamp(), undo);
    return {};
}

// Splits what Ref::stamp() joined, at the first colon: "user:BASS/Deep" gives bank "user" and ref
// "BASS/Deep". A synth without a stamped name is reported as "INIT", without bank or ref.
juce::var stampVar (te::FourOscPlugin& synth)
{
    auto* o = new juce::DynamicObject();
    const auto name = synth.state.getProperty (dawsession::synthstamp::name);
    o->setProperty ("name", name.isVoid() ? juce::String ("INIT") : name.toString());

    const auto ref = synth.state[dawsession::synthstamp::ref].toString();
    if (ref.isNotEmpty())
    {
        o->setProperty ("ref", ref.fromFirstOccurrenceOf (":", false, false));
        o->setProperty ("bank", ref.upToFirstOccurrenceOf (":", false, false));
    }

    o->setProperty ("edited", dawsession::synthPatchEdited (synth));
    return juce::var (o);
}

juce::var rowVar (const Ref& ref)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("preset", ref.id());
    o->setProperty ("bank", ref.user ? "user" : "factory");
    if (ref.category.isNotEmpty())
        o->setProperty ("category", ref.category);
    o->setProperty ("name", ref.name);
    if (ref.description.isNotEmpty())
        o->setProperty ("description", ref.description);
    if (ref.kind.isNotEmpty())
        o->setProperty ("kind", ref.kind);
    if (ref.note > 0)
        o->setProperty ("note", ref.note);
    if (! ref.tags.isEmpty())
    {
        juce::Array<juce::var> tags;
        for (auto& t : ref.tags)
            tags.add (t);
        o->setProperty ("tags", tags);
    }
    return juce::var (o);
}

// Judges the trimmed name, as folderFor() and fileFor() trim it again. A slash would break the
// "category/name" form of an id, and the ban on a leading dot also rules out "..".
juce::String nameProblem (const juce::String& given, bool isCategory)
{
    const auto name = given.trim();
    const int limit = isCategory ? 24 : 48;

    if (name.isEmpty())
        return noun (isCategory) + " needs a name";
    if (name.length() > limit)
        return noun (isCategory) + "'s name is at most " + juce::String (limit) + " characters";
    if (name.startsWith (".") || name.containsAnyOf ("/\\:*?#,;^|<>@\""))
        return noun (isCategory) + "'s name is a file name: no / \\ : * ? \" < > | and no leading dot";
    // find() gives a bare name to the factory bank first, so a user preset of the same name could
    // not be reached by name alone.
    if (! isCategory && factoryIndex (name) >= 0)
        return "'" + name + "' is a factory preset's name";
    if (isCategory && (name.equalsIgnoreCase ("factory") || name.equalsIgnoreCase ("user")))
        return "'" + name + "' is a bank's name";
    return {};
}

// Only picks a path and creates nothing. An existing folder wins in its own spelling; without one,
// "bass" becomes the default "BASS" and an unknown category keeps the spelling given.
juce::File folderFor (const juce::String& category)
{
    const auto root = userRoot();
    const auto trimmed = category.trim();
    if (trimmed.isEmpty())
        return root;

    if (root.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
            if (entry.getFile().getFileName().equalsIgnoreCase (trimmed))
                return entry.getFile();

    const auto i = defaultCategories().indexOf (trimmed, true);
    return root.getChildFile (i >= 0 ? defaultCategories()[i] : trimmed);
}

juce::File fileFor (const juce::String& category, const juce::String& name)
{
    const auto folder = folderFor (category);
    const auto trimmed = name.trim();

    // On a case-sensitive disk a folder can hold names differing only in letter case:
    // the exact name wins over one equal ignoring case.
    if (folder.isDirectory())
    {
        const auto exact = folder.getChildFile (trimmed + extension);
        if (exact.existsAsFile())
            return exact;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + extension, juce::File::findFiles))
            if (entry.getFile().getFileNameWithoutExtension().equalsIgnoreCase (trimmed))
                return entry.getFile();
    }

    // Nothing matched, so this path names a file that does not exist yet; callers must check
    // before reading it.
    return folder.getChildFile (trimmed + extension);
}

// Built from the path alone: the file is not opened, so description and tags stay empty. A file in
// the root has no category, one in a folder of the root takes that folder's name, and anything
// else is loose.
Ref refForFile (const juce::File& file)
{
    Ref r;
    r.user = true;
    r.file = file;
    r.name = file.getFileNameWithoutExtension();

    const auto root = userRoot();
    const auto folder = file.getParentDirectory();
    if (folder == root)
        return r;
    if (folder.getParentDirectory() == root)
        r.category = folder.getFileName();
    else
        r.looseFile = true;
    return r;
}

juce::String addCategory (const juce::String& name)
{
    if (auto problem = nameProblem (name, true); problem.isNotEmpty())
        return problem;

    // An existing folder counts as success, so adding a category twice is no error. The rebuild
    // that follows is the immediate one, so the listing is up to date on return.
    if (! folderFor (name).createDirectory())
        return "could not make the folder for " + name.trim();

    refresh();
    return {};
}
}
