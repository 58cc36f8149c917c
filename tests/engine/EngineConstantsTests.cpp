#include "engine/model/EngineConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

namespace te = tracktion::engine;

TEST (EngineConstants, FaderPositionZeroIsSilent)
{
    const double db = te::volumeFaderPositionToDB (0.0);
    EXPECT_LT (db, -100.0);
    EXPECT_TRUE (std::isfinite (db));   // it ends up in JSON and in stored trees
    EXPECT_EQ ((float) std::pow (10.0, db / 20.0), 0.0f);
    EXPECT_EQ (juce::Decibels::decibelsToGain ((float) db), 0.0f);
    EXPECT_EQ (te::decibelsToVolumeFaderPosition (db), 0.0);
    EXPECT_EQ (te::decibelsToVolumeFaderPosition (-std::numeric_limits<double>::infinity()), 0.0);
}

TEST (EngineConstants, FaderLawAnchorsAndShape)
{
    // gain = (p / 0.75)^k with +6 dB at the top, so k = 6 / (20 log10 (4/3)) ≈ 2.4017.
    EXPECT_NEAR (te::volumeFaderPositionToDB (0.75), 0.0, 1.0e-12);
    EXPECT_NEAR (te::volumeFaderPositionToDB (1.0), 6.0, 1.0e-12);

    const double k = 6.0 / (20.0 * std::log10 (4.0 / 3.0));
    EXPECT_NEAR (te::volumeFaderPositionToDB (0.375), 20.0 * k * std::log10 (0.5), 1.0e-9);  // ≈ −14.46 dB

    // Beyond the travel the position is held at its ends.
    EXPECT_EQ (te::decibelsToVolumeFaderPosition (24.0), 1.0);
    EXPECT_EQ (te::volumeFaderPositionToDB (2.0), te::volumeFaderPositionToDB (1.0));
}

TEST (EngineConstants, FaderLawIsMonotonicAndInvertsExactly)
{
    double last = te::volumeFaderPositionToDB (0.0);

    for (int i = 1; i <= 1000; ++i)
    {
        const double p = i / 1000.0;
        const double db = te::volumeFaderPositionToDB (p);
        EXPECT_GT (db, last) << p;
        EXPECT_NEAR (te::decibelsToVolumeFaderPosition (db), p, 1.0e-12) << p;
        last = db;
    }

    for (double db = -90.0; db <= 6.0; db += 0.5)
        EXPECT_NEAR (te::volumeFaderPositionToDB (te::decibelsToVolumeFaderPosition (db)), db, 1.0e-9) << db;
}

TEST (EngineConstants, BalancePanLawTurnsTheFarSideDownLinearly)
{
    struct Case { float pan, left, right; };
    const Case cases[] = { { 0.0f, 1.0f, 1.0f }, { -1.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f },
                           { 0.5f, 0.5f, 1.0f }, { -0.25f, 1.0f, 0.75f }, { 3.0f, 0.0f, 1.0f } };

    for (auto& c : cases)
    {
        auto g = te::getPanGains (te::PanLaw::balance, c.pan, 0.5f);
        EXPECT_FLOAT_EQ (g.left, 0.5f * c.left) << c.pan;
        EXPECT_FLOAT_EQ (g.right, 0.5f * c.right) << c.pan;
    }
}

TEST (EngineConstants, EqualPowerPanLawKeepsThePower)
{
    for (float pan = -1.0f; pan <= 1.0f; pan += 0.1f)
    {
        auto g = te::getPanGains (te::PanLaw::equalPower, pan);
        EXPECT_NEAR (g.left * g.left + g.right * g.right, 1.0f, 1.0e-6f) << pan;
    }

    auto centre = te::getPanGains (te::PanLaw::equalPower, 0.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (centre.left), -3.01f, 0.01f);
}

TEST (EngineConstants, DefaultPanLawIsProcessWideAndSettable)
{
    auto before = te::getDefaultPanLaw();
    te::setDefaultPanLaw (te::PanLaw::balance);
    EXPECT_EQ (te::getDefaultPanLaw(), te::PanLaw::balance);
    EXPECT_STREQ (te::getPanLawName (te::getDefaultPanLaw()), "Balance");
    te::setDefaultPanLaw (before);
}

TEST (EngineConstants, SamplerFadesAreShortAndTheChokeIsTheQuicker)
{
    // 5 ms after a note-off, 2 ms for a choke: 240 and 96 samples at 48 kHz (the rendered
    // fades are checked sample by sample in the sampler's own tests).
    EXPECT_EQ (te::constants::samplerNoteOffFadeSeconds, 0.005);
    EXPECT_EQ (te::constants::samplerChokeFadeSeconds, 0.002);
    EXPECT_LT (te::constants::samplerChokeFadeSeconds, te::constants::samplerNoteOffFadeSeconds);
    // A live gain change glides as long as a note-off fade.
    EXPECT_EQ (te::constants::samplerGainGlideSeconds, 0.005);
}

TEST (EngineConstants, SamplerVoicesPanLawAndVelocity)
{
    EXPECT_GE (te::constants::samplerMaxVoices, 32);

    // A centred sound keeps its level on both sides; hard left silences the right.
    auto centre = te::getPanGains (te::constants::samplerPanLaw, 0.0f);
    EXPECT_EQ (centre.left, 1.0f);
    EXPECT_EQ (centre.right, 1.0f);
    EXPECT_EQ (te::getPanGains (te::constants::samplerPanLaw, -1.0f).right, 0.0f);

    struct Case { int velocity; float gain; };
    for (auto c : { Case { 127, 1.0f }, Case { 0, 0.0f }, Case { 64, 64.0f / 127.0f }, Case { 200, 1.0f }, Case { -5, 0.0f } })
        EXPECT_FLOAT_EQ (te::constants::samplerVelocityGain (c.velocity), c.gain) << c.velocity;
}

TEST (EngineConstants, SamplerSoundDefaultsAndRanges)
{
    EXPECT_EQ (te::constants::samplerDefaultKeyNote, 60);
    EXPECT_EQ (te::constants::samplerDefaultMinNote, 0);
    EXPECT_EQ (te::constants::samplerDefaultMaxNote, 127);
    // The ranges hold what the kit commands allow (gain -24..12 dB, tune ±48, choke 0..16).
    EXPECT_LE (te::constants::samplerMinGainDb, -24.0f);
    EXPECT_GE (te::constants::samplerMaxGainDb, 12.0f);
    EXPECT_EQ (te::constants::samplerMaxFineTuneSemitones, 48.0f);
    EXPECT_EQ (te::constants::samplerMaxChokeGroup, 16);
    EXPECT_EQ (juce::Decibels::decibelsToGain (te::constants::samplerMinGainDb, te::constants::samplerMinGainDb), 0.0f);
}

#include "engine/devices/QuantisationTypes.h"

TEST (EngineConstants, RecordingFifoOutlastsADiskPauseAndRetrospectiveLengthsAreBounded)
{
    namespace c = tracktion::engine::constants;
    // Several seconds of stall are survived; a stereo input at 48 kHz stays under 4 MB.
    EXPECT_GE (c::recordingFifoSeconds, 5.0);
    EXPECT_LE (c::recordingFifoSeconds * 48000.0 * 2 * sizeof (float), 4.0e6);
    // The writer looks far more often than a FIFO takes to fill.
    EXPECT_LT (c::recordingWriterIntervalMs * 0.001, c::recordingFifoSeconds / 100.0);
    EXPECT_EQ (c::defaultRetrospectiveSeconds, 30.0);
    EXPECT_GT (c::maxRetrospectiveSeconds, c::defaultRetrospectiveSeconds);
}

TEST (EngineConstants, QuantiseTypesNameTheirGrids)
{
    namespace q = tracktion::engine::quantisation;
    auto names = q::getTypeNames();
    ASSERT_FALSE (names.isEmpty());
    EXPECT_EQ (names[0], "None");

    struct Case { const char* name; int beatsPerBar; double beats; };
    const Case cases[] = {
        { "None", 4, 0.0 }, { "", 4, 0.0 }, { "no such grid", 4, 0.0 },
        { "1 Bar", 4, 4.0 }, { "1 bar", 3, 3.0 },
        { "1/2", 4, 2.0 }, { "1/4", 4, 1.0 }, { "1/8", 4, 0.5 }, { "1/16", 4, 0.25 },
        { "1/8T", 4, 1.0 / 3.0 }, { "1/16T", 4, 1.0 / 6.0 }, { "1/32", 4, 0.125 }, { "1/64", 4, 0.0625 },
    };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (q::getGridBeats (c.name, c.beatsPerBar), c.beats) << c.name;

    // Every listed name but "None" is a grid.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_GT (q::getGridBeats (names[i]), 0.0) << names[i];
}

TEST (EngineConstants, FourOscKnobTableHoldsEveryDefaultInItsRange)
{
    namespace c = te::constants;
    ASSERT_EQ (c::fourOscNumKnobs, 68);
    juce::StringArray ids;
    int targets = 0;
    for (auto& k : c::fourOscKnobs)
    {
        EXPECT_FALSE (ids.contains (k.id)) << k.id;
        ids.add (k.id);
        EXPECT_LT (k.start, k.end) << k.id;
        EXPECT_GE (k.defaultValue, k.start) << k.id;
        EXPECT_LE (k.defaultValue, k.end) << k.id;
        targets += k.isModTarget ? 1 : 0;
    }

    // The voice knobs are targets, the effects, glide and master level are not.
    EXPECT_EQ (targets, 54);
    EXPECT_FALSE (c::fourOscKnobs[66].isModTarget);   // legato
    EXPECT_STREQ (c::fourOscKnobs[66].id, "legato");
    EXPECT_STREQ (c::fourOscKnobs[67].name, "Level");

    // The cut-off's top is the note of 20 kHz.
    EXPECT_NEAR (440.0 * std::pow (2.0, (c::fourOscFilterFreqTop - 69.0) / 12.0), 20000.0, 0.01);
    EXPECT_EQ ((double) c::fourOscFilterFreqTop, 135.07623291015625);
}

TEST (EngineConstants, FourOscControllersRestAtTheirTable)
{
    namespace c = te::constants;
    for (int cc = 0; cc < 128; ++cc)
    {
        EXPECT_EQ (c::fourOscControllerRest (cc, false), 0.0f) << cc;
        EXPECT_EQ (c::fourOscControllerRest (cc, true), (cc == 11 || cc == 74) ? 1.0f : 0.0f) << cc;
    }
    EXPECT_EQ (c::fourOscTimbreController, 74);
}

TEST (EngineConstants, FourOscVoiceChoices)
{
    namespace c = te::constants;
    EXPECT_EQ (c::fourOscDefaultBendSemitones, 2);
    EXPECT_EQ (c::fourOscMaxVoices, 32);
    EXPECT_EQ (c::fourOscMaxUnison, 8);
    EXPECT_LT (c::fourOscNoRouteDepth, -1.0f);
    EXPECT_EQ (c::fourOscNumModSources, 136);
    // Analog spread stays small enough that a chord stays in tune and level.
    EXPECT_LE (c::fourOscAnalogTimeSpread, 0.05f);
    EXPECT_LE (c::fourOscAnalogLevelSpreadDb, 0.5f);
    // A control block is under a millisecond at 44.1 kHz.
    EXPECT_LT (c::fourOscControlBlock / 44100.0, 0.001);
    // The delay line holds four beats at 30 bpm.
    EXPECT_GE (c::fourOscMaxDelaySeconds, 4 * 60.0 / 30.0);
    EXPECT_LT (c::fourOscMinQ, c::fourOscMaxQ);
}

TEST (EngineConstants, StretchReadAheadChoices)
{
    namespace c = te::constants;
    constexpr double rate = 48000.0;
    // The queue holds about 170 ms at 48 kHz: far more than a device block.
    EXPECT_EQ (c::stretchReadAheadChunks * c::stretchBlockFrames, 8192);
    EXPECT_NEAR (c::stretchReadAheadChunks * c::stretchBlockFrames / rate, 0.17, 0.01);
    // After a jump the thread takes over within about 85 ms, well within the queue's reach.
    EXPECT_EQ (c::stretchReadAheadHandoverFrames, 4096);
    EXPECT_LT (c::stretchReadAheadHandoverFrames, c::stretchReadAheadChunks * c::stretchBlockFrames);
    // The seam's cross-fade is about 5 ms and fits inside one chunk.
    EXPECT_EQ (c::stretchReadAheadCrossfadeFrames, 256);
    EXPECT_LE (c::stretchReadAheadCrossfadeFrames, c::stretchBlockFrames);
    EXPECT_EQ (c::stretchReadAheadOfflineWaitSeconds, 5.0);
    // Taking a clip back leaves room in the queue for the whole cross-fade.
    EXPECT_EQ (c::stretchReadAheadLowWaterFrames, 2 * c::stretchBlockFrames);
    EXPECT_GE (c::stretchReadAheadLowWaterFrames, c::stretchReadAheadCrossfadeFrames);
}
