// Renaming a lane in the window: the session renames it (daw/core/SessionTrackVerbs.cpp) and
// carries the rename into what it keeps outside the edit (daw/core/RenameCarry.h); the
// window's own views follow here (the track list, the focus, the device folds, the chat's
// tokens), and its rename fields take a new name in place.
#include "daw/session/DawTrackVerbs.h"

#include "daw/core/RenameCarry.h"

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
    dawcore::renamecarry::outsideEdit (window.getSession(), oldName, newName);
    dawsession::carryLaneViews (window, oldName, newName);
}

void dawsession::carryLaneStateOutsideEdit (DawComponent& window, const juce::String& oldName, const juce::String& newName)
{
    dawcore::renamecarry::laneState (window.getSession(), oldName, newName);
    dawsession::carryLaneViews (window, oldName, newName);
}

void dawsession::carryLaneViews (DawComponent& window, const juce::String& oldName, const juce::String& newName)
{
    // The device chain's folds are kept by the lane's name, and the chat's tokens name it.
    if (window.deviceView != nullptr)
        window.deviceView->foldsFollowRename (oldName, newName);

    if (window.engineerPanel != nullptr)
        window.engineerPanel->retargetTokens (oldName, newName);
}

void DawComponent::renameInCoedits (const juce::String& oldName, const juce::String& newName)
{
    dawcore::renamecarry::inCoedits (*session, oldName, newName);
}

juce::String dawsession::renameTrack (DawComponent& window, const juce::String& oldName, const juce::String& asked, juce::var* reply)
{
    return window.getSession().renameTrack (oldName, asked, reply);
}

void DawComponent::trackRenamed (te::AudioTrack& lane, const juce::String& oldName)
{
    // The chain node, the devices keyed to the lane, the selection and the focus followed it in
    // the session, and what waits for the brain (dawcore::renamecarry::outsideEdit); the session
    // flushes the co-edits next (Session::renameTrack).
    const auto name = lane.getName();

    if (const int listed = trackNames.indexOf (oldName); listed >= 0)
        trackNames.set (listed, name);

    if (focusedTrackName == oldName)
        focusedTrackName = name;

    dawsession::carryLaneViews (*this, oldName, name);
    buildTrackUI();

    if (arrangeView != nullptr)
        arrangeView->setSelectedTrack (focusedNode);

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
