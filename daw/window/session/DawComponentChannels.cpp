// The window's small track-list operations, forwarded to the session: moving a lane in the
// track order (daw/core/TrackOrder.cpp), exclusive solo, the returns' solo safety, the project
// tempo, and three read-only queries.
#include "daw/window/DawComponent.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/SurfaceWiring.h"
#include "daw/core/TrackStructure.h"
#include "daw/app/Prefs.h"
#include "daw/core/AutomationOps.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/KeyMappings.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

// The order belongs to the session, which does the move by track name.
void DawComponent::reorderTrack (const juce::String& name, const juce::String& target)
{
    dawcore::trackorder::reorder (*session, name, target);
}

// Gives 0 without an edit; otherwise the result is the core's own.
int DawComponent::clearSolosExcept (const juce::Array<tracktion::engine::Track*>& keep)
{
    return edit != nullptr ? dawcore::channelops::clearSolosExcept (*edit, keep) : 0;
}

// Whether the graph is held is read afresh on each call and handed to the core with the session.
void DawComponent::syncReturnSolo()
{
    dawcore::channelops::syncReturnSolo (*session, graphHeld());
}

void DawComponent::applyGlobalTempo (double bpm, double atSeconds)
{
    session->applyGlobalTempo (bpm, atSeconds);
}

bool DawComponent::automationArmed() const
{
    return dawcore::automationArmed (*session);
}

// The mode leaves as a plain int, so callers have to compare it with the enum's values as numbers.
int DawComponent::prefAutomationMode() const
{
    return (int) dawcore::preferredAutomationMode();
}

int DawComponent::rideModeFor (const juce::String& name) const
{
    return dawcore::channelreads::rideModeFor (*session, name);
}

// Gives the text of a key assigned to the command, or an empty string when it has none or there
// are no mappings.
juce::String DawComponent::chordFor (int commandId) const
{
    auto* mappings = commandManager.getKeyMappings();

    if (mappings == nullptr)
        return {};

    const auto keys = mappings->getKeyPressesAssignedToCommand (commandId);
    // With several keys assigned the last in the list is shown: for Ctrl+D followed by Ctrl+E, the
    // text is that of Ctrl+E.
    return keys.isEmpty() ? juce::String() : dawui::keyPressText (keys.getLast());
}
