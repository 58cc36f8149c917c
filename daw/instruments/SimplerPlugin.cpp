// The sampler's stored state, its audio-thread copies and its life cycle on the message thread.
#include "SimplerPlugin.h"
#include "SamplerWarpWorker.h"

#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/Engine.h"
#include "engine/model/tempo/TempoFeed.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/KnobUnits.h"
#include "engine/io/TimeStretcher.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace tracktion::engine
{

// Each accessor builds its Identifier on first use and returns the same one afterwards, so it does
// not depend on the order in which static objects are constructed.
#define QOR_SIMPLER_PROP(accessor, name) \
    const juce::Identifier& SimplerPlugin::accessor() { static const juce::Identifier id (name); return id; }

// These strings are the property names in the stored state. Changing one would leave values saved
// under the old name unread, and the default would apply instead.
QOR_SIMPLER_PROP (sourceProp, "source")
QOR_SIMPLER_PROP (rootNoteProp, "rootNote")
QOR_SIMPLER_PROP (modeProp, "playMode")
QOR_SIMPLER_PROP (loopOnProp, "loopOn")
QOR_SIMPLER_PROP (startProp, "startFrac")
QOR_SIMPLER_PROP (endProp, "endFrac")
QOR_SIMPLER_PROP (loopStartProp, "loopStartFrac")
QOR_SIMPLER_PROP (loopEndProp, "loopEndFrac")
QOR_SIMPLER_PROP (xfadeProp, "loopXfade")
QOR_SIMPLER_PROP (voicesProp, "voices")
QOR_SIMPLER_PROP (warpOnProp, "warpOn")
QOR_SIMPLER_PROP (warpBpmProp, "warpBpm")
QOR_SIMPLER_PROP (reverseProp, "reverse")
QOR_SIMPLER_PROP (sliceSensProp, "sliceSensitivity")
QOR_SIMPLER_PROP (filterTypeProp, "filterType")
QOR_SIMPLER_PROP (lfoShapeProp, "lfoShape")
QOR_SIMPLER_PROP (lfoTargetProp, "lfoTarget")
QOR_SIMPLER_PROP (lfoSyncProp, "lfoSync")
QOR_SIMPLER_PROP (lfoRateBeatsProp, "lfoRateBeats")
QOR_SIMPLER_PROP (gainDbProp, "gainDb")
QOR_SIMPLER_PROP (attackProp, "attackMs")
QOR_SIMPLER_PROP (decayProp, "decayMs")
QOR_SIMPLER_PROP (sustainProp, "sustain")
QOR_SIMPLER_PROP (releaseProp, "releaseMs")
QOR_SIMPLER_PROP (transposeProp, "transposeSt")
QOR_SIMPLER_PROP (detuneProp, "detuneCt")
QOR_SIMPLER_PROP (glideProp, "glideMs")
QOR_SIMPLER_PROP (velAmtProp, "velAmount")
QOR_SIMPLER_PROP (cutoffProp, "cutoffHz")
QOR_SIMPLER_PROP (resoProp, "resonance")
QOR_SIMPLER_PROP (fDriveProp, "filterDriveDb")
QOR_SIMPLER_PROP (fEnvProp, "filterEnvAmt")
QOR_SIMPLER_PROP (fAttackProp, "fAttackMs")
QOR_SIMPLER_PROP (fDecayProp, "fDecayMs")
QOR_SIMPLER_PROP (fSustainProp, "fSustain")
QOR_SIMPLER_PROP (fReleaseProp, "fReleaseMs")
QOR_SIMPLER_PROP (velFilterProp, "velFilter")
QOR_SIMPLER_PROP (keyTrackProp, "keyTrack")
QOR_SIMPLER_PROP (lfoRateHzProp, "lfoRateHz")
QOR_SIMPLER_PROP (lfoAmountProp, "lfoAmount")
QOR_SIMPLER_PROP (layersProp, "layers")
QOR_SIMPLER_PROP (slicesProp, "slices")

#undef QOR_SIMPLER_PROP

namespace
{
    // Row i describes both params[i] and paramValues[i]: the constructor takes the range from it,
    // bindState the property and default. The order of the rows therefore matters.
    struct SimplerParamSpec
    {
        const char* key;
        const char* name;
        // A skew below 1 gives the low end of the range more of the knob's travel. A step of 0
        // means continuous; only the transpose moves in whole steps.
        float lo, hi, skew, step;
        // A function instead of an Identifier, so the table can be built without creating any
        // identifiers.
        const juce::Identifier& (*prop)();
        float defaultValue;
    };

    // The array is sized by numParams, so a forgotten row would still compile and leave a null
    // prop for bindState to call.
    const SimplerParamSpec simplerParamSpecs[SimplerPlugin::numParams] = {
        { "gain_db",      "Gain",      -24.0f, 12.0f,    1.0f,  0.0f, &SimplerPlugin::gainDbProp,    0.0f },
        { "attack_ms",    "Attack",    0.0f,   5000.0f,  0.3f,  0.0f, &SimplerPlugin::attackProp,    3.0f },
        { "decay_ms",     "Decay",     1.0f,   10000.0f, 0.3f,  0.0f, &SimplerPlugin::decayProp,     500.0f },
        { "sustain",      "Sustain",   0.0f,   1.0f,     1.0f,  0.0f, &SimplerPlugin::sustainProp,   1.0f },
        { "release_ms",   "Release",   1.0f,   10000.0f, 0.3f,  0.0f, &SimplerPlugin::releaseProp,   120.0f },
        { "transpose_st", "Transpose", -48.0f, 48.0f,    1.0f,  1.0f, &SimplerPlugin::transposeProp, 0.0f },
        { "detune_ct",    "Detune",    -50.0f, 50.0f,    1.0f,  0.0f, &SimplerPlugin::detuneProp,    0.0f },
        { "glide_ms",     "Glide",     0.0f,   2000.0f,  0.4f,  0.0f, &SimplerPlugin::glideProp,     0.0f },
        { "vel_amount",   "Vel>Vol",   0.0f,   1.0f,     1.0f,  0.0f, &SimplerPlugin::velAmtProp,    1.0f },
        { "cutoff_hz",    "Cutoff",    20.0f,  20000.0f, 0.25f, 0.0f, &SimplerPlugin::cutoffProp,    20000.0f },
        { "resonance",    "Resonance", 0.0f,   1.0f,     1.0f,  0.0f, &SimplerPlugin::resoProp,      0.0f },
        { "filter_drive", "Drive",     0.0f,   24.0f,    1.0f,  0.0f, &SimplerPlugin::fDriveProp,    0.0f },
        { "filter_env",   "F.Env",     -1.0f,  1.0f,     1.0f,  0.0f, &SimplerPlugin::fEnvProp,      0.0f },
        { "f_attack_ms",  "F.Attack",  0.0f,   5000.0f,  0.3f,  0.0f, &SimplerPlugin::fAttackProp,   1.0f },
        { "f_decay_ms",   "F.Decay",   1.0f,   10000.0f, 0.3f,  0.0f, &SimplerPlugin::fDecayProp,    500.0f },
        { "f_sustain",    "F.Sustain", 0.0f,   1.0f,     1.0f,  0.0f, &SimplerPlugin::fSustainProp,  1.0f },
        { "f_release_ms", "F.Release", 1.0f,   10000.0f, 0.3f,  0.0f, &SimplerPlugin::fReleaseProp,  120.0f },
        { "vel_filter",   "Vel>Filt",  0.0f,   1.0f,     1.0f,  0.0f, &SimplerPlugin::velFilterProp, 0.0f },
        { "key_track",    "Key>Filt",  0.0f,   1.0f,     1.0f,  0.0f, &SimplerPlugin::keyTrackProp,  0.0f },
        { "lfo_rate_hz",  "LFO Rate",  0.01f,  40.0f,    0.3f,  0.0f, &SimplerPlugin::lfoRateHzProp, 1.0f },
        { "lfo_amount",   "LFO Amt",   0.0f,   1.0f,     1.0f,  0.0f, &SimplerPlugin::lfoAmountProp, 0.0f },
    };

    /** What a knob's value counts in, by the ending of its key, and the decimals its shown
        text keeps; the 0..1 amounts have no unit. The drive is a gain in decibels. */
    struct SimplerKnobUnit
    {
        const char* unit;
        int decimals;
    };

    SimplerKnobUnit simplerKnobUnit (const juce::String& key)
    {
        if (key.endsWith ("_db") || key == "filter_drive")  return { "dB", 1 };
        if (key.endsWith ("_ms"))                           return { "ms", 1 };
        // Has to come before the general "_hz" test, which would also match this key and show a
        // rate such as 0.25 Hz without decimals.
        if (key == "lfo_rate_hz")                           return { "Hz", 2 };
        if (key.endsWith ("_hz"))                           return { "Hz", 0 };
        if (key.endsWith ("_st"))                           return { "st", 0 };
        if (key.endsWith ("_ct"))                           return { "ct", 0 };
        return { "", 3 };
    }
}

//==============================================================================
SimplerPlugin::SimplerPlugin (PluginCreationInfo info)
    : Plugin (info), tempoFeed (std::make_unique<TempoFeed> (edit.tempoSequence, edit.state))
{
    for (auto& p : uiPositions) p.store (-1.0f, std::memory_order_relaxed);
    for (auto& n : uiNotes)     n.store (-1, std::memory_order_relaxed);

    // The cached values must be bound to the state before the parameters attach to them below.
    bindState (getUndoManager());

    for (int i = 0; i < numParams; ++i)
    {
        const auto& spec = simplerParamSpecs[i];
        // The range takes its step before its skew, the reverse of their order in the table.
        params[(size_t) i] = addParam (spec.key, TRANS (spec.name),
                                       juce::NormalisableRange<float> (spec.lo, spec.hi, spec.step, spec.skew));
        params[(size_t) i]->attachToCurrentValue (paramValues[(size_t) i]);
        const auto unit = simplerKnobUnit (spec.key);
        showKnobInUnit (*params[(size_t) i], unit.unit, unit.decimals);
    }

    syncAtomicsFromCached();
    // Files are decoded in the asynchronous update, not here, so constructing the plugin does not
    // wait for them.
    triggerAsyncUpdate();
}

// Ties each cached value to its property. A property absent from the state reads as the default
// given here, and changes made through the cached values go to the undo manager passed in.
void SimplerPlugin::bindState (juce::UndoManager* um)
{
    source.referTo           (state, sourceProp(),       um, {});
    rootNote.referTo         (state, rootNoteProp(),     um, 60);
    playMode.referTo         (state, modeProp(),         um, 0);
    loopOn.referTo           (state, loopOnProp(),       um, false);
    startFrac.referTo        (state, startProp(),        um, 0.0);
    endFrac.referTo          (state, endProp(),          um, 1.0);
    loopStartFrac.referTo    (state, loopStartProp(),    um, 0.25);
    loopEndFrac.referTo      (state, loopEndProp(),      um, 0.75);
    loopXfade.referTo        (state, xfadeProp(),        um, 0.05);
    voices.referTo           (state, voicesProp(),       um, 8);
    warpOn.referTo           (state, warpOnProp(),       um, false);
    warpBpm.referTo          (state, warpBpmProp(),      um, 0.0);
    reverse.referTo          (state, reverseProp(),      um, false);
    sliceSensitivity.referTo (state, sliceSensProp(),    um, 0.5);
    filterType.referTo       (state, filterTypeProp(),   um, 0);
    lfoShape.referTo         (state, lfoShapeProp(),     um, 0);
    lfoTarget.referTo        (state, lfoTargetProp(),    um, 0);
    lfoSync.referTo          (state, lfoSyncProp(),      um, false);
    lfoRateBeats.referTo     (state, lfoRateBeatsProp(), um, 1.0);

    for (int i = 0; i < numParams; ++i)
        paramValues[(size_t) i].referTo (state, simplerParamSpecs[i].prop(), um, simplerParamSpecs[i].defaultValue);
}

SimplerPlugin::~SimplerPlugin()
{
    // No update may start once teardown begins, since it could post a new job to the worker. The
    // worker goes next: its thread reads this object through a reference, so it has to end before
    // the samples and members do.
    cancelPendingUpdate();
    warpWorker.reset();

    for (auto& p : params)
        p->detachFromCurrentValue();

    // These locals take over the samples inside the lock and release them when the destructor
    // returns, after the lock is gone.
    juce::Array<LayerBlob> layers;
    SampleBlob::Ptr main, warped;
    {
        const juce::ScopedLock sl (sampleLock);
        // Voices point at samples they do not own, so they stop under the same lock that takes the
        // samples away.
        for (auto& v : voiceList)
            v.active = false;
        layerCount = 0;
        std::swap (layers, layerList);
        std::swap (main, mainSample);
        std::swap (warped, warpedSample);
        loadedPath = {};
    }
}

//==============================================================================
void SimplerPlugin::forceUpdateCachedValues()
{
    // A cached value refreshes in its own listener, which may run after this plugin hears of the
    // same change. Rereading them makes the get() calls that follow current. The loops are split
    // by value type, and the knob values in paramValues are not part of this.
    source.forceUpdateOfCachedValue();
    for (auto* cv : { &rootNote, &playMode, &voices, &filterType, &lfoShape, &lfoTarget })
        cv->forceUpdateOfCachedValue();
    for (auto* cv : { &loopOn, &warpOn, &reverse, &lfoSync })
        cv->forceUpdateOfCachedValue();
    for (auto* cv : { &startFrac, &endFrac, &loopStartFrac, &loopEndFrac, &loopXfade, &warpBpm, &sliceSensitivity, &lfoRateBeats })
        cv->forceUpdateOfCachedValue();
}

// Copies the settings from the message thread to the atomics the audio thread reads. The state
// keeps whatever was stored; only the copies are clamped, so a stored voice count of 0 is played
// as 1.
void SimplerPlugin::syncAtomicsFromCached()
{
    forceUpdateCachedValues();
    // Counts calls, not differences: it rises even when every value stays the same.
    changeCount.fetch_add (1, std::memory_order_relaxed);

    // Relaxed order is enough for values that each stand alone, but a reader may briefly see some
    // new settings beside old ones.
    constexpr auto relaxed = std::memory_order_relaxed;
    audio.playMode.store (juce::jlimit (0, 2, playMode.get()), relaxed);
    audio.loopOn.store (loopOn.get(), relaxed);
    audio.rootNote.store (juce::jlimit (0, 127, rootNote.get()), relaxed);
    audio.startFrac.store (juce::jlimit (0.0, 1.0, startFrac.get()), relaxed);
    audio.endFrac.store (juce::jlimit (0.0, 1.0, endFrac.get()), relaxed);
    audio.loopStartFrac.store (juce::jlimit (0.0, 1.0, loopStartFrac.get()), relaxed);
    audio.loopEndFrac.store (juce::jlimit (0.0, 1.0, loopEndFrac.get()), relaxed);
    audio.loopXfade.store (juce::jlimit (0.0, 0.5, loopXfade.get()), relaxed);
    audio.voices.store (juce::jlimit (1, maxVoices, voices.get()), relaxed);
    audio.warpOn.store (warpOn.get(), relaxed);
    audio.filterType.store (juce::jlimit (0, 3, filterType.get()), relaxed);
    audio.lfoShape.store (juce::jlimit (0, 4, lfoShape.get()), relaxed);
    audio.lfoTarget.store (juce::jlimit (0, 3, lfoTarget.get()), relaxed);
    audio.lfoSync.store (lfoSync.get(), relaxed);
    audio.lfoRateBeats.store (juce::jlimit (0.0625, 16.0, lfoRateBeats.get()), relaxed);

    std::array<double, maxSlices> slices {};
    int count = 0;
    if (auto list = listFromState (state[slicesProp()]); list.isArray())
        for (auto& v : *list.getArray())
        {
            // Points beyond the table's size are ignored, which matters for state that did not
            // come through setSlices.
            if (count == maxSlices)
                break;
            slices[(size_t) count++] = juce::jlimit (0.0, 1.0, (double) v);
        }

    // Only this thread writes the table, so it may compare without the lock.
    if (count != sliceCount || ! std::equal (slices.begin(), slices.begin() + count, sliceTable.begin()))
    {
        // Points and count change together under the lock, so a reader holding it cannot pair the
        // count of one list with the points of another. Unchanged slices skip the lock altogether.
        const juce::ScopedLock sl (sampleLock);
        sliceTable = slices;
        sliceCount = count;
    }
}

// Accepts a list held as an array or as JSON text, such as "[0.1, 0.5]". Anything else, malformed
// text included, gives a void value, so callers test isArray() before using the result.
juce::var SimplerPlugin::listFromState (const juce::var& v)
{
    if (v.isArray())
        return v;

    if (v.isString())
        if (auto parsed = tracktion::engine::safeParseJson (v.toString()); parsed.isArray())
            return parsed;

    return {};
}

juce::String SimplerPlugin::listForState (const juce::var& array)
{
    // Text can be compared as a plain string, which is how needsReload and handleAsyncUpdate
    // notice that the layers changed.
    return tracktion::engine::json::toString (array, true, 15);
}

// Entries that are not objects are dropped, so an index counts objects only. syncLayers and
// getLayersVar both number layers from this list, which keeps their indices in step.
juce::Array<juce::var> SimplerPlugin::layersArray() const
{
    juce::Array<juce::var> out;
    if (auto list = listFromState (state[layersProp()]); list.isArray())
        for (auto& v : *list.getArray())
            if (v.getDynamicObject() != nullptr)
                out.add (v);
    return out;
}

// What is in use for playing, clamped and capped, whereas getSlices returns the list as stored.
juce::Array<double> SimplerPlugin::getPlayedSlices() const
{
    juce::Array<double> out;
    const juce::ScopedLock sl (sampleLock);
    for (int i = 0; i < sliceCount; ++i)
        out.add (sliceTable[(size_t) i]);
    return out;
}

//==============================================================================
SimplerPlugin::SampleBlob::Ptr SimplerPlugin::loadFile (const juce::File& file) const
{
    std::unique_ptr<juce::AudioFormatReader> reader (engine.getAudioFormatManager().createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return {};

    // At most the first 60 seconds are loaded: 2,646,000 frames at 44100 Hz. The minimum is taken
    // in 64 bits, before narrowing to int, so a very long file cannot overflow.
    const auto frames = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 60.0));
    SampleBlob::Ptr blob = new SampleBlob();
    blob->sampleRate = reader->sampleRate;
    const bool twoSides = reader->numChannels > 1;
    blob->audio.setSize (twoSides ? 2 : 1, frames);
    blob->audio.clear();
    // The last two arguments select the reader's left and right channels; a file with more than
    // two channels keeps only its first two.
    reader->read (&blob->audio, 0, frames, 0, true, twoSides);

    // A mono file is held as one channel, which voices play on both sides; a stereo file whose
    // sides are the same keeps both, and voices read its left one for both.
    blob->identicalChannels = ! twoSides || std::memcmp (blob->audio.getReadPointer (0), blob->audio.getReadPointer (1),
                                                         sizeof (float) * (size_t) frames) == 0;
    return blob;
}

// Makes a new blob instead of reversing in place, because voices may be reading the original
// meanwhile.
SimplerPlugin::SampleBlob::Ptr SimplerPlugin::reversedCopy (const SampleBlob::Ptr& s)
{
    if (s == nullptr)
        return {};

    SampleBlob::Ptr out = new SampleBlob();
    out->sampleRate = s->sampleRate;
    out->audio.makeCopyOf (s->audio);
    out->audio.reverse (0, out->audio.getNumSamples());
    out->identicalChannels = s->identicalChannels;
    return out;
}

// Turns the main sample round when its direction differs from the setting. No forward original is
// kept: switching reverse off flips the reversed copy once more. The copying happens between two
// short locks, so the lock is never held for the length of the sample.
void SimplerPlugin::applyOrientation()
{
    SampleBlob::Ptr current;
    {
        const juce::ScopedLock sl (sampleLock);
        current = mainSample;
        if (current == nullptr)
        {
            // With nothing loaded the direction counts as forward, which is how a file is decoded.
            isReversed = false;
            return;
        }
    }

    const bool wanted = reverse.get();
    if (wanted == isReversed)
        return;

    auto flipped = reversedCopy (current);
    {
        const juce::ScopedLock sl (sampleLock);
        std::swap (mainSample, flipped);
        // Marks any warped copy as made from an earlier sample, so handleAsyncUpdate rebuilds it
        // in the new direction.
        ++primarySerial;
        isReversed = wanted;
    }
    publishSampleInfo();
    // The old sample (now in flipped, and current) is released here, outside the lock.
}

// Works from its arguments alone, since both the message thread (rebuildWarpNow) and the worker
// call it. A null result is a valid answer: swapWarped then leaves the voices on the main sample.
SimplerPlugin::SampleBlob::Ptr SimplerPlugin::makeWarped (const SampleBlob::Ptr& primary, double sourceBpm, double tempo,
                                                         const std::function<bool()>& shouldStop) const
{
    if (primary == nullptr || sourceBpm <= 1.0 || tempo <= 1.0
         || ! TimeStretcher::canProcessFor (TimeStretcher::soundtouchBetter))
        return {};

    // The copy is sourceBpm / tempo times as long as the sample, at its own pitch.
    const auto ratio = juce::jlimit (0.25, 4.0, sourceBpm / tempo);
    // A 100 BPM sample in a 125 BPM song has ratio 0.8, so 4 seconds become 3.2. Beyond the limits
    // the copy no longer matches the song: 400 BPM at 50 asks for 8 and gets 4.
    auto out = stretchBufferOffline (primary->audio, primary->sampleRate, TimeStretcher::soundtouchBetter,
                                     (float) ratio, 0.0f, shouldStop);
    if (! out.has_value() || out->getNumSamples() < 1)
        return {};

    SampleBlob::Ptr built = new SampleBlob();
    // getWarpedLengthSeconds divides by the main sample's rate, so the copy has to share it.
    built->sampleRate = primary->sampleRate;
    built->audio = std::move (*out);
    built->identicalChannels = built->audio.getNumChannels() < 2;
    return built;
}

// Both routes to a new copy end here, the direct rebuild and the worker's result; a null copy
// removes the present one. What it was made from is recorded with it, for needsReload, warpDueFor
// and handleAsyncUpdate to compare against later.
void SimplerPlugin::swapWarped (SampleBlob::Ptr built, double tempo, bool on, double sourceBpm, uint32_t madeFromSerial)
{
    {
        const juce::ScopedLock sl (sampleLock);

        // The voices keep their place in the sound when what they play changes length.
        // (Positions are in the copy held so far: the voices read it until this swap.)
        const auto* played = warpedSample != nullptr ? warpedSample.get() : mainSample.get();
        const auto* next = built != nullptr ? built.get() : mainSample.get();
        const auto before = played != nullptr ? played->audio.getNumSamples() : 0;
        const auto after = next != nullptr ? next->audio.getNumSamples() : 0;
        // Going from 44100 to 35280 frames scales by 0.8, so a voice at 22050 moves to 17640, the
        // same place in the sound. Voices playing a layer are left alone, as layers are not
        // warped.
        if (before > 0 && after > 0 && before != after)
        {
            const double scale = (double) after / (double) before;
            for (auto& v : voiceList)
                if (v.active && v.layerSample == nullptr)
                {
                    v.position *= scale;
                    if (v.endPosition > 0.0)
                        v.endPosition *= scale;
                }
        }

        std::swap (warpedSample, built);
        warpBuiltForTempo = warpedSample != nullptr ? tempo : 0.0;
        // Recorded even when no copy came out, unlike warpBuiltForTempo. A stretch that gave
        // nothing is therefore not asked for again until the tempo moves.
        warpTriedTempo = tempo;
        warpBuiltOn = on;
        warpBuiltBpm = sourceBpm;
        warpBuiltSerial = madeFromSerial;
    }
    publishedWarpFrames.store (warpedSample != nullptr ? warpedSample->audio.getNumSamples() : 0, std::memory_order_relaxed);
    // The old warped copy (now in built) is released here, outside the lock.
}

// Stretches on the calling thread and returns with the new copy in place, so the message thread
// waits for it.
void SimplerPlugin::rebuildWarpNow()
{
    const auto primary = getSampleBlob();
    // Remembers which main sample the copy is made from; a later load or flip raises primarySerial
    // and shows the copy to be outdated.
    const auto serial = primarySerial;
    const bool on = warpOn.get();
    const double from = warpBpm.get();
    const double to = songTempo.load (std::memory_order_relaxed);

    // A rebuild made here wins over any stretch still on its way from the worker.
    ++warpSyncSerial;
    // A result already queued for the message thread can no longer be cancelled. With the job
    // tempo at 0 warpArrived drops it, and the raised serial rejects it even if a newer job asks
    // for the same tempo.
    warpJobTempo = 0.0;
    cancelBackgroundWarp();

    // With warp off this still runs, with a null copy, so that the recorded settings match and the
    // next update does not rebuild again.
    swapWarped (on ? makeWarped (primary, from, to, {}) : SampleBlob::Ptr(), to, on, from, serial);
    changed();
}

void SimplerPlugin::publishSampleInfo()
{
    // Message thread, after a swap: the plain readers never need the lock.
    const auto* s = mainSample.get();
    publishedFrames.store (s != nullptr ? s->audio.getNumSamples() : 0, std::memory_order_relaxed);
    publishedRate.store (s != nullptr ? s->sampleRate : 0.0, std::memory_order_relaxed);
    // Missing means that this very path was tried and gave no sample. A path still waiting for its
    // load does not count.
    publishedMissing.store (source.get().isNotEmpty() && loadedPath == source.get() && s == nullptr,
                            std::memory_order_relaxed);
}

// Length of what was loaded, so never more than about 60 seconds: 66150 frames at 44100 Hz give
// 1.5. Without a sample it is 0.
double SimplerPlugin::getSampleLengthSeconds() const noexcept
{
    const auto r = publishedRate.load (std::memory_order_relaxed);
    return r > 0.0 ? (double) publishedFrames.load (std::memory_order_relaxed) / r : 0.0;
}

double SimplerPlugin::getWarpedLengthSeconds() const noexcept
{
    // A warped copy keeps the main sample's rate.
    const auto r = publishedRate.load (std::memory_order_relaxed);
    // Gives 0 while no warped copy exists, since its published frame count is then 0.
    return r > 0.0 ? (double) publishedWarpFrames.load (std::memory_order_relaxed) / r : 0.0;
}

//==============================================================================
void SimplerPlugin::handleAsyncUpdate()
{
    // The steps follow their dependencies: the file, its direction, then the stretch made from
    // both. Loading and flipping each raise primarySerial, so a single rebuild at the end covers
    // them together.
    const auto path = source.get();
    if (path != loadedPath)
    {
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        // Decoded before the lock is taken. An empty or relative path, or a file that is not
        // there, gives a null sample, which still replaces the old one below.
        auto loaded = file.existsAsFile() ? loadFile (file) : SampleBlob::Ptr();
        {
            const juce::ScopedLock sl (sampleLock);
            std::swap (mainSample, loaded);
            ++primarySerial;
            isReversed = false;
            // Set even when loading failed, so a missing file is not tried again on every update;
            // retryMissingFiles clears it to force another attempt.
            loadedPath = path;
        }
        publishSampleInfo();
    }

    applyOrientation();

    if (layersText() != lastSyncedLayers)
        syncLayers();

    syncAtomicsFromCached();

    // Only a new song tempo stretches on the worker thread; any other cause rebuilds here,
    // since its callers read the result straight away.
    const bool settingsMoved = warpOn.get() != warpBuiltOn || (warpOn.get() && warpBpm.get() != warpBuiltBpm);
    // rebuildWarpNow already uses the current song tempo, so the tempo is checked by itself only
    // when nothing else has moved.
    if (primarySerial != warpBuiltSerial || settingsMoved)
        rebuildWarpNow();
    else if (warpDueFor (songTempo.load (std::memory_order_relaxed)))
        requestWarpInBackground();
}

// Compares with the tempo last tried, whether or not it gave a copy. Differences up to 0.01 are
// ignored, so going from 120 to 120.005 asks for nothing.
bool SimplerPlugin::warpDueFor (double tempo) const
{
    // Message thread: the fields compared here are written on it only.
    return warpOn.get() && warpBpm.get() > 1.0 && mainSample != nullptr
            && std::abs (tempo - warpTriedTempo) > 0.01;
}

// True when handleAsyncUpdate would have a sample, warp setting, direction or layer list to bring
// up to date. The song tempo is left out, as setSongTempo and initialise trigger their own
// updates.
bool SimplerPlugin::needsReload() const
{
    if (source.get() != loadedPath)
        return true;
    if (warpOn.get() != warpBuiltOn)
        return true;
    // While warp is off the sample's tempo affects nothing that is played, so a change to it waits
    // until warp is switched on.
    if (warpOn.get() && warpBpm.get() != warpBuiltBpm)
        return true;
    // Without the frame check, reverse switched on with no sample loaded would ask for an update
    // at every change, since applyOrientation then leaves isReversed false.
    if (reverse.get() != isReversed && publishedFrames.load (std::memory_order_relaxed) > 0)
        return true;
    return layersText() != lastSyncedLayers;
}

void SimplerPlugin::valueTreeChanged()
{
    Plugin::valueTreeChanged();
    // Has to come before needsReload, which reads the cached values refreshed here.
    syncAtomicsFromCached();

    // Decoding and stretching are put off to the asynchronous update, where several changes in a
    // row merge into one run.
    if (needsReload())
        triggerAsyncUpdate();
}

void SimplerPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    copyValueTree (state, v, getUndoManager());
    syncAtomicsFromCached();
    // Asked for without a needsReload test: the update makes its own comparisons and redoes only
    // what differs.
    triggerAsyncUpdate();
}

bool SimplerPlugin::retryMissingFiles()
{
    if (isSampleMissing())
    {
        {
            const juce::ScopedLock sl (sampleLock);
            // A missing sample has a non-empty source, so an empty loadedPath is certain to differ
            // from it and makes the update below load again.
            loadedPath = {};
        }
        // Called directly instead of triggered, so the outcome is known when this method returns.
        handleAsyncUpdate();
    }

    // syncLayers shares the samples it already holds, so only the layers without one are read from
    // disk.
    if (anyLayerMissing())
        syncLayers();

    // Also true when no sample or layer was ever chosen, since nothing is missing then.
    return ! isSampleMissing() && ! anyLayerMissing();
}

void SimplerPlugin::initialise (const PluginInitialisationInfo& info)
{
    // The device rate changes and the voices stop under one lock, so no voice carries on from one
    // rate into another.
    const juce::ScopedLock sl (sampleLock);
    deviceRate = info.sampleRate;
    for (auto& v : voiceList)
        v.active = false;
    voiceSerial = 0;
    lastNote = -1.0;
    // Held at 1 or more, because makeWarped divides by the tempo and refuses anything not above 1.
    const auto tempo = std::max (edit.tempoSequence.getBpmAt (info.startTime), 1.0);
    songTempo.store (tempo, std::memory_order_relaxed);

    // A song at another tempo than the warped copy was made for has it made again.
    if (audio.warpOn.load (std::memory_order_relaxed) && std::abs (tempo - warpTriedTempo) > 0.01)
        triggerAsyncUpdate();
}

//==============================================================================
juce::File SimplerPlugin::getSampleFile() const
{
    // Reads the state itself, not the cached source, so the answer is current even before the
    // cache is refreshed. A relative path gives an empty File.
    const auto path = state[sourceProp()].toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

} // namespace tracktion::engine
