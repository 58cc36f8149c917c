// The loudness of a rendered file against libebur128 on the same files, the measure
// folder's pruning, and the write-back of a measurement into the master limiter of a
// headless session, told to the brain through the host.
#include "daw/core/LoudnessOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawLoudness.h"

#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "tests/support/CoreSessionFixture.h"

#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/SoundFileTools.h"

#include <cmath>

namespace core_loudness
{
    using qtest::audio::pink;

    // db is the sine's peak level, not its RMS: -20 gives an amplitude of 10^(-20/20) = 0.1, and
    // +3 gives about 1.41, which is past full scale.
    juce::AudioBuffer<float> sine (double seconds, double rate, int channels, float db)
    {
        return qtest::audio::sine (997.0, std::pow (10.0f, db / 20.0f), seconds, rate, channels);
    }

    using qtest::audio::joined;

    using qtest::tools::loudnessReference;

    namespace te = tracktion::engine;

    /** Keeps what the session tells the brain. */
    struct BrainHost : qtest::KeepingHost
    {
        // Passes each request on to the base host, then keeps a copy only of those not marked as
        // the user's, so that `told` holds what the session sent by itself, in order.
        void coeditQueued (const juce::String& request, bool fromUser) override
        {
            qtest::KeepingHost::coeditQueued (request, fromUser);

            if (! fromUser)
                told.add (request);
        }
        juce::StringArray told;
    };

    class CoreLoudnessWriteBack : public qtest::SessionTestWith<BrainHost>
    {
    protected:
        // Takes the first device chain on the master, or inserts a new one at the front of the
        // list when there is none. The result is null if the plugin could not be made, so callers
        // check it before use.
        te::DeviceChainPlugin* masterChain()
        {
            auto& list = edit().getMasterPluginList();
            for (auto* p : list.getPlugins())
                if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (p))
                    return chain;
            auto made = list.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);
            return dynamic_cast<te::DeviceChainPlugin*> (made.get());
        }

        /** A chain of the given limiter entries (JSON objects). */
        static juce::var chainOf (const juce::String& entriesJson)
        {
            return juce::JSON::parse ("{\"entries\": [" + entriesJson + "]}");
        }

        // Reads the chain afresh on each call, so call it after the change under test. The index
        // must lie inside `entries`, as juce::var does not accept one past the end.
        static juce::var entry (te::DeviceChainPlugin& chain, int index)
        {
            return chain.getChainVar()["entries"][index];
        }

        // Returns the makeup gain in dB that the write-back arrived at, or 0 when it set none.
        double apply (double lufs) { return dawcore::loudnessops::applyMeasuredLoudness (*session, lufs); }
    };
}

using namespace core_loudness;

class CoreLoudness : public qtest::TempHomeTest {};


TEST_F (CoreLoudness, AgreesWithLibebur128OnTheSameFiles)
{
    // The reference is an optional part of the build, so without it the comparison is skipped
    // rather than failed.
    if (! qtest::tools::hasLoudnessReference())
        GTEST_SKIP() << "the loudness reference (libebur128, libsndfile) is not built";
    using qtest::audio::Format;
    struct Case { const char* name; juce::AudioBuffer<float> audio; double rate; int bits; Format format; };
    const double r = 48000.0;

    auto sixChannels = juce::AudioBuffer<float> (6, (int) (3 * r));
    {
        // The front pair is a quiet sine and the other four channels are much louder noise.
        // BS.1770 weights channels by their position, so a mistake in the weights of channels 2 to
        // 5 moves the result well past the tolerance.
        auto front = sine (3.0, r, 2, -24.0f);
        auto rest = pink (0.9f, 3.0, r, 4, 5);
        // Channels 0 and 1 come from `front`; channels 2 to 5 take channels 0 to 3 of `rest`,
        // hence ch - 2.
        for (int ch = 0; ch < 6; ++ch)
            sixChannels.copyFrom (ch, 0, ch < 2 ? front : rest, ch < 2 ? ch : ch - 2, 0, sixChannels.getNumSamples());
    }

    // In gates.wav the ungated loudness is about -24.2, which puts the relative gate 10 lower,
    // near -34.2: the -36 ends fall out and the -23 middle stays. In island.wav the silence lies
    // under the absolute gate, so only the second of noise counts. The remaining cases vary the
    // rate, bit depth, channel count and file format.
    const Case cases[] = {
        { "stereo-sine.wav", sine (2.0, r, 2, -20.0f), r, 32, Format::wav },
        { "mono-24.wav", pink (0.5f, 3.0, r, 1, 2), r, 24, Format::wav },
        { "gates.wav", joined ({ sine (10.0, r, 2, -36.0f), sine (60.0, r, 2, -23.0f), sine (10.0, r, 2, -36.0f) }), r, 32, Format::wav },
        { "island.wav", joined ({ qtest::audio::silence (4.0, r), pink (0.7f, 1.0, r, 2, 3), qtest::audio::silence (4.0, r) }), r, 32, Format::wav },
        { "pink-96k.wav", pink (0.6f, 3.0, 96000.0, 2, 4), 96000.0, 32, Format::wav },
        { "low-rate.wav", pink (0.6f, 3.0, 22050.0, 2, 6), 22050.0, 16, Format::wav },
        { "pink.flac", pink (0.5f, 3.0, r, 2, 7), r, 24, Format::flac },
        { "pink.aiff", pink (0.5f, 3.0, r, 2, 8), r, 24, Format::aiff },
        { "six.wav", sixChannels, r, 32, Format::wav },
        { "hot.wav", sine (2.0, r, 2, 3.0f), r, 32, Format::wav },    // above full scale, float
    };

    for (auto& c : cases)
    {
        auto f = home().getChildFile (c.name);
        ASSERT_TRUE (qtest::audio::write (f, c.audio, c.rate, c.bits, c.format)) << c.name;
        // Both measurers read the file from disk, so decoding and the rounding to the file's bit
        // depth affect both alike.
        auto ours = dawsession::measureLoudnessOfFile (f);
        auto theirs = loudnessReference (f);
        ASSERT_TRUE (ours.ok) << c.name;
        ASSERT_TRUE (theirs.ok) << c.name;
        EXPECT_NEAR (ours.integratedLufs, theirs.lufs, 0.1) << c.name;
        EXPECT_NEAR (ours.peakDbfs, theirs.peak, 0.01) << c.name;
        // The length follows the file's own rate: 66150 frames at 22050 Hz are 3 s, just as 144000
        // frames at 48000 Hz are.
        EXPECT_NEAR (ours.seconds, c.audio.getNumSamples() / c.rate, 1.0e-9) << c.name;
    }
}

TEST_F (CoreLoudness, MeasuresTheCasesItIsKnownBy)
{
    const double r = 48000.0;
    auto stereo = home().getChildFile ("stereo.wav");
    auto mono = home().getChildFile ("mono.wav");
    auto shortFile = home().getChildFile ("short.wav");
    ASSERT_TRUE (qtest::audio::write (stereo, sine (2.0, r, 2, -20.0f), r, 32));
    ASSERT_TRUE (qtest::audio::write (mono, sine (2.0, r, 1, -20.0f), r, 32));
    ASSERT_TRUE (qtest::audio::write (shortFile, sine (0.35, r, 2, -20.0f), r, 32));

    auto s = dawsession::measureLoudnessOfFile (stereo);
    ASSERT_TRUE (s.ok);
    // A sine's RMS is 3.01 dB under its peak and the sum of two equal channels adds 3.01 dB back,
    // so near 1 kHz a stereo sine's loudness reads the same number as its peak.
    EXPECT_NEAR (s.integratedLufs, -20.0, 0.01);
    EXPECT_NEAR (s.peakDbfs, -20.0, 0.01);

    auto m = dawsession::measureLoudnessOfFile (mono);
    // Summed as a single channel the mono file would read about 3 LU lower, near -23. The equal
    // result means that it is counted as if it played from both sides.
    EXPECT_NEAR (m.integratedLufs, s.integratedLufs, 0.001);

    // At 0.35 s the file is shorter than one 400 ms gating block, so there is nothing to
    // integrate. The measurement still succeeds and gives exactly -100, unlike the absent file
    // below, which is not ok.
    auto tiny = dawsession::measureLoudnessOfFile (shortFile);
    EXPECT_TRUE (tiny.ok);
    EXPECT_EQ (tiny.integratedLufs, -100.0);

    auto none = dawsession::measureLoudnessOfFile (home().getChildFile ("absent.wav"));
    EXPECT_FALSE (none.ok);
}

TEST_F (CoreLoudness, PruningKeepsTheTwoNewestOfEachKind)
{
    auto dir = dawsession::mixMeasureDir();
    EXPECT_EQ (dir, home().getChildFile (".cache/Quorvel/Mix Measure"));
    const auto now = juce::Time::getCurrentTime();

    for (int i = 0; i < 5; ++i)
    {
        auto f = dir.getChildFile ("mix " + juce::String (i) + ".wav");
        ASSERT_TRUE (f.replaceWithText ("x"));
        // Files 1 and 3 are the newest.
        f.setLastModificationTime (now - juce::RelativeTime::hours (i == 1 ? 1 : i == 3 ? 2 : 10 + i));
    }
    auto parts = dir.getChildFile ("parts 1");
    ASSERT_TRUE (parts.createDirectory());

    dawsession::pruneMixMeasures();
    juce::StringArray left;
    for (auto& f : dir.findChildFiles (juce::File::findFiles, false, "*.wav"))
        left.add (f.getFileName());
    // The order of a folder search is not fixed, so the names are sorted before they are compared.
    left.sort (false);
    EXPECT_EQ (left, juce::StringArray ({ "mix 1.wav", "mix 3.wav" }));
    EXPECT_TRUE (parts.isDirectory()) << "folders are not measure files";

    // Part folders made one after the other: the last two stay.
    for (int i = 2; i <= 4; ++i)
    {
        // More than a second between folders keeps their times apart even on a file system that
        // stores whole seconds; with equal times, which two are newest would be undecided.
        juce::Thread::sleep (1100);
        ASSERT_TRUE (dir.getChildFile ("parts " + juce::String (i)).createDirectory());
    }
    // Four folders exist by now, with "parts 1" from above the oldest, so keeping two removes 1
    // and 2.
    dawsession::pruneMixMeasureParts();
    EXPECT_FALSE (dir.getChildFile ("parts 1").exists());
    EXPECT_FALSE (dir.getChildFile ("parts 2").exists());
    EXPECT_TRUE (dir.getChildFile ("parts 3").isDirectory());
    EXPECT_TRUE (dir.getChildFile ("parts 4").isDirectory());
}

//==============================================================================
TEST_F (CoreLoudnessWriteBack, WritesTheLastLimiterAndTellsTheBrain)
{
    auto* chain = masterChain();
    ASSERT_NE (chain, nullptr);

    struct Case { const char* entries; double lufs; double makeup; int written; bool hasMakeup; };
    // Makeup is the target less the measured loudness: -14 - (-20) = 6. For -50 the difference is
    // 36, held to 24. Without a target the measurement is stored but no makeup is written. With
    // two limiters the one at index 2 gives -16 - (-20) = 4; the first would have given 10.
    const Case cases[] = {
        { "{\"type\":\"limiter\",\"target_lufs_i\":-14}", -20.0, 6.0, 0, true },
        { "{\"type\":\"limiter\",\"target_lufs_i\":-14.0}", -50.0, 24.0, 0, true },
        { "{\"type\":\"limiter\"}", -20.0, 0.0, 0, false },
        { "{\"type\":\"limiter\",\"target_lufs_i\":-10},{\"type\":\"eq\"},{\"type\":\"limiter\",\"target_lufs_i\":-16}", -20.0, 4.0, 2, true },
    };

    for (auto& c : cases)
    {
        chain->setChain (chainOf (c.entries));
        // `told` grows across the cases, so each one is judged against the count it started from.
        const auto before = host.told.size();
        EXPECT_DOUBLE_EQ (apply (c.lufs), c.makeup) << c.entries;
        auto limiter = entry (*chain, c.written);
        EXPECT_DOUBLE_EQ ((double) limiter["pre_limiter_lufs_i"], c.lufs) << c.entries;
        EXPECT_EQ (limiter.hasProperty ("makeup_db"), c.hasMakeup) << c.entries;
        if (c.hasMakeup)
            EXPECT_DOUBLE_EQ ((double) limiter["makeup_db"], c.makeup) << c.entries;
        if (c.written == 2)
            EXPECT_FALSE (entry (*chain, 0).hasProperty ("pre_limiter_lufs_i")) << "only the later limiter";

        // The loudness line comes last of what the brain is told.
        auto queued = host.told;
        ASSERT_GE (queued.size(), before + 1) << c.entries;
        // The figure is sent with two decimals, so -20 goes out as -20.00.
        EXPECT_EQ (queued[queued.size() - 1], "/api/set_master_loudness?pre_limiter_lufs_i=" + juce::String (c.lufs, 2));
    }

    EXPECT_TRUE (host.told.contains ("/api/set_master_loudness?pre_limiter_lufs_i=-20.00"));
    EXPECT_TRUE (session->brain().queued().contains ("/api/set_master_loudness?pre_limiter_lufs_i=-20.00"))
        << "the session queues what it tells the brain";

    // Not measured: nothing changes, nothing is queued.
    chain->setChain (chainOf ("{\"type\":\"limiter\",\"target_lufs_i\":-14}"));
    const auto before = host.told.size();
    // A value this near the -100 of a file too short to measure counts as no measurement, and so
    // does NaN on the next line. Both return 0 and leave the fresh chain untouched.
    EXPECT_EQ (apply (-99.5), 0.0);
    EXPECT_EQ (apply (std::nan ("")), 0.0);
    EXPECT_FALSE (entry (*chain, 0).hasProperty ("pre_limiter_lufs_i"));
    EXPECT_EQ (host.told.size(), before);
}

TEST_F (CoreLoudnessWriteBack, TheMeasurementIsSavedWithTheEdit)
{
    {
        auto* chain = masterChain();
        ASSERT_NE (chain, nullptr);
        chain->setChain (chainOf ("{\"type\":\"limiter\",\"target_lufs_i\":-14}"));
        EXPECT_DOUBLE_EQ (apply (-20.0), 6.0);
    }

    // The chain found above belongs to the edit that is closed here, so its pointer stays in the
    // inner scope and the chain is looked up again.
    reopen();
    auto* chain = masterChain();
    ASSERT_NE (chain, nullptr);
    // masterChain() would insert a new chain if the saved one were gone, so a non-null pointer
    // proves little; the stored values are what show that the measurement was saved.
    auto limiter = entry (*chain, 0);
    EXPECT_DOUBLE_EQ ((double) limiter["pre_limiter_lufs_i"], -20.0);
    EXPECT_DOUBLE_EQ ((double) limiter["makeup_db"], 6.0);
}
