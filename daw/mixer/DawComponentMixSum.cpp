// The mix-sum watch of the session timer: the session reads the master's power against the
// sum of its tracks' (daw/core/MixSum.h); the master strip shows it.
#include "daw/window/DawComponent.h"

#include "daw/mixer/ChannelStrip.h"

void DawComponent::tickMixSum()
{
    if (edit == nullptr)
        return;

    const bool changed = session->mixSum().tick (*edit);

    // The master strip shows the reading: its tick on the fader scale, its colour and its
    // tooltip line (the snapshot reads the same values from the session). A rebuilt strip
    // gets them on the next tick; an unchanged reading repaints nothing.

    for (auto* strip : strips)
    {
        if (strip == nullptr || strip->key != "master")
            continue;

        const bool stale = strip->mixSumShown != mixSumValid || strip->mixSumLow != mixSumCancel
                        || strip->mixSumReason != mixSumWhy;
        strip->mixSumShown = mixSumValid;
        strip->mixSumLow = mixSumCancel;
        strip->mixSumDb = (float) mixSumDb;
        strip->mixSumReason = mixSumWhy;

        if (changed || stale)
            strip->repaint();
    }
}
