// The assistant's work that waits for a moment of its own, run by the session timer: the
// freezes lost at load made again once the project settled, the reference track's listening
// and loading, the answers of asynchronous chats, a rack macro mapped to the control touched
// next, the gain rides of tracks in write mode, the working line and the observation cards.
// (The repair of the freezes, the macro's mapping and the cards are the session's:
// daw/core/LostFreezes.cpp, RackMacroMap.cpp, brain/Observations.cpp.)

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/GainRide.h"
#include "daw/core/LostFreezes.h"
#include "daw/core/MacroArm.h"
#include "daw/core/RackMacroMap.h"
#include "daw/core/TurnLines.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/Observations.h"
#include "daw/core/Reference.h"
#include "daw/core/brain/ReferenceErrands.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::watchFreezesOwed()
{
    dawcore::lostfreezes::watch (*session, nowMs(), armed);
}

void DawComponent::refreezeLostAtLoad()
{
    dawcore::lostfreezes::refreezeOwed (*session);
}

//==============================================================================
void DawComponent::watchReferenceListen()
{
    dawcore::reference::watchListen (*session);
}

void DawComponent::watchReferenceOwed()
{
    dawcore::referenceerrands::loadOwed (*session, referenceOwed, armed);
}

void DawComponent::referenceLoading()
{
    if (referenceCard != nullptr)
        referenceCard->setLoading();
}

//==============================================================================
void DawComponent::pumpAsyncChats()
{
    // The session gives up the lost asides (said in the engineer panel) and has the ones
    // still awaited drained on the errand thread while it is idle.
    dawcore::chatsend::pumpAsides (*session, nowMs(), lastDrainAt);
}

//==============================================================================
void DawComponent::pollRackMacroMap()
{
    dawcore::macroarm::poll (*session, nowHiResMs() * 0.001);
}

//==============================================================================
void DawComponent::beginWriteRides()
{
    dawcore::gainride::beginWriteRides (*session);
}

//==============================================================================
juce::String DawComponent::workingLineText() const
{
    return dawcore::turnlines::workingLine (workingPhase, workingDetail, statusText, statusAt, nowMs());
}

//==============================================================================
std::vector<DawComponent::Observation> DawComponent::computeObservations (bool live, float width)
{
    juce::StringArray names;

    for (const auto& known : knownTracks)
        names.add (known.name);

    return dawcore::observations::cards (brainObservations, session->mixResults(), names,
                                         [this] (const juce::String& name) { return nodeForTrack (name); }, live, width);
}
