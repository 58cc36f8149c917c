/*
 * Turns leftover temporary versions and rescued edits into snapshots in the project folder, and
 * later puts a chosen one in its edit's place. gatherRecoveryAtOpen runs the intake: temporary
 * versions are stashed, rescued records adopted, then the folder is listed. recoverySnapshots,
 * recoveryTargetOf and the text functions serve the question to the user, and
 * adoptRecoverySnapshot carries out the recovery. Nothing is held in memory between calls: a
 * snapshot's file name tells which edit it belongs to and its modification time gives its order
 * and age, so both must survive a move or copy.
 */
#include "DawRecovery.h"
#include "DawOpening.h"

#include "daw/app/RescueSave.h"
#include "daw/app/WholeFile.h"

#include "engine/model/EditFileOperations.h"
#include "engine/io/SafeParse.h"
#include "engine/io/OutsideText.h"

namespace daw_recovery_detail
{
    static constexpr const char* snapshotPrefix = ".quorvel-recovery-";
    static constexpr const char* editExtension = ".tracktionedit";
    // Gives 15 characters whose text order is time order; pruneBeforeRecoveryCopies cuts names at
    // that width, so the two must change together.
    static constexpr const char* stampFormat = "%Y%m%d-%H%M%S";

    /** "@" and the edit's name for any edit but the main one, whose part is empty. */
    static juce::String editNamePart (const juce::String& editBaseName)
    {
        // recoveryTargetOf reads this back: "drums" gives "@drums", and a name without "@" leads
        // to the main edit again.
        return editBaseName == "session" ? juce::String() : "@" + editBaseName;
    }

    /** head + stamp + tail in the folder, with "-2", "-3" … after the stamp while taken. */
    static juce::File freeStampedFile (const juce::File& folder, const juce::String& head, const juce::String& stamp,
                                       const juce::String& tail)
    {
        auto file = folder.getChildFile (head + stamp + tail);

        // The plain name counts as the first, so the counter starts at 2.
        for (int n = 2; file.exists(); ++n)
            file = folder.getChildFile (head + stamp + "-" + juce::String (n) + tail);

        return file;
    }

    /** As freeStampedFile, but past the highest counter already there for the stamp, so that
        a name freed by pruning is never given again (the counter orders the kept files). */
    static juce::File nextStampedFile (const juce::File& folder, const juce::String& head, const juce::String& stamp,
                                       const juce::String& tail)
    {
        const auto base = folder.getChildFile (head + stamp + tail);
        // 0 means the stamp is unused and the plain name is free; the plain file itself counts as
        // 1.
        int highest = base.exists() ? 1 : 0;

        // With the plain name and "-2" pruned and "-3" still there, highest is 3 and the new file
        // gets "-4", where freeStampedFile would hand out the plain name again.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, head + stamp + "-*" + tail))
            highest = std::max (highest, f.getFileName().fromFirstOccurrenceOf (head + stamp + "-", false, false)
                                                        .upToLastOccurrenceOf (tail, false, false).getIntValue());

        return highest == 0 ? base : folder.getChildFile (head + stamp + "-" + juce::String (highest + 1) + tail);
    }

    // The counter lands between stamp and edit name, as in STAMP-2@drums, so the part after "@"
    // stays the bare edit name.
    static juce::File freeSnapshotFile (const juce::File& folder, const juce::Time& time, const juce::String& editBaseName)
    {
        return freeStampedFile (folder, snapshotPrefix, time.formatted (stampFormat),
                                editNamePart (editBaseName) + editExtension);
    }

    // Lists the folder itself, not its subfolders. The array is complete before it is returned, so
    // callers can delete or move the files while looping over it.
    static juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& wildcard)
    {
        juce::Array<juce::File> files;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, wildcard, juce::File::findFiles))
            files.add (entry.getFile());

        return files;
    }

    /** The base name of a record's edit: no folder, no extension, "session" when empty. */
    static juce::String recordEditBase (const juce::var& record)
    {
        // "takes/drums.tracktionedit" gives "drums". A name without "/" passes through whole, and
        // one without a dot keeps all of its text.
        auto edit = record.hasProperty ("edit") ? record["edit"].toString() : juce::String ("session.tracktionedit");
        auto name = edit.fromLastOccurrenceOf ("/", false, false);
        auto dot = name.lastIndexOfChar ('.');
        auto base = dot >= 0 ? name.substring (0, dot) : name;
        return base.isEmpty() ? juce::String ("session") : base;
    }

    /** Whether a rescued record names this project: by its path, or by the volume and the
        path on it when the drive is now mounted somewhere else. */
    struct RecordMatcher
    {
        const juce::File& folder;
        const dawsession::VolumeLookup& lookup;
        // Set before the lookup runs, so one pass asks at most once, even when the answer is
        // empty.
        bool asked = false;
        std::pair<juce::String, juce::String> where;

        bool belongs (const juce::var& record)
        {
            if (record["project"].toString() == folder.getFullPathName())
                return true;

            auto uuid = record["volume_uuid"].toString();

            // A lookup that was not made leaves `where` empty, and a record without a volume would
            // then match it; this return prevents that.
            if (uuid.isEmpty())
                return false;

            if (! asked)
            {
                asked = true;

                if (lookup != nullptr)
                    where = lookup (folder);
            }

            return uuid == where.first && record["path_on_volume"].toString() == where.second;
        }
    };

    /** One rescued record; true when it became a snapshot. */
    static bool adoptRecord (const juce::File& folder, const juce::File& record, RecordMatcher& matcher)
    {
        auto json = tracktion::engine::safeParseJson (tracktion::engine::outsideFileText (record, tracktion::engine::OutsideTextLimits::settingsFile));

        // Records of other projects stay where they are, for the pass that runs when their own
        // project opens.
        if (! json.isObject() || ! matcher.belongs (json))
            return false;

        // The rescued edit lies beside its record under the same base name; a record whose edit is
        // gone has nothing left to offer and is removed.
        auto rescued = record.withFileExtension ("tracktionedit");

        if (! rescued.existsAsFile())
        {
            record.deleteFile();
            return false;
        }

        // Read before the copy, because the snapshot is both named by this time and given it as
        // its modification time.
        const auto saved = rescued.getLastModificationTime();
        const auto base = recordEditBase (json);
        auto editFile = folder.getChildFile (base + editExtension);

        // A rescue older than the last save holds nothing the save does not.
        if (editFile.existsAsFile() && editFile.getLastModificationTime() > saved)
        {
            rescued.deleteFile();
            record.deleteFile();
            return false;
        }

        auto snapshot = freeSnapshotFile (folder, saved, base);

        // Both rescued files stay after a failed copy, so a later pass can try again.
        if (! rescued.copyFileTo (snapshot))
            return false;

        // recoverySnapshots sorts by this time, and the age text and the comparison with the save
        // read it; the time of the copy would make an old rescue look new.
        snapshot.setLastModificationTime (saved);
        // The edit goes before its record: a stop between the two leaves a record without an edit,
        // which the next pass clears away.
        rescued.deleteFile();
        record.deleteFile();
        return true;
    }
}

//==============================================================================
juce::File dawsession::stashRecoveryTemp (const juce::File& editFile)
{
    using namespace daw_recovery_detail;
    // An empty File is the answer when there is nothing to stash, and also when the move fails.
    auto temp = tracktion::engine::EditFileOperations::getTempVersionOfEditFile (editFile);

    if (! temp.existsAsFile())
        return {};

    // A temporary version that equals the saved edit holds nothing to recover.
    if (editFile.existsAsFile() && temp.getSize() == editFile.getSize() && temp.hasIdenticalContentTo (editFile))
    {
        temp.deleteFile();
        return {};
    }

    auto snapshot = freeSnapshotFile (editFile.getParentDirectory(), juce::Time::getCurrentTime(),
                                      editFile.getFileNameWithoutExtension());

    return temp.moveFileTo (snapshot) ? snapshot : juce::File();
}

int dawsession::stashAllRecoveryTemps (const juce::File& projectFolder)
{
    using namespace daw_recovery_detail;
    int stashed = 0;

    for (auto& temp : filesIn (projectFolder, ".tmp_*"))
    {
        auto editName = temp.getFileName().fromFirstOccurrenceOf (".tmp_", false, false);

        if (editName.isEmpty())
            continue;

        auto editFile = projectFolder.getChildFile (editName + editExtension);

        // The name found by the wildcard is turned into an edit and back into its temporary path;
        // a file that does not come out as itself is left alone.
        if (tracktion::engine::EditFileOperations::getTempVersionOfEditFile (editFile) == temp
            && stashRecoveryTemp (editFile) != juce::File())
            ++stashed;
    }

    return stashed;
}

int dawsession::adoptRescuedSnapshots (const juce::File& projectFolder)
{
    return adoptRescuedSnapshotsFrom (projectFolder, rescuesave::rescuedFolder(), rescuesave::whereOnItsVolume);
}

int dawsession::adoptRescuedSnapshotsFrom (const juce::File& projectFolder, const juce::File& rescuedFolder,
                                           const VolumeLookup& whereOnItsVolume)
{
    using namespace daw_recovery_detail;

    // A rescue write that never finished holds a partial edit.
    for (auto& unfinished : filesIn (projectFolder, ".quorvel-rescue-writing-*"))
        unfinished.deleteFile();

    // Comes after the clean-up above, so partial writes in the project folder go even when there
    // is no rescued folder.
    if (! rescuedFolder.isDirectory())
        return 0;

    RecordMatcher matcher { projectFolder, whereOnItsVolume };
    int adopted = 0;

    for (auto& record : filesIn (rescuedFolder, "*.json"))
        adopted += adoptRecord (projectFolder, record, matcher) ? 1 : 0;

    return adopted;
}

juce::Array<juce::File> dawsession::recoverySnapshots (const juce::File& projectFolder)
{
    using namespace daw_recovery_detail;
    // The wildcard ends in the edit extension, which leaves out snapshots renamed to ".corrupt".
    auto snapshots = filesIn (projectFolder, juce::String (snapshotPrefix) + "*" + editExtension);

    struct Order
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            auto ta = a.getLastModificationTime().toMilliseconds(), tb = b.getLastModificationTime().toMilliseconds();

            // Oldest first, so the newest snapshot is the last element; equal times fall back to
            // the file name, which keeps the order the same from call to call.
            if (ta != tb)
                return ta < tb ? -1 : 1;

            return a.getFileName().compare (b.getFileName());
        }
    } order;

    snapshots.sort (order);
    return snapshots;
}

juce::File dawsession::recoveryTargetOf (const juce::File& snapshot)
{
    using namespace daw_recovery_detail;
    auto rest = snapshot.getFileNameWithoutExtension().fromFirstOccurrenceOf (snapshotPrefix, false, false);
    // Cuts at the first "@": the stamp and counter hold none, so an edit named "a@b" comes back
    // whole.
    auto edit = rest.fromFirstOccurrenceOf ("@", false, false);
    return snapshot.getSiblingFile ((edit.isEmpty() ? juce::String ("session") : edit) + editExtension);
}

bool dawsession::recoverySnapshotReadable (const juce::File& file)
{
    // Cut short, too large to be an edit, nested too deep or otherwise not whole: the damage
    // check reads a binary edit whole (through the guarded reader) and an XML one to its end.
    if (editFileDamage (file).isNotEmpty())
        return false;

    // Well-formed XML must also have EDIT as its root. Text that looks like XML but does not parse
    // falls through to the last line and is refused.
    if (auto xml = tracktion::engine::safeParseXml (file))
        return xml->hasTagName ("EDIT");

    // Not XML: the damage check found a whole binary edit.
    return ! dawsession::editFileLooksLikeXml (file);
}

bool dawsession::adoptRecoverySnapshot (const juce::File& snapshot, const juce::File& target, juce::String& error,
                                        juce::File* kept, bool evenIfSavedAfter)
{
    using namespace daw_recovery_detail;

    if (! snapshot.existsAsFile())
    {
        error = "the snapshot is gone";
        return false;
    }


    if (! recoverySnapshotReadable (snapshot))
    {
        // The added ending keeps the file for the user but takes it out of recoverySnapshots, so
        // it is not offered again. An earlier file of that name is replaced.
        auto damaged = snapshot.getSiblingFile (snapshot.getFileName() + ".corrupt");
        damaged.deleteFile();
        snapshot.moveFileTo (damaged);
        error = "The unsaved-work snapshot was damaged (kept as \"" + damaged.getFileName()
                  + "\"). Your last saved session is untouched.";
        return false;
    }

    // A save made after the snapshot was taken (while the question was up, or by another
    // copy) holds the later work: it is never pushed aside by the older snapshot.
    if (! evenIfSavedAfter && snapshotIsOlderThanItsTarget (snapshot, target))
    {
        error = "the edit \"" + target.getFileName() + "\" was saved after this snapshot was taken, so the save is kept; "
                "the snapshot stays beside it as \"" + snapshot.getFileName() + "\"";
        return false;
    }

    // Stays empty when there is no target; the rollback and `kept` below rely on that.
    juce::File lastSave;

    if (target.exists())
    {
        lastSave = nextStampedFile (target.getParentDirectory(), target.getFileNameWithoutExtension() + ".before-recovery-",
                                    juce::Time::getCurrentTime().formatted (stampFormat), editExtension);

        // JUCE's moveFileTo deletes an existing destination, so the save has to be moved away
        // before the snapshot takes its name.
        if (! target.moveFileTo (lastSave))
        {
            error = "could not set the last save aside";
            return false;
        }
    }

    if (! snapshot.moveFileTo (target))
    {
        // Puts the save back under its own name, so that a failed recovery does not leave the
        // project without its edit.
        if (lastSave != juce::File())
            lastSave.moveFileTo (target);

        error = "could not move the snapshot into place";
        return false;
    }

    // Written on success alone; an empty File tells the caller that there was no save to set
    // aside.
    if (kept != nullptr)
        *kept = lastSave;

    // Runs last, so a recovery that failed costs none of the older copies.
    pruneBeforeRecoveryCopies (target);
    return true;
}

bool dawsession::snapshotIsOlderThanItsTarget (const juce::File& snapshot, const juce::File& target)
{
    // With either file missing there is no later save to protect, so the answer is false.
    if (! target.existsAsFile() || ! snapshot.existsAsFile())
        return false;

    // A snapshot made on top of the target's last save carries that save's stamp; a save
    // made after it carries another.
    const auto snapshotStamp = tracktion::engine::EditFileOperations::readSaveStamp (snapshot);
    const auto targetStamp = tracktion::engine::EditFileOperations::readSaveStamp (target);

    // Stamps are compared for equality, not order: a different one is taken as a later save. When
    // either file has none, the modification times decide, and equal times count as not older.
    if (snapshotStamp.isNotEmpty() && targetStamp.isNotEmpty())
        return snapshotStamp != targetStamp;

    return target.getLastModificationTime() > snapshot.getLastModificationTime();
}

int dawsession::pruneBeforeRecoveryCopies (const juce::File& target, int keep)
{
    auto copies = target.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                             target.getFileNameWithoutExtension() + ".before-recovery-*"
                                                               + target.getFileExtension());

    // The stamp, then the counter after it (none counts as 1), orders them: the oldest first.
    const auto order = [] (const juce::File& f)
    {
        const auto rest = f.getFileNameWithoutExtension().fromLastOccurrenceOf (".before-recovery-", false, false);
        const auto stamp = rest.substring (0, 15);
        // For STAMP-10 the text from position 15 is "-10", giving 10. Compared as a number it
        // sorts after 9, which it would not do as text.
        const auto counter = rest.substring (15).startsWithChar ('-') ? rest.substring (16).getIntValue() : 1;
        return std::make_pair (stamp, counter);
    };

    std::sort (copies.begin(), copies.end(), [&order] (const juce::File& a, const juce::File& b)
    {
        return order (a) < order (b);
    });

    int removed = 0;

    // With 5 copies and keep at 3, indexes 0 and 1 go. With no more copies than `keep` the loop
    // does not run, and a copy that cannot be deleted is not counted.
    for (int i = 0; i < copies.size() - keep; ++i)
        if (copies.getReference (i).deleteFile())
            ++removed;

    return removed;
}

juce::String dawsession::snapshotAgeText (juce::int64 seconds)
{
    const auto count = [] (juce::int64 n, const char* unit)
    {
        return juce::String (n) + " " + unit + (n == 1 ? "" : "s") + " ago";
    };

    // Whole units, rounded down: 119 seconds is "1 minute ago" and 7200 is "2 hours ago".
    if (seconds < 60)       return "just now";
    if (seconds < 3600)     return count (seconds / 60, "minute");
    if (seconds < 86400)    return count (seconds / 3600, "hour");
    return count (seconds / 86400, "day");
}

juce::String dawsession::recoveryOfferText (const juce::File& projectFolder, const juce::File& newest,
                                            const juce::File& target, juce::Time now)
{
    auto text = "Quorvel didn't shut down cleanly. Recover unsaved changes to \"" + projectFolder.getFileName() + "\"";

    if (target.getFileName() != "session.tracktionedit")
        text << juce::String::fromUTF8 (" \xe2\x80\x94 the edit \"") << target.getFileNameWithoutExtension()
             << "\" (open it from the Library once it is recovered)";

    // Date and time without seconds, on the 12-hour clock, and how long ago that was.
    const auto taken = newest.getLastModificationTime();
    // A file time ahead of `now`, as after a clock change, counts as 0 seconds and reads "just
    // now".
    const auto ago = std::max<juce::int64> (0, (juce::int64) (now - taken).inSeconds());
    return text + " (autosaved " + taken.toString (true, true, false, false) + ", " + snapshotAgeText (ago) + ")?";
}

// The question for a snapshot that snapshotIsOlderThanItsTarget reports; a yes has to reach
// adoptRecoverySnapshot with evenIfSavedAfter set, or it refuses.
juce::String dawsession::olderRecoveryOfferText (const juce::File& projectFolder, const juce::File& snapshot,
                                                 const juce::File& target)
{
    return "Quorvel kept a copy of unsaved work in \"" + projectFolder.getFileName() + "\" (\"" + snapshot.getFileName()
             + "\"), but the edit \"" + target.getFileNameWithoutExtension() + "\" was saved after it was made. "
             "Recover it over the save (the save is kept beside it as a copy), or discard it?";
}

bool dawsession::declineUnsavedSession (const juce::File& brainFolder)
{
    // The discard marker is written only beside an existing session.saved.json; otherwise nothing
    // is written and the answer is false.
    if (! brainFolder.getChildFile ("session.saved.json").existsAsFile())
        return false;

    return wholefile::write (brainFolder.getChildFile ("session.discard"), "declined\n", "\r\n");
}

bool dawsession::gatherRecoveryAtOpen (const juce::File& projectFolder, bool heldElsewhere)
{
    // Stashing moves temporary versions away and adopting deletes files, so a project held
    // elsewhere is left untouched and nothing is offered.
    if (heldElsewhere)
        return false;

    stashAllRecoveryTemps (projectFolder);
    adoptRescuedSnapshots (projectFolder);
    // Listed after both intake steps, so it covers what they just made as well as snapshots left
    // from earlier openings.
    return ! recoverySnapshots (projectFolder).isEmpty();
}
