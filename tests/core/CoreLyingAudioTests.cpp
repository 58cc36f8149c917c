// Audio files whose headers lie (a length past the file's end, a rate the engine does not
// play, no channels, a header cut short), read by the engine of a session with no window: a
// file is as long as the frames it holds, and one the engine cannot play is refused with the
// reason. The doors the files come by are window tests (tests/app/AppLyingAudioTests.cpp).
#include "engine/model/clips/AudioFile.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LyingWav.h"

#include <cmath>

namespace core_lying_audio_tests
{
    class CoreLyingAudio : public qtest::SessionTest {};
}

using namespace core_lying_audio_tests;

TEST_F (CoreLyingAudio, TheEngineTakesAFileForWhatItHoldsNotWhatItsHeaderSays)
{
    for (const auto& c : qtest::lyingCases())
    {
        const auto file = qtest::writeLyingCase (c, folderInHome ("lies"));
        const tracktion::engine::AudioFile audio (file);

        if (c.seconds > 0.0)
        {
            EXPECT_TRUE (audio.isValid()) << c.name << ": " << audio.getProblem();
            EXPECT_NEAR (audio.getLength(), c.seconds, 1.0e-9) << c.name;
            EXPECT_EQ (audio.getLengthInSamples(), (juce::int64) std::llround (c.seconds * qtest::lyingRate)) << c.name;
        }
        else
        {
            EXPECT_FALSE (audio.isValid()) << c.name;
            EXPECT_EQ (audio.getLength(), 0.0) << c.name;
            EXPECT_EQ (audio.getProblem(), c.problem) << c.name;
        }
    }
}
