// The track that keys a channel's Duck, as the window's command: a channel without a Duck
// gets one through the dock's chain view. The change is one named undo step on the chain
// plug-in, reported to the brain once, in the words below. The knobs and the Auto Filter's key
// are the session's (daw/commands/core/DeviceSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/interpreter/DeviceCommandArgs.h"
#include "daw/core/DeviceOps.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceParamWrites.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <cmath>
#include <vector>

namespace device_param_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    constexpr int deviceSetId = 11043;

    using device_command_args::escaped;
    using deviceargs::clearsTrigger;

    /** A number argument as a finite double; false for anything else (a truth value included). */
    bool finiteNumber (const juce::var& value, double& out)
    {
        return ! value.isBool() && deviceParamValue (value, out) && std::isfinite (out);
    }

    bool isWhole (double value)
    {
        return std::abs (value - std::round (value)) <= 1.0e-9;
    }

    /** The first bad one of the Duck's settings the call gives, as its refusal; empty when
        every one given is fine. */
    juce::String duckSettingsRefusal (const Call& call)
    {
        const juce::String prefix ("duck.set_key: "), tail ("; nothing was changed");
        double number = 0.0;

        if (call.hasArg ("mix"))
            if (const auto& mix = *call.arg ("mix"); ! finiteNumber (mix, number) || number < 0.0 || number > 1.0)
                return prefix + "mix is " + "a number from 0 to 1" + tail;

        if (call.hasArg ("curve"))
            if (const auto& curve = *call.arg ("curve"); ! finiteNumber (curve, number) || ! isWhole (number) || number < 1.0 - 1.0e-9
                                                         || number > 16.0 + 1.0e-9)
                return prefix + "curve is a whole number from 1 to 16" + tail;

        if (call.hasArg ("length"))
        {
            const auto& length = *call.arg ("length");
            const auto word = length.isString() ? length.toString().trim() : juce::String();
            const bool named = juce::StringArray { "1/8", "1/4", "1/2", "1/1" }.contains (word);

            if (! named && (! finiteNumber (length, number) || ! isWhole (number) || number < -1.0e-9 || number > 3.0 + 1.0e-9))
                return prefix + "length is " + "one of 1/8, 1/4, 1/2, 1/1" + tail;
        }

        return {};
    }

    /** After a key change: the sidechains follow the triggers, the change is reported and
        shown, and the chain views look again. */
    void keyChanged (Call& call, const juce::String& coedit, const juce::String& status)
    {
        auto& window = call.window;
        window.wireDuckSidechains();
        window.queueCoedit (coedit, true);

        if (auto* edit = call.edit())
            edit->markAsChanged();

        call.host.statusNow (status);
        window.vcaChainsChanged = true;
    }

    juce::var duckSetKey (Call& call)
    {
        auto& window = call.window;
        const auto stem = call.strArg ("stem");

        if (stem.isEmpty())
            return Call::fail ("duck.set_key needs a stem");

        const auto asked = call.strArg ("key").trim();
        const auto key = clearsTrigger (asked) ? juce::String() : asked;
        auto* node = window.nodeForTrack (stem);

        if (node == nullptr)
            return Call::fail ("duck.set_key: no track '" + stem + "'");

        if (key.isNotEmpty())
            if (auto refusal = dawcore::devices::triggerRefusal (window.getSession().tracks(), *node, stem, key,
                                               { "duck.set_key: ", "a track cannot trigger its own duck", "Duck", "duck" });
                refusal.isNotEmpty())
                return Call::fail (refusal);

        if (auto refusal = duckSettingsRefusal (call); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (call.edit() != nullptr)
            call.beginStep ("duck trigger");

        auto setKey = [&window, &stem, &key]
        {
            auto* keyed = window.nodeForTrack (stem);

            if (keyed == nullptr)
                return false;

            // The key change is reported below in its own words.
            const te::DeviceChainPlugin::ChainReportHold quiet (*keyed);
            return keyed->setDuckKeyStemId (key);
        };

        bool ceiling = false;

        if (! setKey())
        {
            // Nothing to clear on a channel without a Duck.
            if (key.isEmpty())
                return Call::ok();

            if (window.deviceView == nullptr)
                return Call::fail ("duck.set_key: '" + stem + "' has no Duck device to key");

            // The dock adds the Duck (and reports it); the assistant's focus stays where it was.
            const auto focusedBefore = window.focusedNode;

            if (window.focusedNode != stem)
                window.selectNode (stem);

            window.deviceView->addDevice ("duck");
            window.deviceView->flushPendingCoedits();

            if (call.agentTurn && focusedBefore != stem && focusedBefore.isNotEmpty()
                && (focusedBefore == "master" || window.channelById (focusedBefore) != nullptr))
                window.selectNode (focusedBefore);

            if (! setKey())
                return Call::fail ("duck.set_key: could not add a Duck device to '" + stem + "'");

            ceiling = call.agentTurn && ! call.hasArg ("mix");
        }

        if (key.isNotEmpty() && (call.hasArg ("mix") || call.hasArg ("curve") || call.hasArg ("length") || ceiling))
        {
            auto* params = new juce::DynamicObject();

            if (call.hasArg ("mix"))
                params->setProperty ("duck.mix", *call.arg ("mix"));
            else if (ceiling)
                params->setProperty ("duck.mix", storedids::duckMixDefault);

            if (call.hasArg ("curve"))
                params->setProperty ("duck.curve", *call.arg ("curve"));

            if (call.hasArg ("length"))
                params->setProperty ("duck.length", *call.arg ("length"));

            auto* args = new juce::DynamicObject();
            args->setProperty ("track", stem);
            args->setProperty ("params", juce::var (params));

            if (auto reply = window.invokeCommand (deviceSetId, juce::var (args)); ! (bool) reply.getProperty ("ok", false))
                return reply;
        }

        keyChanged (call, "/api/set_duck?stem=" + escaped (stem) + "&key=" + (key.isNotEmpty() ? escaped (key) : juce::String ("none")),
                    key.isNotEmpty() ? stem + " ducks under " + key : stem + ": duck trigger cleared");
        return Call::ok();
    }
}

namespace dawcmd
{
void registerDeviceParamCases (CaseTable& table)
{
    using namespace device_param_commands_detail;
    table[10832] = duckSetKey;
}
}
