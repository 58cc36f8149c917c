// A session's rescue copies of its edit: the version counter that tells a change, and the
// copy the rescue thread writes when the program may be about to die.
#include "daw/core/Recovery.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"
#include "daw/core/Session.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/RescueState.h"

#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/Plugin.h"

#include <algorithm>
#include <tuple>

namespace dawcore
{
// The listener leaves while `watched` is still alive, so no callback can reach a counter that is
// being destroyed.
TreeVersion::~TreeVersion()
{
    watched.removeListener (this);
}

// JUCE ties a listener to the ValueTree object it was added to and calls valueTreeRedirected when
// that object is assigned another tree. Leaving first and joining again afterwards means the
// switch itself does not move the count; editVersion bumps it explicitly.
void TreeVersion::watch (const juce::ValueTree& tree)
{
    watched.removeListener (this);
    watched = tree;
    watched.addListener (this);
}

void TreeVersion::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The playhead moves all the time during playback; that is no change to the edit.
    static const juce::Identifier transport ("TRANSPORT"), position ("position");

    // Both tests must match: another property of the transport counts, and so does a "position" on
    // a node of another type.
    if (! (tree.hasType (transport) && property == position))
        ++count;
}

namespace recovery
{
juce::int64 editVersion (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return 0;

    auto& version = session.recovery().treeVersion;

    // A new state tree must not pass for the one already on disk. If the count and versionOnDisk
    // are both 7 when the edit is switched, the bump gives 8 and the two differ again. The first
    // call on a fresh session goes from 0 to 1 in the same way.
    if (! version.watches (edit->state))
    {
        version.watch (edit->state);
        version.bump();
    }

    return version.get();
}

bool rescueCopy (Session& session, const juce::File& editFile, bool onMessageThread, bool busyElsewhere, rescuesave::Copy& copy)
{
    auto* edit = session.edit();
    auto& state = session.recovery();

    if (edit == nullptr || editFile == juce::File())
        return false;

    // Another thread may be changing the live edit: only the standing copy may be used.
    if (busyElsewhere)
    {
        // Strictly newer is required: a standing copy of version 12 is refused once version 12 is
        // on disk.
        if (! state.standingCopy.tree.isValid() || state.standingCopy.version <= state.versionOnDisk->load())
            return false;

        copy = state.standingCopy;
        return true;
    }

    if (! edit->hasChangedSinceSaved())
        return false;

    // Off the message thread the counter may not be watching this edit yet (nothing has
    // asked for the version since it loaded); then it proves nothing and the edit is copied.
    const bool counted = onMessageThread || state.treeVersion.watches (edit->state);
    // editVersion may attach the listener, which belongs to the message thread, so other threads
    // just load the atomic count.
    const auto version = onMessageThread ? editVersion (session) : state.treeVersion.get();

    if (counted && version == state.versionOnDisk->load())
        return false;

    // This writes into the edit and can raise the count after `version` was read. fillRescueCopy
    // therefore reads the version again instead of being handed this one.
    if (onMessageThread)
        dawsession::flushOwnStateForRescue (*edit);

    fillRescueCopy (session, editFile, copy, onMessageThread);
    return true;
}

bool liveEditBusy (Session& session)
{
    auto& errands = session.errands();

    // The export's flag and its thread are asked separately, so the edit counts as busy while
    // either still says so.
    return (errands.isRunning() && ! Errands::isBrainOnly (errands.current)) || session.exportRun().running.load()
           || session.exportRun().thread().isThreadRunning() || session.rendering();
}

// The edit must exist, since it is dereferenced unchecked; rescueCopy tests for it before coming
// here.
void fillRescueCopy (Session& session, const juce::File& editFile, rescuesave::Copy& copy, bool bumpVersion)
{
    auto& edit = *session.edit();
    auto& state = session.recovery();

    // The version is read before the tree is copied. A change landing in between leaves the copy
    // labelled with the older number, so the edit is rescued once more rather than taken as
    // already on disk.
    copy.version = bumpVersion ? editVersion (session) : state.treeVersion.get();
    // A deep copy, so later edits to the live tree do not reach what is being written.
    copy.tree = edit.state.createCopy();
    copy.inPlace = tracktion::engine::EditFileOperations::getTempVersionOfEditFile (editFile);
    copy.project = session.folder();
    copy.editName = editFile.getFileName();
    // Hands over the shared counter itself, not its present value.
    copy.writtenVersion = state.versionOnDisk;
    copy.volumeUuid = state.volumeUuid;
    copy.pathOnVolume = state.folderPathOnVolume;
}

void registerForRescue (Session& session)
{
    // The rescue thread may call this while the message thread is held in a signal handler;
    // the session withdraws its target before it goes.
    registerForRescue (session, &session, [&session] (bool onMessageThread, rescuesave::Copy& copy)
    {
        // The edit file and the busy state are asked at each fill, so a later switch of edit needs
        // no new registration.
        return rescueCopy (session, session.editFile(), onMessageThread, liveEditBusy (session), copy);
    });
}

void registerForRescue (Session& session, const void* owner, std::function<bool (bool, rescuesave::Copy&)> fill)
{
    // A second call for the same owner changes nothing, and its `fill` is dropped.
    const bool known = std::any_of (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                                    [owner] (const rescuesave::Target& t) { return t.owner == owner; });
    if (known)
        return;

    auto& state = session.recovery();
    std::tie (state.volumeUuid, state.folderPathOnVolume) = rescuesave::whereOnItsVolume (session.folder());
    state.rescueOwner = owner;
    // Added last: from here on the rescue thread may call `fill`, which reads the volume fields
    // set above.
    rescuesave::add (owner, std::move (fill));
}

void dropStandingCopy (Session& session)
{
    auto& state = session.recovery();

    if (! state.standingCopy.tree.isValid())
        return;

    state.standingCopy = {};

    if (state.rescueOwner != nullptr)
        rescuesave::clearStanding (state.rescueOwner);
}

void noteUnsavedEditsBit (Session& session)
{
    const int slot = rescuesave::slotOf (session.recovery().rescueOwner);

    if (slot < 0)
        return;

    auto* edit = session.edit();
    // Slot 3 gives the mask 8; the modulo keeps the shift below 32.
    const auto bit = 1u << (slot % 32);
    // The version test lets the bit go out once a temporary version or rescue copy holds the
    // changes, even though the edit itself still counts as unsaved.
    const bool unsaved = edit != nullptr && edit->hasChangedSinceSaved()
                      && editVersion (session) != session.recovery().versionOnDisk->load();
    const bool set = (crashreport::g_unsavedEdits.load() & bit) != 0;

    // The mask is shared by the targets, so one bit is changed atomically, and only when it
    // differs.
    if (unsaved && ! set)
        crashreport::g_unsavedEdits.fetch_or (bit);
    else if (! unsaved && set)
        crashreport::g_unsavedEdits.fetch_and (~bit);
}

bool flushChangedHostedStates (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return false;

    auto& state = session.recovery();
    bool wroteAny = false;
    juce::uint32 earliest = 0;
    // Built afresh on each pass, so plug-ins that have left the edit drop out when it replaces the
    // old map.
    std::map<const tracktion::engine::Plugin*, juce::uint32> stillHosted;

    for (auto* plugin : edit->getAllPlugins())
    {
        if (plugin == nullptr || ! dawsession::isHostedPlugin (*plugin))
            continue;

        const auto now = juce::Time::getMillisecondCounter();
        const auto known = state.hostedFlushNextAllowed.find (plugin);
        auto next = known != state.hostedFlushNextAllowed.end() ? known->second : 0u;

        // Compared with wrap-around: a time less than half the counter ahead is still to come.
        if (next != 0 && (juce::int32) (next - now) > 0)
        {
            stillHosted[plugin] = next;
        }
        else
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();

            if (edit->flushPluginStateIfNeeded (*plugin))
            {
                wroteAny = true;
                // The wait counts from the end of the flush and is given its measured duration.
                next = dawsession::nextHostedFlushTime (juce::Time::getMillisecondCounter(),
                                                        juce::Time::getMillisecondCounterHiRes() - started);
                stillHosted[plugin] = next;
            }
            else
            {
                // Nothing needed writing, so no time is kept: the plug-in is asked again on the
                // next pass and does not affect `earliest`.
                next = 0;
            }
        }

        if (next != 0 && (earliest == 0 || (juce::int32) (next - earliest) < 0))
            earliest = next;
    }

    state.hostedFlushNextAllowed = std::move (stillHosted);
    state.hostedFlushEarliest = earliest;
    return wroteAny;
}

// The times are keyed by plug-in address, so a plug-in of the next edit created at a reused
// address would otherwise inherit an old wait.
void forgetHostedFlushes (Session& session)
{
    session.recovery().hostedFlushNextAllowed.clear();
    session.recovery().hostedFlushEarliest = 0;
}
}
}
