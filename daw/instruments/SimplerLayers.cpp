// The sampler's key and velocity layers: the stored layer objects, their decoded samples and
// the table the audio thread reads, and the choice of layers for a note.
#include "SimplerPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>
#include <utility>

namespace tracktion::engine
{

namespace
{
    /** The stored fields of a layer object, in their stored order, with their defaults and ranges. */
    struct SimplerLayerField
    {
        const char* key;
        double fallback, lo, hi;
    };

    constexpr SimplerLayerField simplerLayerFields[] = {
        { "rootNote", 60.0, 0.0, 127.0 },
        { "loNote",   0.0,  0.0, 127.0 },
        { "hiNote",   127.0, 0.0, 127.0 },
        { "loVel",    1.0,  1.0, 127.0 },
        { "hiVel",    127.0, 1.0, 127.0 },
        { "gainDb",   0.0,  -24.0, 12.0 },
        { "keyFade",  0.0,  0.0, 24.0 },
        { "velFade",  0.0,  0.0, 64.0 },
    };

    enum SimplerLayerFieldIndex { lfRoot, lfLoNote, lfHiNote, lfLoVel, lfHiVel, lfGain, lfKeyFade, lfVelFade };

    /** A field of a stored layer object, its default when absent, clamped to its range. */
    double simplerLayerValue (const juce::var& layer, SimplerLayerFieldIndex i)
    {
        const auto& f = simplerLayerFields[i];
        const auto v = layer.getProperty (f.key, f.fallback);
        const double d = v.isVoid() || v.isUndefined() ? f.fallback : (double) v;
        return juce::jlimit (f.lo, f.hi, std::isfinite (d) ? d : f.fallback);
    }

    int simplerLayerInt (const juce::var& layer, SimplerLayerFieldIndex i)
    {
        return juce::roundToInt (simplerLayerValue (layer, i));
    }

    juce::File simplerLayerFile (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    /** The soft edge of a range: 1 inside, falling to 1 / (fade + 1) at the range's ends. */
    double simplerEdgeWeight (int value, int lo, int hi, int fade) noexcept
    {
        if (fade < 1)
            return 1.0;
        const double width = fade + 1.0;
        return std::max (0.0, std::min ((value - lo + 1) / width, 1.0) * std::min ((hi - value + 1) / width, 1.0));
    }
}

//==============================================================================
juce::var SimplerPlugin::makeLayer (const juce::File& file, int root, int loNote, int hiNote, int loVel, int hiVel,
                                    double gainDb, int keyFade, int velFade)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("source", file.getFullPathName());
    o->setProperty ("rootNote", juce::jlimit (0, 127, root));
    o->setProperty ("loNote", juce::jlimit (0, 127, std::min (loNote, hiNote)));
    o->setProperty ("hiNote", juce::jlimit (0, 127, std::max (loNote, hiNote)));
    o->setProperty ("loVel", juce::jlimit (1, 127, std::min (loVel, hiVel)));
    o->setProperty ("hiVel", juce::jlimit (1, 127, std::max (loVel, hiVel)));
    o->setProperty ("gainDb", juce::jlimit (-24.0, 12.0, gainDb));
    o->setProperty ("keyFade", juce::jlimit (0, 24, keyFade));
    o->setProperty ("velFade", juce::jlimit (0, 64, velFade));
    return juce::var (o);
}

juce::String SimplerPlugin::layersText() const
{
    auto list = listFromState (state[layersProp()]);
    return list.isArray() ? listForState (list) : juce::String();
}

void SimplerPlugin::syncLayers()
{
    const auto stored = layersArray();

    // Decoding happens here, outside the lock; a sample already held for the same path is shared.
    juce::Array<LayerBlob> fresh;
    fresh.ensureStorageAllocated (maxLayers);
    for (int i = 0; i < std::min (stored.size(), (int) maxLayers); ++i)
    {
        const auto path = stored.getReference (i).getProperty ("source", {}).toString();
        SampleBlob::Ptr sample;
        for (auto& held : layerList)
            if (held.source == path && held.sample != nullptr)
            {
                sample = held.sample;
                break;
            }

        if (sample == nullptr)
            if (auto file = simplerLayerFile (path); file.existsAsFile())
                sample = loadFile (file);

        fresh.add ({ path, sample });
    }

    std::array<LayerZone, maxLayers> table {};
    for (int j = 0; j < fresh.size(); ++j)
    {
        const auto& layer = stored.getReference (j);
        auto& z = table[(size_t) j];
        z.sample = fresh.getReference (j).sample.get();
        z.loNote = simplerLayerInt (layer, lfLoNote);
        z.hiNote = simplerLayerInt (layer, lfHiNote);
        z.loVel = simplerLayerInt (layer, lfLoVel);
        z.hiVel = simplerLayerInt (layer, lfHiVel);
        z.rootNote = simplerLayerInt (layer, lfRoot);
        // A gain written by hand below the range still means silence at -100 dB or less.
        const double gainDb = (double) layer.getProperty ("gainDb", 0.0);
        z.gain = gainDb <= -100.0 ? 0.0f : (float) std::pow (10.0, simplerLayerValue (layer, lfGain) / 20.0);
        z.keyFade = simplerLayerInt (layer, lfKeyFade);
        z.velFade = simplerLayerInt (layer, lfVelFade);
    }

    {
        const juce::ScopedLock sl (sampleLock);

        // Voices of samples that leave stop at once, before the list that owns them goes.
        for (auto& v : voiceList)
        {
            if (! v.active || v.layerSample == nullptr)
                continue;
            bool kept = false;
            for (auto& entry : fresh)
                kept = kept || entry.sample.get() == v.layerSample;
            if (! kept)
            {
                v.active = false;
                v.layerSample = nullptr;
            }
        }

        layerTable = table;
        layerCount = fresh.size();
        layerList.swapWith (fresh);
    }

    // The old list's samples (now in fresh) are released here, outside the lock.
    fresh.clear();
    lastSyncedLayers = layersText();
}

bool SimplerPlugin::anyLayerMissing() const
{
    // The message thread is the only writer of the list, so it reads it without the lock.
    for (auto& entry : layerList)
        if (entry.source.isNotEmpty() && entry.sample == nullptr)
            return true;
    return false;
}

juce::var SimplerPlugin::getLayersVar() const
{
    juce::Array<juce::var> out;
    const auto stored = layersArray();
    for (int i = 0; i < stored.size(); ++i)
    {
        const auto& layer = stored.getReference (i);
        const auto path = layer.getProperty ("source", {}).toString();
        const SampleBlob* sample = nullptr;
        if (i < layerList.size() && layerList.getReference (i).source == path)
            sample = layerList.getReference (i).sample.get();

        // The stored values as stored (their setters clamped them), defaults where missing.
        auto* o = new juce::DynamicObject();
        o->setProperty ("index", i);
        o->setProperty ("name", simplerLayerFile (path).getFileNameWithoutExtension());
        o->setProperty ("source", path);
        for (auto [key, field] : { std::pair { "root_note", lfRoot }, { "lo_note", lfLoNote }, { "hi_note", lfHiNote },
                                   { "lo_vel", lfLoVel }, { "hi_vel", lfHiVel } })
            o->setProperty (key, tracktion::engine::checked::toInt (layer.getProperty (simplerLayerFields[field].key, simplerLayerFields[field].fallback)));
        o->setProperty ("gain_db", (double) layer.getProperty ("gainDb", 0.0));
        o->setProperty ("key_fade", tracktion::engine::checked::toInt (layer.getProperty ("keyFade", 0)));
        o->setProperty ("vel_fade", tracktion::engine::checked::toInt (layer.getProperty ("velFade", 0)));
        if (sample != nullptr && sample->sampleRate > 0.0)
            o->setProperty ("length_s", std::round (sample->audio.getNumSamples() / sample->sampleRate * 1000.0) / 1000.0);
        o->setProperty ("loaded", sample != nullptr);
        out.add (juce::var (o));
    }
    return out;
}

//==============================================================================
int SimplerPlugin::chooseLayers (int note, float velocity, bool mono, SoundEntry* entries, bool& layerMissing) const noexcept
{
    const int vel7 = juce::jlimit (1, 127, (int) std::lround (velocity * 127.0f));
    int count = 0;
    layerMissing = false;

    for (int i = 0; i < layerCount && count < maxLayersPerNote; ++i)
    {
        const auto& z = layerTable[(size_t) i];
        if (note < z.loNote || note > z.hiNote || vel7 < z.loVel || vel7 > z.hiVel)
            continue;

        if (z.sample == nullptr)
        {
            layerMissing = true;
            continue;
        }

        const double weight = simplerEdgeWeight (note, z.loNote, z.hiNote, z.keyFade)
                            * simplerEdgeWeight (vel7, z.loVel, z.hiVel, z.velFade);
        if (weight <= 0.0001)
            continue;

        entries[count++] = { z.sample, z.rootNote, (float) weight * z.gain };
    }

    if (mono && count > 1)
    {
        int loudest = 0;
        for (int i = 1; i < count; ++i)
            if (entries[i].gain > entries[loudest].gain)
                loudest = i;
        entries[0] = entries[loudest];
        count = 1;
    }

    return count;
}

} // namespace tracktion::engine
