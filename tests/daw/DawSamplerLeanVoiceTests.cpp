// The sampler's lean loop for steady voices against its general per-sample loop: for each
// case (modes, envelopes, pitch and glides, stereo, mono and 44.1 kHz samples, start and end
// points, loops, cuts, block sizes from one sample up, a filter switched on while a note
// sounds) the blocks are played twice from a fresh start, and the samples must be the same
// bit for bit.
#include "tests/support/SamplerFixture.h"

#include "engine/graph/LeanPaths.h"

#include <cstring>

namespace te = tracktion::engine;
using namespace sampler_fixture;

namespace
{
    enum class LeanFile { mono, stereo, mono44k };

    struct LeanVoiceCase
    {
        const char* name;
        LeanFile file;
        // Applied in the order given. The mode has to come first, because the test looks at the
        // first entry to decide whether to set slices.
        std::vector<std::pair<const char*, juce::var>> settings;
        std::vector<Event> events;
        int filterOnAt = -1;        // a low-pass filter switched on at this sample (a block edge), -1: never
        int block = 256;
    };

    Event leanOn (int sample, int note, int velocity = 110)  { return { sample, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) }; }
    Event leanOff (int sample, int note)                     { return { sample, juce::MidiMessage::noteOff (1, note) }; }

    std::vector<LeanVoiceCase> leanVoiceCases()
    {
        // The shared cut comes in the middle of the run, at sample 30000, while the bend lies
        // above the wheel's centre of 8192 and is sent before its note starts.
        const auto cut = Event { 30000, juce::MidiMessage::allNotesOff (1) };
        const auto bend = Event { 0, juce::MidiMessage::pitchWheel (1, 11000) };
        // Each row aims at a place where the two loops could part. Odd block sizes such as 1, 3
        // and 61 move the block edges across the sound. Transposing by 31 semitones reads about
        // six times as fast, so the end point comes early. The filter row switches at 12288, which
        // is 48 blocks of 256. To add a row, set the mode first and also the attack, which is not
        // put back between cases.
        return {
            { "classic held then released", LeanFile::mono, { { "mode", "classic" }, { "attack_ms", 0.0 }, { "release_ms", 40.0 } },
              { leanOn (100, 60), leanOff (20000, 60) } },
            { "one-shot to the end fade", LeanFile::mono, { { "mode", "one_shot" }, { "attack_ms", 0.0 }, { "release_ms", 30.0 } },
              { leanOn (300, 60), leanOff (1000, 60) } },
            { "stereo, transposed", LeanFile::stereo, { { "mode", "one_shot" }, { "attack_ms", 0.0 }, { "transpose_st", 7.0 } },
              { leanOn (0, 60), leanOn (9000, 55) } },
            { "attack and decay into the hold", LeanFile::mono,
              { { "mode", "classic" }, { "attack_ms", 20.0 }, { "decay_ms", 50.0 }, { "sustain", 0.5 } },
              { leanOn (1000, 60), leanOn (4000, 67), leanOff (36000, 60) } },
            { "cut while sounding", LeanFile::stereo, { { "mode", "one_shot" }, { "attack_ms", 0.0 } }, { leanOn (0, 60), leanOn (700, 64), cut } },
            { "bent before the note", LeanFile::mono, { { "mode", "classic" }, { "attack_ms", 0.0 } }, { bend, leanOn (200, 62), leanOff (30000, 62) } },
            { "reversed", LeanFile::stereo, { { "mode", "one_shot" }, { "attack_ms", 0.0 }, { "reverse", true } }, { leanOn (50, 60) } },
            { "voices stolen", LeanFile::mono, { { "mode", "classic" }, { "attack_ms", 0.0 }, { "voices", 2.0 } },
              { leanOn (0, 60), leanOn (500, 62), leanOn (900, 64), leanOn (1300, 65), leanOff (20000, 64) } },
            { "filter envelope moving under a filter that comes on", LeanFile::mono,
              { { "mode", "classic" }, { "attack_ms", 0.0 }, { "f_attack_ms", 30.0 }, { "f_decay_ms", 200.0 }, { "f_sustain", 0.2 },
                { "filter_env", 0.8 }, { "filter_type", "off" } },
              { leanOn (0, 60), leanOff (40000, 60) }, 12288 },
            { "one-shot in blocks of one", LeanFile::mono, { { "mode", "one_shot" }, { "attack_ms", 0.0 } }, { leanOn (5, 60) }, -1, 1 },
            { "stereo in blocks of three, transposed", LeanFile::stereo, { { "mode", "one_shot" }, { "attack_ms", 0.0 }, { "transpose_st", 3.0 } },
              { leanOn (2, 60), leanOn (7001, 58) }, -1, 3 },
            { "a 44.1 kHz sample in blocks of 61", LeanFile::mono44k, { { "mode", "one_shot" }, { "attack_ms", 0.0 } },
              { leanOn (17, 60), leanOn (12345, 67) }, -1, 61 },
            { "a start between frames, ending mid-block at the end point", LeanFile::mono,
              { { "mode", "one_shot" }, { "attack_ms", 0.0 }, { "start", 0.012345 }, { "end", 0.3377 }, { "transpose_st", 5.0 } },
              { leanOn (100, 60) }, -1, 512 },
            { "classic at the end point, far above the root", LeanFile::stereo,
              { { "mode", "classic" }, { "attack_ms", 0.0 }, { "end", 0.25 }, { "transpose_st", 31.0 } }, { leanOn (0, 60) }, -1, 500 },
            { "a slice to its end fade", LeanFile::mono, { { "mode", "slice" }, { "attack_ms", 0.0 } }, { leanOn (64, 36), leanOn (9000, 37) },
              -1, 512 },
            { "a glide into the held note, then steady", LeanFile::mono,
              { { "mode", "classic" }, { "attack_ms", 0.0 }, { "voices", 1.0 }, { "glide_ms", 40.0 } },
              { leanOn (0, 60), leanOn (3000, 65), leanOn (11000, 58), leanOff (30000, 58) }, -1, 512 },
            { "looping: the general loop at the loop points", LeanFile::mono,
              { { "mode", "classic" }, { "attack_ms", 0.0 }, { "loop_start", 0.2 }, { "loop_end", 0.3 }, { "loop_on", true } },
              { leanOn (10, 60), leanOff (40000, 60) }, -1, 512 },
        };
    }

    /** Switches the lean paths off for its lifetime. */
    struct LeanVoicesOff
    {
        // The switch is global, so it is tied to a scope and comes back on however the block is
        // left. The destructor always sets it to on and does not restore an earlier value, so
        // these objects should not be nested.
        LeanVoicesOff()     { te::lean_paths::setEnabled (false); }
        ~LeanVoicesOff()    { te::lean_paths::setEnabled (true); }
    };
}

class DawSamplerLeanVoice : public AppSamplerFixture
{
protected:
    /** Plays a case from a fresh start: all of it, or up to the filter's switch and then on. */
    juce::AudioBuffer<float> playCase (const LeanVoiceCase& c, int numSamples)
    {
        if (c.filterOnAt < 0)
            return play (c.events, numSamples, c.block);

        // The same case is played several times, and the run before this one left the low-pass
        // filter on, so it is switched off again first.
        sampler->setParamByName ("filter_type", "off");
        auto first = play (c.events, c.filterOnAt, c.block);
        sampler->setParamByName ("filter_type", "lp");
        sampler->setParamByName ("cutoff_hz", 600.0);
        std::vector<Event> later;
        // Events from the switch onwards are moved to count from the start of the second part: a
        // note-off at 40000 becomes 40000 - 12288 = 27712. Earlier events are left out because the
        // first part has already played them.
        for (auto e : c.events)
            if (e.sample >= c.filterOnAt)
                later.push_back ({ e.sample - c.filterOnAt, e.message });
        // The extra arguments make this call go on from the first part, so the held note is still
        // sounding when the filter comes on.
        auto second = play (later, numSamples - c.filterOnAt, c.block, true, false);

        juce::AudioBuffer<float> out (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The two parts are joined end to end, so the caller gets one buffer of the full
            // length, just as for a case without a switch.
            out.copyFrom (ch, 0, first, ch, 0, c.filterOnAt);
            out.copyFrom (ch, c.filterOnAt, second, ch, 0, numSamples - c.filterOnAt);
        }
        return out;
    }
};

TEST_F (DawSamplerLeanVoice, EveryCaseSoundsTheSameThroughEitherLoop)
{
    constexpr int length = 48000;
    const auto mono = writeTone ("mono.wav", 330.0, 1.0, 1);
    const auto stereoFile = home().getChildFile ("stereo.wav");
    {
        auto audio = qtest::audio::sine (330.0, 0.5f, 1.0, rate, 2);
        auto right = qtest::audio::sine (495.0, 0.4f, 1.0, rate, 1);
        // The right side gets its own pitch and level, so a loop that mixed up the sides or read
        // one of them twice would not match.
        audio.copyFrom (1, 0, right, 0, 0, right.getNumSamples());
        ASSERT_TRUE (qtest::audio::write (stereoFile, audio, rate, 24));
    }
    const auto mono44k = home().getChildFile ("mono44k.wav");
    ASSERT_TRUE (qtest::audio::write (mono44k, qtest::audio::sine (250.0, 0.5f, 1.0, 44100.0, 1), 44100.0, 24));

    auto fileOf = [&] (LeanFile f) { return f == LeanFile::stereo ? stereoFile : f == LeanFile::mono44k ? mono44k : mono; };
    auto loaded = LeanFile::mono;
    load (mono);
    for (const auto& c : leanVoiceCases())
    {
        SCOPED_TRACE (c.name);
        // A file is loaded only when it differs from the last case's, which works because
        // neighbouring cases often share one.
        if (c.file != loaded)
            load (fileOf (c.file));
        loaded = c.file;
        ASSERT_TRUE (sampler->hasSample());
        for (auto& [name, value] : c.settings)
            EXPECT_TRUE (sampler->setParamByName (name, value)) << name;
        settle();   // a reversed copy is made on the message thread
        // The slices depend on the loaded sample and the mode, so they are set last. Keys 36 and
        // 37 then play the first two slices, and the first ends at 0.2137 of the sample.
        if (c.settings.front().second == juce::var ("slice"))
            sampler->setSlices ({ 0.0, 0.2137, 0.6 });

        // A new note takes its envelope's first state from the last note of its voice slot:
        // a first run leaves every slot as both compared runs will find it.
        playCase (c, length);
        const auto lean = playCase (c, length);
        juce::AudioBuffer<float> plain;
        {
            // The object lives only in this block, so the lean loop is back on before the next
            // case is played.
            const LeanVoicesOff off;
            plain = playCase (c, length);
        }

        // Two silent runs would also match, so the sound has to be shown to be there before the
        // comparison means anything.
        EXPECT_GT (lean.getMagnitude (0, length), 0.05f);
        int firstDiff = -1;
        for (int ch = 0; ch < 2 && firstDiff < 0; ++ch)
            for (int i = 0; i < length; ++i)
                if (std::memcmp (lean.getReadPointer (ch, i), plain.getReadPointer (ch, i), sizeof (float)) != 0)
                {
                    // The channel is folded into the number: with a length of 48000, the value
                    // 48010 means sample 10 of the right side. The break ends the inner loop, and
                    // the outer one stops because firstDiff is no longer negative.
                    firstDiff = ch * length + i;
                    break;
                }
        EXPECT_EQ (firstDiff, -1);

        // All cases share one sampler, so settings that a later case may not give itself are put
        // back here. A forgotten loop or end point would silently change what the next case tests.
        for (auto [name, value] : { std::pair<const char*, juce::var> { "start", 0.0 }, { "end", 1.0 }, { "loop_on", false },
                                    { "loop_start", 0.0 }, { "loop_end", 1.0 }, { "glide_ms", 0.0 } })
            sampler->setParamByName (name, value);
        sampler->setSlices ({});
        sampler->setParamByName ("reverse", false);
        sampler->setParamByName ("transpose_st", 0.0);
        sampler->setParamByName ("voices", 32.0);
        sampler->setParamByName ("filter_type", "off");
        sampler->setParamByName ("decay_ms", 500.0);
        sampler->setParamByName ("sustain", 1.0);
        // The wheel position also outlasts a case, so a short run with the wheel at its centre,
        // 8192, takes the bend back.
        play ({ { 0, juce::MidiMessage::pitchWheel (1, 8192) } }, 256);
    }
}

TEST_F (DawSamplerLeanVoice, MonoSamplesAreHeldAsOneChannelAndSoundOnBothSides)
{
    struct OneSideCase
    {
        const char* name;
        int channels;
        bool sidesDiffer;
        // The number of channels expected in memory. It follows the file's own count, so a stereo
        // file keeps two channels even when its sides are the same.
        int heldChannels;
    };

    const OneSideCase cases[] {
        { "a mono file", 1, false, 1 },
        { "a stereo file whose sides are the same", 2, false, 2 },
        { "a stereo file whose sides differ", 2, true, 2 },
    };

    constexpr int length = 24000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto audio = qtest::audio::sine (330.0, 0.5f, 0.4, rate, c.channels);
        // Halving the right side makes the sides differ in level only, which is enough for the
        // byte comparison at the end.
        if (c.sidesDiffer)
            audio.applyGain (1, 0, audio.getNumSamples(), 0.5f);
        // The file is named after the case, with its spaces replaced, so that no case overwrites
        // another's file.
        const auto file = home().getChildFile (juce::String (c.name).replaceCharacter (' ', '_') + ".wav");
        ASSERT_TRUE (qtest::audio::write (file, audio, rate, 24));
        load (file);
        ASSERT_TRUE (sampler->hasSample());
        EXPECT_EQ (sampler->getSampleBlob()->audio.getNumChannels(), c.heldChannels);
        EXPECT_TRUE (sampler->setParamByName ("mode", "one_shot"));
        EXPECT_TRUE (sampler->setParamByName ("attack_ms", 0.0));
        // Two semitones up, the reading position falls between frames, so both loops have to
        // interpolate instead of copying frames.
        EXPECT_TRUE (sampler->setParamByName ("transpose_st", 2.0));

        // Through either loop the same samples; one side held gives both sides alike.
        const std::vector<Event> events { leanOn (10, 60), leanOn (9000, 64), { 15000, juce::MidiMessage::allNotesOff (1) } };
        // This run is thrown away. It leaves the voice slots in the state that both compared runs
        // will start from, as in the test above.
        play (events, length);
        const auto lean = play (events, length);
        juce::AudioBuffer<float> plain;
        {
            const LeanVoicesOff off;
            plain = play (events, length);
        }

        EXPECT_GT (lean.getMagnitude (0, 0, length), 0.05f);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (lean.getReadPointer (ch), plain.getReadPointer (ch), sizeof (float) * length), 0) << ch;
        // The sides are alike both for a mono file and for a stereo file with equal sides, and
        // differ only where the file's own sides do.
        const bool sidesAlike = std::memcmp (lean.getReadPointer (0), lean.getReadPointer (1), sizeof (float) * length) == 0;
        EXPECT_EQ (sidesAlike, ! c.sidesDiffer);
    }
}
