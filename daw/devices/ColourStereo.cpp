/*
 * Reads the parameters of the colour and stereo devices and runs their steps in a block, in the
 * order begin, steps, end. The begin call clears the ran flags, and a clipper, saturation or
 * overdrive step sets its own flag as it runs. The end call turns those flags into the
 * active-last-block marks that the next block's steps test, and puts the read-outs of idle
 * instances to rest. The chain also keeps the counts of the last block, so that an instance just
 * removed is still covered once.
 */
#include "ColourStereo.h"
#include "DeviceChain.h"

#include <algorithm>

using namespace monitorchain;

void monitorchain::readColourStereoEntry (ChainState& s, LinStep kind, int i, const juce::var& entry, double sr)
{
    // The index goes straight into the fixed parameter arrays below, so an entry outside them is
    // dropped unread.
    if (i < 0 || i >= kMaxInstances)
        return;

    switch (kind)
    {
        case LinStep::Clip:      readClipParams (entry, s.clipParams[i]); break;
        case LinStep::Sat:       readSaturationParams (entry, s.satParams[i], sr); break;
        case LinStep::Overdrive: readOverdriveParams (entry, s.odParams[i], sr); break;
        case LinStep::Width:     readWidthParams (entry, s.widParams[i]); break;
        case LinStep::Imager:    readImagerParams (entry, s.imgParams[i], sr); break;
        default: break;
    }
}

void monitorchain::beginColourStereoPass (DeviceChain& chain) noexcept
{
    // Only instances that may run (or ran in the last block) have a flag to clear: a flag past
    // both counts was never set.
    const auto& s = chain.live();
    // The last count matters when the chain shrinks: going from three saturations to one still
    // clears indices 0 to 2, so the end of the pass sees 1 and 2 as idle and resets their
    // read-outs.
    const int ran = std::min (kMaxInstances, std::max ({ s.satCount, s.odCount, s.clipCount, chain.colourRanLast }));
    std::fill (chain.satRan, chain.satRan + ran, false);
    std::fill (chain.odRan, chain.odRan + ran, false);
    std::fill (chain.clipRan, chain.clipRan + ran, false);

    const int stereo = std::min (kMaxInstances, std::max ({ s.utilCount, s.widCount, s.imgCount, chain.colourCountsLast[0],
                                                            chain.colourCountsLast[1], chain.colourCountsLast[2] }));

    for (size_t i = 0; i < (size_t) stereo; ++i)
    {
        chain.utilRan[i].store (false, std::memory_order_relaxed);
        chain.widthRan[i].store (false, std::memory_order_relaxed);
        chain.imagerRan[i].store (false, std::memory_order_relaxed);
    }
}

bool monitorchain::runColourStereoStep (DeviceChain& chain, LinStep kind, int instance, juce::AudioBuffer<float>& buffer) noexcept
{
    const auto& s = chain.live();
    // Tested first in the conditions below, because the parameter arrays and the pools are indexed
    // with the raw instance number.
    const bool valid = instance >= 0 && instance < kMaxInstances;

    switch (kind)
    {
        case LinStep::Sat:
            if (valid && instance < s.satCount && s.satParams[instance].present)
                if (auto* mem = chain.satPool.seated (instance))
                {
                    const auto& p = s.satParams[instance];
                    // Adding 10 keeps the multiband classes (9 to 12) apart from the single-band
                    // ones (-1 to 2). A factor of 4 gives 1, or 11 with multiband, so switching
                    // multiband also forces a start from rest, while going from 4 to 6 does not.
                    const int cls = oversamplingClass (p.oversample) + (p.multiband ? 10 : 0);

                    // The comparison needs the class of the previous run, so it must come before
                    // the new one is stored.
                    if (! mem->activeLast || cls != mem->osClass)
                        mem->rest();

                    mem->osClass = cls;
                    chain.satRan[instance] = true;
                    chain.applySaturation (buffer, instance, *mem);
                }
            // True says that the kind is handled here, not that the device ran: an absent or
            // unseated instance is passed over and leaves the buffer as it was.
            return true;

        case LinStep::Overdrive:
            if (valid && instance < s.odCount && s.odParams[instance].present)
                if (auto* mem = chain.odPool.seated (instance))
                {
                    const int cls = oversamplingClass (s.odParams[instance].oversample);

                    if (! mem->activeLast || cls != mem->osClass)
                        mem->rest();

                    mem->osClass = cls;
                    chain.odRan[instance] = true;
                    chain.applyOverdrive (buffer, instance, *mem);
                }
            return true;

        case LinStep::Clip:
            if (valid && instance < s.clipCount && s.clipParams[instance].present)
                if (auto* mem = chain.clipPool.seated (instance))
                {
                    // Only oversampling on or off counts here: a factor of 1 gives -1, while 2, 4
                    // and 8 all give 0. The clipper therefore keeps its state between 2 and 8,
                    // unlike the saturation and the overdrive.
                    const int key = s.clipParams[instance].oversample < 2 ? -1 : 0;

                    // `seated` is the clipper's active-last-block flag.
                    if (! mem->seated || key != mem->modeKey)
                        mem->rest();

                    mem->modeKey = key;
                    chain.clipRan[instance] = true;
                    chain.applyClip (buffer, instance, *mem);
                }
            return true;

        case LinStep::Utility:
            // Runs when not active too: a utility switched off or removed fades out.
            if (valid && instance < s.utilCount)
                if (auto* mem = chain.utilPool.seated (instance))
                    chain.applyUtility (buffer, instance, *mem);
            return true;

        case LinStep::Width:
            if (valid && instance < s.widCount && s.widParams[instance].present)
                if (auto* mem = chain.widPool.seated (instance))
                    chain.applyWidth (buffer, instance, *mem);
            return true;

        case LinStep::Imager:
            if (valid && instance < s.imgCount && s.imgParams[instance].present)
                if (auto* mem = chain.imgPool.seated (instance))
                    chain.applyImager (buffer, instance, *mem);
            return true;

        case LinStep::BandWidth:
            // No ran flag is kept for this kind, so the end of the pass has nothing to settle for
            // it.
            chain.applyBandWidth (buffer, instance);
            return true;

        default:
            return false;
    }
}

void monitorchain::endColourStereoPass (DeviceChain& chain, bool stepsRan, bool asleep) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto& s = chain.live();

    // A block without steps leaves the active-last marks and `colourRanLast` untouched, so they
    // still describe the last block that did run its steps.
    if (stepsRan)
    {
        const int ran = std::max ({ s.satCount, s.odCount, s.clipCount, 0 });
        const int settle = std::min (kMaxInstances, std::max (ran, chain.colourRanLast));

        for (int i = 0; i < settle; ++i)
        {
            const auto at = (size_t) i;

            // The pool is asked only for indices within the current count; a removed instance gets
            // no mark but still has its read-outs reset.
            if (auto* mem = i < s.satCount ? chain.satPool.seated (i) : nullptr)
                mem->activeLast = chain.satRan[i];

            if (! chain.satRan[i])
            {
                chain.satInDb[at].store (-120.0f, relaxed);
                chain.satOutDb[at].store (-120.0f, relaxed);
            }
            else if (! s.satParams[i].multiband)
            {
                // A single-band run keeps its input read-out, while the output and band read-outs
                // go to rest.
                chain.satOutDb[at].store (-120.0f, relaxed);
            }

            if (! chain.satRan[i] || ! s.satParams[i].multiband)
                for (auto& band : chain.satBandDb[at])
                    band.store (-120.0f, relaxed);

            if (auto* mem = i < s.odCount ? chain.odPool.seated (i) : nullptr)
                mem->activeLast = chain.odRan[i];

            if (! chain.odRan[i])
            {
                chain.odInDb[at].store (-120.0f, relaxed);
                chain.odDriveDb[at].store (-120.0f, relaxed);
                chain.odOutDb[at].store (-120.0f, relaxed);
            }

            // Two different things share a name: the pool's `seated` looks up the record, the
            // record's `seated` is the flag that the next clip step tests.
            if (auto* mem = i < s.clipCount ? chain.clipPool.seated (i) : nullptr)
                mem->seated = chain.clipRan[i];

            if (! chain.clipRan[i])
            {
                chain.clipInPeakDb[at].store (-120.0f, relaxed);
                // Gain reduction rests at 0 dB, meaning none, where the levels rest at -120 dB.
                chain.clipGrDb[at].store (0.0f, relaxed);
                chain.clipInRmsDb[at].store (-120.0f, relaxed);
                chain.clipOutRmsDb[at].store (-120.0f, relaxed);
                chain.clipOutPeakDb[at].store (-120.0f, relaxed);
            }
        }

        // Updated only after the loop has used the old value. It takes the current count alone, so
        // removed instances are settled once and then left.
        chain.colourRanLast = std::min (kMaxInstances, ran);
    }

    // Stereo devices that did not run: neutral read-outs, and a fresh start when they run again.
    const int counts[3] = { std::min (s.utilCount, kMaxInstances), std::min (s.widCount, kMaxInstances),
                            std::min (s.imgCount, kMaxInstances) };

    // With four utilities before and two now, this visits 0 to 3, so the read-outs of 2 and 3 do
    // not freeze at their last values. Both counts are clamped, which keeps the index inside the
    // arrays.
    for (int i = 0; i < std::max (counts[0], chain.colourCountsLast[0]); ++i)
    {
        const auto at = (size_t) i;

        if (chain.utilRan[at].load (relaxed))
            continue;

        chain.utilCorr[at].store (1.0f, relaxed);

        for (int c = 0; c < 2; ++c)
        {
            chain.utilInDb[at][(size_t) c].store (-120.0f, relaxed);
            chain.utilOutDb[at][(size_t) c].store (-120.0f, relaxed);
        }

        // The scope is shared by all utilities, so an idle one may wipe it only while it is the
        // source; otherwise it would erase another's trace.
        if (chain.utilScopeSource.load (relaxed) == i)
        {
            for (auto& v : chain.utilScope)
                v.store (0.0f, relaxed);

            chain.utilScopeIndex.store (0, relaxed);
        }

        // Read-outs are reset even during sleep, but the record stays primed then, so waking up is
        // not treated as a fresh start.
        if (! asleep)
            if (auto* mem = i < s.utilCount ? chain.utilPool.seated (i) : nullptr)
                mem->primed = false;
    }

    for (int i = 0; i < std::max (counts[1], chain.colourCountsLast[1]); ++i)
        if (! chain.widthRan[(size_t) i].load (relaxed))
        {
            chain.widthCorr[(size_t) i].store (1.0f, relaxed);

            if (! asleep)
                if (auto* mem = i < s.widCount ? chain.widPool.seated (i) : nullptr)
                    mem->primed = false;
        }

    for (int i = 0; i < std::max (counts[2], chain.colourCountsLast[2]); ++i)
        if (! chain.imagerRan[(size_t) i].load (relaxed))
        {
            for (auto& v : chain.imagerCorr[(size_t) i])
                v.store (1.0f, relaxed);

            if (! asleep)
                if (auto* mem = i < s.imgCount ? chain.imgPool.seated (i) : nullptr)
                    mem->primed = false;
        }

    // Must follow the three loops, which still need the old counts. Unlike `colourRanLast`, these
    // are stored on every call.
    std::copy (std::begin (counts), std::end (counts), std::begin (chain.colourCountsLast));
}
