/*
 * Plays MIDI through a fixed pool of voices and an effect chain, with its settings kept in a value
 * tree. Tree changes become range-held atomics and a route list, published from the message
 * thread; applyToBuffer copies both, with the knob values, into one BlockState. Voices render from
 * that state in stretches between MIDI events into a scratch buffer, which then passes through the
 * effects and the master level and is added to the destination. The live modulation matrix is a
 * member array: edits publish it at once, but it reaches the tree only on a flush, and foreign
 * edits to its rows raise a flag that has it rebuilt.
 */
#include "FourOscPlugin.h"
#include "KnobUnits.h"
#include "../model/Edit.h"
#include "../model/PluginIdentifiers.h"
#include "../model/tempo/TempoFeed.h"

#include <cmath>
#include <random>

namespace tracktion::engine
{

namespace fourosc
{
    // In the tree, a MODMATRIX child holds one MODMATRIXITEM per route, made of a knob id, a
    // source id and a depth.
    static const juce::Identifier modMatrixType ("MODMATRIX"), modMatrixItemType ("MODMATRIXITEM");
    static const juce::Identifier modParamID ("modParam"), modItemID ("modItem"), modDepthID ("modDepth");

    /** What a knob's value counts in, and the decimals its shown text keeps; the units are
        those of the knob table (an empty unit: a plain amount or position). The cut-off
        counts in note numbers and is shown in hertz. */
    struct KnobUnit
    {
        const char* unit;
        int decimals;
    };

    // The first test that matches decides. "filterAttack" falls through to the endings and gives
    // seconds with three decimals; an id that matches nothing, such as "filterAmount", gets an
    // empty unit and three decimals.
    KnobUnit knobUnitOf (const juce::String& id)
    {
        const auto has = [&id] (const char* word) { return id.startsWith (word); };

        if (id == "filterFreq")                                   return { "note", 1 };
        if (id == "legato" || id == "chorusDepth")                return { "ms", 1 };
        if (id == "chorusSpeed" || has ("lfoRate"))               return { "Hz", 2 };
        if (has ("level") || id == "masterLevel" || has ("delayFeedback") || has ("delayCrossfeed"))
            return { "dB", 1 };
        if (has ("fineTune"))                                     return { "ct", 0 };
        if (has ("tune"))                                         return { "st", 0 };
        if (has ("detune"))                                       return { "st", 2 };
        if (has ("spread") || id.endsWith ("Sustain") || id.endsWith ("Velocity")
            || id == "filterResonance" || id == "filterKey")
            return { "%", 0 };
        if (id.endsWith ("Attack") || id.endsWith ("Decay") || id.endsWith ("Release"))
            return { "s", 3 };
        return { "", 3 };
    }

    /** The hertz of a note number (A 440 at note 69). */
    double hertzOfNote (double note)
    {
        // Twelve notes double the frequency: note 81 gives 440 * 2 = 880 Hz and note 57 gives 220
        // Hz. Fractional notes work too.
        return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    }

    /** Gives the knob its unit as its label and a shown text with the unit ("1396.9 Hz" for
        the cut-off at note 90, "-6.0 dB", "0.250 s"). */
    void labelKnob (AutomatableParameter& knob)
    {
        const auto unit = knobUnitOf (knob.paramID);
        showKnobInUnit (knob, unit.unit, unit.decimals);

        // Only the text is converted; the knob's value stays a note number, so automation and the
        // voices keep counting in notes.
        if (juce::String (unit.unit) == "note")
            knob.valueToStringFunction = [] (float value) { return juce::String (hertzOfNote (value), 1) + " Hz"; };
    }

    /** The switches as the audio thread reads them, held to their tables. */
    struct Switches
    {
        // publishSwitches gives these their first values in the constructor, right after Impl is
        // made. The members are separate atomics, so a block may see one new switch beside an old
        // one; code must not rely on two of them changing together.
        std::array<std::atomic<int>, constants::fourOscNumOscillators> waves, unison;
        std::atomic<int> filterType { 1 }, filterSlope { 12 }, voiceMode { 2 }, polyphony { constants::fourOscMaxVoices };
        std::atomic<bool> analog { true }, driveOn { false }, chorusOn { false }, delayOn { false }, reverbOn { false };
        std::array<std::atomic<int>, constants::fourOscNumLfos> lfoShapes;
        std::array<std::atomic<bool>, constants::fourOscNumLfos> lfoSync;
        std::array<std::atomic<float>, constants::fourOscNumLfos> lfoBeats;
        std::atomic<float> delayBeats { 1.0f }, bendSemitones { (float) constants::fourOscDefaultBendSemitones };
        std::atomic<bool> smoothPitchMod { false }, phaseReset { false }, parkedControllers { false };
    };

    // Reads a whole number from the tree. A missing or non-finite value gives the default, and
    // others are rounded and then held to the range: with 0 to 2, a stored 1.6 gives 2 and a
    // stored 7 also gives 2.
    static int heldInt (const juce::ValueTree& v, const juce::Identifier& id, int def, int lo, int hi)
    {
        auto value = v.getProperty (id);
        if (value.isVoid())
            return def;
        auto d = (double) value;
        return std::isfinite (d) ? juce::jlimit (lo, hi, juce::roundToInt (d)) : def;
    }

    // The same rules without the rounding: a delay of 10 beats read with the range 0.25 to 4 gives
    // 4, while a missing one gives the default.
    static float heldFloat (const juce::ValueTree& v, const juce::Identifier& id, float def, float lo, float hi)
    {
        auto value = v.getProperty (id);
        if (value.isVoid())
            return def;
        auto d = (double) value;
        return std::isfinite (d) ? juce::jlimit (lo, hi, (float) d) : def;
    }

    // Tells a missing property from one stored as false, so a switch whose default is on, such as
    // "ampAnalog", can still be turned off.
    static bool flagOf (const juce::ValueTree& v, const juce::Identifier& id, bool def)
    {
        auto value = v.getProperty (id);
        return value.isVoid() ? def : (bool) value;
    }

    // Property names count from 1 while the arrays count from 0, so callers pass the index plus
    // one.
    static juce::Identifier numbered (const char* stem, int n)   { return juce::Identifier (juce::String (stem) + juce::String (n)); }
}

//==============================================================================
struct FourOscPlugin::Impl
{
    explicit Impl (FourOscPlugin& p) : tempoFeed (p.edit.tempoSequence, p.edit.state)
    {
        std::random_device device;
        random.seed (((uint64_t) device() << 32) ^ device() ^ (uint64_t) juce::Time::getHighResolutionTicks());
        // Has to exist before resetControllers, which writes the wheel, pressure and timbre values
        // into it.
        block = std::make_unique<fourosc::BlockState>();
        resetControllers();
    }

    // A key that is down, as the single-voice modes remember it. The list is in the order of
    // pressing, so its last entry is the newest key.
    struct HeldNote { int note = 0, channel = 0; float velocity = 0.0f; };

    TempoFeed tempoFeed;
    fourosc::Switches switches;
    fourosc::RouteHandover routes;
    std::unique_ptr<fourosc::BlockState> block;
    std::array<fourosc::Voice, (size_t) constants::fourOscMaxVoices> voices;
    fourosc::Effects effects;
    fourosc::Random random;
    juce::AudioBuffer<float> scratch;
    // Handed out and raised at each voice start, so a smaller age means an older note.
    juce::int64 nextAge = 0;
    // A negative value means there is no earlier block to glide from; the next block then starts
    // straight at its target gain.
    float lastMasterGain = -1.0f;

    // Kept by controller number alone, so a controller moved on one channel counts for all of
    // them. The pitch wheel, pressure and timbre in the BlockState are kept per channel.
    std::array<float, 128> controllerValues {};
    std::array<bool, 128> controllerSeen {};
    bool sustainPedal = false;
    std::array<HeldNote, 128> held {};
    int numHeld = 0;

    // Clearing the seen flags brings the offsets back to zero at the next updateControllerOffsets.
    // It drops the pedal but releases no voice, so a caller with notes sounding must follow it
    // with releasePedal.
    void resetControllers()
    {
        controllerSeen.fill (false);
        controllerValues.fill (0.0f);
        block->pitchWheel.fill (0.0f);
        block->pressure.fill (0.0f);
        block->timbre.fill (0.0f);
        sustainPedal = false;
    }

    // Routes work on the distance from a controller's rest position. One that has sent nothing
    // stands at rest and gives exactly 0; if a rest were 0.5, a received 0.75 would give 0.25.
    // Must run again after a controller message, before the next stretch is rendered.
    void updateControllerOffsets (bool parked) noexcept
    {
        for (int c = 0; c < 128; ++c)
        {
            auto rest = constants::fourOscControllerRest (c, parked);
            auto value = controllerSeen[(size_t) c] ? controllerValues[(size_t) c] : rest;
            block->controllerOffsets[(size_t) c] = value - rest;
        }
    }

    //==============================================================================
    fourosc::Voice* findVoiceToSteal (int limit) noexcept
    {
        // One pass over the pool counts the sounding voices and finds the first free one, the
        // oldest, and the oldest already in its release.
        int numActive = 0;
        fourosc::Voice* oldest = nullptr;
        fourosc::Voice* oldestReleased = nullptr;
        fourosc::Voice* free = nullptr;

        for (auto& v : voices)
        {
            if (! v.isActive())
            {
                if (free == nullptr)
                    free = &v;
                continue;
            }

            ++numActive;
            if (oldest == nullptr || v.getAge() < oldest->getAge())
                oldest = &v;
            if (v.isReleased() && (oldestReleased == nullptr || v.getAge() < oldestReleased->getAge()))
                oldestReleased = &v;
        }

        // A free voice is used only below the limit. With a limit of 4 and four voices sounding, a
        // releasing voice is taken first, even when held ones are older; only if none is releasing
        // does the oldest held note go. For a limit between 1 and the pool size the result is not
        // null.
        if (numActive < limit && free != nullptr)
            return free;
        return oldestReleased != nullptr ? oldestReleased : oldest;
    }

    // Closes the gap by moving later entries down, which keeps the order of pressing that noteOff
    // relies on. A key that is not in the list changes nothing.
    void removeHeld (int note, int channel) noexcept
    {
        for (int i = 0; i < numHeld; ++i)
        {
            if (held[(size_t) i].note == note && held[(size_t) i].channel == channel)
            {
                for (int j = i + 1; j < numHeld; ++j)
                    held[(size_t) j - 1] = held[(size_t) j];
                --numHeld;
                return;
            }
        }
    }

    // Mode 2 gives a note its own voice. The other modes play on voice 0 alone: mode 0 retriggers
    // at each note, mode 1 only when no key was held before it.
    void noteOn (int channel, int note, float velocity, float glideSeconds) noexcept
    {
        const auto mode = switches.voiceMode.load (std::memory_order_relaxed);

        if (mode == 2)
        {
            auto limit = juce::jlimit (1, constants::fourOscMaxVoices, switches.polyphony.load (std::memory_order_relaxed));
            if (auto* v = findVoiceToSteal (limit))
                v->start (note, velocity, channel, true, 0.0, *block, random, nextAge++);
            return;
        }

        // Read before the new key joins the list; afterwards the list would hold at least that
        // key, and even a first note would glide. The key is taken out before it is added, so a
        // repeated note-on moves it to the end instead of listing it twice.
        const bool legatoPlaying = numHeld > 0;
        removeHeld (note, channel);
        if (numHeld < (int) held.size())
            held[(size_t) numHeld++] = { note, channel, velocity };

        // Voices above the first can still sound from the time the synth was in mode 2; they are
        // released so that only voice 0 carries on.
        for (size_t i = 1; i < voices.size(); ++i)
            if (voices[i].isActive())
                voices[i].release();

        auto& v = voices[0];
        // With 60 held and 64 pressed, mode 0 retriggers and mode 1 does not, and both glide from
        // 60. A first note gets a glide time of 0 and so begins on its own pitch.
        const bool retrigger = mode == 0 || ! legatoPlaying;
        v.start (note, velocity, channel, retrigger, legatoPlaying ? glideSeconds : 0.0, *block, random, nextAge++);
    }

    // In the single-voice modes a released key first leaves the held list; the sounding note
    // changes only if it was that key's. In mode 2 the work is done by the loop at the end.
    void noteOff (int channel, int note, float glideSeconds) noexcept
    {
        const auto mode = switches.voiceMode.load (std::memory_order_relaxed);

        if (mode != 2)
        {
            removeHeld (note, channel);
            auto& v = voices[0];
            // Letting go of a key that is held but not heard needs no more than its removal from
            // the list. Without this return, lifting an older key would disturb the newer note.
            if (! v.isActive() || v.isReleased() || v.getNote() != note || v.getChannel() != channel)
                return;

            if (numHeld > 0)
            {
                // Falls back to the newest key still down: hold 60, press 64, let go of 64, and
                // the voice glides back to 60 with the velocity 60 was played at. This comes
                // before the pedal is looked at, so the pedal does not hold 64 here.
                auto& back = held[(size_t) numHeld - 1];
                v.start (back.note, back.velocity, back.channel, mode == 0, glideSeconds, *block, random, nextAge++);
                return;
            }
        }

        // Reached in mode 2 and for the last key of the single-voice modes. Every voice whose key
        // is down on this note and channel is ended, so one note-off closes all voices started by
        // repeated note-ons.
        for (auto& v : voices)
        {
            if (v.isActive() && v.keyDown && v.getNote() == note && v.getChannel() == channel)
            {
                if (sustainPedal)
                {
                    // The voice sounds on, marked for releasePedal. With keyDown false, a second
                    // note-off for the same key passes it over.
                    v.keyDown = false;
                    v.heldByPedal = true;
                }
                else
                {
                    v.release();
                }
            }
        }
    }

    // Lets the notes fade through their release whatever the pedal does. Emptying the held list
    // makes the next note in a single-voice mode a first note, without glide.
    void releaseAll() noexcept
    {
        numHeld = 0;
        for (auto& v : voices)
            if (v.isActive())
                v.release();
    }

    // Stops voices without a release stage, for all-sound-off and for reset. The held list goes
    // too, since a later note-off would otherwise bring back a key from before the stop.
    void killAll() noexcept
    {
        numHeld = 0;
        for (auto& v : voices)
            v.kill();
    }

    // Applies one event at the current render position, so the samples before it must have been
    // rendered already. The all-sound-off, all-notes-off and reset messages are controller
    // messages as well, so they have to be tested before the general controller branch, which
    // would otherwise store them as plain values.
    void handleMidi (const juce::MidiMessage& m, float glideSeconds) noexcept
    {
        // Message channels run from 1 to 16, and messages without a channel report 0. Holding the
        // number to 1..16 keeps the index into the per-channel arrays within 0..15.
        const int ch = juce::jlimit (1, 16, m.getChannel()) - 1;

        // A note-on with velocity 0 is not a note-on for this test and is taken by the note-off
        // branch below.
        if (m.isNoteOn())
        {
            noteOn (ch, m.getNoteNumber(), m.getFloatVelocity(), glideSeconds);
        }
        else if (m.isNoteOff())
        {
            noteOff (ch, m.getNoteNumber(), glideSeconds);
        }
        else if (m.isPitchWheel())
        {
            auto value = m.getPitchWheelValue() - constants::pitchWheelCentre;
            // The wheel has one step less above its centre than below. Dividing by 8191 upwards
            // and 8192 downwards lets both ends reach exactly 1 and -1: 16383 - 8192 = 8191 gives
            // 1, and 0 - 8192 gives -1.
            block->pitchWheel[(size_t) ch] = (float) value / (value > 0 ? 8191.0f : 8192.0f);
        }
        else if (m.isChannelPressure())
        {
            block->pressure[(size_t) ch] = (float) m.getChannelPressureValue() / 127.0f;
        }
        else if (m.isAftertouch())
        {
            // Goes only to voices now sounding that note on that channel; it is not stored for
            // notes that start later.
            for (auto& v : voices)
                if (v.isActive() && v.getNote() == m.getNoteNumber() && v.getChannel() == ch)
                    v.notePressure = (float) m.getAfterTouchValue() / 127.0f;
        }
        else if (m.isAllSoundOff())
        {
            killAll();
        }
        else if (m.isAllNotesOff())
        {
            releaseAll();
        }
        else if (m.isResetAllControllers())
        {
            // The pedal flag is cleared with the controllers, so the voices it was holding must be
            // let go as well, or they would wait for a pedal-up that may not come.
            resetControllers();
            releasePedal();
        }
        else if (m.isController())
        {
            const int cc = m.getControllerNumber();
            const float value = (float) m.getControllerValue() / 127.0f;
            controllerValues[(size_t) cc] = value;
            controllerSeen[(size_t) cc] = true;

            // Kept per channel here in addition to the shared controller value above, so a timbre
            // route can follow the note's own channel.
            if (cc == constants::fourOscTimbreController)
                block->timbre[(size_t) ch] = value;

            if (cc == 64)
            {
                // The pedal counts as down from value 64: 64 / 127 is about 0.504, while 63 / 127
                // is about 0.496 and lifts it.
                sustainPedal = value >= 0.5f;
                if (! sustainPedal)
                    releasePedal();
            }
        }
    }

    // Releases only voices whose key went up while the pedal was down; notes with their key still
    // pressed play on.
    void releasePedal() noexcept
    {
        sustainPedal = false;
        for (auto& v : voices)
        {
            if (v.isActive() && v.heldByPedal)
            {
                v.heldByPedal = false;
                v.release();
            }
        }
    }

    // The voices are mixed into the same stretch of the scratch buffer, so it must be cleared
    // beforehand. They read the BlockState as it stands now: changes from MIDI have to be written
    // there before this call. The stretch must lie inside the scratch buffer.
    void renderVoices (int start, int num) noexcept
    {
        if (num <= 0)
            return;
        auto* l = scratch.getWritePointer (0, start);
        auto* r = scratch.getWritePointer (1, start);
        for (auto& v : voices)
            if (v.isActive())
                v.render (*block, l, r, num);
    }
};

//==============================================================================
FourOscPlugin::FourOscPlugin (PluginCreationInfo info) : Plugin (info)
{
    using namespace fourosc;
    auto* um = getUndoManager();

    for (auto& row : matrix)
        row.fill (constants::fourOscNoRouteDepth);

    // The position in the knob table is the index used throughout: for the parameters, their
    // cached values, the matrix rows, the routes and the BlockState.
    for (int i = 0; i < constants::fourOscNumKnobs; ++i)
    {
        auto& k = constants::fourOscKnobs[i];
        juce::NormalisableRange<float> range (k.start, k.end, k.interval);
        // Made on the heap so that moving the pointer into knobValues leaves the value at the
        // address the parameter was attached to.
        auto value = std::make_unique<juce::CachedValue<float>> (state, juce::Identifier (k.id), um, k.defaultValue);
        auto p = addParam (k.id, k.name, range);   // names are looked up by callers: never translated
        p->attachToCurrentValue (*value);
        labelKnob (*p);
        knobs[(size_t) i] = p;
        knobValues[(size_t) i] = std::move (value);
    }

    // These structs hold further references to knobs made above, beside switches of their own.
    // Only the first oscillator starts with a wave; the others start off.
    for (int o = 0; o < constants::fourOscNumOscillators; ++o)
    {
        auto op = std::make_unique<OscParams>();
        op->waveShapeValue.referTo (state, numbered ("waveShape", o + 1), um, o == 0 ? (int) Wave::saw : (int) Wave::off);
        op->voicesValue.referTo (state, numbered ("voices", o + 1), um, 1);
        op->tune = knobs[(size_t) knob::osc (o, knob::tune)];
        op->fineTune = knobs[(size_t) knob::osc (o, knob::fineTune)];
        op->level = knobs[(size_t) knob::osc (o, knob::level)];
        op->pulseWidth = knobs[(size_t) knob::osc (o, knob::pulseWidth)];
        op->detune = knobs[(size_t) knob::osc (o, knob::detune)];
        op->spread = knobs[(size_t) knob::osc (o, knob::spread)];
        op->pan = knobs[(size_t) knob::osc (o, knob::pan)];
        oscParams[(size_t) o] = std::move (op);
    }

    for (int l = 0; l < constants::fourOscNumLfos; ++l)
    {
        auto lp = std::make_unique<LfoParams>();
        lp->waveShapeValue.referTo (state, numbered ("lfoWaveShape", l + 1), um, (int) LfoShape::sine);
        lp->syncValue.referTo (state, numbered ("lfoSync", l + 1), um, false);
        lp->beatValue.referTo (state, numbered ("lfoBeat", l + 1), um, 1.0f);
        lp->rate = knobs[(size_t) knob::lfo (l, knob::lfoRate)];
        lp->depth = knobs[(size_t) knob::lfo (l, knob::lfoDepth)];
        lfoParams[(size_t) l] = std::move (lp);
    }

    for (int e = 0; e < constants::fourOscNumModEnvs; ++e)
    {
        auto mp = std::make_unique<ModEnvParams>();
        mp->attack = knobs[(size_t) knob::modEnv (e, 0)];
        mp->decay = knobs[(size_t) knob::modEnv (e, 1)];
        mp->sustain = knobs[(size_t) knob::modEnv (e, 2)];
        mp->release = knobs[(size_t) knob::modEnv (e, 3)];
        modEnvParams[(size_t) e] = std::move (mp);
    }

    // The named members are second references to the same table knobs, not new parameters.
    auto at = [this] (int k) { return knobs[(size_t) k]; };
    ampAttack = at (knob::ampAttack);          ampDecay = at (knob::ampDecay);
    ampSustain = at (knob::ampSustain);        ampRelease = at (knob::ampRelease);
    ampVelocity = at (knob::ampVelocity);
    filterAttack = at (knob::filterAttack);    filterDecay = at (knob::filterDecay);
    filterSustain = at (knob::filterSustain);  filterRelease = at (knob::filterRelease);
    filterFreq = at (knob::filterFreq);        filterResonance = at (knob::filterResonance);
    filterAmount = at (knob::filterAmount);    filterKey = at (knob::filterKey);
    filterVelocity = at (knob::filterVelocity);
    distortion = at (knob::distortion);
    reverbSize = at (knob::reverbSize);        reverbDamping = at (knob::reverbDamping);
    reverbWidth = at (knob::reverbWidth);      reverbMix = at (knob::reverbMix);
    delayFeedback = at (knob::delayFeedback);  delayCrossfeed = at (knob::delayCrossfeed);
    delayMix = at (knob::delayMix);
    chorusSpeed = at (knob::chorusSpeed);      chorusDepth = at (knob::chorusDepth);
    chorusWidth = at (knob::chorusWidth);      chorusMix = at (knob::chorusMix);
    legato = at (knob::legato);                masterLevel = at (knob::masterLevel);

    // A default is not written into the tree by referTo, so publishSwitches finds no property
    // there and uses its own default. The defaults in both places must therefore agree.
    filterTypeValue.referTo (state, "filterType", um, (int) FilterMode::lowPass);
    filterSlopeValue.referTo (state, "filterSlope", um, 12);
    ampAnalogValue.referTo (state, "ampAnalog", um, true);
    voiceModeValue.referTo (state, "voiceMode", um, 2);
    voicesValue.referTo (state, "voices", um, constants::fourOscMaxVoices);
    distortionOnValue.referTo (state, "distortionOn", um, false);
    chorusOnValue.referTo (state, "chorusOn", um, false);
    delayOnValue.referTo (state, "delayOn", um, false);
    reverbOnValue.referTo (state, "reverbOn", um, false);
    delayValue.referTo (state, "delay", um, 1.0f);
    pitchModSmoothValue.referTo (state, "pitchModSmooth", um, false);
    phaseResetValue.referTo (state, "phaseReset", um, false);
    bendSemitonesValue.referTo (state, "bendSemitones", um, constants::fourOscDefaultBendSemitones);
    ccRestValue.referTo (state, parkedControllerStamp, um, false);

    // Both calls after this write into Impl, so it has to be made first.
    impl = std::make_unique<Impl> (*this);
    publishSwitches();
    rebuildMatrixFromState();
}

FourOscPlugin::~FourOscPlugin()
{
    // The knobs were attached to the cached values in knobValues; the tie is cut here, while both
    // sides still exist.
    for (auto& k : knobs)
        if (k != nullptr)
            k->detachFromCurrentValue();
}

double FourOscPlugin::getTailLength() const
{
    auto& s = impl->switches;
    double tail = ampRelease->getCurrentValue();

    if (s.delayOn.load())
    {
        // The echoes fall by the feedback each time round: until they are 60 dB down.
        auto loopDb = std::max (1.0f, -std::max (delayFeedback->getCurrentValue(), delayCrossfeed->getCurrentValue()));
        // The slower-fading of feedback and crossfeed sets the number of echoes. At 120 bpm a
        // one-beat delay lasts 0.5 s; with -24 dB each time round, 60 / 24 rounds up to 3 echoes,
        // so 1.5 s. The lower bound of 1 dB prevents a division by zero at 0 dB, and the cap
        // limits the long tail that gives.
        auto echo = s.delayBeats.load() * 60.0 / std::max (constants::minBpm, edit.tempoSequence.getBpmAt (TimePosition()));
        tail += std::min (constants::fourOscMaxDelaySeconds * 4.0, echo * std::ceil (60.0 / loopDb));
    }

    if (s.reverbOn.load())
        tail += constants::fourOscReverbTailSeconds;

    return tail;
}

//==============================================================================
int FourOscPlugin::idToModulationSource (const juce::String& id)      { return fourosc::sourceForId (id); }
juce::String FourOscPlugin::modulationSourceToID (int source)         { return fourosc::idForSource (source); }

// Compares pointers, not ids. A null pointer gives -1 like a foreign parameter, because the
// constructor fills every slot; callers pass the result of a failed getKnob straight in.
int FourOscPlugin::indexOfKnob (const AutomatableParameter* p) const
{
    for (int i = 0; i < constants::fourOscNumKnobs; ++i)
        if (knobs[(size_t) i].get() == p)
            return i;
    return -1;
}

AutomatableParameter::Ptr FourOscPlugin::getKnob (const juce::String& paramID) const
{
    for (auto& k : knobs)
        if (k->paramID == paramID)
            return k;
    return {};
}

bool FourOscPlugin::isModulationTarget (const AutomatableParameter* p) const
{
    auto i = indexOfKnob (p);
    return i >= 0 && constants::fourOscKnobs[i].isModTarget;
}

juce::ReferenceCountedArray<AutomatableParameter> FourOscPlugin::getModulationTargets() const
{
    juce::ReferenceCountedArray<AutomatableParameter> result;
    for (int i = 0; i < constants::fourOscNumKnobs; ++i)
        if (constants::fourOscKnobs[i].isModTarget)
            result.add (knobs[(size_t) i]);
    return result;
}

// Sets, changes or removes a route. From -1 to 1 is a depth, and 0 is still a route; anything
// lower removes it, and anything higher is held to 1. So 1.5 is stored as 1 and -1.01 as no route.
// Unknown sources, knobs that cannot be modulated and non-finite depths are ignored.
void FourOscPlugin::setModulationDepth (int source, const AutomatableParameter* p, float depth)
{
    auto i = indexOfKnob (p);
    if (source < 0 || source >= numModulationSources || i < 0 || ! constants::fourOscKnobs[i].isModTarget || ! std::isfinite (depth))
        return;

    auto& slot = matrix[(size_t) i][(size_t) source];
    auto stored = depth < -1.0f ? constants::fourOscNoRouteDepth : std::min (depth, 1.0f);
    // An unchanged depth neither marks the state for a flush nor hands the audio thread a new
    // list.
    if (slot == stored)
        return;

    slot = stored;
    // The tree is not written here: the new depth is heard through publishMatrix at once and is
    // saved by the next flush.
    markStateAsNeedingFlush();
    publishMatrix();
}

// An unknown source or knob answers the same as a route that does not exist.
float FourOscPlugin::getModulationDepth (int source, const AutomatableParameter* p) const
{
    auto i = indexOfKnob (p);
    if (source < 0 || source >= numModulationSources || i < 0)
        return constants::fourOscNoRouteDepth;
    return matrix[(size_t) i][(size_t) source];
}

std::array<float, (size_t) constants::fourOscNumModSources> FourOscPlugin::getModulationDepths (const AutomatableParameter* p) const
{
    auto i = indexOfKnob (p);
    if (i < 0)
    {
        Depths none;
        none.fill (constants::fourOscNoRouteDepth);
        return none;
    }
    return matrix[(size_t) i];
}

void FourOscPlugin::clearModulation (int source, const AutomatableParameter* p)
{
    setModulationDepth (source, p, constants::fourOscNoRouteDepth);
}

// Packs the sparse matrix into a list of the routes that exist, ordered by knob and then source.
// Message thread only: publish may wait for the audio thread to finish copying. Call it after any
// change to the matrix, or the audio thread keeps the old routes.
void FourOscPlugin::publishMatrix()
{
    impl->routes.publish ([this] (fourosc::Route* dest, int capacity)
    {
        int n = 0;
        for (int k = 0; k < constants::fourOscNumKnobs; ++k)
            for (int s = 0; s < numModulationSources && n < capacity; ++s)
                if (auto d = matrix[(size_t) k][(size_t) s]; d >= -1.0f)
                    dest[n++] = { s, k, d };
        return n;
    });
}

//==============================================================================
void FourOscPlugin::rebuildMatrixFromState()
{
    // Cleared first, so that routes whose rows have gone from the tree disappear here too.
    for (auto& row : matrix)
        row.fill (constants::fourOscNoRouteDepth);

    // Rows naming a source or knob this synth does not know stay in the tree untouched.
    for (auto item : state.getChildWithName (fourosc::modMatrixType))
    {
        if (! item.hasType (fourosc::modMatrixItemType))
            continue;

        // A controller id can name a number out of reach: "cc200" gives 208, which the range test
        // below turns away before it is used as an index.
        auto source = idToModulationSource (item[fourosc::modItemID].toString());
        auto k = getKnob (item[fourosc::modParamID].toString());
        auto depth = (double) item[fourosc::modDepthID];
        auto i = indexOfKnob (k.get());

        if (source < 0 || source >= numModulationSources || i < 0 || ! constants::fourOscKnobs[i].isModTarget
             || ! std::isfinite (depth) || depth < -1.0)
            continue;

        // Rows are taken in tree order, so when two name the same knob and source the later one
        // wins.
        matrix[(size_t) i][(size_t) source] = (float) std::min (depth, 1.0);
    }

    matrixNeedsRebuild = false;
    publishMatrix();
}

// Brings the rows in line with the live matrix by changing only what differs. Matching rows stay
// as they are, rows this synth cannot interpret are left alone, and the undo manager sees only
// real changes.
void FourOscPlugin::writeMatrixToState()
{
    auto* um = getUndoManager();
    auto mm = state.getChildWithName (fourosc::modMatrixType);

    std::vector<std::tuple<int, int, float>> wanted;   // knob, source, depth
    for (int k = 0; k < constants::fourOscNumKnobs; ++k)
        for (int s = 0; s < numModulationSources; ++s)
            if (auto d = matrix[(size_t) k][(size_t) s]; d >= -1.0f)
                wanted.emplace_back (k, s, d);

    if (! mm.isValid())
    {
        // With no routes and no MODMATRIX child there is nothing to record, so no empty child is
        // added.
        if (wanted.empty())
            return;
        mm = juce::ValueTree (fourosc::modMatrixType);
        state.appendChild (mm, um);
    }

    // Keep the rows that still hold, remove the known rows that do not, add the rest.
    std::vector<bool> present (wanted.size(), false);
    // Goes backwards, because removing a child shifts the ones after it and a forward loop would
    // skip one.
    for (int c = mm.getNumChildren(); --c >= 0;)
    {
        auto item = mm.getChild (c);
        if (! item.hasType (fourosc::modMatrixItemType))
            continue;

        auto source = idToModulationSource (item[fourosc::modItemID].toString());
        auto i = indexOfKnob (getKnob (item[fourosc::modParamID].toString()).get());
        if (source < 0 || source >= numModulationSources || i < 0 || ! constants::fourOscKnobs[i].isModTarget)
            continue;

        auto depth = (float) (double) item[fourosc::modDepthID];
        bool keep = false;
        for (size_t w = 0; w < wanted.size(); ++w)
        {
            auto& [wk, ws, wd] = wanted[w];
            // A wanted route can be claimed by one row only, so a duplicate row finds no match and
            // is removed. A stored depth of 1.5 was held to 1 when read, so that row does not
            // match either and is replaced by one of depth 1.
            if (! present[w] && wk == i && ws == source && wd == depth)
            {
                present[w] = keep = true;
                break;
            }
        }

        if (! keep)
            mm.removeChild (c, um);
    }

    for (size_t w = 0; w < wanted.size(); ++w)
    {
        if (present[w])
            continue;
        auto& [k, s, d] = wanted[w];
        juce::ValueTree item (fourosc::modMatrixItemType);
        // The new row is not in the tree yet, so its properties are set without undo; the append
        // below is then a single undoable step.
        item.setProperty (fourosc::modParamID, knobs[(size_t) k]->paramID, nullptr);
        item.setProperty (fourosc::modItemID, modulationSourceToID (s), nullptr);
        item.setProperty (fourosc::modDepthID, d, nullptr);
        mm.appendChild (item, um);
    }
}

void FourOscPlugin::flushPluginStateToValueTree()
{
    // While this is set, valueTreeChanged does not rebuild the matrix. Without it, the
    // half-written rows could be read back over the live matrix in the middle of the flush.
    const juce::ScopedValueSetter<bool> svs (flushing, true);
    auto* um = getUndoManager();

    for (int i = 0; i < constants::fourOscNumKnobs; ++i)
    {
        auto id = juce::Identifier (constants::fourOscKnobs[i].id);
        auto value = knobs[(size_t) i]->getCurrentBaseValue();
        // Compared as floats because the tree may hold a double: 0.1 as a double differs from 0.1f
        // and would look like a change at each flush.
        if (! state.hasProperty (id) || (float) (double) state[id] != value)
            state.setProperty (id, value, um);
    }

    writeMatrixToState();
    matrixNeedsRebuild = false;   // the tree now holds the live matrix
}

// Takes over all properties but the type and id, which stay this plugin's own; properties missing
// from the incoming tree keep their present values. The matrix is replaced whole, so an incoming
// tree without one leaves no routes.
void FourOscPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    auto* um = getUndoManager();
    for (int i = 0; i < v.getNumProperties(); ++i)
    {
        auto name = v.getPropertyName (i);
        if (name != IDs::type && name != IDs::id)
            state.setProperty (name, v[name], um);
    }

    auto incoming = v.getChildWithName (fourosc::modMatrixType);
    auto existing = state.getChildWithName (fourosc::modMatrixType);
    if (existing.isValid())
        state.removeChild (existing, um);
    // A tree node can have only one parent, so a copy is added and the caller's tree stays intact.
    if (incoming.isValid())
        state.appendChild (incoming.createCopy(), um);
}

//==============================================================================
void FourOscPlugin::publishSwitches()
{
    using namespace fourosc;
    // Reads the tree itself and not the cached values, so the result does not depend on which
    // listener hears of a change first.
    auto& s = impl->switches;
    const auto& v = state;

    for (int o = 0; o < constants::fourOscNumOscillators; ++o)
    {
        s.waves[(size_t) o] = heldInt (v, numbered ("waveShape", o + 1), o == 0 ? (int) Wave::saw : 0, 0, (int) Wave::noise);
        s.unison[(size_t) o] = heldInt (v, numbered ("voices", o + 1), 1, 1, constants::fourOscMaxUnison);
    }

    for (int l = 0; l < constants::fourOscNumLfos; ++l)
    {
        s.lfoShapes[(size_t) l] = heldInt (v, numbered ("lfoWaveShape", l + 1), 1, 0, (int) LfoShape::random);
        s.lfoSync[(size_t) l] = flagOf (v, numbered ("lfoSync", l + 1), false);
        s.lfoBeats[(size_t) l] = heldFloat (v, numbered ("lfoBeat", l + 1), 1.0f, 0.0625f, 64.0f);
    }

    s.filterType = heldInt (v, "filterType", 1, 0, (int) FilterMode::notch);
    // Only two slopes exist: 24 stays 24, and any other value, such as 18, becomes 12.
    s.filterSlope = heldInt (v, "filterSlope", 12, 0, 1000) == 24 ? 24 : 12;
    s.analog = flagOf (v, "ampAnalog", true);
    s.voiceMode = heldInt (v, "voiceMode", 2, 0, 2);
    s.polyphony = heldInt (v, "voices", constants::fourOscMaxVoices, 1, constants::fourOscMaxVoices);
    s.driveOn = flagOf (v, "distortionOn", false);
    s.chorusOn = flagOf (v, "chorusOn", false);
    const bool delayOn = flagOf (v, "delayOn", false);
    if (delayOn)
        impl->effects.ensureDelayLine();   // before the audio thread sees the delay on
    s.delayOn = delayOn;
    s.reverbOn = flagOf (v, "reverbOn", false);
    s.delayBeats = heldFloat (v, "delay", 1.0f, 0.25f, 4.0f);
    s.smoothPitchMod = flagOf (v, "pitchModSmooth", false);
    s.phaseReset = flagOf (v, "phaseReset", false);
    s.bendSemitones = heldFloat (v, "bendSemitones", (float) constants::fourOscDefaultBendSemitones, 0.0f, 96.0f);
    s.parkedControllers = flagOf (v, parkedControllerStamp, false);
}

// The tree callbacks below only raise matrixNeedsRebuild; the rebuild happens here, so several row
// changes can share one pass. The switches are cheap to read and are published again at any
// change.
void FourOscPlugin::valueTreeChanged()
{
    publishSwitches();
    if (matrixNeedsRebuild && ! flushing)
        rebuildMatrixFromState();
    Plugin::valueTreeChanged();
}

void FourOscPlugin::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v.hasType (fourosc::modMatrixItemType) || v.hasType (fourosc::modMatrixType))
        matrixNeedsRebuild = true;
    Plugin::valueTreePropertyChanged (v, id);
}

void FourOscPlugin::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The parent test catches a single row being added, the child test a whole matrix, as when a
    // state is restored.
    if (parent.hasType (fourosc::modMatrixType) || child.hasType (fourosc::modMatrixType))
        matrixNeedsRebuild = true;
    Plugin::valueTreeChildAdded (parent, child);
}

void FourOscPlugin::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent.hasType (fourosc::modMatrixType) || child.hasType (fourosc::modMatrixType))
        matrixNeedsRebuild = true;
    Plugin::valueTreeChildRemoved (parent, child, index);
}

//==============================================================================
void FourOscPlugin::initialise (const PluginInitialisationInfo& info)
{
    // The scratch size is only the length of one pass: applyToBuffer splits a longer block into
    // chunks, so nothing has to be allocated while playing.
    impl->scratch.setSize (2, std::max (info.blockSizeSamples, 64));
    impl->effects.prepare (info.sampleRate, impl->switches.delayOn.load());
    impl->block->sampleRate = info.sampleRate;
    reset();
}

void FourOscPlugin::deinitialise() {}

// Cuts voices and effect tails at once and forgets the last gain, so that the next block does not
// glide from a level of before the reset.
void FourOscPlugin::reset()
{
    impl->killAll();
    impl->effects.reset();
    impl->lastMasterGain = -1.0f;
}

void FourOscPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    using namespace fourosc;
    // An empty scratch buffer, as before initialise, must leave here: its length is the chunk
    // size, and a step of 0 would keep the chunk loop from ending.
    if (rc.destBuffer == nullptr || rc.bufferNumSamples <= 0 || impl->scratch.getNumSamples() == 0)
        return;

    auto& im = *impl;
    auto& bs = *im.block;
    auto& sw = im.switches;
    const double sr = getSampleRate();

    // The block's view of knobs, switches, routes and tempo.
    bs.sampleRate = sr;
    bs.bpm = im.tempoFeed.bpmAt (rc.editTime.getStart());
    for (int i = 0; i < constants::fourOscNumKnobs; ++i)
    {
        auto& k = constants::fourOscKnobs[i];
        // Held to the table's range, so voices and effects can count on it whatever automation
        // delivers.
        bs.knobs[(size_t) i] = juce::jlimit (k.start, k.end, knobs[(size_t) i]->getCurrentValue());
    }
    for (size_t o = 0; o < bs.waves.size(); ++o)
    {
        bs.waves[o] = (Wave) sw.waves[o].load (std::memory_order_relaxed);
        bs.unison[o] = sw.unison[o].load (std::memory_order_relaxed);
    }
    for (size_t l = 0; l < bs.lfoShapes.size(); ++l)
    {
        bs.lfoShapes[l] = (LfoShape) sw.lfoShapes[l].load (std::memory_order_relaxed);
        bs.lfoSync[l] = sw.lfoSync[l].load (std::memory_order_relaxed);
        bs.lfoBeats[l] = sw.lfoBeats[l].load (std::memory_order_relaxed);
    }
    bs.filterMode = (FilterMode) sw.filterType.load (std::memory_order_relaxed);
    bs.filter24 = sw.filterSlope.load (std::memory_order_relaxed) == 24;
    bs.analog = sw.analog.load (std::memory_order_relaxed);
    bs.smoothPitchMod = sw.smoothPitchMod.load (std::memory_order_relaxed);
    bs.phaseReset = sw.phaseReset.load (std::memory_order_relaxed);
    bs.bendSemitones = sw.bendSemitones.load (std::memory_order_relaxed);
    // Copied once per block, so the voices see one set of routes for its whole length even if the
    // matrix is edited meanwhile.
    bs.numRoutes = im.routes.copyTo (bs.routes.data(), (int) bs.routes.size());
    bs.lfoUsed.fill (false);
    // lfo1 and lfo2 are sources 0 and 1, so the source number serves directly as the index of the
    // LFO.
    for (int i = 0; i < bs.numRoutes; ++i)
        if (auto src = bs.routes[(size_t) i].source; src == lfo1 || src == lfo2)
            bs.lfoUsed[(size_t) src] = true;
    const bool parked = sw.parkedControllers.load (std::memory_order_relaxed);
    const float glideSeconds = bs.knobs[(size_t) knob::legato] / 1000.0f;

    auto* midi = rc.bufferForMidiMessages;
    // The graph's all-notes-off mark (a jump past many sounding notes) ends them as note-offs would.
    if (midi != nullptr && midi->isAllNotesOff)
        im.releaseAll();

    const int total = rc.bufferNumSamples;
    const int chunkSize = im.scratch.getNumSamples();
    // These pointers run on across the chunks: an event left over by one chunk is the first the
    // next one looks at.
    const auto* event = midi != nullptr ? midi->begin() : nullptr;
    const auto* eventsEnd = midi != nullptr ? midi->end() : nullptr;

    Effects::Settings fx;
    fx.driveOn = sw.driveOn.load (std::memory_order_relaxed);
    fx.chorusOn = sw.chorusOn.load (std::memory_order_relaxed);
    fx.delayOn = sw.delayOn.load (std::memory_order_relaxed);
    fx.reverbOn = sw.reverbOn.load (std::memory_order_relaxed);
    fx.distortion = bs.knobs[(size_t) knob::distortion];
    fx.chorusSpeedHz = bs.knobs[(size_t) knob::chorusSpeed];
    fx.chorusDepthMs = bs.knobs[(size_t) knob::chorusDepth];
    fx.chorusWidth = bs.knobs[(size_t) knob::chorusWidth];
    fx.chorusMix = bs.knobs[(size_t) knob::chorusMix];
    // One beat at 120 bpm gives 60 / 120 = 0.5 s. The lower bound on the tempo prevents a division
    // by zero.
    fx.delaySeconds = sw.delayBeats.load (std::memory_order_relaxed) * 60.0 / std::max (1.0, bs.bpm);
    fx.delayFeedbackDb = bs.knobs[(size_t) knob::delayFeedback];
    fx.delayCrossfeedDb = bs.knobs[(size_t) knob::delayCrossfeed];
    fx.delayMix = bs.knobs[(size_t) knob::delayMix];
    fx.reverbSize = bs.knobs[(size_t) knob::reverbSize];
    fx.reverbDamping = bs.knobs[(size_t) knob::reverbDamping];
    fx.reverbWidth = bs.knobs[(size_t) knob::reverbWidth];
    fx.reverbMix = bs.knobs[(size_t) knob::reverbMix];

    const float masterGain = dbToGain (bs.knobs[(size_t) knob::masterLevel]);
    // First block after a reset: start at the target, without a glide.
    if (im.lastMasterGain < 0.0f)
        im.lastMasterGain = masterGain;

    auto& dest = *rc.destBuffer;
    const int numDestChannels = dest.getNumChannels();

    for (int chunkStart = 0; chunkStart < total; chunkStart += chunkSize)
    {
        const int num = std::min (chunkSize, total - chunkStart);
        im.scratch.clear (0, num);
        im.updateControllerOffsets (parked);

        int pos = 0;
        for (; event != eventsEnd; ++event)
        {
            // Event times count in seconds from the start of the block. With chunks of 512, an
            // event at sample 600 is beyond the first chunk and stops its loop, then lands at 600
            // - 512 = 88 in the second.
            auto sample = (int) std::llround (event->timeSeconds * sr) - chunkStart;
            // In the last chunk nothing is left for later: an event at or past the end is pulled
            // to the final sample, so a late note-off is not lost.
            if (sample >= num && chunkStart + num < total)
                break;

            sample = juce::jlimit (0, num - 1, sample);
            if (sample > pos)
            {
                // The sound up to the event is rendered with the old state before the event
                // changes it, which places notes and controllers on their exact sample. Events on
                // the same sample are applied one after the other with no rendering between them.
                im.renderVoices (pos, sample - pos);
                pos = sample;
            }
            im.handleMidi (event->message, glideSeconds);
            im.updateControllerOffsets (parked);
        }
        im.renderVoices (pos, num - pos);

        auto* l = im.scratch.getWritePointer (0);
        auto* r = im.scratch.getWritePointer (1);
        // Runs even when no voice sounds, so that echoes and reverb can ring out.
        im.effects.process (l, r, num, fx);

        // The master level glides over the block from where the last block left it.
        const float step = (masterGain - im.lastMasterGain) / (float) total;
        // Worked out anew from the chunk's position, so the glide joins up across chunks. From 0.5
        // to 1 over 1000 samples the step is 0.0005, and a chunk at 512 begins at 0.756.
        float g = im.lastMasterGain + step * (float) chunkStart;
        for (int i = 0; i < num; ++i, g += step)
        {
            l[i] *= g;
            r[i] *= g;
        }

        // The synth adds to what the buffer already holds. A mono destination gets half of each
        // side, so a centred sound keeps its level; channels beyond the second are left alone.
        if (numDestChannels >= 2)
        {
            dest.addFrom (0, rc.bufferStartSample + chunkStart, l, num);
            dest.addFrom (1, rc.bufferStartSample + chunkStart, r, num);
        }
        else if (numDestChannels == 1)
        {
            dest.addFrom (0, rc.bufferStartSample + chunkStart, l, num, 0.5f);
            dest.addFrom (0, rc.bufferStartSample + chunkStart, r, num, 0.5f);
        }
    }
    // Set to the exact target, so rounding in the summed steps does not carry into the next block.
    im.lastMasterGain = masterGain;

    int numActive = 0;
    const Voice* newest = nullptr;
    for (auto& v : im.voices)
    {
        if (! v.isActive())
            continue;
        ++numActive;
        // The highest age is the latest start, so the published pitch is that of the newest
        // sounding note, or -1 in silence.
        if (newest == nullptr || v.getAge() > newest->getAge())
            newest = &v;
    }
    activeVoices.store (numActive, std::memory_order_relaxed);
    soundingPitch.store (newest != nullptr ? newest->getCurrentPitch() : -1.0, std::memory_order_relaxed);
}

} // namespace tracktion::engine
