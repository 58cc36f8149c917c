#include "daw/instruments/SynthInit.h"
#include "daw/instruments/SynthPatch.h"
#include "tests/engine/FourOscTestSupport.h"

class DawSynthSound : public qtest::TempHomeTest {};

namespace synth_sound_test
{
    /** Renders A3 for half a second and answers the RMS of its middle part. */
    double noteRms (fourosc_test::Rig& rig)
    {
        auto out = rig.render (0.5, { fourosc_test::on (0.0, 57) });
        return fourosc_test::rmsOf (out, 0, 4800, 19200);
    }
}

// The INIT sound is one saw at A3: its fundamental sounds, and a patch that turns the only
// oscillator off leaves silence, which a reset to INIT brings back.
TEST_F (DawSynthSound, InitPlaysOneSawAndPatchesChangeWhatSounds)
{
    fourosc_test::Rig rig (dawsession::defaultSynthState());
    ASSERT_NE (rig.plugin, nullptr);
    dawsession::synthResetToInit (rig.synth());

    const auto initRms = synth_sound_test::noteRms (rig);
    EXPECT_GT (fourosc_test::dB (initRms), -40.0);
    auto out = rig.render (0.3, { fourosc_test::on (0.0, 57) });
    EXPECT_NEAR (fourosc_test::peakFrequency (out, 0, 2400, 14400, 100.0, 400.0), 220.0, 6.0);
    rig.render (0.5, { fourosc_test::off (0.0, 57) });

    dawsession::SynthPatchWrite write;
    ASSERT_EQ (dawsession::synthApplyPatch (rig.synth(), juce::JSON::parse (R"({"set":{"osc1.wave":"off"}})"), nullptr, write, nullptr), "");
    EXPECT_LT (fourosc_test::dB (synth_sound_test::noteRms (rig)), -90.0);
    rig.render (0.5, { fourosc_test::off (0.0, 57) });

    write.reset = true;
    ASSERT_EQ (dawsession::synthApplyPatch (rig.synth(), juce::JSON::parse ("{}"), nullptr, write, nullptr), "");
    EXPECT_NEAR (fourosc_test::dB (synth_sound_test::noteRms (rig)), fourosc_test::dB (initRms), 1.0);
}
