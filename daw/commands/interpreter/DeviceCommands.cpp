// The built-in devices of a channel's chain as the window's commands: taking one (or a whole
// EQ bank) off and moving devices to another channel. Removing goes through the dock's chain
// view, which reports its own edits. Adding, the switch and the placement are the session's
// (daw/commands/core/DeviceSessionCommands.cpp). Every change is one undo step.
#include "daw/commands/interpreter/DeviceCommandArgs.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/devices/chainview/DeviceChainView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"

#include <cmath>

namespace device_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;
    using namespace device_command_args;

    /** The chain view is shown on the channel (it works on the channel it shows). */
    void focusChannel (DawComponent& window, const juce::String& track)
    {
        if (window.focusedNode != track)
            window.selectNode (track);
    }

    /** The window's refusal of any change of the chain the view shows; empty allows. */
    juce::String guardText (const DeviceChainView& view)
    {
        return view.addRefusal != nullptr ? view.addRefusal() : juce::String();
    }

    /** Reads the trimmed `track` and `device` of the command; the refusal: "no edit" without
        an edit (or, when it needs one, without the dock's chain view), else of the first
        argument missing ("<key> needs a track", with the channel forms when asked, or "<key>
        needs a device ..."); empty when the command may go on. */
    juce::String readTrackAndDevice (const Call& call, bool channelForms, bool needsView, juce::String& track, juce::String& device)
    {
        if (call.edit() == nullptr || (needsView && call.window.deviceView == nullptr))
            return "no edit";

        track = call.strArg ("track").trim();
        device = call.strArg ("device").trim();

        if (track.isEmpty())
            return call.key + " needs a track" + (channelForms ? ": a name, master, bus:<id> or return:<id>" : "");

        if (device.isEmpty())
            return call.key + " needs a device, e.g. \"comp\" or \"comp#1\"";

        return {};
    }

    //==============================================================================
    // device.remove

    juce::var deviceRemove (Call& call)
    {
        auto& window = call.window;
        juce::String track, device;

        if (auto refusal = readTrackAndDevice (call, true, true, track, device); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* view = window.deviceView.get();

        auto* node = window.nodeForTrack (track);

        if (node == nullptr)
            return Call::fail ("there is no channel named '" + track + "'");

        DeviceAddress address;

        if (! parseDeviceAddress (device, address))
            return Call::fail (addressFormRefusal (device));

        const auto before = Call::chainDeviceRefs (*node);
        const int count = entriesOfType (node->getChainVar(), address.type);

        if (address.occurrence >= count)
            return Call::fail (track + " has no " + device + " (its devices: "
                               + (before.isEmpty() ? juce::String ("none") : before.joinIntoString (", ")) + ")");

        if (auto refusal = window.frozenRefusalFor (track, "a device removed from it"); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto label = deviceLabel (address.type);
        call.beginStep ("remove " + label);
        focusChannel (window, track);

        if (address.wholeBank)
        {
            if (! view->removeWholeBandDevice (address.type))
                return Call::fail (guardText (*view).isNotEmpty() ? guardText (*view) : label + " could not be removed from " + track);
        }
        else
        {
            view->removeDevice (address.type, address.occurrence, true);
        }

        const auto left = Call::chainDeviceRefs (*node);

        if (before.size() - left.size() != (address.wholeBank ? count : 1))
        {
            const auto guard = guardText (*view);
            return Call::fail (label + " could not be removed from " + track + (guard.isNotEmpty() ? " - " + guard : juce::String()));
        }

        juce::Array<juce::var> leftList;

        for (const auto& ref : left)
            leftList.add (ref);

        call.host.statusNow ("removed " + label + " from " + track);
        return okReply ({ { "track", track },
                        { "removed", address.wholeBank ? address.type + " (" + juce::String (count) + " bands)" : device },
                        { "left", leftList } });
    }

    //==============================================================================
    // device.move_to_track

    juce::var deviceMoveToTrack (Call& call)
    {
        const auto type = call.strArg ("type").trim();
        int occurrence = -1;

        if (call.hasArg ("occ") && ! indexArg (call, "occ", occurrence))
            occurrence = -1;

        int rides = 0, bands = 0;

        if (const auto refusal = call.window.moveDeviceToTrack (type, occurrence, call.strArg ("from").trim(),
                                                                 call.strArg ("to").trim(), call.boolArg ("copy", false), &rides, &bands);
            refusal.isNotEmpty())
            return Call::fail (refusal);

        auto out = okReply ({ { "rides_moved", rides } });

        if (isBankType (type))
        {
            out.getDynamicObject()->setProperty ("bands_moved", bands);
            out.getDynamicObject()->setProperty ("note", "the whole " + deviceLabel (type) + " went in this call - every band");
        }

        return out;
    }
}

namespace dawcmd
{
void registerDeviceCases (CaseTable& table)
{
    using namespace device_commands_detail;
    table[11099] = deviceRemove;
    table[11001] = deviceMoveToTrack;
}
}
