// The view's 60 Hz timer: the lock veil, the waiting Q edits, the resync with the chain the
// engine plays, the faces' feed, the meters' ballistics and the output meter. A tick with
// nothing to do stops after the quiet check.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/agent/AgentGlow.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/look/ShowingCheck.h"
#include "daw/mixer/LevelMeter.h"

namespace chain_view_timer_detail
{
    chainmeters::TapReading tapReading (const DeviceChain& m, int slot)
    {
        chainmeters::TapReading r;

        if (slot < 0 || slot > monitorchain::kMaxSteps)
            return r;

        const auto s = (size_t) slot;
        const auto read = [] (const std::atomic<float>& a) { return a.load (std::memory_order_relaxed); };
        r.peakL = read (m.slotPeakDb[s][0]);
        r.peakR = read (m.slotPeakDb[s][1]);
        r.rmsL = read (m.slotLevelDb[s][0]);
        r.rmsR = read (m.slotLevelDb[s][1]);
        r.delta = read (m.slotDeltaDb[s]);
        return r;
    }
}

void DeviceChainView::timerCallback()
{
    // A slow tick stands for six: the counter moves on to the next multiple of six.
    if (pace.isSlow())
        tickCount = (tickCount + 5) / 6 * 6;

    tickQuiet = false;
    tickOnce();
    pace.tickFound (tickQuiet);
}

void DeviceChainView::tickOnce()
{
    using namespace chain_view_timer_detail;

    // 1-4: the lock, the counters, whether live values flow, the waiting Q edits.
    const int t = tickCount++;

    if (t % 12 == 0)
        reflectLock();

    auto& monitor = host.getMonitor();
    const int serial = monitor.chainApplyCount.load (std::memory_order_relaxed);
    const int touches = twinTouched().load();
    const bool feeding = transportPlaying == nullptr || transportPlaying() || host.metersActive();
    const auto now = millisecondCounter();
    completeDueQEdits (now);

    const bool nothingMoves = ! feeding && ! wasFeeding && serial == lastChainSerial && ! hasModTargets && pendingEqQ.band < 0
                              && pendingDynEqQ.band < 0 && touches == lastTwinTouch;

    // 5-7: nothing more while hidden; a quiet tick only keeps the zoom console revealed.
    if (! dawui::isShowingOnDesktop (*this))
    {
        tickQuiet = nothingMoves;
        return;
    }

    const int m = t % 30;

    if (m == 0)
        syncSpokenFaces();

    tickQuiet = nothingMoves && ! anyFaceFeedOwed();

    if (tickQuiet && m != 0)
    {
        if (isZoomView())
            for (auto* box : deviceBoxes)
                box->updateConsoleReveal();

        return;
    }

    // 8-11: the full tick, with a resync when the chain changed, a view was touched or half a
    // second passed.
    ++fullTicks;
    const bool changed = serial != lastChainSerial || touches != lastTwinTouch;
    const bool resync = changed || m == 0;
    const auto& snapshot = host.meterSnapshot();
    liveSpectrum.clearQuick();
    liveSpectrum.addArray (snapshot.spectrum.data(), (int) snapshot.spectrum.size());

    if (resync)
    {
        lastChainSerial = serial;
        lastTwinTouch = touches;
        ++resyncCount;

        liveEntries.clearQuick();

        // A chain the engine does not play yet (its plug-in not prepared) shows as it was set.
        auto chain = monitor.getChain();

        if (! chain.getProperty ("entries", {}).isArray())
            chain = host.chainAsSet();

        if (const auto* list = chain.getProperty ("entries", {}).getArray())
            liveEntries.addArray (*list);

        // The half-second resync of an unchanged chain repaints only the boxes it changed.
        syncFromChain (liveEntries, liveSpectrum, changed);

        if (! isZoomView() && strip.reorderMark < 0 && currentGutterTapSig() != gutterTapSig)
        {
            layOutGutterMeters();
            layoutStrip();
        }

        juce::StringArray targets;

        if (chainModifiers != nullptr)
        {
            const auto modifiers = chainModifiers();

            if (const auto* list = modifiers.getArray())
                for (const auto& item : *list)
                    targets.add (item.getProperty ("target", {}).toString());
        }

        for (auto* box : deviceBoxes)
            if (box->modulatedTargets != targets)
            {
                box->modulatedTargets = targets;
                box->repaint();
            }

        hasModTargets = ! targets.isEmpty();
    }
    else
    {
        if (eqBox != nullptr && eqBox->isVisible() && ! eqBox->graphHeld())
            eqBox->refresh (liveEntries, liveSpectrum);

        if (dynEqBox != nullptr && dynEqBox->isVisible() && ! dynEqBox->graphHeld())
            dynEqBox->refresh (liveEntries, liveSpectrum);
    }

    // 12: the boxes' own meter columns and, every second full tick, the faces' feed.
    const int f = feedCount++;

    for (auto* box : deviceBoxes)
    {
        if (box->meterColumn && (feeding || wasFeeding))
            box->repaint();

        if ((f & 1) != 0 && box->face != nullptr && dawui::isShowingOnDesktop (*box))
        {
            box->tickGraph (liveEntries, liveSpectrum);

            if (box->faceFeedOwed)
            {
                box->faceFeedOwed = false;
                box->face->repaint();
            }
        }
    }

    // 13: the meter records, from one look at the engine's boundaries.
    if (feeding || wasFeeding)
    {
        for (auto* meter : gutterMeters)
        {
            chainmeters::follow (meter->meter, tapReading (monitor, meter->tap), feeding, now);
            meter->repaint();
        }

        for (auto* box : deviceBoxes)
            if (const int slot = boxTap (box); slot >= 0 && box->meterArea.getWidth() >= 1 && box->meterArea.getHeight() >= 1)
            {
                chainmeters::follow (box->meter, tapReading (monitor, slot), feeding, now);
                box->repaint (box->meterArea);
            }

        for (auto* bank : { (BankBoxFrame*) eqBox.get(), (BankBoxFrame*) dynEqBox.get() })
            if (bank != nullptr && bank->isVisible() && ! bank->meterArea.isEmpty())
                if (const int slot = boxTap (bank); slot >= 0)
                {
                    chainmeters::follow (bank->meter, tapReading (monitor, slot), feeding, now);
                    bank->repaint (bank->meterArea);
                }
    }

    // 14: the zoom console.
    if (isZoomView())
        for (auto* box : deviceBoxes)
            box->updateConsoleReveal();

    // 15: the output meter.
    if (! feeding)
    {
        for (auto& level : outLevels)
            level = -100.0f;

        if (wasFeeding)
        {
            outMeterPainted = -1;
            repaint (meterArea);
        }
    }
    else
    {
        if (! wasFeeding)
        {
            outHeldDb = -100.0f;
            outHeldAtMs = outClipAtMs = outLastTickMs = 0;
        }

        const float targets[4] { snapshot.peakDbL, snapshot.peakDbR, snapshot.rmsDbL, snapshot.rmsDbR };

        for (int i = 0; i < 2; ++i)
            outLevels[i] += (targets[i] - outLevels[i]) * (targets[i] > outLevels[i] ? 0.6f : 0.11f);

        for (int i = 2; i < 4; ++i)
            outLevels[i] += (targets[i] - outLevels[i]) * 0.3f;

        const double dt = outLastTickMs == 0 ? 0.0 : (double) (now - outLastTickMs) * 0.001;
        outLastTickMs = now;
        const float p = juce::jmax (targets[0], targets[1]);

        if (p >= outHeldDb)
        {
            outHeldDb = p;
            outHeldAtMs = now;
        }
        else if (now - outHeldAtMs >= 1500u)
        {
            outHeldDb = juce::jmax (p, outHeldDb - 12.0f * (float) juce::jmin (dt, 0.25));
        }

        if (p > 0.0f)
            outClipAtMs = now;
        else if (outClipAtMs != 0 && now - outClipAtMs > 3000u)
            outClipAtMs = 0;

        // Repainted when it would show something else: not while it rests on silence.
        using namespace levelmeter;
        juce::uint64 steps = outClipAtMs != 0 ? 1 : 0;

        for (int step : { levelStep (outLevels[0]), levelStep (outLevels[1]), levelStep (outLevels[2]), levelStep (outLevels[3]),
                          heldStep (outHeldDb) })
            steps = steps * 8191u + (juce::uint64) (step + 4096);

        if (const auto shown = (juce::int64) steps; shown != outMeterPainted)
        {
            outMeterPainted = shown;
            repaint (meterArea);
        }
    }

    // 16.
    wasFeeding = feeding;
}

int DeviceChainView::repaintGlowingBoxes()
{
    if (hostTrackId == nullptr)
        return 0;

    const auto node = hostTrackId();

    if (node.isEmpty())
        return 0;

    auto& glow = agentglow::Registry::global();
    const auto prefix = "device:" + node + ":";

    if (! glow.anyActiveWithPrefix (prefix))
        return 0;

    int repainted = 0;

    for (auto* box : deviceBoxes)
    {
        if (dawui::isShowingOnDesktop (*box) && glow.level (prefix + box->type + "#" + juce::String (box->occurrence)) > 0.0f)
        {
            box->repaint();
            ++repainted;
        }
    }

    glowRepaints += repainted;
    return repainted;
}
