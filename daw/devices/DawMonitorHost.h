#pragma once

#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"

#include "engine/model/Selectable.h"

#include <functional>

namespace tracktion::engine { class Edit; class DeviceChainPlugin; }

/** A device host of the session window: the chain view's door to one node's device-chain
    plug-in. It keeps the plug-in by weak reference, so one the edit deleted is seen as gone,
    and owns a fallback chain engine of its own for when it is bound to nothing. The window
    holds two (the dock's and the zoomed view's). Message thread. */
class DawMonitorHost : public MonitorHost
{
public:
    DawMonitorHost() = default;

    /** Binds the host to a chain plug-in; null releases the bound one and empties the
        fallback chain. Binding a plug-in leaves the fallback chain as it is. */
    void setNode (tracktion::engine::DeviceChainPlugin* plugin);
    /** The bound plug-in while it is alive and in its edit; null otherwise (also once its track
        was deleted). */
    tracktion::engine::DeviceChainPlugin* getNode() const;
    /** The plug-in a host is bound to when it is a window's host; null for any other host. */
    static tracktion::engine::DeviceChainPlugin* nodeOf (const MonitorHost& host);

    /** The bound plug-in's chain engine, else the fallback chain. */
    DeviceChain& getMonitor() override;
    void commitChain (const juce::var& chain) override;
    void commitChainLive (const juce::var& chain) override;
    void commitChainMonitorOnly (const juce::var& chain) override;
    juce::var chainAsSet() override;
    /** Keeps the focused track's chain-tail plug-ins in step (when the window set it). */
    void syncChainTails() override                           { if (onSyncChainTails != nullptr) onSyncChainTails(); }
    void handOnParam (const juce::String& deviceType, int occurrence, const juce::String& param,
                      double value, bool commit) override;
    /** The bound plug-in's shared snapshot (copied out of its meters at most once per 4 ms,
        whichever host reads); unbound, one constant snapshot with empty lists. The reference
        shows the next copy after the next read. */
    const LiveMeters::Snapshot& meterSnapshot() const override;
    /** The bound plug-in's main meters are live; false unbound. */
    bool metersActive() const override;
    /** Tap below 0: the bound plug-in's main meters; 0 to 3: that spectrogram tap's meters
        while they exist. Anything else empties the columns (and the times) and answers 0. */
    std::int64_t readSpectrogram (int tap, std::int64_t firstColumn, std::vector<std::uint8_t>& columns,
                                  bool secondRing, std::vector<double>* columnTimes) const override;
    int readBandHistory (int tap, std::vector<float>& rows, std::vector<float>& secondRows) const override;
    int getPort() const override                             { return 1; }
    /** Hands a co-edit URL, its stem completed (withStem), to the window (when it set onPost). */
    void post (const juce::String& url) override             { if (onPost != nullptr) onPost (withStem (url)); }
    juce::String httpGet (const juce::String&) override      { return "{}"; }

    bool isUtilityShown() const override                     { return utilityShown; }
    void setUtilityShown (bool on) override                  { utilityShown = on; }
    bool isMasterMode() const override                       { return masterMode; }
    void setMasterMode (bool on) override                    { masterMode = on; }

    /** The URL cut at its first "&stem=", then, unless the host's stem is empty or "master",
        "&stem=" and the stem escaped as a query value. */
    juce::String withStem (const juce::String& url) const;

    /** Run by syncChainTails; empty: nothing happens. */
    std::function<void()> onSyncChainTails;
    /** Run by post with the completed URL; empty: co-edits are dropped. */
    std::function<void (const juce::String&)> onPost;

private:
    tracktion::engine::Selectable::WeakRef node;
    /** The bound plug-in, its edit and the last answer of the deleted-track check, which holds
        while the edit's tree has not changed since (its change count): the meters are read
        many times a frame. Kept beside the weak reference, which a read also looks at. */
    tracktion::engine::DeviceChainPlugin* bound = nullptr;
    const tracktion::engine::Edit* boundEdit = nullptr;
    mutable int checkedAtChange = -1;
    mutable bool checkedServes = false;
    DeviceChain fallbackChain;

public:
    /** The node id the host serves ("master" until bound elsewhere). */
    juce::String stem { "master" };

private:
    bool utilityShown = false;
    bool masterMode = true;

    /** The end of every commit: the chain engine plays what was committed. */
    void play (const juce::var& chain);

    JUCE_DECLARE_NON_COPYABLE (DawMonitorHost)
};
