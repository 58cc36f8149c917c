#pragma once

#include <juce_osc/juce_osc.h>

#include <functional>
#include <memory>
#include <optional>

namespace oscbridge
{
    /** One command an OSC message carries: its catalogue key and its arguments (an object,
        or a void value when the message gave none). */
    struct ParsedCommand
    {
        juce::String command;
        juce::var args;
    };

    /** Names the track at an index (for the track addresses); empty text when none. */
    using TrackIdAt = std::function<juce::String (int index)>;

    /** "/cmd/<key>", with a JSON object text as an optional first argument. */
    std::optional<ParsedCommand> parseCmdAddress (const juce::OSCMessage& message);
    /** "/track/<n>/volume|pan|mute" with a number, "/transport/play|stop" and
        "/transport/seek" with a number. */
    std::optional<ParsedCommand> parseErgonomicAddress (const juce::OSCMessage& message, const TrackIdAt& trackIdAt);

    /** The OSC bridge of one session window: listens for OSC messages on 127.0.0.1 only
        and hands each command on to the window on the message thread. */
    class OscBridge : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
    {
    public:
        /** Where parsed commands go; empty: they are dropped. */
        std::function<void (const juce::String& key, const juce::var& args)> onCommand;

        explicit OscBridge (TrackIdAt trackIdAt);
        ~OscBridge() override;

        /** Stops any listener, then listens on 127.0.0.1 at the port; false when the port
            cannot be bound. */
        bool start (int port);
        /** Disconnects the receiver, closes the socket and forgets the port. */
        void stop();

        /** The port listened on; -1 while stopped. */
        int getPort() const noexcept                        { return port; }
        bool isListening() const noexcept                   { return port >= 0; }

        /** Every message of a bundle in order, nested bundles to a depth of 8. */
        void takeBundle (const juce::OSCBundle& bundle, int depth);

        void oscMessageReceived (const juce::OSCMessage&) override;
        void oscBundleReceived (const juce::OSCBundle&) override;

        static constexpr int maxBundleDepth = 8;

    private:
        TrackIdAt trackIdAt;
        std::unique_ptr<juce::DatagramSocket> socket;
        juce::OSCReceiver receiver { "daw-osc" };
        int port = -1;

        JUCE_DECLARE_NON_COPYABLE (OscBridge)
    };
}
