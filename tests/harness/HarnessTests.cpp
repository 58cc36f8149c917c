/*
 * Checks the test program itself and the helpers other tests lean on. One test walks the suites
 * registered with GoogleTest in this binary; the rest drive the message pump, the audio generator
 * with its file round trip, and the child process runner. Each test makes its own data and
 * compares it with what comes back, so none needs another to run first.
 */
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <csignal>

// Every test must belong to an area, or ctest (which discovers tests per area) never
// runs it.
TEST (HarnessAreas, EveryTestSuiteNamesItsArea)
{
    auto prefixes = juce::StringArray::fromTokens (QUORVEL_TEST_AREA_PREFIXES, ",", "");
    auto* unit = ::testing::UnitTest::GetInstance();

    for (int i = 0; i < unit->total_test_suite_count(); ++i)
    {
        juce::String suite (unit->GetTestSuite (i)->name());
        bool found = false;
        // A prefix match is enough, so an empty entry in the list would match every suite.
        for (auto& p : prefixes)
            found = found || suite.startsWith (p);
        EXPECT_TRUE (found) << "test suite " << suite << " does not start with an area name";
    }
}

TEST (HarnessMessageLoop, PostedWorkRunsWhileWaiting)
{
    int value = 0;
    std::thread worker ([&] { juce::MessageManager::callAsync ([&] { value = 42; }); });
    // The callback writes to a local by reference, so this waits until it has run before the test
    // goes on.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return value == 42; }, 10000));
    worker.join();

    // A condition that never holds must end in false after the timeout, not in a hang.
    EXPECT_FALSE (qtest::pumpUntil ([] { return false; }, 20));
}

class HarnessAudioFiles : public qtest::TempHomeTest {};

TEST_F (HarnessAudioFiles, GeneratedSignalsSurviveEveryFormat)
{
    struct Case { qtest::audio::Format format; const char* ext; int bits; double rate; int channels; float tolerance; };
    // The tolerance follows the sample width: at 16 bits one step is 1/32768, so 1/16384 allows
    // two.
    const Case cases[] = {
        { qtest::audio::Format::wav,  "wav",  16, 44100.0, 1, 1.0f / 16384.0f },
        { qtest::audio::Format::wav,  "wav",  32, 96000.0, 2, 1.0e-6f },
        { qtest::audio::Format::aiff, "aiff", 24, 48000.0, 2, 1.0e-5f },
        { qtest::audio::Format::flac, "flac", 24, 22050.0, 3, 1.0e-5f },
    };

    for (auto& c : cases)
    {
        auto source = qtest::audio::sine (440.0, 0.5f, 0.25, c.rate, c.channels);
        auto file = home().getChildFile (juce::String ("tone.") + c.ext);
        ASSERT_TRUE (qtest::audio::write (file, source, c.rate, c.bits, c.format)) << c.ext;

        double rate = 0;
        auto back = qtest::audio::read (file, &rate);
        ASSERT_EQ (back.getNumChannels(), c.channels) << c.ext;
        ASSERT_EQ (back.getNumSamples(), source.getNumSamples()) << c.ext;
        EXPECT_EQ (rate, c.rate);

        float worst = 0;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (back.getSample (ch, i) - source.getSample (ch, i)));
        EXPECT_LT (worst, c.tolerance) << c.ext << " " << c.bits;
    }

    auto click = qtest::audio::clicks ({ 0, 100, 4799 }, 0.75f, 4800, 1);
    EXPECT_EQ (click.getSample (0, 100), 0.75f);
    EXPECT_EQ (click.getSample (0, 101), 0.0f);
    // Three samples of 0.75 among 4800: sqrt (1.6875 / 4800) = 0.01875.
    EXPECT_FLOAT_EQ (qtest::audio::rms (click), std::sqrt (3 * 0.75f * 0.75f / 4800.0f));
}

TEST (HarnessChildRun, CapturesOutputExitCodeAndSignals)
{
    // The child's shell expands QV, so "-env" in the output shows that the variable reached it.
    auto r = qtest::ChildRun::run ("/bin/sh", { "-c", "printf out; printf err >&2; printf %s \"$QV\"; exit 3" },
                                   { { "QV", std::string ("-env") } });
    EXPECT_EQ (r.out, "out-env");
    EXPECT_EQ (r.err, "err");
    EXPECT_EQ (r.exitCode, 3);

    qtest::ChildRun child;
    // With exec, sleep takes over the shell's process, so the signal reaches sleep itself and
    // leaves no orphan.
    ASSERT_TRUE (child.start ("/bin/sh", { "-c", "echo ready; exec sleep 30" }));
    ASSERT_TRUE (child.waitForOutput ("ready", 5000));
    EXPECT_TRUE (child.signal (SIGTERM));
    auto ended = child.wait (5000);
    EXPECT_FALSE (ended.timedOut);
    EXPECT_EQ (ended.termSignal, SIGTERM);
}
