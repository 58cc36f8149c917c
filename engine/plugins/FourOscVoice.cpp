/*
 * Turns one played note into sound: oscillators with unison copies, then filters, then the amp
 * envelope, added onto a stereo buffer. start sets up the note, and render cuts the buffer at
 * control-block edges, calling updateControl at each edge. updateControl first has
 * computeModulation build the modulated knob values from the block's knobs and routes, then
 * derives pitches, gains, envelope settings and filter coefficients, which the sample loop only
 * reads. BlockState carries the settings in and is never written here; phases, envelopes, LFOs and
 * caches belong to the voice. After release the voice goes on sounding until render finds the amp
 * envelope finished, while kill ends it at once.
 */
#include "FourOscVoice.h"

namespace tracktion::engine::fourosc
{
    static constexpr auto& voiceKnobTable = constants::fourOscKnobs;

    // The distance one route covers when source value and depth are both 1. With both at 0.5 the
    // knob moves by a quarter of it.
    static float knobSpan (int k) noexcept   { return voiceKnobTable[k].end - voiceKnobTable[k].start; }

    static float holdToKnob (int k, float v) noexcept
    {
        return std::clamp (v, voiceKnobTable[k].start, voiceKnobTable[k].end);
    }

    //==============================================================================
    void Voice::start (int newNote, float newVelocity, int newChannel, bool retrigger, double glideSeconds,
                       const BlockState& bs, Random& parentRandom, juce::int64 newAge)
    {
        const bool wasSounding = active;
        // Read before the glide fields are overwritten, so a new glide that interrupts an
        // unfinished one sets out from the pitch reached so far, without a jump.
        const double pitchBefore = glideFrom + (glideTo - glideFrom) * glidePos;

        random.seed (parentRandom.next());
        note = newNote;
        velocity = newVelocity;
        channel = juce::jlimit (0, 15, newChannel);
        age = newAge;
        active = true;
        released = false;
        keyDown = true;
        heldByPedal = false;
        notePressure = -1.0f;

        if (wasSounding && glideSeconds > 0.0)
        {
            glideFrom = pitchBefore;
            glideTo = newNote;
            glidePos = 0.0;
            // The share of the glide covered per sample: 0.1 s at 48000 Hz gives 1/4800. Both
            // factors are above zero here, because a zero glide time takes the other branch.
            glideStep = 1.0 / (glideSeconds * bs.sampleRate);
        }
        else
        {
            glideFrom = glideTo = newNote;
            glidePos = 1.0;
        }

        // A sounding voice started without retrigger skips all of this: envelopes, LFOs and analog
        // offsets run on, and only note, velocity and glide change.
        if (retrigger || ! wasSounding)
        {
            analogTimeScale = 1.0f;
            analogGain = 1.0f;
            controlStarted = false;
            if (bs.analog)
            {
                analogTimeScale = 1.0f + constants::fourOscAnalogTimeSpread * random.nextBipolar();
                analogGain = dbToGain (constants::fourOscAnalogLevelSpreadDb * random.nextBipolar());
            }

            // The envelopes are told whether the voice was silent, so that a sounding voice can be
            // distinguished from a fresh one.
            ampEnv.noteOn (! wasSounding);
            filterEnv.noteOn (! wasSounding);
            for (auto& e : modEnvs)
                e.noteOn (! wasSounding);

            for (auto& l : lfos)
                l.reset (0.0, random);
            lfoOut.fill (0.0f);

            // Only a silent voice gets new phases and cleared filters. Doing this to one that
            // still sounds would break its waveform and click.
            if (! wasSounding)
            {
                // No real input matches this value, since the unison count in the cache is at
                // least 1, so the first update must work out every audible oscillator.
                for (auto& c : oscCache)
                    c.fill (-1.0e9);
                lastCutoff = lastQ = -1.0;
                resetPhases (bs);
                for (auto& f : filters)
                    f.reset();
            }
        }

        // Makes the next render call begin with updateControl, so the new note's pitch and
        // settings apply from its first sample.
        controlCountdown = 0;
    }

    void Voice::resetPhases (const BlockState& bs) noexcept
    {
        for (auto& osc : phases)
            for (auto& p : osc)
                p = bs.phaseReset ? 0.0 : random.nextUnit();
    }

    // Leaves active set, so render keeps producing the release stage.
    void Voice::release() noexcept
    {
        released = true;
        keyDown = false;
        ampEnv.noteOff();
        filterEnv.noteOff();
        for (auto& e : modEnvs)
            e.noteOff();
    }

    void Voice::kill() noexcept
    {
        active = false;
        released = true;
        keyDown = false;
        heldByPedal = false;
        ampEnv.reset();
        filterEnv.reset();
        for (auto& e : modEnvs)
            e.reset();
    }

    //==============================================================================
    float Voice::sourceValue (const BlockState& bs, int source) const noexcept
    {
        switch (source)
        {
            // The LFO values already include their depth knob. They date from the previous update,
            // because modulation is computed before the LFOs advance; an LFO routed to its own
            // rate therefore acts one control block late.
            case lfo1:          return lfoOut[0];
            case lfo2:          return lfoOut[1];
            case env1:          return modEnvs[0].level;
            case env2:          return modEnvs[1].level;
            // A negative note pressure means that the note has none of its own, so its channel's
            // pressure is used. start sets it to -1.
            case mpePressure:   return notePressure >= 0.0f ? notePressure : bs.pressure[(size_t) channel];
            case mpeTimbre:     return bs.timbre[(size_t) channel];
            case midiNote:      return (float) note / 127.0f;
            case midiVelocity:  return velocity;
            default:            break;
        }

        // The remaining sources are controllers, counted from firstController. Anything outside
        // the 128 controllers yields 0 and so moves nothing.
        auto cc = source - (int) firstController;
        return cc >= 0 && cc < 128 ? bs.controllerOffsets[(size_t) cc] : 0.0f;
    }

    void Voice::computeModulation (const BlockState& bs) noexcept
    {
        std::copy (bs.knobs.begin(), bs.knobs.end(), modulated.begin());
        std::array<float, numOsc> tuneOffsets {};

        for (int i = 0; i < bs.numRoutes; ++i)
        {
            auto& r = bs.routes[(size_t) i];
            auto amount = sourceValue (bs, r.source) * r.depth * knobSpan (r.knob);
            auto rel = r.knob - knob::oscBase;

            // Tune offsets are summed apart so that rounding applies to the total: routes of 0.3
            // and 0.4 semitones give 0.7, which steps to 1, while rounding each alone would give
            // 0.
            if (rel >= 0 && rel < numOsc * knob::perOsc && rel % knob::perOsc == knob::tune)
                tuneOffsets[(size_t) (rel / knob::perOsc)] += amount;
            else
                modulated[(size_t) r.knob] += amount;
        }

        for (int o = 0; o < numOsc; ++o)
        {
            auto offset = tuneOffsets[(size_t) o];
            // Stepped pitch modulation moves a tune in whole semitones.
            modulated[(size_t) knob::osc (o, knob::tune)] += bs.smoothPitchMod ? offset : std::round (offset);
        }

        // Only what a route moved can have left its range.
        for (int i = 0; i < bs.numRoutes; ++i)
        {
            // Limiting waits until all routes are summed, so opposite routes cancel whatever their
            // order. A knob with several routes is limited repeatedly, which changes nothing after
            // the first time.
            auto k = bs.routes[(size_t) i].knob;
            modulated[(size_t) k] = holdToKnob (k, modulated[(size_t) k]);
        }
    }

    void Voice::updateControl (const BlockState& bs) noexcept
    {
        computeModulation (bs);
        const auto sr = bs.sampleRate;
        const auto m = [this] (int k) { return modulated[(size_t) k]; };

        for (int l = 0; l < constants::fourOscNumLfos; ++l)
        {
            if (! bs.lfoUsed[(size_t) l])
                continue;
            // A synced LFO takes its cycle length in beats: at 120 bpm, 4 beats give 2 / 4 = 0.5
            // Hz. The floor of 0.001 keeps a zero length from dividing by zero.
            auto hz = bs.lfoSync[(size_t) l] ? (bs.bpm / 60.0) / std::max (0.001f, bs.lfoBeats[(size_t) l])
                                             : (double) m (knob::lfo (l, knob::lfoRate));
            auto v = lfos[(size_t) l].advance (bs.lfoShapes[(size_t) l], hz, constants::fourOscControlBlock, sr, random);
            lfoOut[(size_t) l] = v * m (knob::lfo (l, knob::lfoDepth));
        }

        // The analog spread scales the amp envelope's times only, not its sustain and not the
        // other envelopes.
        const auto ts = analogTimeScale;
        ampEnv.setParameters (sr, m (knob::ampAttack) * ts, m (knob::ampDecay) * ts, m (knob::ampSustain) / 100.0f, m (knob::ampRelease) * ts);
        filterEnv.setParameters (sr, m (knob::filterAttack), m (knob::filterDecay), m (knob::filterSustain) / 100.0f, m (knob::filterRelease));
        for (int e = 0; e < constants::fourOscNumModEnvs; ++e)
            modEnvs[(size_t) e].setParameters (sr, m (knob::modEnv (e, 0)), m (knob::modEnv (e, 1)),
                                               m (knob::modEnv (e, 2)) / 100.0f, m (knob::modEnv (e, 3)));

        // The filter and modulation envelopes are read at the control rate: they move a block on
        // here, so the next update reads where they are then.
        const float filterEnvLevel = filterEnv.level;
        filterEnv.advanceBlock();
        for (auto& e : modEnvs)
            e.advanceBlock();

        if (glidePos < 1.0)
            glidePos = std::min (1.0, glidePos + glideStep * constants::fourOscControlBlock);

        // The glide is linear in semitones: halfway from 60 to 72 the pitch is 66.
        const double basePitch = glideFrom + (glideTo - glideFrom) * glidePos;
        currentPitch = basePitch + bs.pitchWheel[(size_t) channel] * bs.bendSemitones;

        stereo = false;
        for (int o = 0; o < numOsc; ++o)
        {
            auto& gl = gainsL[(size_t) o];
            auto& gr = gainsR[(size_t) o];
            auto wave = bs.waves[(size_t) o];
            auto n = juce::jlimit (1, maxUnison, bs.unison[(size_t) o]);
            const auto levelDb = m (knob::osc (o, knob::level));

            waves[(size_t) o] = wave;
            // A count of 0 makes render skip the oscillator, so its phases stand still. It also
            // stays out of the stereo decision below.
            unisonCount[(size_t) o] = (wave == Wave::off || levelDb <= -100.0f) ? 0 : n;
            if (unisonCount[(size_t) o] == 0)
                continue;

            // Set ahead of the cache test because pulse width is not among the cached inputs;
            // placed after it, a width change alone would be missed.
            pulseWidths[(size_t) o] = m (knob::osc (o, knob::pulseWidth));
            const double oscPitch = currentPitch + m (knob::osc (o, knob::tune)) + m (knob::osc (o, knob::fineTune)) / 100.0;
            const auto detune = m (knob::osc (o, knob::detune));
            const auto spread = m (knob::osc (o, knob::spread)) / 100.0f;
            const auto pan = m (knob::osc (o, knob::pan));

            // The unison voices' steps and gains are worked out again only when something moved.
            auto& cache = oscCache[(size_t) o];
            const std::array<double, 6> inputs { oscPitch, detune, spread, pan, levelDb, (double) n };
            if (inputs == cache)
            {
                // The voice's stereo flag was cleared above, so an unchanged oscillator must
                // contribute its remembered answer again.
                stereo = stereo || oscStereo[(size_t) o];
                continue;
            }
            cache = inputs;

            // Dividing by the square root of the count keeps the summed power of unrelated copies
            // about level: 4 copies play at half gain each.
            const auto gain = dbToGain (levelDb) / std::sqrt ((float) n);
            oscStereo[(size_t) o] = false;

            for (int u = 0; u < n; ++u)
            {
                // Spreads the copies evenly from -1 to 1: three get -1, 0 and 1. A single copy
                // sits at 0, which also avoids dividing by zero.
                const float offset = n > 1 ? 2.0f * (float) u / (float) (n - 1) - 1.0f : 0.0f;
                auto inc = noteToHz (oscPitch + detune * offset) / sr;
                // A step of 0.5 cycles per sample is half the sample rate. Copies at or above it
                // are muted, as they would alias.
                auto pg = getPanGains (PanLaw::equalPower, pan + spread * offset, inc < 0.5 ? gain : 0.0f);
                increments[(size_t) o][(size_t) u] = std::min (inc, 0.49);
                gl[(size_t) u] = pg.left;
                gr[(size_t) u] = pg.right;
                oscStereo[(size_t) o] = oscStereo[(size_t) o] || pg.left != pg.right;
            }
            stereo = stereo || oscStereo[(size_t) o];
        }

        filterMode = bs.filterMode;
        filter24 = bs.filter24;
        if (filterMode != FilterMode::off)
        {
            const auto fv = m (knob::filterVelocity) / 100.0f;
            // Velocity takes over only its share of the amount: with a share of 0.5 and velocity
            // 0.5 the factor is 0.5 + 0.25 = 0.75.
            const auto envAmount = m (knob::filterAmount) * (1.0f - fv + fv * velocity);
            // The cutoff is counted in note numbers. Key tracking follows the played note, not
            // glide or bend: at 50 percent, a note 12 above the centre raises the cutoff by 6.
            const double cutoff = m (knob::filterFreq) + envAmount * filterEnvLevel * constants::fourOscFilterFreqTop
                                    + (note - constants::fourOscKeyTrackCentre) * m (knob::filterKey) / 100.0;
            if (const auto res = m (knob::filterResonance); res != lastResonance)
            {
                lastResonance = res;
                // Moves exponentially from the lowest to the highest Q, so 50 percent gives their
                // geometric mean. The power is computed only when the resonance changes.
                resonanceQ = constants::fourOscMinQ * std::pow (constants::fourOscMaxQ / constants::fourOscMinQ, res / 100.0f);
            }
            const double q = resonanceQ;
            if (cutoff != lastCutoff || q != lastQ)
            {
                lastCutoff = cutoff;
                lastQ = q;
                const auto hz = noteToHz (std::min (cutoff, 140.0));
                for (auto& f : filters)
                    f.setCoefficients (sr, hz, q);
            }
        }

        const auto av = m (knob::ampVelocity) / 100.0f;
        lastVelocityGain = velocityGain;
        velocityGain = (1.0f - av * (1.0f - velocity)) * analogGain;
        // The first update after a fresh or retriggered start has no earlier gain to ramp from, so
        // it begins at its target. Later changes ramp over one control block.
        if (controlStarted == false)
        {
            lastVelocityGain = velocityGain;
            controlStarted = true;
        }
    }

    //==============================================================================
    void Voice::render (const BlockState& bs, float* left, float* right, int numSamples) noexcept
    {
        while (numSamples > 0 && active)
        {
            if (controlCountdown <= 0)
            {
                updateControl (bs);
                controlCountdown = constants::fourOscControlBlock;
            }

            // Control blocks run on across buffers: if 10 samples of one are left at a buffer's
            // end, the next call renders those before updating again.
            const int num = std::min (numSamples, controlCountdown);
            const float gainStep = (velocityGain - lastVelocityGain) / (float) constants::fourOscControlBlock;
            // Picks the ramp up where the last call left it; a full countdown gives the start of
            // the ramp.
            float gainNow = lastVelocityGain + gainStep * (float) (constants::fourOscControlBlock - controlCountdown);

            for (int i = 0; i < num; ++i)
            {
                float l = 0.0f, r = 0.0f;

                for (size_t o = 0; o < (size_t) numOsc; ++o)
                {
                    const int n = unisonCount[o];
                    if (n == 0)
                        continue;

                    auto& ph = phases[o];
                    auto& inc = increments[o];
                    for (size_t u = 0; u < (size_t) n; ++u)
                    {
                        auto s = waveSample (waves[o], ph[u], inc[u], pulseWidths[o], random);
                        ph[u] += inc[u];
                        // One subtraction is enough because steps are held to 0.49.
                        if (ph[u] >= 1.0)
                            ph[u] -= 1.0;
                        l += s * gainsL[o][u];
                        r += s * gainsR[o][u];
                    }
                }

                if (filterMode != FilterMode::off)
                {
                    // Filters 0 and 2 serve the left side, 1 and 3 the right; the second of each
                    // pair is chained in for the steeper slope.
                    l = filters[0].process (l, filterMode);
                    if (filter24)
                        l = filters[2].process (l, filterMode);

                    if (stereo)
                    {
                        r = filters[1].process (r, filterMode);
                        if (filter24)
                            r = filters[3].process (r, filterMode);
                    }
                    else
                    {
                        // With equal gains on both sides the inputs match, so the left result is
                        // copied and the right filters are not run.
                        r = l;
                    }
                }

                const float g = ampEnv.next() * gainNow;
                gainNow += gainStep;
                // Adds to the buffer rather than overwriting it, so voices can share one. The
                // caller has to supply valid contents.
                left[i] += l * g;
                right[i] += r * g;
            }

            left += num;
            right += num;
            numSamples -= num;
            controlCountdown -= num;

            // Checked once per chunk, after its samples are written. Clearing the flag ends the
            // loop and leaves the rest of the buffer as it was.
            if (! ampEnv.isActive())
                active = false;
        }
    }
} // namespace tracktion::engine::fourosc
