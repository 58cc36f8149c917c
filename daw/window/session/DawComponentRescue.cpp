#include "daw/window/DawComponent.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"
#include "daw/core/Recovery.h"
#include "daw/session/RescueState.h"

//==============================================================================
void DawComponent::registerForRescue()
{
    // The rescue thread may call this while the message thread is held in a signal handler;
    // the window outlives its target (the destructor removes it first).
    dawcore::recovery::registerForRescue (*session, this, [this] (bool onMessageThread, rescuesave::Copy& copy)
    {
        return rescueCopy (onMessageThread, copy);
    });
}

juce::int64 DawComponent::editVersion()
{
    return dawcore::recovery::editVersion (*session);
}

bool DawComponent::rescueCopy (bool onMessageThread, rescuesave::Copy& copy)
{
    // An errand that changes the project, an export or a render may be changing the live
    // edit on another thread: only the standing copy may be used (the session's one rule).
    return dawcore::recovery::rescueCopy (*session, editFile, onMessageThread, dawcore::recovery::liveEditBusy (*session), copy);
}

void DawComponent::fillRescueCopy (rescuesave::Copy& copy, bool bumpVersion)
{
    dawcore::recovery::fillRescueCopy (*session, editFile, copy, bumpVersion);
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
    dawcore::recovery::noteUnsavedEditsBit (*session);
}

bool DawComponent::flushChangedHostedStates()
{
    return dawcore::recovery::flushChangedHostedStates (*session);
}
