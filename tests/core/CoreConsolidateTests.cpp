// Consolidating a named span of a track into one rendered file on a headless session: the
// glued file is checked sample by sample, and a failed render leaves nothing behind.
#include "tests/support/CoreClipFixture.h"

#include "daw/export/DawRenderToFile.h"

#include "engine/devices/DeviceManager.h"
#include "engine/io/AudioFormats.h"
#include "engine/model/Engine.h"
#include "engine/model/TrackOutput.h"

namespace core_consolidate_tests
{
    namespace te = tracktion::engine;

    class CoreConsolidate : public qtest::ClipSessionTest
    {
    protected:
        juce::File imported()   { return edit().getEditFile().getParentDirectory().getChildFile ("Imported"); }
    };
}

using namespace core_consolidate_tests;

TEST_F (CoreConsolidate, ConsolidateRendersTheRangeToTheSampleAndLeavesTheTrackAsItWas)
{
    const auto rate = std::max (edit().engine.getDeviceManager().getSampleRate(), 44100.0);
    const auto source = home().getChildFile ("beat.wav");
    const auto audio = qtest::audio::noise (0.5f, 10.0, rate, 2, 7);
    ASSERT_TRUE (qtest::audio::write (source, audio, rate, 32));

    track (0).setName ("Drums");
    const te::ClipPosition where { { {}, te::TimePosition::fromSeconds (10.0) }, {} };
    track (0).insertWaveClip ("Beat", source, where, te::DeleteExistingClips::no);

    // Muted, not isolated and routed into another track: heard all the same.
    track (0).getOutput().setOutputToTrack (&track (1));
    const auto routedTo = track (0).getOutput().getOutputName();
    track (0).setMute (true);

    expectOk (run ("clip.consolidate", R"({"track":"Drums","start_s":2,"end_s":6})"));
    EXPECT_EQ (spans (0), "0.000-2.000 2.000-6.000 6.000-10.000");
    EXPECT_EQ (track (0).getClips()[1]->getName(), "Drums glued");
    EXPECT_EQ (undoName(), "consolidate");
    EXPECT_TRUE (track (0).isMuted (false));
    EXPECT_FALSE (track (0).isSoloIsolate (false));
    EXPECT_EQ (track (0).getOutput().getOutputName(), routedTo);

    const auto glued = imported().getChildFile ("Drums glued.wav");
    ASSERT_TRUE (glued.existsAsFile());
    double gluedRate = 0;
    const auto heard = qtest::audio::read (glued, &gluedRate);
    EXPECT_EQ (gluedRate, rate);
    ASSERT_EQ (heard.getNumSamples(), (int) (4.0 * rate));

    {
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (glued));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
    }

    float worst = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < heard.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (heard.getSample (ch, i) - audio.getSample (ch, i + (int) (2.0 * rate))));

    EXPECT_LT (worst, 1.0e-6f);

    // The second glue gets a number; a slash in the name becomes a legal file name.
    expectOk (run ("clip.consolidate", R"({"track":"Drums","start_s":6,"end_s":8})"));
    EXPECT_TRUE (imported().getChildFile ("Drums glued 2.wav").existsAsFile());

    track (0).setName ("Kick/Snare");
    expectOk (run ("clip.consolidate", R"({"track":"Kick/Snare","start_s":0,"end_s":1})"));
    EXPECT_TRUE (imported().getChildFile (juce::File::createLegalFileName ("Kick/Snare") + " glued.wav").existsAsFile());
    EXPECT_EQ (track (0).getClips()[0]->getName(), "Kick/Snare glued");

    struct Case { const char* args; const char* error; };
    const Case refusals[] = {
        { R"({"track":"Kick/Snare","start_s":2})", "clip.consolidate needs end_s (with start_s; leave both out for the whole lane)" },
        { R"({"track":"Kick/Snare","start_s":6,"end_s":2})", "clip.consolidate: end_s must be after start_s (leave both out for the whole lane)" },
        { R"({"track":"Nope"})", "no such track: Nope" },
        { R"({"track":"Kick/Snare","start_s":40,"end_s":50})", "nothing to consolidate" },
    };

    for (const auto& c : refusals)
        EXPECT_EQ (errorOf (run ("clip.consolidate", c.args)), c.error) << c.args;

    host.taking = true;
    EXPECT_EQ (errorOf (run ("clip.consolidate", R"({"track":"Kick/Snare"})")),
               "stop recording first - this would throw away the take in progress");
    host.taking = false;
}

TEST_F (CoreConsolidate, AFailedConsolidateLeavesNoFileAndOneUndoGivesTheClipBack)
{
    track (0).setName ("Drums");
    addWave (0, 0.0, 4.0);
    track (0).getClips()[0]->setPosition ({ { {}, te::TimePosition::fromSeconds (4.0) }, {} });

    const auto saved = dawsession::g_freeBytesQuery;
    dawsession::g_freeBytesQuery = [] (const juce::File&) { return (juce::int64) 0; };
    const auto error = errorOf (run ("clip.consolidate", R"({"track":"Drums","start_s":1,"end_s":3})"));
    dawsession::g_freeBytesQuery = saved;

    EXPECT_TRUE (error.startsWith ("consolidate failed: the disk is full: ")) << error;
    EXPECT_TRUE (imported().findChildFiles (juce::File::findFiles, true).isEmpty());

    edit().getUndoManager().undo();
    EXPECT_EQ (spans (0), "0.000-4.000");
}
