// Built-in devices moved or copied from one channel's chain to another's (the session's move,
// daw/core/DeviceMoves.h), and the dock's selection handed to the grouping command.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/DeviceMoves.h"
#include "daw/core/DockCommands.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"

namespace te = tracktion::engine;

juce::String DawComponent::moveDeviceToTrack (const juce::String& type, int occurrence, juce::String from, const juce::String& to,
                                             bool copy, int* ridesOut, int* movedOut)
{
    if (ridesOut != nullptr)
        *ridesOut = 0;

    if (movedOut != nullptr)
        *movedOut = 0;

    // The dock's own edits go to the brain before the move's; with no dock the session moves
    // alone, as the headless command does (the dock only shows the chains).
    if (deviceView != nullptr)
        deviceView->flushPendingCoedits();

    dawcore::devices::DeviceMove move { type, occurrence, std::move (from), to, copy, session->turns().isActive() };
    const auto done = dawcore::devices::moveDevice (getSession(), *this, move, [this] (const juce::String& name)
    {
        if (edit != nullptr && ! session->turns().isActive())
            edit->getUndoManager().beginNewTransaction (name);
    });

    if (ridesOut != nullptr)
        *ridesOut = done.rides;

    if (movedOut != nullptr)
        *movedOut = done.moved;

    return done.refusal;
}

juce::var DawComponent::groupSelectedDevices (DeviceChainView* view)
{
    auto* chainView = view != nullptr ? view : deviceView.get();

    if (chainView == nullptr || ! chainView->hasDeviceSelection())
    {
        // Mouse clicks, written out: this is no key press.
        sayStatus ("Select the devices to group (click, Shift-click a range, Ctrl-click to add)");
        return dawcmd::failReply ("select the devices to group");
    }

    auto reply = invokeCommand (dawcmd::idForKey ("rack.group"), chainView->selectionAsCommandArgs());

    if (const auto line = dawcore::dockcommands::failureLine (reply, "could not group"); line.isNotEmpty())
        sayStatus (line);

    return reply;
}
