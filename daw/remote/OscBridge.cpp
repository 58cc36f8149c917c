#include "OscBridge.h"

namespace oscbridge
{

OscBridge::OscBridge (TrackNameAt nameAt, CommandHook hook)
    : trackNameAt (std::move (nameAt)), commandHook (std::move (hook))
{
    receiver.addListener (this);
}

OscBridge::~OscBridge()
{
    stop();
    receiver.removeListener (this);
}

bool OscBridge::start (int newPort)
{
    stop();

    if (newPort <= 0 || newPort > 65535)
        return false;

    // Bound to the loopback address only: OSC drives the project without any check of
    // who sends it, so it must not be reachable from other machines.
    auto candidate = std::make_unique<juce::DatagramSocket> (false);

    // JUCE makes datagram sockets reusable, which would let the bridge share a port that
    // another program holds (and split its messages with it) instead of saying so.
    candidate->setEnablePortReuse (false);

    if (! candidate->bindToPort (newPort, "127.0.0.1"))
        return false;

    socket = std::move (candidate);

    if (! receiver.connectToSocket (*socket))
    {
        socket->shutdown();
        socket.reset();
        return false;
    }

    port = newPort;
    return true;
}

void OscBridge::stop()
{
    receiver.disconnect();

    if (socket != nullptr)
    {
        socket->shutdown();
        socket.reset();
    }

    port = -1;
}

bool OscBridge::commandFor (const juce::OSCMessage& message, juce::String& key, juce::var& args) const
{
    const auto address = message.getAddressPattern().toString();

    if (address.startsWith ("/cmd/"))
    {
        key = address.fromFirstOccurrenceOf ("/cmd/", false, false);
        args = juce::var (new juce::DynamicObject());

        if (! message.isEmpty() && message[0].isString())
        {
            const auto parsed = juce::JSON::parse (message[0].getString());

            if (parsed.isObject())
                args = parsed;
        }

        return key.isNotEmpty();
    }

    if (address.startsWith ("/track/"))
    {
        const auto rest = address.fromFirstOccurrenceOf ("/track/", false, false);
        const auto index = rest.upToFirstOccurrenceOf ("/", false, false);
        const auto verb = rest.fromFirstOccurrenceOf ("/", false, false);
        const auto name = (index.containsOnly ("0123456789") && index.isNotEmpty() && trackNameAt != nullptr)
                            ? trackNameAt (index.getIntValue()) : juce::String();

        if (name.isEmpty() || (verb != "mute" && verb != "solo"))
            return false;

        auto* object = new juce::DynamicObject();
        object->setProperty ("track", name);

        if (verb == "solo" && ! message.isEmpty() && (message[0].isFloat32() || message[0].isInt32()))
            object->setProperty ("on", message[0].isFloat32() ? message[0].getFloat32() >= 0.5f : message[0].getInt32() != 0);

        key = verb == "mute" ? "track.mute_toggle" : "track.solo";
        args = juce::var (object);
        return true;
    }

    return false;
}

void OscBridge::oscMessageReceived (const juce::OSCMessage& message)
{
    juce::String key;
    juce::var args;

    if (commandHook != nullptr && commandFor (message, key, args))
        commandHook (key, args);
}

}
