// The device-chain commands a session runs on its own that take devices off a chain: removing
// one device or a whole EQ bank, and moving or copying devices to another channel with what
// drives them. Each change is one named undo step, reported to the brain as a chain view
// reports it.
#include "daw/commands/core/DeviceArgs.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/DeviceMoves.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/DeviceRemoval.h"
#include "daw/core/Session.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace device_move_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;
    using namespace deviceargs;

    juce::var jsonArray (const juce::StringArray& texts)
    {
        juce::Array<juce::var> list;

        for (const auto& t : texts)
            list.add (t);

        return list;
    }

    //==============================================================================
    // device.remove

    juce::var deviceRemove (Call& call)
    {
        // The checks come before beginStep, so a refused call opens no undo step. After it the
        // chain is changed, counted again and then reported.
        juce::String track, device;

        if (auto refusal = readTrackAndDevice (call, track, device, true); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto& tracks = call.session.tracks();
        auto* node = dawcore::devices::chainNode (tracks, track);

        if (node == nullptr)
            return Call::fail ("there is no channel named '" + track + "'");

        DeviceAddress address;

        if (! parseDeviceAddress (device, address))
            return Call::fail (addressFormRefusal (device));

        // The list is taken ahead of the removal because it serves twice: in the refusal that
        // names the channel's devices, and as the count the result is checked against.
        const auto before = dawcore::devices::deviceRefs (*node);
        const int count = entriesOfType (node->getChainVar(), address.type);

        // Occurrences count from 0: on a channel with two comps, 0 and 1 pass and 2 is refused. A
        // type the channel does not have gives a count of 0.
        if (address.occurrence >= count)
            return Call::fail (track + " has no " + device + " (its devices: "
                               + (before.isEmpty() ? juce::String ("none") : before.joinIntoString (", ")) + ")");

        if (auto refusal = dawcore::devices::frozenRefusal (tracks, track, "a device removed from it"); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto label = deviceLabel (address.type);
        call.beginStep ("remove " + label);
        call.host.showChannel (track);

        if (address.wholeBank)
            dawcore::devices::removeBank (*call.edit(), *node, track, address.type, call.host);
        else
            dawcore::devices::removeDevices (*call.edit(), *node, track, address.type, { address.occurrence }, call.host);

        const auto left = dawcore::devices::deviceRefs (*node);

        // Nothing is read back from the removal calls, so success is judged by how far the list
        // shrank: taking a bank of 4 bands off a list of 6 must leave 2, taking a single device
        // must leave 5.
        if (before.size() - left.size() != (address.wholeBank ? count : 1))
            return Call::fail (label + " could not be removed from " + track);

        call.host.devicesChanged (track);
        call.host.statusNow ("removed " + label + " from " + track);
        return okReply ({ { "track", track },
                          { "removed", address.wholeBank ? address.type + " (" + juce::String (count) + " bands)" : device },
                          { "left", jsonArray (left) } });
    }

    //==============================================================================
    // device.move_to_track

    juce::var deviceMoveToTrack (Call& call)
    {
        dawcore::devices::DeviceMove move;
        move.type = call.strArg ("type").trim();

        // Without occ the move keeps the default occurrence of its struct. An occ that does not
        // read as an index becomes -1 instead, so a bad value is not mistaken for that default.
        if (call.hasArg ("occ") && ! indexArg (call, "occ", move.occurrence))
            move.occurrence = -1;

        move.from = call.strArg ("from").trim();
        move.to = call.strArg ("to").trim();
        move.copy = call.boolArg ("copy", false);
        move.agentTurn = call.agentTurn;

        // moveDevice is given the step opener as a callback and settles when to call it and under
        // which name; this command opens no step of its own.
        const auto done = dawcore::devices::moveDevice (call.session, call.host, move,
                                                        [&call] (const juce::String& name) { call.beginStep (name); });

        if (done.refusal.isNotEmpty())
            return Call::fail (done.refusal);

        auto out = okReply ({ { "rides_moved", done.rides } });

        // A key that could not be kept does not fail the call: the reply stays ok and carries the
        // reason as key_not_kept.
        if (done.keyRefusal.isNotEmpty())
            out.getDynamicObject()->setProperty ("key_not_kept", done.keyRefusal);

        // For a bank type the reply adds the number of bands and says they went together, which
        // tells a caller not to repeat the call band by band.
        if (isBankType (move.type))
        {
            out.getDynamicObject()->setProperty ("bands_moved", done.moved);
            out.getDynamicObject()->setProperty ("note", "the whole " + deviceLabel (move.type) + " went in this call - every band");
        }

        return out;
    }
}

namespace dawcmd
{
void registerDeviceMoveSessionCases (SessionCaseTable& table)
{
    using namespace device_move_session_commands_detail;

    table[11099] = deviceRemove;
    table[11001] = deviceMoveToTrack;
}
}
