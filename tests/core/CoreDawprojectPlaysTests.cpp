// DAWproject files imported through the import the menu item runs (its command), on a session
// with no window, and heard as their maker meant them: a loop over nested warped audio, a warp
// to the file's tempo, a volume ramp in gain, the master and the folders of the structure,
// levels past the fader and a ratio in percent. Each file is built here and checked against
// the format's schema first; the new project opens as a session, and what its export plays is
// measured on its samples. (A clip's notes arriving: tests/core/CoreProjectImportTests.cpp.)
#include "tests/core/CoreDawprojectFixture.h"

#include "engine/model/TrackOutput.h"

#include <cmath>

namespace core_dawproject_plays_tests
{
    constexpr double playsRate = 44100.0;

    /** A whole description at a tempo, in 4/4, with the arrangement's top timeline in beats. */
    juce::String playsProject (double bpm, const juce::String& structure, const juce::String& lanes)
    {
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<Project version="1.0">
  <Application name="Quorvel tests" version="1"/>
  <Transport>
    <Tempo unit="bpm" value=")" + juce::String (bpm) + R"(" id="tempo"/>
    <TimeSignature numerator="4" denominator="4" id="sig"/>
  </Transport>
  <Structure>)" + structure + R"(</Structure>
  <Arrangement id="arrangement">
    <Lanes timeUnit="beats" id="top">)" + lanes + R"(</Lanes>
  </Arrangement>
</Project>)";
    }

    /** A rising sweep of a steady level, so that each moment of it sounds unlike the others. */
    juce::MemoryBlock playsChirp (double seconds, float level = 0.5f)
    {
        juce::AudioBuffer<float> b (1, (int) std::lround (seconds * playsRate));
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double t = i / playsRate;
            b.setSample (0, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * (300.0 * t + 400.0 * t * t / seconds)));
        }

        juce::TemporaryFile temp (".wav");
        qtest::audio::write (temp.getFile(), b, playsRate, 16);
        juce::MemoryBlock data;
        temp.getFile().loadFileAsData (data);
        return data;
    }

    /** The shape real files use: an outer clip (in beats) looping over a nested timeline whose
        one clip holds the audio through its warps (beats of the clip to seconds of the file). */
    juce::String playsLoopedWarpedClip (double durationBeats, double loopEndBeats, double warpedBeats, double audioSeconds,
                                        const juce::String& path)
    {
        const auto n = [] (double v) { return juce::String (v, 6); };
        return "<Clip time=\"0\" duration=\"" + n (durationBeats) + "\" contentTimeUnit=\"beats\" playStart=\"0\" loopStart=\"0\" loopEnd=\""
               + n (loopEndBeats) + "\" name=\"Loop\">"
               "<Clips id=\"nested\"><Clip time=\"0\" duration=\"" + n (warpedBeats) + "\" contentTimeUnit=\"beats\" playStart=\"0\">"
               "<Warps contentTimeUnit=\"seconds\" timeUnit=\"beats\">"
               "<Audio channels=\"1\" sampleRate=\"44100\" duration=\"" + n (audioSeconds) + "\"><File path=\"" + path + "\"/></Audio>"
               "<Warp time=\"0\" contentTime=\"0\"/><Warp time=\"" + n (warpedBeats) + "\" contentTime=\"" + n (audioSeconds) + "\"/>"
               "</Warps></Clip></Clips></Clip>";
    }

    /** The last moment (seconds) the export is louder than -50 dBFS. */
    double playsAudibleEnd (const juce::AudioBuffer<float>& b, double rate)
    {
        for (int i = b.getNumSamples(); --i >= 0;)
            for (int c = 0; c < b.getNumChannels(); ++c)
                if (std::abs (b.getSample (c, i)) > 0.00316f)
                    return (i + 1) / rate;
        return 0.0;
    }

    /** How alike two stretches of the first channel are: their normalised correlation. */
    double playsLikeness (const juce::AudioBuffer<float>& b, double rate, double a, double c, double length)
    {
        const auto i0 = (int) (a * rate), j0 = (int) (c * rate), n = (int) (length * rate);
        if (i0 < 0 || j0 < 0 || i0 + n > b.getNumSamples() || j0 + n > b.getNumSamples())
            return 0.0;

        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const double x = b.getSample (0, i0 + k), y = b.getSample (0, j0 + k);
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        return xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
    }
}

class CoreDawprojectPlays : public core_dawproject::DawprojectSessionTest
{
protected:
    /** "<name>.dawproject" in the home, checked against the format's schema first: one track
        playing a sweep of `audioSeconds` (the file `path`) through a looped warped clip
        (playsLoopedWarpedClip). */
    void writeWarpedFile (juce::File& file, const juce::String& name, double bpm, const juce::String& track, double durationBeats,
                          double loopEndBeats, double warpedBeats, double audioSeconds, const juce::String& path)
    {
        using namespace dawproject_form_tests;
        using namespace core_dawproject_plays_tests;
        const auto xml = playsProject (bpm, formTrack ("t1", track),
                                       "<Clips track=\"t1\" id=\"k1\">"
                                           + playsLoopedWarpedClip (durationBeats, loopEndBeats, warpedBeats, audioSeconds, path) + "</Clips>");
        QTEST_EXPECT_VALID_DAWPROJECT (xml);
        file = formArchive (home().getChildFile (name + ".dawproject"), xml, { { path, playsChirp (audioSeconds) } });
    }
};

using namespace dawproject_form_tests;
using namespace core_dawproject_plays_tests;

TEST_F (CoreDawprojectPlays, ALoopOverNestedWarpedAudioPlaysAsALoopedClip)
{
    // A 1-s sweep, warped to 2 beats at 120 BPM (its own speed), looped for 8.72 beats:
    // 4.36 s of it, the sweep again every second.
    juce::File file;
    ASSERT_NO_FATAL_FAILURE (writeWarpedFile (file, "Looped", 120.0, "Loops", 8.72, 2.0, 2.0, 1.0, "audio/chirp.wav"));

    auto* project = importAndOpen (file);
    ASSERT_NE (project, nullptr);

    auto* track = formTrackNamed (*project->edit(), "Loops");
    ASSERT_NE (track, nullptr);
    ASSERT_EQ (track->getClips().size(), 1) << "one looped clip, not the nested one alone";
    auto* clip = dynamic_cast<te::WaveAudioClip*> (track->getClips()[0]);
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->isLooping());
    EXPECT_NEAR (clip->getPosition().getLength().inSeconds(), 4.36, 1.0e-6);
    EXPECT_NEAR (clip->getLoopRange().getLength().inSeconds(), 1.0, 1.0e-6);
    EXPECT_TRUE (clip->warpTime.get());
    EXPECT_EQ (clip->getWarpTimeManager().getNumMarkers(), 2);

    double rate = 0.0;
    const auto heard = exportOf (*project, rate);
    ASSERT_GT (heard.getNumSamples(), 0);
    EXPECT_NEAR (playsAudibleEnd (heard, rate), 4.36, 0.02) << "it plays for the outer clip's length";

    // Each pass of the loop sounds as the first does.
    for (const double pass : { 1.0, 2.0, 3.0 })
        EXPECT_GT (playsLikeness (heard, rate, 0.1, pass + 0.1, 0.8), 0.9) << "pass at " << pass << " s";
    EXPECT_LT (std::abs (playsLikeness (heard, rate, 0.1, 0.6, 0.3)), 0.5) << "the sweep is unlike itself elsewhere";
}

TEST_F (CoreDawprojectPlays, AWarpedClipPlaysForTheLengthItsWarpsGiveAtTheFilesTempo)
{
    // 2.82 s of audio warped to 8 beats at 149 BPM: 3.2215 s on the timeline.
    const double seconds = 8.0 * 60.0 / 149.0;
    juce::File file;
    ASSERT_NO_FATAL_FAILURE (writeWarpedFile (file, "Warped", 149.0, "Break", 8.0, 8.0, 8.0, 2.82, "audio/break.wav"));

    auto* project = importAndOpen (file);
    ASSERT_NE (project, nullptr);
    EXPECT_NEAR (project->edit()->tempoSequence.getBpmAt (te::TimePosition()), 149.0, 1.0e-6);

    double rate = 0.0;
    const auto heard = exportOf (*project, rate);
    ASSERT_GT (heard.getNumSamples(), 0);
    EXPECT_NEAR (playsAudibleEnd (heard, rate), seconds, 0.01);
    EXPECT_GT (peakBetween (heard, rate, seconds - 0.3, seconds - 0.05), 0.2f) << "still sounding near its end, not silent from 2.82 s";
}

TEST_F (CoreDawprojectPlays, AVolumeRampInGainKeepsItsShapeFromTheFirstSample)
{
    // The lane ramps 0 to 1 in gain over 8 beats (4 s): halfway is gain 0.5, -6 dB.
    const auto xml = playsProject (120.0, formTrack ("t1", "Pad", "<Volume unit=\"linear\" value=\"1\" min=\"0\" max=\"2\" id=\"v1\"/>"),
        "<Lanes track=\"t1\" id=\"l1\">"
          "<Clips id=\"k1\">" + formAudioClip (0.0, 10.0, "audio/pad.wav") + "</Clips>"
          "<Points unit=\"linear\" id=\"a1\"><Target parameter=\"v1\"/>"
            "<RealPoint time=\"0\" value=\"0\" interpolation=\"linear\"/><RealPoint time=\"8\" value=\"1\" interpolation=\"linear\"/>"
          "</Points></Lanes>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    const auto file = formArchive (home().getChildFile ("Ramp.dawproject"), xml, { { "audio/pad.wav", formWav (5.0) } });

    auto* project = importAndOpen (file);
    ASSERT_NE (project, nullptr);

    double rate = 0.0;
    const auto heard = exportOf (*project, rate);
    ASSERT_GT (heard.getNumSamples(), 0);

    // The source's peak is 0.5; a centred track plays it at its level.
    const auto full = peakBetween (heard, rate, 4.2, 4.8);
    ASSERT_GT (full, 0.3f);
    struct At { double t, gain; };
    for (const auto& at : { At { 1.0, 0.25 }, At { 2.0, 0.5 }, At { 3.0, 0.75 } })
    {
        const auto level = juce::Decibels::gainToDecibels (peakBetween (heard, rate, at.t - 0.02, at.t + 0.02) / full);
        EXPECT_NEAR (level, juce::Decibels::gainToDecibels (at.gain), 1.0) << "at " << at.t << " s";
    }
    EXPECT_LT (peakBetween (heard, rate, 0.0, 0.05), full * 0.03f) << "no burst at full level before the lane takes over";
}

TEST_F (CoreDawprojectPlays, TheStructuresMasterFoldersSubmixesAndLevelsArriveAsTheFileHasThem)
{
    using namespace dawproject_form_tests;
    const auto structure = juce::String (
        "<Channel audioChannels=\"2\" role=\"submix\" id=\"sub\" name=\"Drum Bus\"><Volume unit=\"decibel\" value=\"-3\" id=\"sv\"/></Channel>"
        "<Track contentType=\"audio\" loaded=\"true\" id=\"f1\" name=\"Keys Folder\">"
          "<Channel audioChannels=\"2\" role=\"master\" id=\"f1c\"><Volume unit=\"decibel\" value=\"-6\" id=\"fv\"/></Channel>")
        + formTrack ("t1", "Piano") + formTrack ("t2", "Organ") +
        "</Track>"
        "<Track contentType=\"audio\" loaded=\"true\" id=\"t3\" name=\"Kick\">"
          "<Channel audioChannels=\"2\" role=\"regular\" destination=\"sub\" id=\"t3c\"><Volume unit=\"decibel\" value=\"9\" id=\"kv\"/></Channel></Track>"
        "<Track contentType=\"audio\" loaded=\"true\" id=\"t4\" name=\"Comp\">"
          "<Channel audioChannels=\"2\" role=\"regular\" id=\"t4c\"><Devices>"
            "<Compressor deviceName=\"Squash\" deviceRole=\"audioFX\" id=\"cp1\"><Ratio unit=\"percent\" value=\"50\"/></Compressor>"
            "<Compressor deviceName=\"Wall\" deviceRole=\"audioFX\" id=\"cp2\"><Ratio unit=\"percent\" value=\"99\"/></Compressor>"
          "</Devices></Channel></Track>"
        "<Track contentType=\"audio notes\" loaded=\"true\" id=\"tm\" name=\"Master\">"
          "<Channel audioChannels=\"2\" role=\"master\" id=\"cm\"><Volume unit=\"linear\" value=\"0.5\" id=\"vm\"/></Channel></Track>";
    // Piano plays a second of tone (peak 0.5) through its folder's -6 dB and the master's.
    const auto xml = playsProject (120.0, structure, "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 2.0, "audio/piano.wav") + "</Clips>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    const auto file = formArchive (home().getChildFile ("Structure.dawproject"), xml, { { "audio/piano.wav", formWav (1.0) } });

    juce::var reply;
    auto* project = importAndOpen (file, &reply);
    ASSERT_NE (project, nullptr);
    const auto notes = replyStrings (reply["notes"]);

    // The file's order, each folder before what it holds; the folder and the submix are buses.
    EXPECT_EQ (replyStrings (reply["tracks"]).joinIntoString ("|"), "bus:Drum Bus|bus:Keys Folder|Piano|Organ|Kick|Comp");
    auto& edit = *project->edit();
    auto* folder = formTrackNamed (edit, "bus:Keys Folder");
    auto* drums = formTrackNamed (edit, "bus:Drum Bus");
    ASSERT_NE (folder, nullptr);
    ASSERT_NE (drums, nullptr);
    for (const auto* member : { "Piano", "Organ" })
        EXPECT_EQ (formTrackNamed (edit, member)->getOutput().getDestinationTrack(), folder) << member;
    EXPECT_EQ (formTrackNamed (edit, "Kick")->getOutput().getDestinationTrack(), drums);

    const auto faderOf = [] (te::AudioTrack* t) { return (double) t->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getStemGainDb(); };
    EXPECT_NEAR (faderOf (folder), -6.0, 0.01) << "the folder keeps its level";
    EXPECT_NEAR (faderOf (drums), -3.0, 0.01);
    EXPECT_NEAR (faderOf (formTrackNamed (edit, "Kick")), 6.0, 0.01);
    EXPECT_TRUE (notes.contains ("the volume of Kick (+9.0 dB) is past the fader's +6.0 dB; its fader is at +6.0 dB")) << notes.joinIntoString ("\n");
    EXPECT_NEAR (edit.getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>()->getStemGainDb(), -6.02, 0.01)
        << "the master is the structure's master track";

    double rate = 0.0;
    const auto heard = exportOf (*project, rate);
    ASSERT_GT (heard.getNumSamples(), 0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peakBetween (heard, rate, 0.1, 0.9)), juce::Decibels::gainToDecibels (0.5f) - 6.0 - 6.02, 0.3)
        << "the folder's -6 dB and the master's are both heard";

    // Ratios in percent: 50 % is 2:1; 99 % is 100:1, past the compressor's 10:1, which is said.
    juce::Array<double> ratios;
    const auto chain = formTrackNamed (edit, "Comp")->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getChainVar();
    for (const auto& entry : *chain["entries"].getArray())
        if (entry["type"].toString() == "comp")
            ratios.add ((double) entry["ratio"]);
    ASSERT_EQ (ratios.size(), 2);
    EXPECT_NEAR (ratios[0], 2.0, 1.0e-9);
    EXPECT_NEAR (ratios[1], 10.0, 1.0e-9);
    EXPECT_TRUE (notes.contains (juce::String::fromUTF8 ("the ratio of the comp on Comp (100) is outside the device's 1\xe2\x80\x93" "10; it is at 10")))
        << notes.joinIntoString ("\n");
}
