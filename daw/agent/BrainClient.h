#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The link to the brain process of one session window. Not connected until the first
    errand brings the brain up; its flags are read from other threads. */
class BrainClient
{
public:
    BrainClient() = default;

    /** Connected to the brain and authenticated. */
    bool isConnected() const noexcept     { return connected.load (std::memory_order_acquire) != 0; }

    /** The brain process has died or the connection broke. */
    bool hasDied() const noexcept         { return died.load (std::memory_order_acquire) != 0; }

    /** Raised while the window stops its errand; the worker leaves its wait when set. */
    std::atomic<std::uint8_t> stopping { 0 };

    /** Cancels the brain's current run; nothing to cancel when not connected. */
    void cancelRun();

    /** Sends one line to the brain; false when not connected. */
    bool sendLine (const juce::String& jsonLine);

private:
    std::atomic<std::uint8_t> connected { 0 }, died { 0 };

    JUCE_DECLARE_NON_COPYABLE (BrainClient)
};
