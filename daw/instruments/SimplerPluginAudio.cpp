// The sampler's voice engine: MIDI to sound on the audio thread, sample-accurate within the
// block, with fixed voice records and no allocation.
#include "SimplerPlugin.h"
#include "SimplerSteadyRun.h"

#include "engine/graph/LeanPaths.h"
#include "engine/model/tempo/TempoFeed.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

namespace tracktion::engine
{

/** The values every voice of one block shares, read once per block. */
struct SimplerPlugin::BlockValues
{
    double rate = 48000.0;
    int playMode = 0, root = 60;
    bool loop = false;
    double u = 0, m = 0, ls = 0, le = 0, h = 0, x = 0;
    double glideLength = 0;
    double gain = 1, velAmount = 1, transpose = 0, detune = 0, releaseSeconds = 0.12;
    int filterMode = 0;
    double baseCutoff = 20000, k = 1.4144272, driveG = 0, driveNorm = 0, driveBlend = 0;
    double envDepth = 0, keyTrack = 0, velFilter = 0;
    int lfoShape = 0, lfoTarget = 0;
    bool lfoActive = false;
    double lfoStep = 0, lfoAmount = 0;
    bool lean = true;       // steady voices may take the lean loop
};

namespace
{
    constexpr double simplerTwoPi = juce::MathConstants<double>::twoPi;

    inline double simplerLfo (int shape, double phase, uint64_t serial) noexcept
    {
        const double f = phase - std::floor (phase);
        switch (shape)
        {
            case 0:  return std::sin (simplerTwoPi * f);
            case 1:  return 1.0 - 4.0 * std::abs (f - 0.5);
            case 2:  return 2.0 * f - 1.0;
            case 3:  return f < 0.5 ? 1.0 : -1.0;
            default:
            {
                const auto c = (uint64_t) (int64_t) std::floor (phase);
                uint64_t x = c * 0x9E3779B97F4A7C15ull + serial * 0xBF58476D1CE4E5B9ull;
                x ^= x >> 31;
                x *= 0x94D049BB133111EBull;
                return (double) ((x ^ (x >> 29)) & 0xFFFFFFull) / 8388607.0 - 1.0;
            }
        }
    }

    /** Holds the sample lock for one block: waiting when rendering offline, trying otherwise. */
    struct SimplerBlockLock
    {
        SimplerBlockLock (juce::CriticalSection& l, bool wait) : lock (l)
        {
            if (wait)
            {
                lock.enter();
                held = true;
            }
            else
            {
                held = lock.tryEnter();
            }
        }

        ~SimplerBlockLock()
        {
            if (held)
                lock.exit();
        }

        juce::CriticalSection& lock;
        bool held = false;
    };
}

//==============================================================================
void SimplerPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer == nullptr)
        return;

    const SimplerBlockLock blockLock (sampleLock, rc.isRendering);
    if (! blockLock.held)
    {
        missedBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    auto& buffer = *rc.destBuffer;
    const int numSamples = rc.bufferNumSamples;

    if (buffer.getNumChannels() > 2 && ! rc.isDestBufferClear)
        for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, rc.bufferStartSample, numSamples);

    if (deviceRate <= 0.0 || numSamples <= 0)
        return;

    // A warped copy exists only while warp is on; it is dropped (and the voices moved back
    // into the main sample's frames) by the rebuild that follows switching warp off.
    const SampleBlob* sample = warpedSample != nullptr ? warpedSample.get() : mainSample.get();
    if (sample != nullptr && sample->audio.getNumSamples() <= 0)
        sample = nullptr;

    // MIDI, in the order of the list.
    if (auto* midi = rc.bufferForMidiMessages)
    {
        if (midi->isAllNotesOff)
        {
            for (auto& v : voiceList)
                v.active = false;
            bend = 0.0;
            modWheel = 0.0f;
            expression = 1.0f;
            brightness = 1.0f;
        }

        for (auto& m : *midi)
        {
            const auto& msg = m.message;
            const int offset = juce::jlimit (0, numSamples - 1, (int) std::nearbyint (m.timeSeconds * deviceRate));

            if (msg.isNoteOn())
            {
                if (sample != nullptr || layerCount > 0)
                    startVoice (msg.getNoteNumber(), msg.getVelocity() / 127.0f, offset, sample);
            }
            else if (msg.isNoteOff())
            {
                for (auto& v : voiceList)
                    if (v.active && ! v.stolen && v.pitchNote == msg.getNoteNumber() && v.releaseOffset < 0)
                        v.releaseOffset = offset;
            }
            else if (msg.isAllNotesOff() || msg.isAllSoundOff())
            {
                const int fade = std::max (8, (int) std::floor (deviceRate * 0.002));
                for (auto& v : voiceList)
                    if (v.active && v.killStart < 0 && (v.rendered > 0 || v.startOffset < offset))
                    {
                        v.killStart = std::max (offset, v.startOffset);
                        v.killLength = v.killRemaining = fade;
                    }
            }
            else if (msg.isPitchWheel())
            {
                bend = (msg.getPitchWheelValue() - 8192) / 8192.0 * 12.0;
            }
            else if (msg.isController())
            {
                const float value = msg.getControllerValue() / 127.0f;
                switch (msg.getControllerNumber())
                {
                    case 1:  modWheel = value; break;
                    case 11: expression = value; break;
                    case 74: brightness = value; break;
                    default: break;
                }
            }
        }
    }

    bool layerVoices = false, anyVoice = false;
    for (auto& v : voiceList)
    {
        anyVoice = anyVoice || v.active;
        layerVoices = layerVoices || (v.active && v.layerSample != nullptr);
    }

    // With no voice sounding there is nothing to read the block's values for.
    if (anyVoice && (sample != nullptr || layerVoices))
    {
        auto p = [this] (ParamIndex i) { return (double) params[(size_t) i]->getCurrentValue(); };
        constexpr auto relaxed = std::memory_order_relaxed;

        BlockValues b;
        b.lean = lean_paths::enabled();
        b.rate = deviceRate;
        b.playMode = audio.playMode.load (relaxed);
        b.root = audio.rootNote.load (relaxed);
        b.loop = b.playMode == 0 && audio.loopOn.load (relaxed);

        const double n = sample != nullptr ? sample->audio.getNumSamples() : 0.0;
        b.u = n * audio.startFrac.load (relaxed);
        b.m = std::max (b.u + 4.0, n * audio.endFrac.load (relaxed));
        b.ls = juce::jlimit (b.u, b.m, n * audio.loopStartFrac.load (relaxed));
        b.le = juce::jlimit (b.u, b.m, n * audio.loopEndFrac.load (relaxed));
        b.le = std::max (b.le, std::min (b.ls + 4.0, b.m));
        b.h = b.le - b.ls;
        b.x = std::max (0.0, std::min (b.h * audio.loopXfade.load (relaxed), b.h * 0.5));

        const double gainDb = p (pGain);
        b.gain = (gainDb <= -100.0 ? 0.0 : std::pow (10.0, gainDb / 20.0)) * (double) expression * (double) expression;
        b.velAmount = p (pVelAmount);
        b.transpose = p (pTranspose);
        b.detune = p (pDetune);
        b.releaseSeconds = p (pRelease) / 1000.0;
        b.glideLength = p (pGlide) * 0.001 * deviceRate;

        const int filterType = audio.filterType.load (relaxed);
        b.filterMode = (filterType == 0 && brightness < 0.999f) ? 1 : filterType;
        b.baseCutoff = filterType != 0 ? std::max (p (pCutoff), 8.1) : 20000.0;
        if (brightness < 0.999f)
            b.baseCutoff = 8.0 * std::pow (b.baseCutoff / 8.0, (double) brightness);

        const double resonance = p (pResonance);
        b.k = resonance < 0.0 ? 1.4144272 : 1.0 / (0.707 + 9.3 * std::min (resonance, 1.0));
        const double drive = p (pDrive);
        b.driveG = drive <= -100.0 ? 0.0 : std::pow (10.0, drive / 20.0);
        b.driveNorm = drive > 0.05 ? 1.0 / std::tanh (b.driveG) : 0.0;
        b.driveBlend = juce::jlimit (0.0, 1.0, drive);
        b.envDepth = p (pFilterEnv) * 4.0;
        b.keyTrack = p (pKeyTrack);
        b.velFilter = p (pVelFilter);

        b.lfoShape = audio.lfoShape.load (relaxed);
        b.lfoTarget = audio.lfoTarget.load (relaxed);
        b.lfoAmount = p (pLfoAmount);
        const double lfoRate = audio.lfoSync.load (relaxed)
                                 ? (blockTempo (rc) / 60.0) / std::max (audio.lfoRateBeats.load (relaxed), 0.0625)
                                 : p (pLfoRateHz);
        b.lfoStep = std::max (lfoRate, 0.0) / deviceRate;
        b.lfoActive = b.lfoStep > 0.0 && b.lfoAmount > 0.0001;

        const double a = p (pAttack) / 1000.0, d = p (pDecay) / 1000.0, s = p (pSustain), r = p (pRelease) / 1000.0;
        const double fa = p (pFAttack) / 1000.0, fd = p (pFDecay) / 1000.0, fs = p (pFSustain), fr = p (pFRelease) / 1000.0;

        for (auto& v : voiceList)
        {
            if (! v.active)
                continue;
            v.amp.setTimes (a, d, s, r);
            v.filter.setTimes (fa, fd, fs, fr);
        }

        for (auto& v : voiceList)
        {
            if (! v.active)
                continue;

            renderVoice (v, b, sample, buffer, rc.bufferStartSample, numSamples);

            v.startOffset = 0;
            if (v.killStart >= 0)
                v.killStart = 0;
            if (v.releaseOffset >= 0)
            {
                if (v.active && b.playMode == 0)
                {
                    v.amp.noteOff();
                    v.filter.noteOff();
                }
                v.releaseOffset = -1;
            }
        }
    }

    if (anyVoice || ! uiShowsNoVoice)
        writeVoiceUi (sample);
}

bool SimplerPlugin::isIdleWithoutMidi() const noexcept
{
    // Voices start only inside a block, which then writes the display; so a display showing
    // every voice idle means none sounds (voices stopped elsewhere only make that truer). A
    // block without MIDI starts none, and with none sounding it would rewrite nothing.
    return uiShowsNoVoice;
}

double SimplerPlugin::blockTempo (const PluginRenderContext& rc) const noexcept
{
    double tempo = songTempo.load (std::memory_order_relaxed);
    tempoFeed->read ([&] (const tempo::Sequence& map)
    {
        tempo = map.getSections()[map.indexOfSectionAt (rc.editTime.getStart())].bpm;
    });
    return std::max (tempo, 1.0);
}

void SimplerPlugin::writeVoiceUi (const SampleBlob* sample)
{
    const double n = sample != nullptr ? sample->audio.getNumSamples() : 0.0;
    bool none = true;
    for (size_t i = 0; i < voiceList.size(); ++i)
    {
        const auto& v = voiceList[i];
        float pos = -1.0f;
        int note = -1;
        none = none && ! v.active;
        if (v.active && ! v.stolen && (v.layerSample != nullptr || n > 0.0))
        {
            note = v.key;
            pos = v.layerSample != nullptr ? -2.0f : (float) juce::jlimit (0.0, 1.0, v.position / n);
        }
        uiPositions[i].store (pos, std::memory_order_relaxed);
        uiNotes[i].store (note, std::memory_order_relaxed);
    }
    uiShowsNoVoice = none;
}

void SimplerPlugin::getActiveVoiceUi (float* positions, int* notes) const noexcept
{
    for (size_t i = 0; i < (size_t) maxVoices; ++i)
    {
        positions[i] = uiPositions[i].load (std::memory_order_relaxed);
        notes[i] = uiNotes[i].load (std::memory_order_relaxed);
    }
}

//==============================================================================
void SimplerPlugin::renderVoice (simpler::Voice& v, const BlockValues& b, const SampleBlob* main,
                                 juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // A layer voice plays its whole sample from its own root, never looping.
    const bool isLayer = v.layerSample != nullptr;
    const auto* blob = isLayer ? static_cast<const SampleBlob*> (v.layerSample) : main;
    if (blob == nullptr || blob->audio.getNumSamples() <= 0)
    {
        v.active = false;
        return;
    }

    const int n = blob->audio.getNumSamples();
    const double root = isLayer ? v.layerRoot : b.root;
    const double stepBase = blob->sampleRate / b.rate;
    const double endLimit = isLayer ? std::max (n - 2.0, 4.0)
                                    : (v.endPosition > 0.0 ? std::min (b.m, v.endPosition) : b.m);
    const bool loop = b.loop && ! isLayer;
    // A sample held as one channel sounds the same on both sides.
    const bool oneSide = blob->audio.getNumChannels() < 2;
    const float* left = blob->audio.getReadPointer (0);
    const float* right = blob->audio.getReadPointer (oneSide ? 0 : 1);
    const double amplitude = b.gain * (1.0 - b.velAmount + b.velAmount * v.velocity) * v.layerGain;

    float* out0 = buffer.getWritePointer (0, startSample);
    float* out1 = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    const double glideRate = b.glideLength >= 1.0 ? std::abs (v.glideSpan) / b.glideLength : 0.0;
    const double oneShotFade = std::max (blob->sampleRate * b.releaseSeconds, 64.0);
    const double sliceFade = std::max (blob->sampleRate * 0.003, 64.0);
    double c = 0.0;

    // Without a glide under way, LFO on pitch or vibrato, the step is the same for the whole
    // block: it is worked out once, by the same sum as per sample.
    const bool steadyPitch = b.lean && v.currentPitch == v.targetPitch && ! (b.lfoActive && b.lfoTarget == 1) && ! (modWheel > 0.0001f);
    const double steadyStep = steadyPitch ? stepBase * std::exp2 ((bend + v.currentPitch - root + b.transpose + b.detune / 100.0) / 12.0)
                                          : 0.0;

    // A voice whose envelope holds and that nothing else moves goes through the lean loop;
    // the general loop below takes whatever that one leaves (nothing, when it ends there).
    int j = v.startOffset;
    if (steadyPitch && ! loop && b.filterMode == 0 && ! b.lfoActive && v.killStart < 0
        && v.amp.state == simpler::Envelope::State::sustain
        && (b.playMode != 0 || v.releaseOffset < j || v.releaseOffset >= numSamples))
    {
        j = renderSteadyVoice (v, b, *blob, steadyStep, endLimit, amplitude, out0, out1, j, numSamples);
        if (! v.active || j >= numSamples)
            return;
    }

    for (; j < numSamples; ++j)
    {
        if (j == v.releaseOffset)
        {
            if (b.playMode == 0)
            {
                v.amp.noteOff();
                v.filter.noteOff();
            }
            v.releaseOffset = -1;
        }

        if (v.currentPitch != v.targetPitch)
        {
            if (b.glideLength < 1.0)
                v.currentPitch = v.targetPitch;
            else if (v.currentPitch < v.targetPitch)
                v.currentPitch = std::min (v.targetPitch, v.currentPitch + glideRate);
            else
                v.currentPitch = std::max (v.targetPitch, v.currentPitch - glideRate);
        }

        const double s = b.lfoActive ? simplerLfo (b.lfoShape, v.lfoPhase, v.serial) : 0.0;

        double step = steadyStep;
        if (! steadyPitch)
        {
            double semis = bend + v.currentPitch - root + b.transpose + b.detune / 100.0;
            if (b.lfoActive && b.lfoTarget == 1)
                semis += b.lfoAmount * 2.0 * s;
            if (modWheel > 0.0001f)
                semis += modWheel * 0.3 * std::sin ((double) v.rendered * simplerTwoPi * 5.5 / b.rate);
            step = stepBase * std::exp2 (semis / 12.0);
        }

        if (loop && v.position >= b.le)
            v.position -= b.h;

        if (v.position >= endLimit || v.position >= n - 2)
        {
            v.active = false;
            break;
        }

        float l = simpler::cubicAt (left, n, v.position);
        float r = oneSide ? l : simpler::cubicAt (right, n, v.position);

        if (loop && b.x > 1.0 && v.position > b.le - b.x && v.position - b.h >= 0.0)
        {
            const double theta = (v.position - (b.le - b.x)) / b.x * juce::MathConstants<double>::halfPi;
            const auto cw = (float) std::cos (theta), sw = (float) std::sin (theta);
            l = l * cw + simpler::cubicAt (left, n, v.position - b.h) * sw;
            r = oneSide ? l : r * cw + simpler::cubicAt (right, n, v.position - b.h) * sw;
        }

        const double ef = v.filter.next();

        if (b.filterMode != 0)
        {
            if (b.driveNorm > 0.0)
            {
                l = (float) (l + (std::tanh (b.driveG * l) * b.driveNorm - l) * b.driveBlend);
                r = (float) (r + (std::tanh (b.driveG * r) * b.driveNorm - r) * b.driveBlend);
            }

            if (((j - v.startOffset) & 15) == 0)
            {
                double octaves = b.envDepth * (1.0 - b.velFilter + b.velFilter * v.velocity) * ef
                                   + b.keyTrack * (v.pitchNote - 60) / 12.0;
                if (b.lfoActive && b.lfoTarget == 0)
                    octaves += b.lfoAmount * 2.0 * s;
                const double freq = b.baseCutoff * std::exp2 (octaves);
                c = freq < 8.0 ? std::tan (8.0 * juce::MathConstants<double>::pi / b.rate)
                               : std::tan (std::min (freq, 0.49 * b.rate) * juce::MathConstants<double>::pi / b.rate);
            }

            auto svf = [&] (float x, float& s1, float& s2)
            {
                const double bp = (s1 + c * (x - s2)) / (1.0 + c * (c + b.k));
                const double lp = s2 + c * bp;
                s1 = (float) (2.0 * bp - s1);
                s2 = (float) (2.0 * lp - s2);
                switch (b.filterMode)
                {
                    case 1:  return (float) lp;
                    case 2:  return (float) (x - b.k * bp - lp);
                    default: return (float) (b.k * bp);
                }
            };
            l = svf (l, v.filterState[0], v.filterState[1]);
            r = svf (r, v.filterState[2], v.filterState[3]);
        }

        double ea = v.amp.next();
        if (v.amp.isIdle())
        {
            v.active = false;
            break;
        }

        if (v.killStart >= 0 && j >= v.killStart)
        {
            if (v.killRemaining < 1)
            {
                v.active = false;
                break;
            }
            ea *= (double) v.killRemaining / std::max (v.killLength, 1);
            --v.killRemaining;
        }

        if (b.playMode == 1)
            ea *= juce::jlimit (0.0, 1.0, (endLimit - v.position) / oneShotFade);
        else if (b.playMode == 2)
            ea *= juce::jlimit (0.0, 1.0, (endLimit - v.position) / sliceFade);

        double gl = amplitude, gr = amplitude;
        if (b.lfoActive && b.lfoTarget == 2)
        {
            const double pan = juce::jlimit (-1.0, 1.0, s * b.lfoAmount);
            gl = amplitude * (1.0 - std::max (pan, 0.0));
            gr = amplitude * (1.0 + std::min (pan, 0.0));
        }
        else if (b.lfoActive && b.lfoTarget == 3)
        {
            gl = gr = amplitude * (1.0 - b.lfoAmount * (0.5 * s + 0.5));
        }

        out0[j] += (float) (l * ea * gl);
        if (out1 != nullptr)
            out1[j] += (float) (r * ea * gr);

        v.position += step;
        ++v.rendered;
        v.lfoPhase += b.lfoStep;
    }
}

int SimplerPlugin::renderSteadyVoice (simpler::Voice& v, const BlockValues& b, const SampleBlob& blob, double step,
                                     double endLimit, double amplitude, float* out0, float* out1, int j, int numSamples) noexcept
{
    simpler::SteadyVoice steady;
    steady.n = blob.audio.getNumSamples();
    steady.left = blob.audio.getReadPointer (0);
    steady.right = blob.identicalChannels || blob.audio.getNumChannels() < 2 ? nullptr : blob.audio.getReadPointer (1);
    steady.stop = std::min (endLimit, (double) (steady.n - 2));
    steady.endLimit = endLimit;
    steady.fade = b.playMode == 1 ? std::max (blob.sampleRate * b.releaseSeconds, 64.0)
                : b.playMode == 2 ? std::max (blob.sampleRate * 0.003, 64.0) : 0.0;
    steady.held = v.amp.sustainLevel;
    steady.amplitude = amplitude;
    steady.step = step;

    const int first = j;
    bool ended = false;
    j = simpler::renderSteady (steady, v.position, out0, out1, j, numSamples, ended);

    if (ended)
        v.active = false;

    // The LFO's phase and the envelopes moved on once per rendered sample: the held one stays
    // at its level, the filter's (heard only through a filter, off here) takes its steps.
    if (const int count = j - first; count > 0)
    {
        v.lfoPhase = simpler::advanceExactly (v.lfoPhase, b.lfoStep, count);
        v.rendered += (uint64_t) count;
        v.amp.level = steady.held;

        if (v.filter.state == simpler::Envelope::State::sustain)
            v.filter.level = v.filter.sustainLevel;
        else if (v.filter.state != simpler::Envelope::State::idle)
            for (int k = 0; k < count; ++k)
                v.filter.next();
    }

    return j;
}

//==============================================================================
void SimplerPlugin::fadeOutVoice (simpler::Voice& v, int offset)
{
    if (v.rendered > 0 || v.startOffset < offset)
    {
        v.killStart = std::max (v.startOffset, offset);
        v.killLength = v.killRemaining = std::max (8, (int) std::floor (deviceRate * 0.004));
        v.stolen = true;
    }
    else
    {
        v.active = false;
    }
}

int SimplerPlugin::allocateVoice (int offset)
{
    const int limit = audio.voices.load (std::memory_order_relaxed);

    auto moveToSpare = [this, offset, limit] (int from)
    {
        for (int i = std::max (limit, 1); i < maxVoices; ++i)
            if (! voiceList[(size_t) i].active)
            {
                voiceList[(size_t) i] = voiceList[(size_t) from];
                fadeOutVoice (voiceList[(size_t) i], offset);
                return;
            }
        // No spare slot: the old note is cut.
    };

    auto playedBefore = [offset] (const simpler::Voice& v)
    {
        return v.active && v.killStart < 0 && (v.rendered > 0 || v.startOffset < offset);
    };

    if (limit == 1)
    {
        auto& v0 = voiceList[0];
        for (int i = 1; i < maxVoices; ++i)
            if (auto& v = voiceList[(size_t) i]; v.active && v.killStart < 0)
                fadeOutVoice (v, offset);

        if (playedBefore (v0))
            moveToSpare (0);

        return 0;
    }

    int chosen = -1;
    for (int i = 0; i < limit && chosen < 0; ++i)
        if (! voiceList[(size_t) i].active)
            chosen = i;

    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < limit; ++i)
            if (voiceList[(size_t) i].serial < voiceList[(size_t) chosen].serial)
                chosen = i;
    }

    if (limit < maxVoices)
    {
        for (int i = limit; i < maxVoices; ++i)
            if (auto& v = voiceList[(size_t) i]; v.active && v.killStart < 0)
                fadeOutVoice (v, offset);

        if (playedBefore (voiceList[(size_t) chosen]))
            moveToSpare (chosen);
    }

    return chosen;
}

void SimplerPlugin::startVoice (int note, float velocity, int offset, const SampleBlob* sample)
{
    const double n = sample != nullptr ? sample->audio.getNumSamples() : 0.0;
    const int mode = audio.playMode.load (std::memory_order_relaxed);
    const int root = audio.rootNote.load (std::memory_order_relaxed);
    const bool mono = audio.voices.load (std::memory_order_relaxed) == 1;

    SoundEntry entries[maxLayersPerNote];
    int count = 0;
    double start = n * audio.startFrac.load (std::memory_order_relaxed);
    double end = -1.0;
    int pitchNote = note;

    if (mode == 2)
    {
        // Slices play the main sample at its own pitch; layers are not consulted.
        const int k = note - 36;
        if (sample == nullptr || k < 0 || k >= sliceCount)
            return;
        start = n * sliceTable[(size_t) k];
        end = k + 1 < sliceCount ? n * sliceTable[(size_t) k + 1] : n * audio.endFrac.load (std::memory_order_relaxed);
        pitchNote = root;
        count = 1;
    }
    else
    {
        bool layerMissing = false;
        if (layerCount > 0)
            count = chooseLayers (note, velocity, mono, entries, layerMissing);

        if (count == 0)
        {
            // A note whose layer could not be read stays silent rather than playing the main sample.
            if (layerMissing || sample == nullptr)
                return;
            count = 1;
        }
    }

    const double glideSource = mono ? (voiceList[0].active ? voiceList[0].currentPitch
                                                           : (lastNote >= 0.0 ? lastNote : (double) pitchNote))
                                    : (double) pitchNote;
    if (mono)
        lastNote = pitchNote;

    // A note starts with the envelope times set now, not those the slot's last note had:
    // an attack set since then shapes this note from its first sample.
    const double rate = deviceRate > 0.0 ? deviceRate : 44100.0;
    auto p = [this] (ParamIndex i) { return (double) params[(size_t) i]->getCurrentValue(); };
    auto restart = [rate] (simpler::Envelope& env, double a, double d, double s, double r)
    {
        env = {};
        env.rate = rate;
        env.setTimes (a, d, s, r);
        env.noteOn();
    };

    for (int e = 0; e < count; ++e)
    {
        const auto& entry = entries[e];
        auto& v = voiceList[(size_t) allocateVoice (offset)];

        v = {};
        v.active = true;
        v.pitchNote = pitchNote;
        v.key = note;
        v.velocity = juce::jlimit (0.0f, 1.0f, velocity);
        v.position = entry.layer != nullptr ? 0.0 : start;
        v.endPosition = entry.layer != nullptr ? -1.0 : end;
        v.layerSample = entry.layer;
        v.layerRoot = entry.root;
        v.layerGain = entry.gain;
        v.startOffset = offset;
        v.serial = ++voiceSerial;
        v.currentPitch = glideSource;
        v.targetPitch = pitchNote;
        v.glideSpan = pitchNote - glideSource;
        restart (v.amp, p (pAttack) / 1000.0, p (pDecay) / 1000.0, p (pSustain), p (pRelease) / 1000.0);
        restart (v.filter, p (pFAttack) / 1000.0, p (pFDecay) / 1000.0, p (pFSustain), p (pFRelease) / 1000.0);
    }
}

//==============================================================================
double SimplerPlugin::getTailLength() const
{
    const double release = state.getProperty (releaseProp(), 120.0);
    const double tail = (double) release / 1000.0;
    const int mode = juce::jlimit (0, 2, tracktion::engine::checked::toInt (state.getProperty (modeProp(), 0)));
    if (mode == 0)
        return tail;

    double seconds = state.getProperty (warpOnProp(), false) ? getWarpedLengthSeconds() : 0.0;
    if (seconds <= 0.0)
        seconds = getSampleLengthSeconds();

    const double region = juce::jlimit (0.0, 1.0, (double) state.getProperty (endProp(), 1.0) - (double) state.getProperty (startProp(), 0.0));
    const double semis = (double) state.getProperty (transposeProp(), 0.0) + (double) state.getProperty (detuneProp(), 0.0) / 100.0;
    seconds *= region;
    if (semis < 0.0)
        seconds *= std::exp2 (-semis / 12.0);
    return tail + seconds;
}

} // namespace tracktion::engine
