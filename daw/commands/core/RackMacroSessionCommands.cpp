// A rack's eight macro knobs (claiming, naming, setting, mapping onto the knobs of the
// plug-ins and built-in devices inside the rack, and taking mappings off) and rack presets
// (saving a rack to the user's preset folder, loading one onto a channel as a new rack).
#include "daw/commands/core/RackArgs.h"
#include "daw/core/HostedPlugins.h"

#include "daw/commands/checks/CommandChecks.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackGrouping.h"
#include "daw/devices/RackMacros.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackPresets.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackType.h"

namespace rack_macro_commands_detail
{
    using Call = dawcmd::Call;
    using rack_command_args::intOr;
    using rack_command_args::noRackText;
    namespace te = tracktion::engine;
    // Macros are counted from 0, so 7 is the last valid index.
    constexpr int macroCount = 8;

    juce::var macroAdd (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        // Only finds a macro; the reply tells the caller which index to use in rack.macro_set and
        // rack.macro_map.
        const int index = dawrack::firstUnusedMacro (*rack);

        if (index < 0)
            return Call::fail ("all " + juce::String (macroCount) + " macros of " + rack->getName()
                               + " are in use (each is named or mapped) - rename or re-use one with rack.macro_set { rack, macro, "
                                 "name } and rack.macro_map");

        // The name is what claims the macro here. Without one nothing is changed and no undo step
        // begins, so another call can answer with the same index until the macro is named or
        // mapped.
        if (const auto name = call.strArg ("name").trim(); name.isNotEmpty())
        {
            call.beginStep ("name rack macro");
            dawrack::renameMacro (*rack, index, name);
        }

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("macro", index);
        // Read back from the macro, so the reply has its present name even when none was passed.
        o->setProperty ("name", dawrack::macroAt (*rack, index)->getParameterName());
        return juce::var (o);
    }

    juce::var macroSet (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const int index = intOr (call, "macro", -1);
        double value = 0;
        juce::String error;

        // Checked ahead of the step, so a value outside 0 to 1 is refused before the rack is
        // touched. Without the argument the 0 above is never used.
        if (call.hasArg ("value") && ! call.numArg ("value", 0.0, 1.0, value, error))
            return Call::fail ("rack.macro_set: " + error);

        call.beginStep ("set rack macro");
        // Comes before any use of the index, because a rack may not have all its macros yet and a
        // valid number would then be refused.
        dawrack::ensureMacros (*rack, macroCount);
        const auto noMacro = "no macro " + juce::String (index);

        // Name and value are independent and each is applied only when passed, the name first, so
        // setting a knob leaves its name alone.
        if (call.hasArg ("name") && ! dawrack::renameMacro (*rack, index, call.strArg ("name")))
            return Call::fail (noMacro);

        if (call.hasArg ("value") && ! dawrack::setMacro (*rack, index, (float) value))
            return Call::fail (noMacro);

        return Call::ok();
    }

    juce::String dash()
    {
        return juce::String::fromUTF8 ("\xe2\x80\x94");
    }

    juce::var mapped (Call& call)
    {
        // The common ending of a plug-in mapping and of both kinds of unmapping. A mapping by
        // target reports the change itself, as its reply carries more than ok.
        call.pluginsChanged();
        return Call::ok();
    }

    juce::var macroMap (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const int index = intOr (call, "macro", -1);
        // Without `min` and `max` the macro drives the knob over its full range, 0 to 1.
        double lo = 0.0, hi = 1.0;
        juce::String error;

        if ((call.hasArg ("min") && ! call.numArg ("min", 0.0, 1.0, lo, error))
            || (call.hasArg ("max") && ! call.numArg ("max", 0.0, 1.0, hi, error)))
            return Call::fail ("rack.macro_map: " + error);

        dawrack::ensureMacros (*rack, macroCount);

        // Settles the index for both ways of mapping below, so that a failure there is about the
        // target or the parameter.
        if (dawrack::macroAt (*rack, index) == nullptr)
            return Call::fail ("no macro " + juce::String (index) + " (0.." + juce::String (macroCount - 1) + ")");

        const auto target = call.strArg ("target");

        // Ahead of the search in the rack, which could only say that the target is not there; this
        // answer names the commands that do reach the instrument's knobs.
        if (dawsession::isInstrumentTarget (target))
            return Call::fail ("a rack macro drives the devices inside its rack, and the track's instrument is not in one - "
                               "automate the knob (automation.write {track, param: \"" + target
                               + "\"}) or learn a controller onto it (midi_learn.map {track, param: \"" + target + "\"})");

        if (target.isNotEmpty())
        {
            te::DeviceChainPlugin* node = nullptr;

            // The call does two things: it returns the refusal text and fills in the node. The
            // node may be used only once the text is empty.
            if (auto refusal = dawcore::rackops::rackNativeTarget (*rack, call.args, target, node); refusal.isNotEmpty())
                return Call::fail (refusal);

            auto knob = node->scalarParamFor (target);

            // A target can name a device that is in the rack and still be no single knob, which is
            // refused before the undo step begins.
            if (knob == nullptr)
                return Call::fail ("not a mappable device param: " + target);

            call.beginStep ("map rack macro");

            if (! dawrack::mapMacroToParam (*rack, index, *knob, (float) lo, (float) hi))
                return Call::fail ("could not map macro " + juce::String (index) + " to " + target);

            call.pluginsChanged();
            auto* o = new juce::DynamicObject();
            o->setProperty ("ok", true);
            o->setProperty ("target", target);
            o->setProperty ("node", dawcore::rackops::nodeIdForRackNode (*rack, node));
            return juce::var (o);
        }

        // Without a target the arguments mean a hosted plug-in, found by its chain and slot, with
        // `param` as the index of its parameter.
        auto* device = dawcore::rackops::rackDeviceAt (*rack, call.args);

        if (device == nullptr)
            return Call::fail ("no device at that chain/slot");

        // The built-in devices of a chain share one plug-in, so their slot is found like any
        // other. A parameter index would not say which device is meant, hence the pointer to
        // `target`.
        if (dynamic_cast<te::DeviceChainPlugin*> (device) != nullptr)
            return Call::fail ("that slot holds our own devices " + dash() + " map one of their knobs by target: { rack, macro, "
                               "chain, target: \"comp.threshold_db\" } (the device rows' own spelling, as device.set takes it)");

        call.beginStep ("map rack macro");

        if (! dawrack::mapMacro (*rack, index, *device, intOr (call, "param", -1), (float) lo, (float) hi))
            return Call::fail ("could not map macro " + juce::String (index) + " (param index? a plug-in's are its params[].index)");

        return mapped (call);
    }

    juce::var macroUnmap (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const int index = intOr (call, "macro", -1);
        const auto target = call.strArg ("target");

        if (target.isNotEmpty())
        {
            // The chain must be given with a target: the default of -1 is refused even when the
            // rack has just one chain.
            const int chain = intOr (call, "chain", -1);
            const auto chains = dawrack::deriveChains (*rack);

            if (! juce::isPositiveAndBelow (chain, (int) chains.size()))
                return Call::fail ("no chain " + juce::String (chain) + " in " + rack->getName());

            call.beginStep ("unmap rack macro");
            auto* node = dawrack::chainNativeNode (chains[(size_t) chain]);

            // The node is tested first because the call needs it. A chain without built-in devices
            // gets the same answer as a macro that is not mapped, as in both cases there is
            // nothing to take off.
            if (node == nullptr || ! dawrack::unmapMacroFromTarget (*rack, index, *node, target))
                return Call::fail ("that macro isn't mapped to " + target + " on chain " + juce::String (chain));

            return mapped (call);
        }

        auto* device = dawcore::rackops::rackDeviceAt (*rack, call.args);

        if (device == nullptr)
            return Call::fail ("no device at that chain/slot");

        call.beginStep ("unmap rack macro");

        if (! dawrack::unmapMacro (*rack, index, *device, intOr (call, "param", -1)))
            return Call::fail ("that macro isn't mapped to that param");

        return mapped (call);
    }

    //==============================================================================
    juce::var presetSave (Call& call)
    {
        // The saving is shared with the window through RackArgs.h; what this command adds is the
        // refresh of the preset list, and only after a save that worked.
        auto reply = rack_command_args::savePreset (call);

        // The snapshot lists the saved presets again, with this one.
        if ((bool) reply["ok"])
        {
            // The kept names go before the host is told, so that a listing made in answer to that
            // call does not find the old ones.
            call.session.rackPresetNames().reset();
            call.host.presetsChanged();
        }

        return reply;
    }

    juce::String unknownPresetText (const juce::String& name)
    {
        // The joined names are cut at 600 characters, which keeps the message readable with a
        // large preset folder.
        const auto names = dawrack::presetNames();
        return "no rack preset \"" + name + "\" - "
             + (names.isEmpty() ? juce::String ("there are no saved rack presets (rack.preset_save makes one)")
                                : "the saved presets are: " + names.joinIntoString (", ").substring (0, 600));
    }

    juce::var presetLoad (Call& call)
    {
        juce::var refusal;
        // This also makes sure that an edit is open, which the loading below relies on when it
        // dereferences call.edit().
        auto* track = rack_command_args::channelOf (call, refusal);

        if (track == nullptr)
            return refusal;

        // Whatever the preset holds, the track gets one more plug-in, the rack, so the room is
        // checked before anything is loaded.
        if (! dawsession::trackHasPluginRoom (*track))
            return Call::fail (dawcore::hostedplugins::deviceRoomRefusal (*track));

        const auto name = call.strArg ("name");

        // One quarantined plug-in refuses the whole preset, and it does so before any part of the
        // rack is made.
        for (auto& hosted : dawrack::presetHostedNames (name))
            if (auto quarantined = dawcore::hostedplugins::quarantinedRefusal (hosted); quarantined.isNotEmpty())
                return Call::fail ("that preset holds a quarantined plug-in: " + quarantined);

        // A name without a file is told apart from a file that fails to load: the first lists the
        // saved presets, the second says that this one could not be read.
        if (! dawrack::presetFile (name).existsAsFile())
            return Call::fail (unknownPresetText (name));

        call.beginStep ("load rack preset");
        auto rack = dawrack::loadPreset (*call.edit(), name);

        if (rack == nullptr)
            return Call::fail ("the rack preset \"" + name + "\" could not be read");

        // Loading only gives the edit the rack type. It is heard on the channel once an instance
        // of it is in the track's plug-in list.
        dawsession::placeRackInstance (*track, *rack, dawsession::hostedInsertIndex (*track));
        call.pluginsChanged();

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("rack", rack->getName());
        return juce::var (o);
    }
}

// Defined outside the detail namespace because RackArgs.h declares it for other callers, which is
// why dash() is spelled with its namespace below.
juce::var rack_command_args::savePreset (dawcmd::Call& call)
{
    using Call = dawcmd::Call;
    auto* rack = rackOf (call);

    if (rack == nullptr)
        return Call::fail (noRackText);

    const auto name = call.strArg ("name");

    if (! dawrack::savePreset (*rack, name))
        return Call::fail ("could not save the preset");

    // Only after the file was written, so the status line never announces a preset that failed to
    // save.
    call.host.status ("Saved rack preset \"" + name + "\" " + rack_macro_commands_detail::dash() + " it's in the browser's Plug-Ins tab");
    return Call::ok();
}

namespace dawcmd
{
void registerRackMacroSessionCases (SessionCaseTable& table)
{
    using namespace rack_macro_commands_detail;
    table[11032] = macroAdd;
    table[11033] = macroSet;
    table[11034] = macroMap;
    table[11035] = macroUnmap;
    table[11036] = presetSave;
    table[11037] = presetLoad;
}
}
