#pragma once

#include "daw/devices/MonitorChain.h"

#include "engine/model/Selectable.h"

#include <functional>

namespace tracktion::engine { class MonitorChainPlugin; }

/** A device host of the session window: the chain view's door to one node's device-chain
    plug-in. It keeps the plug-in by weak reference, so one the edit deleted is seen as gone,
    and owns a fallback chain engine of its own for when it is bound to nothing. The window
    holds two (the dock's and the zoomed view's). Message thread. */
class DawMonitorHost
{
public:
    DawMonitorHost() = default;

    /** Binds the host to a chain plug-in; null releases the bound one and empties the
        fallback chain. Binding a plug-in leaves the fallback chain as it is. */
    void setNode (tracktion::engine::MonitorChainPlugin* plugin);
    /** The bound plug-in while it is alive; null otherwise. */
    tracktion::engine::MonitorChainPlugin* getNode() const;
    /** The chain engine the host's views play through: the fallback chain (the plug-in's
        own engine is reached through the plug-in). */
    MonitorChain& getMonitor() noexcept                     { return fallbackChain; }

    /** Hands a co-edit URL to the window (when it set onPost). */
    void post (const juce::String& url)                      { if (onPost != nullptr) onPost (url); }
    /** Keeps the focused track's chain-tail plug-ins in step (when the window set it). */
    void syncChainTails()                                    { if (onSyncChainTails != nullptr) onSyncChainTails(); }

    bool isUtilityShown() const noexcept                     { return utilityShown; }
    void setUtilityShown (bool on) noexcept                  { utilityShown = on; }
    bool isMasterMode() const noexcept                       { return masterMode; }
    void setMasterMode (bool on) noexcept                    { masterMode = on; }

    /** The node id the host serves ("master" until bound elsewhere). */
    juce::String stem { "master" };
    std::function<void (const juce::String&)> onPost;
    std::function<void()> onSyncChainTails;

private:
    tracktion::engine::Selectable::WeakRef node;
    MonitorChain fallbackChain;
    bool masterMode = true, utilityShown = false;

    JUCE_DECLARE_NON_COPYABLE (DawMonitorHost)
};
