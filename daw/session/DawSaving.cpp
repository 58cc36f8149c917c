/*
 * Keeps the files that stand beside a project: copies of freeze renders, the brain session's saved
 * copy with its co-edit lists, the pending renames, and the brain folder of a duplicated project.
 * Queued co-edits become list entries in coeditEntries, may wait in the owed file, and are joined
 * to the saved list by markSessionSaved. The state lives in those folders, not in memory, so each
 * call reads what it needs from disk. The undo limits are also set here, from the live
 * preferences.
 */
#include "DawSaving.h"
#include "DawRecovery.h"
#include "daw/session/DawRoutingRead.h"

#include "daw/app/Prefs.h"
#include "daw/app/WholeFile.h"

#include "engine/graph/TrackFreeze.h"
#include "engine/model/AudioTrack.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

#include <set>

namespace te = tracktion::engine;

namespace dawsaving_detail
{
    /** The valid entries of a co-edit list file; nothing when it is missing or not an array. */
    static juce::Array<juce::var> validEntriesOf (const juce::File& file)
    {
        juce::Array<juce::var> entries;

        if (! file.existsAsFile())
            return entries;

        // Text that does not parse gives no array and so an empty list; entries of an unknown
        // shape are dropped one by one and the rest kept.
        const auto parsed = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile));

        if (auto* list = parsed.getArray())
            for (const auto& entry : *list)
                if (dawsession::isCoeditEntry (entry))
                    entries.add (entry);

        return entries;
    }

    static bool writeJson (const juce::File& file, const juce::Array<juce::var>& list)
    {
        return wholefile::write (file, tracktion::engine::json::toString (juce::var (list), true, 15), "\r\n");
    }

    /** The engine's name for a track's own freeze render. */
    static juce::String freezeFileNameOf (const te::Track& track)
    {
        return "trackFreeze_" + track.itemID.toString() + ".freeze";
    }

    static bool isEmptyDirectory (const juce::File& folder)
    {
        // Hidden entries count: a folder is only removed when it holds nothing at all.
        return folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
    }
}

juce::File dawsession::frozenKeepDir (const juce::File& projectFolder, te::ProjectItemID id)
{
    // Each edit has its own folder under ".frozen", named by its item id, so edits sharing a
    // project folder do not prune each other's renders.
    return projectFolder.getChildFile (".frozen").getChildFile (juce::String (id.getItemID()));
}

void dawsession::copyKeptFreezeFiles (const juce::File& projectFolder, te::ProjectItemID source, te::ProjectItemID copy)
{
    const auto from = frozenKeepDir (projectFolder, source), to = frozenKeepDir (projectFolder, copy);

    // Equal ids would copy the folder onto itself.
    if (projectFolder.isDirectory() && from.isDirectory() && from != to)
        from.copyDirectoryTo (to);
}

// Works in two passes: copies the renders that frozen tracks still use from the edit's temporary
// folder, then deletes every kept render the first pass did not name. With nothing frozen the
// first pass is skipped and the second clears the folder.
void dawsession::keepFreezeFiles (te::Edit& edit, const juce::File& projectFolder)
{
    if (projectFolder == juce::File() || ! projectFolder.isDirectory())
        return;

    const auto kept = frozenKeepDir (projectFolder, edit.getProjectItemID());
    const auto source = edit.getTempDirectory (false);

    std::set<juce::String> ownRenders;
    bool anyGroupFreeze = false;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->isFrozen (te::FreezeType::individualFreeze))
        {
            ownRenders.insert (dawsaving_detail::freezeFileNameOf (*track));
            ownRenders.insert (te::track_freeze::getPreFaderFreezeFile (*track).getFileName());
        }

        anyGroupFreeze = anyGroupFreeze || track->isFrozen (te::FreezeType::groupFreeze);
    }

    juce::StringArray keptNames;

    if ((! ownRenders.empty() || anyGroupFreeze) && source.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*.freeze", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto name = file.getFileName();
            // A file with the per-track prefix is wanted only when an individually frozen track
            // claims its name; any other freeze file is wanted as soon as one track is group
            // frozen.
            const bool wanted = name.startsWith ("trackFreeze_") ? ownRenders.count (name) > 0 : anyGroupFreeze;

            if (! wanted)
                continue;

            // Noted before the copy is looked at, so a copy that is already current is not deleted
            // by the pruning below.
            keptNames.add (name);
            const auto copy = kept.getChildFile (name);

            // Same size and no older than the render means the copy is current, which spares
            // rewriting large audio files on each call.
            if (copy.existsAsFile() && copy.getSize() == file.getSize()
                 && copy.getLastModificationTime() >= file.getLastModificationTime())
                continue;

            // A failed copy only means the track renders again after a restart.
            kept.createDirectory();
            file.copyFileTo (copy);
        }
    }

    if (! kept.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (kept, false, "*.freeze", juce::File::findFiles))
        if (! keptNames.contains (entry.getFile().getFileName()))
            entry.getFile().deleteFile();

    // The edit's folder has to go first, as ".frozen" can only become empty after it.
    if (dawsaving_detail::isEmptyDirectory (kept))
        kept.deleteFile();

    const auto frozen = projectFolder.getChildFile (".frozen");

    if (dawsaving_detail::isEmptyDirectory (frozen))
        frozen.deleteFile();
}

namespace dawsaving_detail
{
    /** A queued co-edit as it travels: a routing change as its object, any other as its URL. */
    static juce::var wireEntry (const juce::String& queued)
    {
        const auto change = dawsession::routingChangeOf (queued);
        return change.isObject() ? change : juce::var (queued);
    }
}

// Splits the queue by the batches already sent, oldest first. With a queue of a, b, c, d and one
// sent batch 7 of count 2, the result is an object with batch 7 and urls [a, b], then c and d as
// loose entries.
juce::Array<juce::var> dawsession::coeditEntries (const juce::StringArray& queue, const std::vector<CoeditSent>& sent)
{
    juce::Array<juce::var> entries;
    int cursor = 0;

    for (const auto& batch : sent)
    {
        if (batch.count <= 0)
            continue;

        juce::Array<juce::var> urls;

        // A count larger than what remains takes only the rest of the queue; a batch that finds
        // nothing left is skipped below.
        for (int taken = 0; taken < batch.count && cursor < queue.size(); ++taken)
            urls.add (dawsaving_detail::wireEntry (queue[cursor++]));

        if (urls.isEmpty())
            continue;

        auto* object = new juce::DynamicObject();
        object->setProperty ("batch", batch.batch);
        object->setProperty ("urls", urls);
        entries.add (juce::var (object));
    }

    for (; cursor < queue.size(); ++cursor)
        entries.add (dawsaving_detail::wireEntry (queue[cursor]));

    return entries;
}

bool dawsession::isCoeditEntry (const juce::var& entry)
{
    if (entry.isString())
        return true;

    // An object is valid either as a sent batch, with its "urls" array, or as a single routing
    // change, with its "change" text.
    if (auto* object = entry.getDynamicObject())
        return object->getProperty ("urls").isArray() || object->getProperty ("change").isString();

    return false;
}

bool dawsession::markSessionSaved (const juce::File& brainFolder, const juce::Array<juce::var>& owedNow)
{
    brainFolder.getChildFile ("session.discard").deleteFile();

    const auto session = brainFolder.getChildFile ("session.json");
    juce::MemoryBlock bytes;

    // A missing, unreadable or empty session ends here, before the earlier saved copy is touched.
    if (! session.existsAsFile() || ! session.loadFileAsData (bytes) || bytes.getSize() == 0)
        return false;

    if (! wholefile::writeData (brainFolder.getChildFile ("session.saved.json"), bytes.getData(), bytes.getSize()))
        return false;

    // Parked co-edits go ahead of the current ones, which keeps the list in the order they were
    // made.
    auto list = dawsaving_detail::validEntriesOf (brainFolder.getChildFile ("session.owed.coedits.json"));
    list.addArray (owedNow);
    return dawsaving_detail::writeJson (brainFolder.getChildFile ("session.saved.coedits.json"), list);
}

bool dawsession::parkOwedCoedits (const juce::File& brainFolder, const juce::Array<juce::var>& entries)
{
    // Having nothing to park is a success, even when the brain folder does not exist.
    if (entries.isEmpty())
        return true;

    if (! brainFolder.isDirectory())
        return false;

    const auto file = brainFolder.getChildFile ("session.owed.coedits.json");
    // Adds to what is already parked instead of replacing it, so repeated calls pile up in order.
    auto list = dawsaving_detail::validEntriesOf (file);
    list.addArray (entries);
    return dawsaving_detail::writeJson (file, list);
}

void dawsession::parkPendingRenames (const juce::File& brainFolder, const juce::StringArray& renames)
{
    const auto file = brainFolder.getChildFile ("pending-renames.json");

    // An empty list removes the file, so renames from an earlier call do not linger.
    if (renames.isEmpty())
    {
        file.deleteFile();
        return;
    }

    juce::Array<juce::var> pairs;

    for (const auto& rename : renames)
    {
        // Each rename is two names parted by a line break: "a\nb" becomes the pair ["a", "b"].
        // Text with fewer than two parts is skipped.
        const auto parts = juce::StringArray::fromTokens (rename, "\n", {});

        if (parts.size() >= 2)
            pairs.add (juce::Array<juce::var> { parts[0], parts[1] });
    }

    // Not reported: the renames are only lost to the brain, never to the edit.
    brainFolder.createDirectory();
    dawsaving_detail::writeJson (file, pairs);
}

bool dawsession::seedDuplicateBrain (const juce::File& sourceBrain, const juce::File& copyBrain,
                                     const juce::Array<juce::var>& sessionRows, juce::String& error,
                                     const juce::StringArray& pendingRenames)
{
    // A copy that already has a session.json counts as seeded and is left alone, which makes a
    // second call harmless.
    if (sourceBrain == copyBrain || ! sourceBrain.isDirectory() || copyBrain.getChildFile ("session.json").exists())
        return true;

    const auto session = sourceBrain.getChildFile ("session.json");
    const bool hasSession = session.existsAsFile();
    juce::StringArray names;

    // The stems the session names, as plain file names inside the folder; else every .wav there.
    const auto stems = hasSession ? tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (session, tracktion::engine::OutsideTextLimits::settingsFile))["stems"] : juce::var();

    if (auto* object = stems.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto path = property.value["path"].toString();

            // Takes "kick.wav" but passes over "sub/kick.wav" and names that begin with a dot.
            if (path.isNotEmpty() && ! path.containsAnyOf ("/\\") && ! path.startsWithChar ('.'))
                names.addIfNotAlreadyThere (path);
        }
    }
    else
    {
        // Also reached when a session exists but its "stems" is not an object.
        for (const auto& f : sourceBrain.findChildFiles (juce::File::findFiles, false, "*.wav"))
            names.add (f.getFileName());
    }

    if (names.isEmpty() && ! hasSession)
        return true;

    if (! copyBrain.createDirectory().wasOk())
    {
        error = "could not make " + copyBrain.getFullPathName();
        return false;
    }

    for (const auto& name : names)
    {
        const auto from = sourceBrain.getChildFile (name), to = copyBrain.getChildFile (name);

        // A stem missing from the source is no error, and a file already in the copy is not
        // overwritten, so a call after a failed one carries on with what is left.
        if (from.existsAsFile() && ! to.exists() && ! from.copyFileTo (to))
        {
            error = "could not copy " + name;
            return false;
        }
    }

    if (hasSession)
    {
        // Copied after the stems because its presence marks the folder as seeded; put first, a
        // failed stem copy would never be tried again.
        if (! session.copyFileTo (copyBrain.getChildFile ("session.json")))
        {
            error = "could not copy the session";
            return false;
        }

        // declineUnsavedSession runs only once the saved copy and its co-edit list are written.
        if (! sessionRows.isEmpty() && markSessionSaved (copyBrain, sessionRows))
            declineUnsavedSession (copyBrain);
    }

    // Stands outside the session branch, so the renames are parked for a folder with stems alone
    // too.
    if (! pendingRenames.isEmpty())
        parkPendingRenames (copyBrain, pendingRenames);

    return true;
}

void dawsession::applyUndoPrefs (te::Edit& edit)
{
    // Zero or less means no limit; 50 keeps the last 50 transactions, whatever their size.
    const int kept = dawprefs::live().undoTransactions;
    constexpr int unlimited = std::numeric_limits<int>::max();

    // A unit budget of 1 leaves exactly the minimum number of transactions standing.
    if (kept <= 0)
        edit.getUndoManager().setMaxNumberOfStoredUnits (unlimited, unlimited);
    else
        edit.getUndoManager().setMaxNumberOfStoredUnits (1, kept);
}
