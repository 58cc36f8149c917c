// Opening a project folder: the lock, the edit loaded or set aside and rebuilt, and the files
// of the recovery offer, as a session and the session window both open a project.
#include "daw/core/project/Opening.h"

#include "daw/app/WholeFile.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/StockDrumKit.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLibrary.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawProjectLock.h"
#include "daw/session/DawRecovery.h"
#include "daw/session/DawSaving.h"

#include "engine/io/OutsideText.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginManager.h"

#include <unistd.h>

namespace te = tracktion::engine;

namespace opening_detail
{
    static const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    static juce::String stampNow()
    {
        return juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    }
}

namespace dawcore::opening
{
juce::File lockFile (const juce::File& projectFolder)
{
    return projectFolder.getChildFile (".quorvel.lock");
}

void writeLock (const juce::File& projectFolder)
{
    wholefile::write (lockFile (projectFolder), dawsession::lockTextOfThisProcess(), "\r\n");
}

void releaseLock (const juce::File& projectFolder)
{
    const auto lock = lockFile (projectFolder);

    if (lock.existsAsFile()
        && te::outsideFileText (lock, te::OutsideTextLimits::markerFile).trim().getIntValue() == (int) ::getpid())
        lock.deleteFile();
}

int foreignHolder (const juce::File& projectFolder)
{
    return dawsession::liveForeignLockHolder (lockFile (projectFolder));
}

juce::String openTwiceText (const juce::File& projectFolder, int pid)
{
    return "\"" + projectFolder.getFileName() + "\" looks open in another Quorvel (pid " + juce::String (pid)
         + "). Two copies editing one project will overwrite each other's changes" + opening_detail::dash + "close one of them.";
}

juce::String openTwiceStatus (const juce::File& projectFolder, int pid)
{
    return "\"" + projectFolder.getFileName() + "\" looks open in another Quorvel (pid " + juce::String (pid)
         + ") - two copies editing one project overwrite each other's changes";
}

LoadedEdit loadEdit (te::Engine& engine, const juce::File& editFile, const juce::File& projectFolder,
                     const std::function<void (const juce::File&)>& beforeLoad,
                     std::vector<dawsession::FreezeSaid>* freezesLost)
{
    LoadedEdit loaded;
    const bool existed = editFile.existsAsFile();

    if (existed)
    {
        // A damaged file (cut short, empty, far too large) is not read any further: it goes
        // aside like any file the loader refuses.
        loaded.why = dawsession::editFileDamage (editFile);

        if (loaded.why.isEmpty() && beforeLoad != nullptr)
            beforeLoad (editFile);

        // The stock drum kit is written (when missing or outdated) before the edit loads, so
        // the healing finds the kit's samples in place.
        dawsession::synthDrumKit (dawsession::drumKitDir());

        if (loaded.why.isEmpty())
            loaded.edit = dawsession::loadEditForProject (engine, editFile, projectFolder, freezesLost);

        if (loaded.edit != nullptr)
        {
            dawsession::healLoadedEdit (*loaded.edit);
            return loaded;
        }

        loaded.unreadable = true;
        loaded.kept = dawsession::keepUnreadableEdit (editFile, opening_detail::stampNow()).file;
    }

    loaded.edit = te::createEmptyEdit (engine, editFile);
    loaded.trackNames = dawsession::loadProjectStems (*loaded.edit, projectFolder, &loaded.leftOutAsMaster,
                                                      &loaded.leftOutAsSameName);
    loaded.fromFolder = true;

    // A new project starts with no tracks at all.
    if (! existed && loaded.trackNames.isEmpty())
        dawsession::makeFreshEditTrackless (*loaded.edit);

    loaded.nodes = dawsession::insertTrackedNodes (*loaded.edit, loaded.trackNames);
    return loaded;
}

LoadedEdit openFolder (te::Engine& engine, const juce::File& projectFolder, const juce::File& editFile, ProjectOpening& state,
                       const OpenHooks& hooks)
{
    // Without the device chain's plug-in types no track, and not the master, would get its chain.
    if (! engine.getPluginManager().isBuiltInType (te::DeviceChainPlugin::xmlTypeName))
        dawsession::registerNativeNodes (engine);

    // The lock first: another live copy that holds it is named, and both copies write it
    // (the newer one is the one a third copy should hear of). The recovery snapshots are
    // gathered unless the other copy holds the project.
    state.scratch = dawsession::folderIsNotAProject (projectFolder);
    state.lockHolderAtOpen = foreignHolder (projectFolder);
    const bool heldElsewhere = state.lockHolderAtOpen > 0;

    if (! state.scratch)
    {
        writeLock (projectFolder);
        state.lockWritten = true;
    }

    state.recoveryOffered = dawsession::gatherRecoveryAtOpen (projectFolder, heldElsewhere);
    dawsession::rekeyCopiedLibrary (engine, projectFolder);

    if (hooks.beforeLoad != nullptr)
        hooks.beforeLoad();

    auto loaded = loadEdit (engine, editFile, projectFolder, hooks.beforeEditFile, hooks.freezesLost);

    // Saving over an edit file that could not be read is blocked while it cannot be kept.
    if (loaded.unreadable)
        state.editFileUnkept = loaded.kept == juce::File();

    dawsession::applyUndoPrefs (*loaded.edit);
    return loaded;
}

juce::String unreadableStatus (const LoadedEdit& loaded)
{
    using opening_detail::dash;

    if (loaded.kept == juce::File())
        return "the session file couldn't be read and couldn't be kept aside" + dash
             + "rebuilt the tracks from the audio; saving over session.tracktionedit is blocked until it is moved out of the folder";

    return "the session file couldn't be read" + dash + "kept a copy as " + loaded.kept.getFileName()
         + " and rebuilt the tracks from the audio";
}

juce::String unreadableNotice (const LoadedEdit& loaded, const juce::File& projectFolder)
{
    using opening_detail::dash;
    const auto reason = loaded.why.isNotEmpty() ? " (" + loaded.why + ")" : juce::String();

    if (loaded.kept == juce::File())
        return "session.tracktionedit couldn't be read" + reason + " and couldn't be kept aside" + dash
             + "the tracks were rebuilt from the folder's audio; saving is blocked until the file is moved out of "
             + projectFolder.getFullPathName();

    return "session.tracktionedit couldn't be read" + reason + dash + "it is kept unchanged as " + loaded.kept.getFileName()
         + " in " + projectFolder.getFullPathName() + ", and the tracks were rebuilt from the folder's audio";
}

juce::String blockedSaveText (const juce::File& projectFolder)
{
    return "not saved: session.tracktionedit couldn't be read and couldn't be kept aside" + opening_detail::dash
         + "move it out of " + projectFolder.getFullPathName() + ", then save again";
}

bool saveBlocked (bool& unkept, const juce::File& editFile)
{
    if (! unkept)
        return false;

    if (editFile.existsAsFile() && dawsession::keepUnreadableEdit (editFile, opening_detail::stampNow()).file == juce::File())
        return true;

    unkept = false;
    return false;
}

//==============================================================================
RecoveryOffer recoveryOffer (const juce::File& projectFolder)
{
    RecoveryOffer offer;
    const auto snapshots = dawsession::recoverySnapshots (projectFolder);

    for (int i = snapshots.size(); --i >= 0;)
    {
        if (! dawsession::snapshotIsOlderThanItsTarget (snapshots[i], dawsession::recoveryTargetOf (snapshots[i])))
        {
            offer.snapshot = snapshots[i];
            break;
        }
    }

    offer.overALaterSave = offer.snapshot == juce::File() && ! snapshots.isEmpty();

    if (offer.overALaterSave)
        offer.snapshot = snapshots.getLast();

    if (! offer.exists())
        return {};

    offer.target = dawsession::recoveryTargetOf (offer.snapshot);
    offer.question = offer.overALaterSave ? dawsession::olderRecoveryOfferText (projectFolder, offer.snapshot, offer.target)
                                          : dawsession::recoveryOfferText (projectFolder, offer.snapshot, offer.target);
    return offer;
}

bool takeRecovery (const RecoveryOffer& offer, juce::String& error, juce::File& kept)
{
    kept = juce::File();
    return dawsession::adoptRecoverySnapshot (offer.snapshot, offer.target, error, &kept, offer.overALaterSave);
}

Declined declineRecovery (const RecoveryOffer& offer, const juce::File& brainFolder)
{
    Declined declined;

    // Only a file that is plainly a snapshot is ever deleted here.
    declined.deleted = offer.snapshot.getFileName().startsWith (".quorvel-recovery-") && offer.snapshot.existsAsFile()
                       && offer.snapshot.deleteFile();

    if (! declined.deleted)
        return declined;

    declined.chatDeclined = brainFolder != juce::File() && dawsession::declineUnsavedSession (brainFolder);
    declined.moreLeft = ! dawsession::recoverySnapshots (offer.snapshot.getParentDirectory()).isEmpty();
    return declined;
}

juce::String recoveredText (const juce::File& kept)
{
    return "recovered the unsaved work" + opening_detail::dash + "your last save is kept as " + kept.getFileName();
}
}
