/*
 * Decides whether the edit holds work that is not on disk, and hands out copies of it for the
 * rescue save. Property changes in the edit's tree raise a counter; comparing that with
 * versionOnDisk tells rescueCopy whether a copy is needed and noteUnsavedEditsBit what to tell the
 * crash reporter. Plug-in state reaches the tree by two routes: hosted plug-ins are flushed at a
 * limited pace, the program's own just before a copy is made on the message thread.
 */
#include "daw/window/DawComponent.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"
#include "daw/session/RescueState.h"

#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackTypeList.h"

#include <algorithm>
#include <tuple>

//==============================================================================
dawwindow::TreeVersion::~TreeVersion()
{
    watched.removeListener (this);
}

void dawwindow::TreeVersion::watch (const juce::ValueTree& tree)
{
    // A ValueTree keeps its listeners when another tree is assigned to it, so this one is taken
    // off first and the assignment sends it no redirect callback.
    watched.removeListener (this);
    watched = tree;
    watched.addListener (this);
}

void dawwindow::TreeVersion::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The playhead moves all the time during playback; that is no change to the edit.
    static const juce::Identifier transport ("TRANSPORT"), position ("position");

    // Both must match: another property of the TRANSPORT node still counts, and so does a position
    // on any other node type.
    if (! (tree.hasType (transport) && property == position))
        ++count;
}

//==============================================================================
void DawComponent::registerForRescue()
{
    const bool known = std::any_of (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                                    [this] (const rescuesave::Target& t) { return t.owner == this; });
    if (known)
        return;

    // Worked out once at registration, so filling a copy later only has to read the stored values.
    std::tie (volumeUuid, folderPathOnVolume) = rescuesave::whereOnItsVolume (projectFolder);

    // The rescue thread may call this while the message thread is held in a signal
    // handler; the window outlives its target (the destructor removes it first).
    rescuesave::add (this, [this] (bool onMessageThread, rescuesave::Copy& copy)
    {
        return rescueCopy (onMessageThread, copy);
    });
}

juce::int64 DawComponent::editVersion()
{
    if (edit == nullptr)
        return 0;

    // The first request after the edit is replaced moves the listener to the new tree. The bump
    // keeps a number noted for the old tree from standing for the new one.
    if (! treeVersion.watches (edit->state))
    {
        treeVersion.watch (edit->state);
        treeVersion.bump();
    }

    return treeVersion.get();
}

bool DawComponent::rescueCopy (bool onMessageThread, rescuesave::Copy& copy)
{
    if (edit == nullptr || editFile == juce::File())
        return false;

    // An errand that changes the project, an export or a freeze render may be changing the
    // live edit on another thread: only the standing copy may be used.
    const bool busyElsewhere = (runThread.isThreadRunning() && ! actionIsBrainOnly (currentErrand))
                               || exportRunning.load() || exportThread.isThreadRunning() || freezeRendering;

    if (busyElsewhere)
    {
        // An equal version is already on disk: with 12 written, a standing copy of 12 is refused
        // and one of 13 is handed out.
        if (! standingCopy.tree.isValid() || standingCopy.version <= versionOnDisk->load())
            return false;

        copy = standingCopy;
        return true;
    }

    if (! edit->hasChangedSinceSaved())
        return false;

    // Off the message thread the counter may not be watching this edit yet (nothing has
    // asked for the version since it loaded); then it proves nothing and the edit is copied.
    const bool counted = onMessageThread || treeVersion.watches (edit->state);
    const auto version = onMessageThread ? editVersion() : treeVersion.get();

    if (counted && version == versionOnDisk->load())
        return false;

    // The flush may write to the tree and raise the counter. fillRescueCopy asks for the version
    // again afterwards, so the copy's number covers the flushed state.
    if (onMessageThread)
        dawsession::flushOwnStateForRescue (*edit);

    fillRescueCopy (copy, onMessageThread);
    return true;
}

void DawComponent::fillRescueCopy (rescuesave::Copy& copy, bool bumpVersion)
{
    // Read before the tree is copied: a change landing in between leaves the number too low, which
    // costs one more copy. The other order could mark that change as written.
    copy.version = bumpVersion ? editVersion() : treeVersion.get();
    copy.tree = edit->state.createCopy();
    copy.inPlace = tracktion::engine::EditFileOperations::getTempVersionOfEditFile (editFile);
    copy.project = projectFolder;
    copy.editName = editFile.getFileName();
    copy.writtenVersion = versionOnDisk;
    copy.volumeUuid = volumeUuid;
    copy.pathOnVolume = folderPathOnVolume;
}

void DawComponent::dropStandingCopy()
{
    if (! standingCopy.tree.isValid())
        return;

    standingCopy = {};
    rescuesave::clearStanding (this);
}

void DawComponent::noteUnsavedEditsBit()
{
    const int slot = rescuesave::slotOf (this);

    if (slot < 0)
        return;

    // Slot 5 gives the mask 32. The modulo keeps the shift within 32 bits, so slot 33 uses bit 1.
    const auto bit = 1u << (slot % 32);
    const bool unsaved = edit != nullptr && edit->hasChangedSinceSaved() && editVersion() != versionOnDisk->load();
    const bool set = (crashreport::g_unsavedEdits.load() & bit) != 0;

    if (unsaved && ! set)
        crashreport::g_unsavedEdits.fetch_or (bit);
    else if (! unsaved && set)
        crashreport::g_unsavedEdits.fetch_and (~bit);
}

bool DawComponent::flushChangedHostedStates()
{
    if (edit == nullptr)
        return false;

    bool wroteAny = false;
    juce::uint32 earliest = 0;
    std::map<const tracktion::engine::Plugin*, juce::uint32> stillHosted;

    for (auto* plugin : edit->getAllPlugins())
    {
        if (plugin == nullptr || ! dawsession::isHostedPlugin (*plugin))
            continue;

        const auto now = juce::Time::getMillisecondCounter();
        auto next = hostedFlushNextAllowed.count (plugin) != 0 ? hostedFlushNextAllowed[plugin] : 0u;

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
                next = dawsession::nextHostedFlushTime (juce::Time::getMillisecondCounter(),
                                                        juce::Time::getMillisecondCounterHiRes() - started);
                stillHosted[plugin] = next;
            }
            else
            {
                // Nothing needed writing, so no wait is recorded and the next call asks this
                // plug-in again at once.
                next = 0;
            }
        }

        // 0 means no time yet. The signed difference survives the counter's wrap: with earliest at
        // 4294967000 and next at 200, it is 496, so earliest rightly stays.
        if (next != 0 && (earliest == 0 || (juce::int32) (next - earliest) < 0))
            earliest = next;
    }

    // Replacing the whole map drops plug-ins that have left the edit, so no old pointer lingers as
    // a key.
    hostedFlushNextAllowed = std::move (stillHosted);
    hostedFlushEarliest = earliest;
    return wroteAny;
}

//==============================================================================
bool dawsession::isHostedPlugin (const tracktion::engine::Plugin& plugin)
{
    return dynamic_cast<const tracktion::engine::PluginMarks*> (&plugin) != nullptr;
}

juce::uint32 dawsession::nextHostedFlushTime (juce::uint32 now, double tookMs)
{
    // The wait is a hundred times the cost, within limits: 2 ms gives 500 ms, 50 ms gives 5 s and
    // 900 ms gives 60 s. A slow plug-in is thus flushed less often.
    const auto wait = (juce::uint32) juce::jlimit (500.0, 60000.0, 100.0 * tookMs);
    const auto next = now + wait;
    // 0 stands for "no wait" in flushChangedHostedStates, so a sum that wraps to exactly 0 becomes
    // 1.
    return next == 0 ? 1u : next;
}

void dawsession::flushOwnStateForRescue (tracktion::engine::Edit& edit)
{
    namespace te = tracktion::engine;

    // The racks' plug-ins are not on any track's list.
    te::Plugin::Array plugins = edit.getAllPlugins();
    auto& racks = edit.getRackList();

    for (int i = 0; i < racks.size(); ++i)
        if (auto rack = racks.getRackType (i))
            for (auto* p : rack->getPlugins())
                plugins.addIfNotAlreadyThere (p);

    // Hosted plug-ins are passed over; the copy holds whatever state of theirs is already in the
    // tree, which flushChangedHostedStates puts there.
    for (auto* plugin : plugins)
        if (plugin != nullptr && ! isHostedPlugin (*plugin))
            plugin->flushPluginStateToValueTree();

    for (auto* track : te::getAudioTracks (edit))
        track->getOutput().flushStateToValueTree();
}
