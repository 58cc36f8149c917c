// A rack macro armed to be mapped onto the next control touched, and the rack it points at.
#include "daw/core/MacroArm.h"
#include "daw/core/RackOps.h"
#include "daw/core/Session.h"

#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

namespace dawcore::macroarm
{
te::RackType* armedRack (Session& session)
{
    auto* edit = session.edit();
    const auto& arm = session.macroArm();

    if (edit == nullptr || arm.macro < 0 || ! arm.rack.isValid())
        return nullptr;

    for (auto* rack : edit->getRackList().getTypes())
        if (rack->rackID == arm.rack)
            return rack;

    return nullptr;
}

void arm (Session& session, int slot, int macroIndex, double nowSeconds)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& arm = session.macroArm();
    const bool arming = macroIndex >= 0;
    const bool wasArmed = arm.macro >= 0;
    arm.macro = arming ? macroIndex : -1;
    arm.slot = arming ? slot : -1;
    arm.rack = {};

    if (arming)
        if (auto* rack = rackops::rackAt (session, session.selection().focused, slot))
            arm.rack = rack->rackID;

    auto& learn = session.engine().getMidiLearnState();

    if (! arming)
    {
        arm.deadline = 0.0;
        arm.note.clear();

        // A MIDI learn that waits keeps the learn state on.
        if (session.midiLearn().target == nullptr)
            learn.setActive (false);

        if (wasArmed)
            session.host().status ("Macro mapping cancelled");

        return;
    }

    if (! arm.rack.isValid())
    {
        arm.macro = -1;
        arm.slot = -1;
        session.host().status ("No rack there to map");
        return;
    }

    arm.deadline = nowSeconds + 600.0;
    arm.note.clear();
    learn.setActive (true);
    // Only a control touched from now on counts.
    edit->getParameterControlMappings().takePendingLearnParameter();

    // The chain view's rack surfaces show the armed macro once plug-in boxes with rack
    // surfaces exist; there are none to repaint yet.
    session.host().status ("Touch a control in the plug-in's editor to map it");
}
}
