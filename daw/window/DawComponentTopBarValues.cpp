// The values behind the top bar's display that the session timer computes: the status
// line's freshness, the master meters and the processor load, the CLIP and MIDI lamps, the
// transport bar's automation lamp and the signature that decides when the band repaints.

#include "daw/window/DawComponent.h"
#include "daw/window/LoadMeterLook.h"
#include "daw/window/StatusLineFit.h"

#include "daw/core/TopBarReads.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/transport/TransportBar.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

void DawComponent::tickStatusFreshness()
{
    if (agentTurnBusy())
    {
        engineerPulse += 0.2f;
        return;
    }

    // A fresh top-bar message is repainted until it has gone by.
    if (statusBarSetAt != 0)
    {
        if (nowMs() - statusBarSetAt < 5200)
            repaint (statusStripArea());
        else
            statusBarSetAt = 0;
    }

    // A fresh status line (younger than 5200 ms) is repainted on every tick as it fades.
    if (statusAt == 0)
        return;

    if ((nowMs() - statusAt) / 16 <= 324)
        repaint (statusStripArea());
    else
        statusAt = 0;
}

const LiveMeters::Snapshot* DawComponent::masterMeterSnapshot()
{
    const auto found = trackedNodes.find ("master");

    if (found == trackedNodes.end() || found->second == nullptr)
        return nullptr;

    // However many steps read it, the meter is copied at most once every 4 ms.
    const auto now = nowHiResMs();

    if (masterMeterReadAt < 0.0 || now - masterMeterReadAt >= 4.0)
    {
        masterMeter = found->second->getMeterSnapshot();
        masterMeterReadAt = now;
    }

    return &masterMeter;
}

void DawComponent::tickMetersAndLoad()
{
    if (const auto* meter = masterMeterSnapshot())
    {
        // The meter's loudness is its louder channel's level; the peak its louder channel's peak.
        const float loudness = juce::jmax (meter->rmsDbL, meter->rmsDbR);
        const float peak = juce::jmax (meter->peakDbL, meter->peakDbR);

        // A quarter of the way each tick of 30 Hz.
        const float step = tickSpan == 1 ? 0.25f : 1.0f - std::pow (0.75f, (float) tickSpan);
        auto follow = [step] (float& value, float target)
        {
            value = value <= -100.0f ? target : value + step * (target - value);
        };

        follow (masterLoudness, loudness);
        follow (masterPeak, peak);
    }

    const auto usage = (float) engine.getDeviceManager().deviceManager.getCpuUsage();
    cpuLoad += (usage - cpuLoad) * (tickSpan == 1 ? 0.5f : 1.0f - std::pow (0.5f, (float) tickSpan));
    cpuPeak = juce::jmax (cpuPeak - 0.0033f * (float) tickSpan, cpuLoad);
}

float DawComponent::clipAmberCeiling (const juce::var& masterChain)
{
    return dawcore::topbarreads::clipAmberCeiling (masterChain);
}

void DawComponent::tickLamps()
{
    const auto now = nowMs();

    if (const auto* meter = masterMeterSnapshot(); meter != nullptr && meter->active)
    {
        const float peak = juce::jmax (meter->peakDbL, meter->peakDbR);

        if (peak > 0.0f)
            clipRedUntil = now + 1500;
        else if (peak > dawcore::topbarreads::masterAmberCeiling (*session))
            clipAmberUntil = now + 1500;
    }

    // The note time is the plain millisecond counter (MIDI threads write it).
    const auto last = midiInBlink.lastMs.load();
    midiInLamp = last != 0 && juce::Time::getMillisecondCounter() - last < 150;

    bool clockOut = false;

    if (edit != nullptr && edit->getTransport().isPlaying())
    {
        auto& devices = engine.getDeviceManager();

        for (int i = 0; i < devices.getNumMidiOutDevices() && ! clockOut; ++i)
            if (auto* out = devices.getMidiOutDevice (i))
                clockOut = out->isEnabled() && (out->isSendingClock() || out->isSendingTimecode());
    }

    midiSecondLamp = clockOut;
}

void DawComponent::tickAutomationLamp()
{
    if (transportBar == nullptr)
        return;

    // Lit while some hand move holds a target away from its automation.
    if (const bool lit = anyTargetOverridden(); lit != automationLampLit || lit != transportBar->autoLamp.lit)
    {
        automationLampLit = lit;
        transportBar->autoLamp.lit = lit;
        transportBar->autoLamp.refreshHint();
        transportBar->autoLamp.repaint();
    }
}

namespace top_band_values_detail
{
    /** The load meter's part of the top band's signature: the load as the meter draws it (its
        lit segments, or its number in tenths of a percent) and its peak mark's pixel. */
    juce::int64 loadPart (float cpuLoad, float cpuPeak, bool asNumber)
    {
        const float load = juce::jlimit (0.0f, 1.0f, cpuLoad);
        const auto shown = asNumber ? (juce::int64) std::llround (load * 1000.0) : (juce::int64) loadmeterlook::segmentsLit (load);
        return shown + loadmeterlook::peakStep (juce::jlimit (0.0f, 1.0f, cpuPeak)) * 31;
    }
}

juce::int64 DawComponent::topBandSignature (juce::uint32 now, bool running) const
{
    const juce::int64 bits = (now < clipRedUntil ? 1 : 0) + (midiInLamp ? 2 : 0) + (midiSecondLamp ? 4 : 0)
                           + (running ? 8 : 0) + (now < clipAmberUntil ? 16 : 0);

    // std::llround rounds halves away from zero.
    juce::int64 signature = top_band_values_detail::loadPart (cpuLoad, cpuPeak, showCpuPercent)
                          + (juce::int64) std::llround (masterPeak * 10.0) * 10000
                          + bits * 100000000;

    if (running)
        signature += statusText.hashCode64() % 1000000007;

    return signature;
}

void DawComponent::tickTopBand()
{
    const bool running = runThread.isThreadRunning();

    if (const auto signature = topBandSignature (nowMs(), running); signature != headerSig)
    {
        headerSig = signature;
        ++topBandRepaints;
        repaint (statusStripArea());
    }
    else if (running && lcdArea.getWidth() >= 1 && lcdArea.getHeight() >= 1)
    {
        // The pulsing engineer text keeps moving, in the box it was last drawn in.
        repaint (lcdArea.getUnion (dawui::statusLineBoxOf (*this, shownStatusText())));
    }
}
