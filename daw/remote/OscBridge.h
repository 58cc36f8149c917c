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

    /** The OSC bridge of one session window: listens for OSC datagrams on 127.0.0.1 only,
        on a thread of its own, decodes each with oscdecode::decode (a datagram that does not
        decode is dropped whole) and hands each command on to the window on the message
        thread, in the order the datagram held them. */
    class OscBridge
    {
    public:
        /** Where parsed commands go; empty: they are dropped. */
        std::function<void (const juce::String& key, const juce::var& args)> onCommand;

        explicit OscBridge (TrackIdAt trackIdAt);
        ~OscBridge();

        /** Stops any listener, then listens on 127.0.0.1 at the port; false when the port
            cannot be bound. */
        bool start (int port);
        /** Ends the receiving thread, closes the socket and forgets the port. */
        void stop();

        /** The port listened on; -1 while stopped. */
        int getPort() const noexcept                        { return port; }
        bool isListening() const noexcept                   { return port >= 0; }

        /** Decodes one datagram and takes each of its messages; false when it was refused.
            Message thread. */
        bool takeDatagram (const void* data, size_t size);
        /** Hands one message's command on. Message thread. */
        void takeMessage (const juce::OSCMessage& message);

        /** The largest datagram read whole; UDP carries no more. */
        static constexpr size_t maxDatagramBytes = 65536;

    private:
        class Receiver;

        TrackIdAt trackIdAt;
        std::unique_ptr<juce::DatagramSocket> socket;
        std::unique_ptr<Receiver> receiver;
        int port = -1;

        JUCE_DECLARE_WEAK_REFERENCEABLE (OscBridge)
        JUCE_DECLARE_NON_COPYABLE (OscBridge)
    };
}
