#include <algorithm>
#include "engine/io/RecordingThumbnailManager.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/Engine.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

namespace thumbnail_tests
{
    /** Counts the change messages of a broadcaster. */
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++count; }
        int count = 0;
    };

    // Thumbnails keep their levels as 8-bit steps of full scale, and a point's maximum is
    // always a step above its minimum (silence reads as 0 .. one step).
    constexpr float levelStep = 1.0f / 127.0f;
}


class EngineThumbnail : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelEngineTests");
    }

    void TearDown() override
    {
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    juce::File writeFile (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        auto f = home().getChildFile (name);
        EXPECT_TRUE (qtest::audio::write (f, audio, 44100.0, 16));
        return f;
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineThumbnail, PeaksOfAFileArriveInTheBackgroundAndMatchTheAudio)
{
    struct Case { const char* name; juce::AudioBuffer<float> audio; float peak; };
    const std::vector<Case> cases {
        { "sine at half scale", qtest::audio::sine (441.0, 0.5f, 1.0, 44100.0), 0.5f },
        { "quiet sine", qtest::audio::sine (441.0, 0.125f, 1.0, 44100.0), 0.125f },
        { "silence", qtest::audio::silence (1.0, 44100.0), 0.0f },
    };

    int index = 0;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = writeFile ("tone" + juce::String (index++) + ".wav", c.audio);
        const float expectedPeak = qtest::audio::peak (c.audio);   // the audio's own peak, independently
        ASSERT_NEAR (expectedPeak, c.peak, 1.0e-3f);

        juce::Component view;
        thumbnail_tests::ChangeCounter changes;
        te::SmartThumbnail thumb (*engine, te::AudioFile (file), view, nullptr);
        thumb.addChangeListener (&changes);

        // The peaks load on a background thread; the view is told on the message thread.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return thumb.isFullyLoaded() && changes.count > 0; }, 10000));
        EXPECT_TRUE (thumb.hasFinishedLoading());
        EXPECT_EQ (thumb.getNumChannels(), 2);
        // Read in whole points of 256 samples.
        EXPECT_GE (thumb.getNumSamplesFinished(), 44100 - 256);
        EXPECT_NEAR (thumb.getTotalLength(), 1.0, 256.0 / 44100.0);
        EXPECT_NEAR (thumb.getApproximatePeak(), expectedPeak, thumbnail_tests::levelStep);

        // Any stretch longer than a cycle (10 ms) holds the whole swing.
        float lo = 1.0f, hi = -1.0f;
        thumb.getApproximateMinMax (0.25, 0.5, 1, lo, hi);
        EXPECT_NEAR (hi, expectedPeak, thumbnail_tests::levelStep);
        EXPECT_NEAR (lo, -expectedPeak, thumbnail_tests::levelStep);
        thumb.removeChangeListener (&changes);
    }
}

TEST_F (EngineThumbnail, ASecondViewOfAFileIsReadyAtOnceAndARewrittenFileIsReadAgain)
{
    auto file = writeFile ("loop.wav", qtest::audio::sine (441.0, 0.5f, 0.5, 44100.0));

    auto view = std::make_unique<juce::Component>();
    {
        te::SmartThumbnail first (*engine, te::AudioFile (file), *view, nullptr);
        view.reset();   // the view may go first: nothing is painted then
        ASSERT_TRUE (qtest::pumpUntil ([&] { return first.isFullyLoaded(); }, 10000));
    }

    juce::Component other;
    te::SmartThumbnail second (*engine, te::AudioFile (file), other, nullptr);
    EXPECT_TRUE (second.isFullyLoaded());   // from the engine's cache, without reading
    EXPECT_NEAR (second.getApproximatePeak(), 0.5f, thumbnail_tests::levelStep);
    EXPECT_FALSE (second.isOutOfDate());

    // The file is written again (silence) later: the thumbnail knows, and reads it anew.
    writeFile ("loop.wav", qtest::audio::silence (0.5, 44100.0));
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0));
    EXPECT_TRUE (second.isOutOfDate());

    second.setNewFile (te::AudioFile (file));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return second.isFullyLoaded(); }, 10000));
    EXPECT_NEAR (second.getApproximatePeak(), 0.0f, thumbnail_tests::levelStep);
    EXPECT_FALSE (second.isOutOfDate());
}

TEST_F (EngineThumbnail, OnlyAThumbnailStillBeingReadTellsItsListenersAfterItIsMade)
{
    auto cached = writeFile ("cached.wav", qtest::audio::sine (441.0, 0.5f, 0.5, 44100.0));
    {
        juce::Component view;
        te::SmartThumbnail first (*engine, te::AudioFile (cached), view, nullptr);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return first.isFullyLoaded(); }, 10000));
    }

    struct Case { const char* name; juce::File file; bool told; };
    const std::vector<Case> cases {
        // Peaks from the cache are whole at once: nothing happens later, so nobody hears of it
        // and no message waits in the queue for it (a view of thousands of clips makes one each).
        { "peaks in the cache", cached, false },
        { "a file never read", writeFile ("fresh.wav", qtest::audio::sine (441.0, 0.25f, 1.0, 44100.0)), true },
        // Read whole before the listener could hear it: told anyway, once it listens.
        { "a file shorter than one point", writeFile ("tiny.wav", qtest::audio::sine (441.0, 0.25f, 100.0 / 44100.0, 44100.0)), true },
        { "no file", {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component view;
        std::vector<std::unique_ptr<te::SmartThumbnail>> thumbs;
        std::vector<std::unique_ptr<thumbnail_tests::ChangeCounter>> heard;

        // The first view of a file is the one that reads it; later views may find it cached.
        for (int i = 0; i < (c.told ? 1 : 50); ++i)
        {
            thumbs.push_back (std::make_unique<te::SmartThumbnail> (*engine, c.file == juce::File() ? te::AudioFile() : te::AudioFile (c.file), view, nullptr));
            heard.push_back (std::make_unique<thumbnail_tests::ChangeCounter>());
            thumbs.back()->addChangeListener (heard.back().get());
        }

        if (c.told)
        {
            ASSERT_TRUE (qtest::pumpUntil ([&] {
                return std::all_of (heard.begin(), heard.end(), [] (auto& h) { return h->count > 0; });
            }, 10000));
        }
        else
        {
            EXPECT_TRUE (std::all_of (thumbs.begin(), thumbs.end(), [] (auto& t) { return t->isFullyLoaded(); }));

            // Messages arrive in the order they were posted: anything the thumbnails had queued
            // is delivered before this one.
            bool arrived = false;
            juce::MessageManager::callAsync ([&arrived] { arrived = true; });
            ASSERT_TRUE (qtest::pumpUntil ([&] { return arrived; }, 10000));

            for (auto& h : heard)
                EXPECT_EQ (h->count, 0);

            EXPECT_NEAR (thumbs.front()->getApproximatePeak(), 0.5f, thumbnail_tests::levelStep);
        }

        for (size_t i = 0; i < thumbs.size(); ++i)
            thumbs[i]->removeChangeListener (heard[i].get());
    }
}

TEST_F (EngineThumbnail, RecordingThumbnailGrowsWithTheBlocksFedToIt)
{
    auto& manager = engine->getRecordingThumbnailManager();
    auto file = home().getChildFile ("take_1.wav");

    auto thumbnail = manager.getThumbnailFor (file);
    ASSERT_NE (thumbnail, nullptr);
    EXPECT_EQ (manager.getThumbnailFor (file), thumbnail);   // found by file, not made twice
    EXPECT_EQ (manager.findThumbnailFor (home().getChildFile ("other.wav")), nullptr);
    ASSERT_NE (thumbnail->thumb, nullptr);

    thumbnail->punchInTime = te::TimePosition::fromSeconds (2.0);
    thumbnail->reset (2, 44100.0);

    // Half a second of a quarter-scale sine, then half a second of silence, in blocks of
    // 512 as a recorder writes them.
    auto feed = [&] (const juce::AudioBuffer<float>& audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += 512)
            thumbnail->addBlock (audio, start, std::min (512, audio.getNumSamples() - start));
    };

    feed (qtest::audio::sine (441.0, 0.25f, 0.5, 44100.0));
    EXPECT_EQ (thumbnail->nextSampleNum.load(), 22050);
    // Whole points of 256 samples: 22050 samples make 87 points.
    EXPECT_NEAR (thumbnail->thumb->getTotalLength(), 87 * 256 / 44100.0, 1.0e-9);
    EXPECT_NEAR (thumbnail->thumb->getApproximatePeak(), 0.25f, thumbnail_tests::levelStep);

    feed (qtest::audio::silence (0.5, 44100.0));
    EXPECT_EQ (thumbnail->nextSampleNum.load(), 44100);

    float lo = 1.0f, hi = -1.0f;
    thumbnail->thumb->getApproximateMinMax (0.1, 0.4, 0, lo, hi);
    EXPECT_NEAR (hi, 0.25f, thumbnail_tests::levelStep);
    EXPECT_NEAR (lo, -0.25f, thumbnail_tests::levelStep);
    thumbnail->thumb->getApproximateMinMax (0.6, 0.9, 0, lo, hi);
    EXPECT_NEAR (hi, 0.0f, thumbnail_tests::levelStep);
    EXPECT_NEAR (lo, 0.0f, thumbnail_tests::levelStep);

    // A new take on the same file starts empty.
    thumbnail->reset (1, 44100.0);
    EXPECT_EQ (thumbnail->nextSampleNum.load(), 0);
    EXPECT_EQ (thumbnail->thumb->getNumSamplesFinished(), 0);

    // Once nobody holds it, it is gone.
    thumbnail = nullptr;
    EXPECT_EQ (manager.findThumbnailFor (file), nullptr);
}
