#pragma once

#include <juce_osc/juce_osc.h>

#include <functional>
#include <memory>

namespace oscbridge
{
    /** The OSC bridge of one session window: listens for OSC messages on 127.0.0.1 only
        and hands each command on to the window on the message thread. */
    class OscBridge : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
    {
    public:
        /** Names the track at an index (for the track addresses). */
        using TrackNameAt = std::function<juce::String (int index)>;
        /** Runs one command (its key and argument object) on the message thread. */
        using CommandHook = std::function<void (const juce::String& key, const juce::var& args)>;

        OscBridge (TrackNameAt trackNameAt, CommandHook commandHook);
        ~OscBridge() override;

        /** Stops any listener, then listens on 127.0.0.1 at the port; false when the port
            cannot be bound. */
        bool start (int port);
        /** Disconnects the receiver, closes the socket and forgets the port. */
        void stop();

        /** The port listened on; -1 while stopped. */
        int getPort() const noexcept                        { return port; }
        bool isListening() const noexcept                   { return port >= 0; }

        /** The command a message carries: "/cmd/<key>" with an optional JSON object as its
            first argument, or "/track/<index>/<verb>" with a value; false for other addresses. */
        bool commandFor (const juce::OSCMessage& message, juce::String& key, juce::var& args) const;

    private:
        TrackNameAt trackNameAt;
        CommandHook commandHook;
        juce::OSCReceiver receiver { "daw-osc" };
        std::unique_ptr<juce::DatagramSocket> socket;
        int port = -1;

        void oscMessageReceived (const juce::OSCMessage&) override;

        JUCE_DECLARE_NON_COPYABLE (OscBridge)
    };
}
