// Getting a sample into the sampler: pointing it at a moved file without losing its settings,
// loading a new sample, putting a sampler on a track, and finding a drum pad's sampler.
#include "SimplerPlugin.h"
#include "SamplerOperations.h"

#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/RackChains.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

// The pointer is copied under the lock and returned by value, so the caller's sample stays alive
// even when relinkSample swaps in another one meanwhile.
SimplerPlugin::SampleBlob::Ptr SimplerPlugin::getSampleBlob() const
{
    const juce::ScopedLock sl (sampleLock);
    return mainSample;
}

double SimplerPlugin::getPeakLinear() const
{
    const auto sample = getSampleBlob();
    // A buffer JUCE has marked as cleared is silent, so the scan can be skipped.
    if (sample == nullptr || sample->audio.hasBeenCleared())
        return 0.0;

    float peak = 0.0f;
    for (int ch = 0; ch < sample->audio.getNumChannels(); ++ch)
        peak = std::max (peak, sample->audio.getMagnitude (ch, 0, sample->audio.getNumSamples()));
    return (double) peak;
}

// Swaps the audio and its path but leaves region, loop, root note, warp tempo and slices alone.
// Decoding comes before the first write, so a refusal leaves the old sample and path in place.
juce::String SimplerPlugin::relinkSample (const juce::File& file)
{
    if (! file.existsAsFile())
        return "sample not found";

    auto loaded = loadFile (file);
    if (loaded == nullptr)
        return "could not read audio file";

    // The update this write schedules finds the file already loaded.
    const auto path = file.getFullPathName();
    source = path;
    {
        // Sample, serial, orientation flag and path change under one lock, so a reader holding it
        // never sees the new audio with the old path. The swap leaves the old sample in `loaded`;
        // freeing a large buffer in here would hold up whoever waits for the lock.
        const juce::ScopedLock sl (sampleLock);
        std::swap (mainSample, loaded);
        ++primarySerial;
        isReversed = false;
        loadedPath = path;
    }
    loaded = nullptr;   // the old sample goes outside the lock

    publishSampleInfo();
    // Has to follow the swap, which marked the new sample as not reversed; the stored reverse
    // setting still applies to it.
    applyOrientation();
    syncAtomicsFromCached();
    changed();
    return {};
}

// The file is taken first, and the settings are reset only once that has worked, so a refusal
// keeps them all.
juce::String SimplerPlugin::setSample (const juce::File& file, int note)
{
    if (! file.existsAsFile())
        return "sample not found";

    if (auto problem = relinkSample (file); problem.isNotEmpty())
        return problem;

    rootNote = juce::jlimit (0, 127, note);
    // Region, loop and slices describe places in the old audio and would mean nothing in the new.
    // The region becomes the whole sample, the loop its middle half, and a warp tempo of 0 stands
    // for none set.
    startFrac = 0.0;
    endFrac = 1.0;
    warpBpm = 0.0;
    loopStartFrac = 0.25;
    loopEndFrac = 0.75;
    state.removeProperty (slicesProp(), getUndoManager());

    // relinkSample synced before these resets, so a second sync is needed.
    syncAtomicsFromCached();
    changed();
    return {};
}

} // namespace tracktion::engine

namespace te = tracktion::engine;

// The relink path ignores rootNote and guesses no tempo, since the sampler's own settings are to
// survive.
juce::String dawsession::loadIntoSimpler (te::Edit& edit, te::SimplerPlugin& sampler, const juce::File& file, int rootNote)
{
    // A lost sample found under its own name elsewhere keeps every setting.
    if (sampler.isSampleMissing() && file.getFileName() == sampler.getSampleFile().getFileName())
        return sampler.relinkSample (file);

    // -1 gives the stored root note, or 60 when none is stored; 200 gives 127.
    const int note = rootNote < 0 ? tracktion::engine::checked::toInt (sampler.state.getProperty (te::SimplerPlugin::rootNoteProp(), 60))
                                  : std::min (rootNote, 127);
    if (auto problem = sampler.setSample (file, note); problem.isNotEmpty())
        return problem;

    // Comes after setSample, which zeroes the warp tempo and puts in place the sample the guess is
    // made from.
    if ((bool) sampler.state.getProperty (te::SimplerPlugin::warpOnProp(), false))
        sampler.setWarpBpm (guessSampleBpm (sampler, edit));

    return {};
}

// A track that already has this sampler keeps it and only changes its sample. Drum kits are
// refused, and whatever other instrument is there gets replaced.
juce::String dawsession::loadSampleInstrument (te::AudioTrack& track, const juce::File& file, int rootNote)
{
    if (! file.existsAsFile())
        return "sample not found";

    auto& edit = track.edit;
    auto* current = trackInstrument (track);

    if (auto* sampler = dynamic_cast<te::SimplerPlugin*> (current))
        return loadIntoSimpler (edit, *sampler, file, rootNote);

    if (drumRackInstance (track) != nullptr)
        return juce::String::fromUTF8 ("this track holds a promoted drum kit \xe2\x80\x94 use sampler.replace_sound to swap one pad's "
                                       "sample, or track.set_instrument to replace the whole kit");

    // Going on from here would remove the kit with all its pads for the sake of one sample.
    if (auto* kit = dynamic_cast<te::SamplerPlugin*> (current))
    {
        if (kit->getNumSounds() == 0)
            return juce::String::fromUTF8 ("this track holds a drum kit with no pads yet \xe2\x80\x94 sampler.add_sound {track, note, path} "
                                           "puts a sample on a pad, or track.set_instrument {instrument:\"sampler\"} replaces the kit");

        return juce::String::fromUTF8 ("this track holds a drum kit (") + juce::String (kit->getNumSounds())
             + juce::String::fromUTF8 (" pads) \xe2\x80\x94 use sampler.replace_sound to swap one pad's sample, or "
                                       "track.set_instrument {instrument:\"sampler\"} to replace the whole kit");
    }

    // The new sampler takes the sample before the track changes, so a file that cannot be
    // read leaves the track its instrument.
    auto made = edit.getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {});
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (made.get());
    if (sampler == nullptr)
        return "could not create sampler";

    // No undo manager: the sampler is not on a track yet, so its starting gain is no undo step of
    // its own.
    sampler->state.setProperty (te::SimplerPlugin::gainDbProp(), te::SimplerPlugin::newSamplerGainDb, nullptr);

    if (auto problem = loadIntoSimpler (edit, *sampler, file, rootNote); problem.isNotEmpty())
        return problem;

    // The old instrument goes only after the new one is in, so a failed insert leaves the track
    // playable.
    if (track.pluginList.insertPlugin (made, instrumentSlot (track)) == nullptr)
        return "could not create sampler";

    removeTrackInstrument (edit, current);
    return {};
}

te::SimplerPlugin* dawsession::padSimpler (te::AudioTrack& track, int note)
{
    auto* rack = drumRackInstance (track);
    auto type = rack != nullptr ? rack->getRackType() : nullptr;
    if (type == nullptr)
        return nullptr;

    // In each chain the first key filter and the first sampler count.
    for (auto& chain : dawrack::deriveChains (*type))
    {
        te::KeyFilterPlugin* key = nullptr;
        te::SimplerPlugin* sampler = nullptr;
        for (auto* plugin : chain.plugins)
        {
            if (key == nullptr)
                key = dynamic_cast<te::KeyFilterPlugin*> (plugin);
            if (sampler == nullptr)
                sampler = dynamic_cast<te::SimplerPlugin*> (plugin);
        }

        // The first chain on this note settles the answer: if it holds no sampler the result is
        // null, and later chains are not tried.
        if (key != nullptr && key->getNote() == note)
            return sampler;
    }

    return nullptr;
}
