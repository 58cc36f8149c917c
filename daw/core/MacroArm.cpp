// A rack macro armed to be mapped onto the next control touched, and the rack it points at.
#include "daw/core/MacroArm.h"
#include "daw/core/ChainHooks.h"
#include "daw/core/RackMacroMap.h"
#include "daw/core/RackOps.h"
#include "daw/core/Session.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackMacros.h"

#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

namespace dawcore::macroarm
{
// Searches the edit's racks by id on every call instead of keeping a pointer, so a deleted rack
// gives null, not a dangling pointer.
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
    // Read before the macro is overwritten below: the cancel line is said only if something was
    // armed.
    const bool wasArmed = arm.macro >= 0;
    arm.macro = arming ? macroIndex : -1;
    arm.slot = arming ? slot : -1;
    arm.rack = {};

    // The focused channel matters only at this moment. The rack's id is kept, so a later change of
    // focus doesn't move the arm to another rack.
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

    // No rack at that slot: the macro and slot set above are taken back, so `poll` and
    // `catchTouched` see nothing armed.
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

void catchTouched (Session& session, const juce::String& chainKey, const juce::String& target, double nowSeconds)
{
    auto& arm = session.macroArm();

    if (arm.macro < 0 || session.edit() == nullptr)
        return;

    // Holds a reference for the rest of the function, so the rack outlives the disarm and the
    // mapping that use it below.
    const juce::ReferenceCountedObjectPtr<te::RackType> rack (armedRack (session));
    auto* node = chainhooks::wiredNode (session, chainKey);

    if (rack == nullptr || node == nullptr)
        return;

    auto& host = session.host();

    // A refusal is said once for the same target in a row; the arm stays.
    auto refuse = [&arm, &host, &target] (const juce::String& text)
    {
        // Compared by target name: touching "comp.ratio" repeatedly, as a drag does, says the
        // refusal once, and another refused target says its own.
        if (arm.refusedTarget == target)
            return;

        arm.refusedTarget = target;
        host.status (text);
    };

    if (! rack->getPlugins().contains (node))
    {
        refuse (target + juce::String::fromUTF8 (" isn't in this rack \xe2\x80\x94 touch one of its own devices"));
        return;
    }

    const auto param = node->scalarParamFor (target);

    if (param == nullptr)
    {
        refuse (target + juce::String::fromUTF8 (" can't be mapped \xe2\x80\x94 try another control on this device"));
        return;
    }

    // Cleared on success, so that a refusal for the same target is heard again under a later arm.
    arm.refusedTarget.clear();
    // Copied because the disarm two lines down sets the armed macro to -1, and both the mapping
    // and its message need the index.
    const int macro = arm.macro;
    dawrack::ensureMacros (*rack, 8);
    // Qualified because the local reference `arm` hides the function. The -1 is what disarms; the
    // slot is ignored on that path.
    macroarm::arm (session, arm.slot, -1, nowSeconds);

    // Said after the disarm's own line, so that this one is what stays.
    if (dawrack::mapMacroToParam (*rack, macro, *param, 0.0f, 1.0f))
        host.status ("Macro " + juce::String (macro + 1) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + target);
    else
        host.status ("Could not map that control");

    // Sent even when the mapping failed, as ensureMacros may already have added macros to the
    // rack.
    host.pluginsChanged();
}

void poll (Session& session, double nowSeconds)
{
    auto& armed = session.macroArm();
    auto* edit = session.edit();

    if (armed.macro < 0 || edit == nullptr)
        return;

    auto& host = session.host();

    // Armed at 100 s, the deadline is 700 s: a look at exactly 700 still waits, the next one after
    // it gives up.
    if (nowSeconds > armed.deadline)
    {
        arm (session, -1, -1, nowSeconds);
        host.statusNow ("Macro mapping cancelled (nothing touched)");
        return;
    }

    // Looked up before the pending parameter is taken, so no touch is taken while there is no rack
    // to map it in.
    auto* rack = armedRack (session);

    if (rack == nullptr)
        return;

    const auto touched = edit->getParameterControlMappings().takePendingLearnParameter();

    if (touched == nullptr)
        return;

    // The index is copied and the arguments are built before the disarm, which resets the armed
    // state. Arguments that are no object mean the control has no place in this rack; that return
    // comes before the disarm, so the user can try another control.
    const int macro = armed.macro;
    const auto args = rackmacromap::argsFor (*rack, *touched, macro);

    if (! args.isObject())
    {
        host.statusNow (juce::String::fromUTF8 ("That control isn't in this rack \xe2\x80\x94 touch one of its plug-ins"));
        return;
    }

    arm (session, -1, -1, nowSeconds);
    const auto reply = session.run ("rack.macro_map", args);

    // Here a reply without "ok" counts as success, and a refusal without an error text falls back
    // to the general line. The index starts at 0, so macro 0 is shown as "Macro 1".
    if ((bool) reply.getProperty ("ok", true))
        host.statusNow ("Macro " + juce::String (macro + 1) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + touched->getParameterName());
    else
        host.statusNow (reply.getProperty ("error", "Could not map that control").toString());
}
}
