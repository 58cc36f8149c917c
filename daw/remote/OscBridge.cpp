#include "OscBridge.h"
#include "OscDecode.h"
#include "engine/io/SafeParse.h"

#include <fcntl.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace oscbridge
{

namespace
{
    std::optional<float> numberOf (const juce::OSCMessage& message)
    {
        if (message.isEmpty())
            return std::nullopt;

        const auto& first = message[0];

        // A value that is not a number never reaches a level, a pan or a position.
        if (first.isFloat32())
            return std::isfinite (first.getFloat32()) ? std::optional<float> (first.getFloat32()) : std::nullopt;

        if (first.isInt32())
            return (float) first.getInt32();

        return std::nullopt;
    }

    juce::var argsWith (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        auto* object = new juce::DynamicObject();

        for (auto& [key, value] : pairs)
            object->setProperty (key, value);

        return juce::var (object);
    }
}

std::optional<ParsedCommand> parseCmdAddress (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    if (! address.startsWith ("/cmd/"))
        return std::nullopt;

    ParsedCommand parsed { address.substring (5), {} };

    if (parsed.command.isEmpty())
        return std::nullopt;

    if (! message.isEmpty() && message[0].isString())
        if (auto value = tracktion::engine::safeParseJson (message[0].getString()); value.isObject())
            parsed.args = value;

    return parsed;
}

std::optional<ParsedCommand> parseErgonomicAddress (const juce::OSCMessage& message, const TrackIdAt& trackIdAt)
{
    const auto parts = juce::StringArray::fromTokens (message.getAddressPattern().toString(), "/", "");
    juce::StringArray kept;

    for (auto& part : parts)
        if (part.isNotEmpty())
            kept.add (part);

    const auto value = numberOf (message);

    if (kept.size() == 3 && kept[0] == "track")
    {
        const auto name = trackIdAt != nullptr ? trackIdAt (kept[1].getIntValue()) : juce::String();

        if (name.isEmpty() || ! value.has_value())
            return std::nullopt;

        const auto v = *value;

        if (kept[2] == "volume")
            return ParsedCommand { "track.set_gain", argsWith ({ { "track", name }, { "gain_db", v < 0.0f ? -60.0 : juce::jmin (v, 1.0f) * 66.0 - 60.0 } }) };

        if (kept[2] == "pan")
            return ParsedCommand { "track.set_pan", argsWith ({ { "track", name }, { "pan", juce::jlimit (-1.0f, 1.0f, v) } }) };

        if (kept[2] == "mute")
            return ParsedCommand { "track.set_mute", argsWith ({ { "track", name }, { "muted", v >= 0.5f } }) };

        return std::nullopt;
    }

    if (kept.size() == 2 && kept[0] == "transport")
    {
        const bool zero = value.has_value() && *value == 0.0f;

        if (kept[1] == "play")
            return zero ? std::nullopt : std::optional<ParsedCommand> (ParsedCommand { "transport.play_pause", {} });

        if (kept[1] == "stop")
            return zero ? std::nullopt : std::optional<ParsedCommand> (ParsedCommand { "transport.stop", {} });

        if (kept[1] == "seek" && value.has_value())
            return ParsedCommand { "transport.seek", argsWith ({ { "position_s", (double) *value } }) };
    }

    return std::nullopt;
}

//==============================================================================
/** Reads the bridge's socket on a thread of its own: each datagram whole into a buffer
    made once, then its bytes to the message thread, where they are decoded and taken. */
class OscBridge::Receiver : public juce::Thread
{
public:
    Receiver (juce::DatagramSocket& s, juce::WeakReference<OscBridge> b)
        : juce::Thread ("Quorvel OSC"), socket (s), bridge (std::move (b))
    {
        buffer.allocate (maxDatagramBytes, false);
    }

    ~Receiver() override
    {
        stopThread (4000);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            const auto ready = socket.waitUntilReady (true, 100);
            if (ready < 0)
                break;
            if (ready == 0)
                continue;

            const auto got = socket.read (buffer.get(), (int) maxDatagramBytes, false);
            if (got < 0)
                break;
            if (got == 0 || threadShouldExit())
                continue;

            // A sender faster than the message thread has its datagrams dropped past a
            // bound, rather than queued without end.
            if (waiting->load() >= maxWaitingDatagrams)
                continue;

            ++*waiting;
            juce::MemoryBlock datagram (buffer.get(), (size_t) got);
            juce::MessageManager::callAsync ([weak = bridge, datagram = std::move (datagram), count = waiting]
            {
                --*count;
                if (auto* b = weak.get())
                    b->takeDatagram (datagram.getData(), datagram.getSize());
            });
        }
    }

private:
    static constexpr int maxWaitingDatagrams = 1024;

    juce::DatagramSocket& socket;
    juce::WeakReference<OscBridge> bridge;
    juce::HeapBlock<char> buffer;
    std::shared_ptr<std::atomic<int>> waiting = std::make_shared<std::atomic<int>> (0);
};

OscBridge::OscBridge (TrackIdAt resolver)
    : trackIdAt (std::move (resolver))
{
}

OscBridge::~OscBridge()
{
    stop();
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

    // Programs the window starts do not inherit the port.
    ::fcntl (candidate->getRawSocketHandle(), F_SETFD, FD_CLOEXEC);

    socket = std::move (candidate);
    receiver = std::make_unique<Receiver> (*socket, juce::WeakReference<OscBridge> (this));

    if (! receiver->startThread())
    {
        receiver.reset();
        socket->shutdown();
        socket.reset();
        return false;
    }

    port = newPort;
    return true;
}

void OscBridge::stop()
{
    if (receiver != nullptr)
    {
        receiver->signalThreadShouldExit();
        receiver.reset();   // waits for the thread, which wakes within its wait step
    }

    if (socket != nullptr)
    {
        socket->shutdown();
        socket.reset();
    }

    port = -1;
}

bool OscBridge::takeDatagram (const void* data, size_t size)
{
    const auto decoded = oscdecode::decode (data, size);

    for (auto& message : decoded.messages)
        takeMessage (message);

    return decoded.ok();
}

void OscBridge::takeMessage (const juce::OSCMessage& message)
{
    auto parsed = parseCmdAddress (message);

    if (! parsed.has_value())
        parsed = parseErgonomicAddress (message, trackIdAt);

    if (parsed.has_value() && onCommand != nullptr)
        onCommand (parsed->command, parsed->args);
}

}
