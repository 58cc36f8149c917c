// Renaming a lane: a group or return lane through its routing command; a regular lane with
// everything that names it carried along, in the edit (routing targets, ducking keys) and
// outside it (the window's maps, the registrations, co-edits and renames owed to the brain).
#include "daw/session/DawTrackVerbs.h"

#include "daw/app/StoredIds.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/io/CheckedNumbers.h"

namespace te = tracktion::engine;

void dawsession::carryRenameOutsideEdit (DawComponent& window, const juce::String& oldName, const juce::String& newName)
{
    // What the session holds for the brain follows (daw/core/brain/BrainEntry.h), then the window's own.
    dawcore::brainentry::carryRename (window.getSession(), oldName, newName);
    dawsession::carryLaneStateOutsideEdit (window, oldName, newName);
}

void dawsession::carryLaneStateOutsideEdit (DawComponent& window, const juce::String& oldName, const juce::String& newName)
{
    // The device chain's folds are kept by the lane's name.
    if (window.deviceView != nullptr)
        window.deviceView->foldsFollowRename (oldName, newName);

    // Jobs still waiting for the errand worker name the lane in their arguments.
    auto retarget = [&oldName, &newName] (juce::var& args)
    {
        auto* object = args.getDynamicObject();

        if (object == nullptr)
            return;

        for (auto* key : { "stem", "track", "source" })
            if (const auto& value = object->getProperty (key); value.isString() && value.toString() == oldName)
                object->setProperty (key, newName);

        if (auto* stems = object->getProperty ("stems").getArray())
            for (auto& stem : *stems)
                if (stem.isString() && stem.toString() == oldName)
                    stem = newName;
    };

    {
        const juce::ScopedLock sl (window.routingLock);

        for (auto& job : window.routingJobs)
            retarget (job.args);
    }

    for (auto& job : window.afterTurnJobs)
        retarget (job.args);

    dawsession::moveNamedEntry (window.deckSources, oldName, newName);

    // A copy renamed before its registration went keeps its plug-in id map.
    dawsession::moveNamedEntry (window.pendingAfterMaps, oldName, newName);

    // The launcher capture's runs, open (keyed by lane and slot) and finished.
    if (! window.captureRuns.empty())
    {
        std::map<std::pair<juce::String, int>, dawsession::CaptureEvent> runs;

        for (auto& [key, run] : window.captureRuns)
        {
            auto moved = run;

            if (moved.track == oldName)
                moved.track = newName;

            runs[{ key.first == oldName ? newName : key.first, key.second }] = std::move (moved);
        }

        window.captureRuns = std::move (runs);
    }

    for (auto& run : window.captureEvents)
        if (run.track == oldName)
            run.track = newName;

    if (window.engineerPanel != nullptr)
        window.engineerPanel->retargetTokens (oldName, newName);

    dawsession::moveNamedEntry (window.brainFacts, oldName, newName);
}

void DawComponent::renameInCoedits (const juce::String& oldName, const juce::String& newName)
{
    dawcore::brainentry::renameInCoedits (*session, oldName, newName);
}

juce::String dawsession::renameTrack (DawComponent& window, const juce::String& oldName, const juce::String& asked, juce::var* reply)
{
    return window.getSession().renameTrack (oldName, asked, reply);
}

void DawComponent::trackRenamed (te::AudioTrack& lane, const juce::String& oldName)
{
    // The chain node and the devices keyed to the lane followed it in the session.
    const auto name = lane.getName();

    if (const int listed = trackNames.indexOf (oldName); listed >= 0)
        trackNames.set (listed, name);

    if (focusedNode == oldName)
        focusedNode = name;

    if (focusedTrackName == oldName)
        focusedTrackName = name;

    if (const int selected = selectedTrackNames.indexOf (oldName); selected >= 0)
        selectedTrackNames.set (selected, name);

    dawsession::carryRenameOutsideEdit (*this, oldName, name);

    if (! runThread.isThreadRunning())
        startAction ("flush_coedits");

    buildTrackUI();

    if (arrangeView != nullptr)
        arrangeView->setSelectedTrack (focusedNode);

    editChangedMark = true;
    repaint();
}

bool DawComponent::startRename (const juce::String& track)
{
    dawsession::promptRenameTrack (*this, track);
    return true;
}

namespace rename_detail
{
    /** Whether the strip's name bar shows inside the mixer's scrolled view (a strip scrolled
        away still counts as showing to its component). */
    bool inView (const juce::Component& strip)
    {
        const auto head = strip.getScreenBounds().withHeight (std::min (strip.getHeight(), 24));

        for (auto* p = strip.getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (auto* view = dynamic_cast<juce::Viewport*> (p))
                return view->getScreenBounds().contains (head);

        return true;
    }
}

void dawsession::promptRenameTrack (DawComponent& window, const juce::String& name)
{
    // The shown mixer strip's name field, else the row's own, takes the new name in place.
    if (window.mixerStripsShown())
        for (auto* strip : window.strips)
            if (strip->key == name && strip->isShowing() && strip->onRename != nullptr && rename_detail::inView (*strip))
            {
                strip->startRename();
                return;
            }

    if (window.trackHeads != nullptr && window.trackHeads->startRename (name))
        return;

    if (window.noDialogs)
    {
        ++window.dialogsSkipped;
        return;
    }

    window.setStatus (name == "master" ? juce::String::fromUTF8 ("the master can't be renamed \xe2\x80\x94 its name is its routing identity")
                                       : juce::String ("that track can't be renamed here"));
}
