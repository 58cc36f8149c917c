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
    // A slot clip's tree sits in "CLIPSLOT" > "CLIPSLOTS" > the track's tree.
    auto parent = state.getParent();

    if (! parent.hasType (IDs::CLIPSLOT))
        return nullptr;

    auto slotsState = parent.getParent();

    if (! slotsState.hasType (IDs::CLIPSLOTS))
        return nullptr;

    if (auto* t = dynamic_cast<AudioTrack*> (edit.findTrackForState (slotsState.getParent())))
        return t->getClipSlotList().findSlotForState (parent);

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
