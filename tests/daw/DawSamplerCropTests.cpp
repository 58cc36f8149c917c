// Cropping the play region into a new WAV file: its name, format and content, the sampler
// playing it afterwards, the refusals, and a failed write that leaves no file behind.
#include "tests/support/SamplerFixture.h"

#include "daw/instruments/SamplerOperations.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace te = tracktion::engine;
using namespace sampler_fixture;

namespace
{
    /** A stream that takes the first bytes it is given and refuses everything after. */
    class DawSamplerCropRefusingStream : public juce::OutputStream
    {
    public:
        // limit is the number of bytes accepted in total. The real file is opened at once, so a
        // refused write leaves an actual partial file for the crop to remove.
        DawSamplerCropRefusingStream (const juce::File& f, size_t limit) : file (f, 4096), room (limit) {}

        void flush() override                           { file.flush(); }
        bool setPosition (juce::int64 p) override       { return file.setPosition (p); }
        juce::int64 getPosition() override              { return file.getPosition(); }

        bool write (const void* data, size_t size) override
        {
            // A write that does not fit is refused whole and uses up no room: with 2000 bytes, a
            // write of 1500 leaves 500, and one of 600 then fails.
            if (size > room)
                return false;
            room -= size;
            return file.write (data, size);
        }

    private:
        juce::FileOutputStream file;
        size_t room;
    };

    class DawSamplerCrop : public AppSamplerFixture
    {
    protected:
        void TearDown() override
        {
            // The factory outlives a test, so an empty one is set to bring the plain stream back
            // for the next.
            dawsession::setCropStreamFactory ({});
            AppSamplerFixture::TearDown();
        }

        /** A ramp from -0.5 to 0.5 over the file: every frame tells where it came from. */
        juce::File writeRamp (const juce::String& name, double seconds, double sampleRate)
        {
            const int n = (int) (seconds * sampleRate);
            juce::AudioBuffer<float> b (2, n);
            for (int i = 0; i < n; ++i)
            {
                // At 48000 frames, frame 12000 holds -0.25 on the left. The right side runs the
                // other way, so swapped channels would show as well.
                b.setSample (0, i, -0.5f + (float) i / (float) n);
                b.setSample (1, i, 0.5f - (float) i / (float) n);
            }
            auto f = home().getChildFile (name);
            EXPECT_TRUE (qtest::audio::write (f, b, sampleRate, 24));
            return f;
        }

        juce::File folder() const   { return home().getChildFile ("samples"); }

        juce::StringArray folderNames() const
        {
            juce::StringArray names;
            // Lists any file, not only WAVs, so a temporary or partial one is seen too. A folder
            // that does not exist gives an empty list.
            for (auto& f : folder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }
    };
}

TEST_F (DawSamplerCrop, TheRegionBecomesANewFileThatThenPlaysWhole)
{
    auto kick = writeRamp ("kick.wav", 1.0, sampler_fixture::rate);
    // setSample answers with an error text; an empty one means it worked.
    ASSERT_EQ (sampler->setSample (kick, 60), "");
    // Frames 12000 to 36000 of 48000, which gives the 24000 frames expected below.
    sampler->setRegion (0.25, 0.75);
    // Slices and a warp tempo are set only so that the crop has something to clear.
    sampler->setSlices ({ 0.3 });
    sampler->setWarpBpm (120.0);

    juce::File written;
    ASSERT_EQ (dawsession::cropSampler (*sampler, folder(), &written), "");
    EXPECT_EQ (written, folder().getChildFile ("kick crop.wav"));
    EXPECT_EQ (folderNames(), juce::StringArray ("kick crop.wav"));

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (written));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, sampler_fixture::rate);
        EXPECT_EQ (reader->lengthInSamples, 24000);
    }
    auto audio = qtest::audio::read (written);
    EXPECT_NEAR (audio.getSample (0, 0), -0.5f + 0.25f, 1.0e-4f);
    // The end is exclusive: the last frame is 35999, whose right side is 0.5 - 35999/48000, one
    // step above -0.25.
    EXPECT_NEAR (audio.getSample (1, 23999), 0.5f - 0.75f + 1.0f / 48000.0f, 1.0e-4f);

    // The sampler plays the crop from its start to its end, with a fresh loop and nothing else.
    EXPECT_EQ (sampler->getSampleFile(), written);
    EXPECT_NEAR (sampler->getSampleLengthSeconds(), 0.5, 1.0e-9);
    for (auto [prop, value] : { std::pair { "startFrac", 0.0 }, { "endFrac", 1.0 }, { "loopStartFrac", 0.25 },
                                { "loopEndFrac", 0.75 }, { "warpBpm", 0.0 } })
        EXPECT_DOUBLE_EQ ((double) sampler->state[prop], value) << prop;
    EXPECT_FALSE (sampler->state.hasProperty ("slices"));
    // No attack, so the very first output sample already shows the crop's first frame at full
    // level.
    set ("attackMs", 0.0);
    set ("releaseMs", 1.0);
    // 36000 frames are 0.75 s, longer than the 0.5 s crop, so the sound's own end falls inside the
    // render.
    auto out = play ({ on (0, 60) }, 36000);
    EXPECT_NEAR (out.getSample (0, 0), -0.25f, 0.02f);
    EXPECT_NEAR (lastSoundOf (out, 1.0e-3f) / sampler_fixture::rate, 0.5, 0.005);

    // A second crop of the same sample takes the next name.
    ASSERT_TRUE (sampler->setSample (kick, 60).isEmpty());
    sampler->setRegion (0.0, 0.5);
    ASSERT_EQ (dawsession::cropSampler (*sampler, folder(), &written), "");
    EXPECT_EQ (written.getFileName(), "kick crop 2.wav");
}

TEST_F (DawSamplerCrop, AReversedRegionIsWrittenForwardAndStillPlaysReversed)
{
    ASSERT_EQ (sampler->setSample (writeRamp ("ramp.wav", 1.0, sampler_fixture::rate), 60), "");
    sampler->setReverse (true);
    // In playing order 0..0.5 is the file's second half, played backwards.
    sampler->setRegion (0.0, 0.5);

    juce::File written;
    ASSERT_EQ (dawsession::cropSampler (*sampler, folder(), &written), "");
    auto audio = qtest::audio::read (written);
    ASSERT_EQ (audio.getNumSamples(), 24000);
    // The file holds source frames 24000 to 47999 in their original order, so it rises from 0 to
    // just under 0.5.
    EXPECT_NEAR (audio.getSample (0, 0), 0.0f, 1.0e-4f);
    EXPECT_NEAR (audio.getSample (0, 23999), 0.5f, 1.0e-4f);

    set ("attackMs", 0.0);
    auto out = play ({ on (0, 60) }, 4800);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f, 0.02f);
    // Played backwards the ramp falls: about 0.498 at sample 100, about 0.417 at sample 4000.
    EXPECT_LT (out.getSample (0, 4000), out.getSample (0, 100));
}

TEST_F (DawSamplerCrop, WhatCannotBeCroppedIsRefused)
{
    EXPECT_EQ (dawsession::cropSampler (*sampler, folder()), "no sample to crop");

    // 4000 frames, so one frame is 1/4000 of the region's range.
    ASSERT_EQ (sampler->setSample (writeRamp ("low rate.wav", 1.0, 4000.0), 60), "");
    struct Case { double start, end; const char* answer; };
    const Case cases[] = {
        { 0.00005, 0.99995, "the region is already the whole sample" },
        { 0.0, 1.0, "the region is already the whole sample" },
        { 3985.5 / 4000.0, 1.0, "the region is too short to crop" },   // the last 15 frames
        { 3984.5 / 4000.0, 1.0, "" },                                  // the last 16
    };
    // The one case that succeeds stands last, because a crop replaces the sampler's sample and
    // would change what later cases start from.
    for (auto& c : cases)
    {
        set ("startFrac", c.start);
        set ("endFrac", c.end);
        EXPECT_EQ (dawsession::cropSampler (*sampler, folder()), c.answer) << c.start;
        if (*c.answer == 0)
        {
            // Written at no less than 8000 Hz.
            auto crop = folder().getChildFile ("low rate crop.wav");
            double fileRate = 0.0;
            // Still 16 frames at the higher rate: the audio is not resampled, only the file's
            // stated rate is raised from 4000 to 8000 Hz.
            EXPECT_EQ (qtest::audio::read (crop, &fileRate).getNumSamples(), 16);
            EXPECT_EQ (fileRate, 8000.0);
        }
    }
}

TEST_F (DawSamplerCrop, AFailedWriteLeavesNoFileAndTheSamplerAsItWas)
{
    auto kick = writeRamp ("kick.wav", 1.0, sampler_fixture::rate);
    ASSERT_EQ (sampler->setSample (kick, 60), "");
    sampler->setRegion (0.1, 0.9);
    // createCopy is needed because a plain ValueTree assignment shares the same data and would
    // follow any change.
    const auto before = sampler->state.createCopy();

    dawsession::setCropStreamFactory ([] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
    {
        // The region is 38400 stereo frames, about 230 kB at 24 bits, so 2000 bytes run out early
        // in the write.
        return std::make_unique<DawSamplerCropRefusingStream> (f, 2000);
    });
    EXPECT_EQ (dawsession::cropSampler (*sampler, folder()), "could not write " + folder().getChildFile ("kick crop.wav").getFullPathName());
    EXPECT_TRUE (folderNames().isEmpty()) << folderNames().joinIntoString (", ");
    // The sample must be swapped only after the file is completely written; region, slices and the
    // rest are compared along with it.
    EXPECT_TRUE (sampler->state.isEquivalentTo (before));
    EXPECT_EQ (sampler->getSampleFile(), kick);

    // A stream that cannot be opened at all.
    dawsession::setCropStreamFactory ([] (const juce::File&) { return std::unique_ptr<juce::OutputStream>(); });
    EXPECT_EQ (dawsession::cropSampler (*sampler, folder()), "could not write " + folder().getChildFile ("kick crop.wav").getFullPathName());
    EXPECT_TRUE (folderNames().isEmpty());

    // With the plain stream back the crop is made.
    dawsession::setCropStreamFactory ({});
    EXPECT_EQ (dawsession::cropSampler (*sampler, folder()), "");
    // The first name is still free, with no number added, so neither failed try has left a file in
    // its place.
    EXPECT_EQ (folderNames(), juce::StringArray ("kick crop.wav"));
}
