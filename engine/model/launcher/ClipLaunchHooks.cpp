// The clip's launcher hooks, kept beside the launcher classes they hand out.
#include "ClipSlot.h"
#include "ClipSlotList.h"
#include "FollowActions.h"
#include "LaunchHandle.h"
#include "LauncherIdentifiers.h"
#include "../AudioTrack.h"
#include "../Edit.h"

namespace tracktion::engine
{

ClipSlot* Clip::getClipSlot() const
{
    // A slot names itself here while this object is its clip. The tree is checked too, so
    // that a clip whose tree left the slot (before the slot has caught up) is in none, and
    // so is the track, so that a clip held after its track left the edit is in no slot.
    if (holdingSlot != nullptr && holdingSlot->getClip() == this && state.getParent() == holdingSlot->state
         && edit.findTrackForID (holdingSlot->track.itemID) == &holdingSlot->track)
        return holdingSlot;

    return nullptr;
}

std::shared_ptr<LaunchHandle> Clip::getLaunchHandle()
{
    // Launch state belongs to the clip's time in a slot: a clip that left its slot starts
    // afresh if it comes back.
    if (getClipSlot() == nullptr)
    {
        launchHandle.reset();
        return {};
    }

    if (launchHandle == nullptr)
        launchHandle = std::make_shared<LaunchHandle>();

    return launchHandle;
}

bool Clip::hasActiveLaunchHandle() const noexcept
{
    return launchHandle != nullptr && ! launchHandle->isIdle();
}

FollowActions* Clip::getFollowActions()
{
    if (getClipSlot() == nullptr)
        return nullptr;

    if (followActions == nullptr)
        followActions = std::make_shared<FollowActions> (*this);

    return followActions.get();
}

} // namespace tracktion::engine
