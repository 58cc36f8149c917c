#pragma once

#include "daw/mixer/LiveMeters.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class DeviceChain;

/** What a device-chain view edits through: the chain as set, the three ways of committing an
    edited chain, the chain engine whose read-outs feed the faces, meter read-outs and the sink
    of the view's co-edit reports. The view never touches a chain plug-in itself. Message
    thread. */
class MonitorHost
{
public:
    virtual ~MonitorHost() = default;

    /** The chain engine the view's faces read (never absent). */
    virtual DeviceChain& getMonitor() = 0;
    /** Stores the chain as one undo step (closing a live gesture that is open) and plays it. */
    virtual void commitChain (const juce::var& chain) = 0;
    /** Sets the chain without an undo step while a control is dragged; the commitChain that
        ends the drag makes the one step. */
    virtual void commitChainLive (const juce::var& chain) = 0;
    /** The chain reaches the sound (and chainAsSet) only: nothing stored, no undo step. */
    virtual void commitChainMonitorOnly (const juce::var& chain) = 0;
    /** A deep copy of the chain description as last set; the caller may change it freely. */
    virtual juce::var chainAsSet() = 0;
    /** Keeps the chain-tail plug-ins of the shown track in step. */
    virtual void syncChainTails() = 0;
    /** Passes a hand-set value on to whatever drives the parameter (a lane's override, a
        macro's lane, a modulator's centre). */
    virtual void handOnParam (const juce::String& deviceType, int occurrence, const juce::String& param,
                              double value, bool commit) = 0;
    virtual const LiveMeters::Snapshot& meterSnapshot() const = 0;
    virtual bool metersActive() const = 0;
    virtual std::int64_t readSpectrogram (int tap, std::int64_t firstColumn, std::vector<std::uint8_t>& columns,
                                          bool secondRing, std::vector<double>* columnTimes) const = 0;
    virtual int readBandHistory (int tap, std::vector<float>& rows, std::vector<float>& secondRows) const = 0;
    /** The port the view's reports name ("http://127.0.0.1:" + port); none are sent below 1. */
    virtual int getPort() const = 0;
    /** Hands one co-edit report on (the host completes its stem). */
    virtual void post (const juce::String& url) = 0;
    virtual juce::String httpGet (const juce::String& path) = 0;
    virtual bool isUtilityShown() const = 0;
    virtual void setUtilityShown (bool on) = 0;
    virtual bool isMasterMode() const = 0;
    virtual void setMasterMode (bool on) = 0;
};
