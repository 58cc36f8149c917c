// The sampler's warp settings from outside: the sample's own tempo, the song tempo the session
// hands over, the stretch for a new song tempo on the worker thread, and the tempo guess.
#include "SimplerPlugin.h"
#include "SamplerOperations.h"
#include "SamplerWarpWorker.h"

#include "daw/session/DawNameTempoKey.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace tracktion::engine
{

void SimplerPlugin::setWarpBpm (double bpm)
{
    warpBpm = juce::jlimit (0.0, 400.0, bpm);
    syncAtomicsFromCached();
    rebuildWarpNow();
}

void SimplerPlugin::setSongTempo (double bpm)
{
    const auto tempo = std::max (bpm, 1.0);
    songTempo.store (tempo, std::memory_order_relaxed);

    // A stretch already on its way to this tempo is not asked for again.
    if (warpDueFor (tempo) && tempo != warpJobTempo)
        triggerAsyncUpdate();
}

double SimplerPlugin::getWarpTempo() const
{
    // Written on the message thread only.
    return warpBuiltForTempo;
}

void SimplerPlugin::requestWarpInBackground()
{
    const auto tempo = songTempo.load (std::memory_order_relaxed);
    if (tempo == warpJobTempo)
        return;

    if (warpWorker == nullptr)
        warpWorker = std::make_unique<WarpWorker> (*this);

    warpJobTempo = tempo;
    warpWorker->post ({ getSampleBlob(), primarySerial, warpOn.get(), warpBpm.get(), tempo, warpSyncSerial,
                        juce::WeakReference<Selectable> (this) });
}

void SimplerPlugin::cancelBackgroundWarp()
{
    if (warpWorker != nullptr)
        warpWorker->cancel();
}

void SimplerPlugin::warpArrived (SampleBlob::Ptr built, uint32_t madeFromSerial, bool on, double sourceBpm,
                                 double tempo, uint32_t syncSerial)
{
    // A stretch for an older tempo, or made before the sample or the warp settings changed
    // or a rebuild ran here, no longer fits.
    if (tempo != warpJobTempo)
        return;

    warpJobTempo = 0.0;

    if (syncSerial != warpSyncSerial || madeFromSerial != primarySerial || on != warpOn.get() || sourceBpm != warpBpm.get())
    {
        if (warpDueFor (songTempo.load (std::memory_order_relaxed)))
            triggerAsyncUpdate();
        return;
    }

    swapWarped (std::move (built), tempo, on, sourceBpm, madeFromSerial);
    changed();
}

} // namespace tracktion::engine

namespace te = tracktion::engine;

double dawsession::bpmFromLength (double seconds, double songBpm, int beatsPerBar)
{
    if (seconds <= 0.01)
        return 0.0;

    const double beats = std::max (beatsPerBar, 1);
    const double reference = songBpm > 1.0 ? songBpm : 120.0;
    double best = 0.0, bestDistance = 0.0;

    for (const double bars : { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 })
    {
        auto candidate = beats * bars * 60.0 / seconds;
        while (candidate > 250.0)
            candidate *= 0.5;
        while (candidate < 50.0)
            candidate *= 2.0;

        const auto distance = std::abs (std::log (candidate / reference));
        if (best == 0.0 || distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    return std::round (best * 10.0) / 10.0;
}

double dawsession::guessSampleBpm (te::SimplerPlugin& sampler, te::Edit& edit)
{
    if (const auto named = bpmFromFilename (sampler.getSampleFile().getFileNameWithoutExtension()); named > 0.0)
        return named;

    const auto start = (double) sampler.state.getProperty (te::SimplerPlugin::startProp(), 0.0);
    const auto end = (double) sampler.state.getProperty (te::SimplerPlugin::endProp(), 1.0);
    const auto opening = te::TimePosition();
    return bpmFromLength ((end - start) * sampler.getSampleLengthSeconds(), edit.tempoSequence.getBpmAt (opening),
                          edit.tempoSequence.getTimeSigAt (opening).getNumerator());
}
