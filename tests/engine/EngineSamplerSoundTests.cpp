// The multi-sound sampler as heard: pitch from the key note and fine tune, gain, pan and
// velocity, the excerpt, open-ended sounds against the note-off fade, choke groups, and
// media changes, all read off rendered samples at 48 kHz.
#include "SamplerTestSupport.h"

#include "engine/model/EditFileOperations.h"

#include <sys/stat.h>

using namespace sampler_test;

namespace sampler_sound_tests
{
    constexpr float toneAmplitude = 0.5f;

    /** The 440 Hz tone as the sampler must play it from a note-on at `at` (at the key note,
        unity gain, centre, full velocity). */
    inline float tone440 (int sampleFromNoteOn)
    {
        return toneAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * sampleFromNoteOn / rate);
    }

    /** A source whose frame i holds (i + 1) / 2^17: the frame played can be read off the output. */
    inline juce::AudioBuffer<float> rampFrames (int length)
    {
        juce::AudioBuffer<float> b (1, length);
        for (int i = 0; i < length; ++i)
            b.setSample (0, i, (float) (i + 1) / (float) (1 << 17));
        return b;
    }
}

using namespace sampler_sound_tests;

class EngineSamplerSound : public SamplerEditTest
{
protected:
    /** One 440 Hz sound on key note 60 over notes 48..72. */
    int addToneSound (double fileRate = rate)
    {
        auto f = writeTone (home(), "a440_" + juce::String ((int) fileRate), 440.0, 2.0, toneAmplitude, fileRate);
        return addKeySound (*sampler, f, 60, 48, 72);
    }

    juce::AudioBuffer<float> play (const std::vector<Note>& notes, double seconds)
    {
        clearClips (track());
        addNotes (track(), notes);
        return renderSeconds (seconds);
    }
};

TEST_F (EngineSamplerSound, NotesArePitchedFromTheKeyNoteAndTheFineTune)
{
    struct Case { const char* what; double fileRate; int note; float fineTune; double hz; };
    const Case cases[] {
        { "the key note plays the file as it is", rate,    60, 0.0f,  440.0 },
        { "an octave up",                         rate,    72, 0.0f,  880.0 },
        { "an octave down, the range's bottom",   rate,    48, 0.0f,  220.0 },
        { "a fine tune of one semitone",          rate,    60, 1.0f,  440.0 * std::pow (2.0, 1.0 / 12.0) },
        { "a fine tune below",                    rate,    60, -0.5f, 440.0 * std::pow (2.0, -0.5 / 12.0) },
        { "a file at another rate",               44100.0, 60, 0.0f,  440.0 },
    };

    for (auto& c : cases)
    {
        while (sampler->getNumSounds() > 0)
            sampler->removeSound (0);
        const int index = addToneSound (c.fileRate);
        sampler->setSoundFineTune (index, c.fineTune);

        auto out = play ({ { c.note, 0.1, 1.0 } }, 1.0);
        EXPECT_NEAR (toneFrequency (out, 0, sampleAt (0.2), sampleAt (0.9)), c.hz, c.hz * 2.0e-4) << c.what;
        EXPECT_NEAR (peakOf (out, 0, sampleAt (0.2), sampleAt (0.9)), toneAmplitude, 0.01f) << c.what;
        EXPECT_EQ (peakOf (out, 0, 0, sampleAt (0.1)), 0.0f) << c.what << ": nothing before the note";
    }

    // The key note of a file at the output's rate gives back its very samples.
    sampler->removeSound (0);
    addToneSound();
    auto out = play ({ { 60, 0.1, 1.0 } }, 1.0);
    EXPECT_EQ (out.getSample (0, sampleAt (0.1)), 0.0f);
    auto error = render_graph_test::maxError (out, 0, sampleAt (0.1), sampleAt (0.9),
                                              [] (int i) { return tone440 (i - sampleAt (0.1)); });
    EXPECT_LT (error, 1.0e-6f);
}

TEST_F (EngineSamplerSound, NotesOutsideTheRangeAreSilent)
{
    addToneSound();
    for (int note : { 47, 73, 0, 127 })
        EXPECT_EQ (play ({ { note, 0.1, 0.5 } }, 0.8).getMagnitude (0, sampleAt (0.8)), 0.0f) << note;
}

TEST_F (EngineSamplerSound, GainPanAndVelocityScaleTheSides)
{
    const int index = addToneSound();
    const auto reference = play ({ { 60, 0.1, 1.0 } }, 0.6);
    ASSERT_GT (peakOf (reference, 0, 0, sampleAt (0.6)), 0.45f);

    struct Case { const char* what; float gainDb, pan; int velocity; float left, right; };
    const Case cases[] {
        { "-6 dB is half the amplitude",      -6.0f,  0.0f,  127, 0.501187f, 0.501187f },
        { "+6 dB doubles it",                  6.0f,  0.0f,  127, 1.995262f, 1.995262f },
        { "hard left: the right side is silent", 0.0f, -1.0f, 127, 1.0f, 0.0f },
        { "hard right: the left side is silent", 0.0f,  1.0f, 127, 0.0f, 1.0f },
        { "half right turns the left down",    0.0f,  0.5f,  127, 0.5f, 1.0f },
        { "velocity scales linearly",          0.0f,  0.0f,  64,  64.0f / 127.0f, 64.0f / 127.0f },
    };

    for (auto& c : cases)
    {
        sampler->setSoundGains (index, c.gainDb, c.pan);
        auto out = play ({ { 60, 0.1, 1.0, c.velocity } }, 0.6);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto factor = ch == 0 ? c.left : c.right;
            auto error = render_graph_test::maxError (out, ch, 0, sampleAt (0.6),
                                                      [&] (int i) { return reference.getSample (ch, i) * factor; });
            EXPECT_LT (error, 1.0e-5f) << c.what << ", channel " << ch;
        }
    }
}

TEST_F (EngineSamplerSound, OpenEndedSoundsIgnoreTheNoteOffAndOthersFadeOut)
{
    const int index = addToneSound();
    const int on = sampleAt (0.1), off = sampleAt (0.4);
    const int fade = (int) std::lround (te::constants::samplerNoteOffFadeSeconds * rate);
    EXPECT_EQ (fade, 240);

    // Open-ended: a short note and a long one sound the same, to the file's end.
    sampler->setSoundOpenEnded (index, true);
    auto shortNote = play ({ { 60, 0.1, 0.3 } }, 2.5);
    auto longNote = play ({ { 60, 0.1, 1.9 } }, 2.5);
    EXPECT_EQ (render_graph_test::maxError (shortNote, 0, 0, sampleAt (2.5), [&] (int i) { return longNote.getSample (0, i); }), 0.0f);
    EXPECT_GT (peakOf (shortNote, 0, sampleAt (1.5), sampleAt (2.0)), 0.45f);
    EXPECT_EQ (peakOf (shortNote, 0, on + sampleAt (2.0), sampleAt (2.5)), 0.0f) << "the file ends after 2 s";

    // Not open-ended: the tone up to the note-off, a fade of the layer's length, then silence.
    sampler->setSoundOpenEnded (index, false);
    auto out = play ({ { 60, 0.1, 0.3 } }, 1.0);
    EXPECT_LT (render_graph_test::maxError (out, 0, on, off, [&] (int i) { return tone440 (i - on); }), 1.0e-6f);
    EXPECT_EQ (peakOf (out, 0, off + fade + 1, sampleAt (1.0)), 0.0f);

    // Over the fade the tone is scaled by a falling line from 1 to 0.
    for (int k : { 10, fade / 2, fade - 10 })
    {
        const auto expected = tone440 (off + k - on) * (1.0f - (float) k / (float) fade);
        EXPECT_NEAR (out.getSample (0, off + k), expected, 2.0e-3f) << k;
    }
}

TEST_F (EngineSamplerSound, AnExcerptPlaysOnlyItsPart)
{
    auto f = render_graph_test::writeSource (home(), "ramp", rampFrames (sampleAt (1.0)));
    ASSERT_EQ (sampler->addSound (f.getFullPathName(), "Ramp", 0.25, 0.5, 0.0f), "");
    sampler->setSoundParams (0, 60, 0, 127);
    sampler->setSoundOpenEnded (0, true);

    auto out = play ({ { 60, 0.1, 0.2 } }, 1.0);
    const int on = sampleAt (0.1), first = sampleAt (0.25), length = sampleAt (0.5);
    EXPECT_EQ (peakOf (out, 0, 0, on), 0.0f);
    EXPECT_EQ (render_graph_test::maxError (out, 0, on, on + length,
                                            [&] (int i) { return (float) (first + i - on + 1) / (float) (1 << 17); }), 0.0f);
    EXPECT_EQ (peakOf (out, 0, on + length, sampleAt (1.0)), 0.0f);

    // Moving the excerpt moves what the next note plays.
    sampler->setSoundExcerpt (0, 0.5, 0.1);
    out = play ({ { 60, 0.1, 0.2 } }, 1.0);
    EXPECT_FLOAT_EQ (out.getSample (0, on), (float) (sampleAt (0.5) + 1) / (float) (1 << 17));
    EXPECT_EQ (peakOf (out, 0, on + sampleAt (0.1), sampleAt (1.0)), 0.0f);
}

TEST_F (EngineSamplerSound, AChokeGroupCutsItsOtherSoundsWithinTheChokeFade)
{
    // A long 440 Hz open hat on note 46 and a short 1 kHz closed hat on note 42.
    auto open = writeTone (home(), "open", 440.0, 2.0);
    auto closed = writeTone (home(), "closed", 1000.0, 0.1);
    addKeySound (*sampler, open, 46);
    addKeySound (*sampler, closed, 42);
    for (int i : { 0, 1 })
        sampler->setSoundOpenEnded (i, true);

    const int chokeFade = (int) std::lround (te::constants::samplerChokeFadeSeconds * rate);
    EXPECT_EQ (chokeFade, 96);
    const int strike = sampleAt (0.5), closedEnd = strike + sampleAt (0.1);
    const std::vector<Note> pattern { { 46, 0.0, 0.1 }, { 42, 0.5, 0.1 } };

    // Group 0: both ring; the open hat goes on under and after the closed one.
    auto ringing = play (pattern, 1.2);
    EXPECT_GT (peakOf (ringing, 0, closedEnd + 10, sampleAt (1.2)), 0.45f);
    EXPECT_NEAR (toneFrequency (ringing, 0, closedEnd + 10, sampleAt (1.2)), 440.0, 0.5);

    for (int i : { 0, 1 })
        sampler->setSoundChokeGroup (i, 1);

    // Saved and loaded, the groups still cut.
    auto file = home().getChildFile ("hats.tracktionedit");
    ASSERT_TRUE (te::EditFileOperations (*edit).saveAs (file, true));
    auto id = edit->getProjectItemID();
    sampler = nullptr;
    edit = te::Edit::createEdit ({ *engine, te::loadEditFromFile (*engine, file, id), id });
    sampler = dynamic_cast<te::SamplerPlugin*> (track().pluginList.getPlugins()[0]);
    ASSERT_NE (sampler, nullptr);
    ASSERT_EQ (sampler->getSoundChokeGroup (0), 1);

    auto choked = play (pattern, 1.2);
    auto closedAlone = qtest::audio::read (closed);
    // From the end of the choke fade only the closed hat sounds, and after it nothing.
    EXPECT_LT (render_graph_test::maxError (choked, 0, strike + chokeFade + 1, closedEnd,
                                            [&] (int i) { return closedAlone.getSample (0, i - strike); }), 1.0e-6f);
    EXPECT_EQ (peakOf (choked, 0, closedEnd, sampleAt (1.2)), 0.0f);
    // Before the strike the open hat is untouched; during the fade it is still partly there.
    EXPECT_EQ (render_graph_test::maxError (choked, 0, 0, strike, [&] (int i) { return ringing.getSample (0, i); }), 0.0f);
    auto openPart = [&] (int i) { return std::abs (choked.getSample (0, i) - closedAlone.getSample (0, i - strike)); };
    float duringFade = 0.0f;
    for (int i = strike; i < strike + chokeFade / 2; ++i)
        duringFade = std::max (duringFade, openPart (i));
    EXPECT_GT (duringFade, 0.1f);

    // Striking the open hat again does not choke itself: two open hats overlap.
    auto twice = play ({ { 46, 0.0, 0.1 }, { 46, 0.25, 0.1 } }, 0.5);
    EXPECT_GT (peakOf (twice, 0, sampleAt (0.3), sampleAt (0.5)), 0.55f);
}

TEST_F (EngineSamplerSound, NewMediaPlaysOnTheNextNoteAndMissingFilesAreSilent)
{
    auto low = writeTone (home(), "low", 440.0, 1.0);
    auto high = writeTone (home(), "high", 880.0, 1.0);
    const int index = addKeySound (*sampler, low, 60);
    const std::vector<Note> note { { 60, 0.1, 0.6 } };

    auto frequencyNow = [&] { return toneFrequency (play (note, 0.8), 0, sampleAt (0.2), sampleAt (0.6)); };
    EXPECT_NEAR (frequencyNow(), 440.0, 0.5);

    sampler->setSoundMedia (index, high.getFullPathName());
    EXPECT_NEAR (frequencyNow(), 880.0, 0.5);

    // Written straight into the tree without undo, as the healing after loading does.
    sampler->getSoundState (index).setProperty ("source", low.getFullPathName(), nullptr);
    EXPECT_NEAR (frequencyNow(), 440.0, 0.5);

    // The same path with new contents on disk (a file's time stamp counts in whole seconds)
    // is decoded again.
    ASSERT_TRUE (writeTone (home(), "low", 660.0, 1.0) == low);
    ASSERT_TRUE (low.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0)));
    sampler->getSoundState (index).setProperty ("qorTouched", 1, nullptr);
    EXPECT_NEAR (frequencyNow(), 660.0, 0.5);

    // A missing file: silent, the row stays as it was.
    auto gone = home().getChildFile ("gone.wav").getFullPathName();
    sampler->setSoundMedia (index, gone);
    EXPECT_EQ (sampler->getNumSounds(), 1);
    EXPECT_EQ (sampler->getSoundMedia (index), gone);
    EXPECT_FALSE (sampler->isSoundPlayable (index));
    EXPECT_EQ (play (note, 0.8).getMagnitude (0, sampleAt (0.8)), 0.0f);

    // A file that appears there later plays once the sampler looks again (a relink).
    ASSERT_TRUE (high.copyFileTo (juce::File (gone)));
    sampler->getSoundState (index).setProperty ("qorTouched", 2, nullptr);
    EXPECT_TRUE (sampler->isSoundPlayable (index));
    EXPECT_NEAR (frequencyNow(), 880.0, 0.5);

    // An undo brings the previous media back.
    auto& undo = edit->getUndoManager();
    undo.beginNewTransaction ("swap");
    sampler->setSoundMedia (index, low.getFullPathName());
    EXPECT_NEAR (frequencyNow(), 660.0, 0.5);
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (frequencyNow(), 880.0, 0.5);
}

TEST_F (EngineSamplerSound, PipesAndDevicesAreNeverOpened)
{
    // An edit from elsewhere may name anything as a sound's file; a pipe without a writer
    // would block the opening for ever, a device never end.
    auto pipe = home().getChildFile ("kick.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    auto tone = writeTone (home(), "tone", 440.0, 1.0);
    const int index = addKeySound (*sampler, tone, 60);

    for (auto* path : { "/dev/zero", "/dev/urandom" })
        EXPECT_NE (sampler->addSound (path, "x", 0.0, 0.0, 0.0f), "") << path;
    EXPECT_NE (sampler->addSound (pipe.getFullPathName(), "x", 0.0, 0.0, 0.0f), "");
    EXPECT_EQ (sampler->getNumSounds(), 1);

    for (auto path : { pipe.getFullPathName(), juce::String ("/dev/zero") })
    {
        sampler->getSoundState (index).setProperty ("source", path, nullptr);
        EXPECT_FALSE (sampler->isSoundPlayable (index)) << path;
        EXPECT_EQ (play ({ { 60, 0.1, 0.5 } }, 0.8).getMagnitude (0, sampleAt (0.8)), 0.0f) << path;
    }
}

//==============================================================================
/** The sampler driven straight, block by block, with MIDI made by hand. */
class EngineSamplerDirect : public SamplerEditTest
{
protected:
    static constexpr int block = 512;

    void SetUp() override
    {
        SamplerEditTest::SetUp();
        sampler->baseClassInitialise ({ {}, rate, block });
    }

    void TearDown() override
    {
        sampler->baseClassDeinitialise();
        SamplerEditTest::TearDown();
    }

    /** Runs one block with the messages (all at the block's start); answers its peak. */
    float runBlock (te::MidiMessageArray& midi)
    {
        juce::AudioBuffer<float> out (2, block);
        out.clear();
        te::PluginRenderContext rc;
        rc.destBuffer = &out;
        rc.bufferNumSamples = block;
        rc.bufferForMidiMessages = &midi;
        sampler->applyToBuffer (rc);
        midi.clear();
        return out.getMagnitude (0, block);
    }

    void noteOns (te::MidiMessageArray& midi, std::initializer_list<int> notes)
    {
        for (int n : notes)
            midi.addMidiMessage (juce::MidiMessage::noteOn (1, n, (juce::uint8) 127), 0.0);
    }
};

TEST_F (EngineSamplerDirect, AllNotesOffReleasesAndAllSoundOffSilences)
{
    auto f = writeTone (home(), "held", 440.0, 2.0);
    addKeySound (*sampler, f, 60);                 // stopped by its note-off
    addKeySound (*sampler, f, 62);
    sampler->setSoundOpenEnded (1, true);          // plays on past it

    struct Case { const char* what; std::function<void (te::MidiMessageArray&)> stop; int ringing; };
    const Case cases[] {
        { "nothing",                [] (te::MidiMessageArray&) {},                                                 2 },
        { "the all-notes-off mark", [] (te::MidiMessageArray& m) { m.isAllNotesOff = true; },                       1 },
        { "all notes off",          [] (te::MidiMessageArray& m) { m.addMidiMessage (juce::MidiMessage::allNotesOff (1), 0.0); }, 1 },
        { "all sound off",          [] (te::MidiMessageArray& m) { m.addMidiMessage (juce::MidiMessage::allSoundOff (1), 0.0); }, 0 },
    };

    for (auto& c : cases)
    {
        sampler->reset();
        te::MidiMessageArray midi;
        noteOns (midi, { 60, 62 });
        EXPECT_GT (runBlock (midi), 0.9f) << c.what;
        c.stop (midi);
        runBlock (midi);
        runBlock (midi);
        EXPECT_EQ (sampler->getNumActiveVoices(), c.ringing) << c.what;
    }
}

TEST_F (EngineSamplerDirect, PastItsVoicesANoteTakesTheOldest)
{
    auto f = writeTone (home(), "long", 110.0, 2.0, 0.01f);
    addKeySound (*sampler, f, 60, 0, 127);
    sampler->setSoundOpenEnded (0, true);

    te::MidiMessageArray midi;
    for (int n = 0; n < 70; ++n)
        noteOns (midi, { n });
    const auto peak = runBlock (midi);
    EXPECT_EQ (sampler->getNumActiveVoices(), te::constants::samplerMaxVoices);
    EXPECT_TRUE (std::isfinite (peak) && peak > 0.0f);

    // Made not open-ended while ringing, the sound's voices follow their note-offs again.
    midi.addMidiMessage (juce::MidiMessage::noteOff (1, 40), 0.0);
    sampler->setSoundOpenEnded (0, false);
    runBlock (midi);
    EXPECT_EQ (sampler->getNumActiveVoices(), te::constants::samplerMaxVoices - 1);
}
