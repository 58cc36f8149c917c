// A take recorded onto a disk that fills mid-take: the recording stops at the last whole
// write, the take stays as a clip of a whole file, and the status line says the disk is
// full and how much the take keeps.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/io/GuardedAudioReader.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/AudioTakeRecorder.h"
#include "engine/recording/EditRecording.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/SteadyInput.h"

namespace app_recording_disk_full_tests
{
    namespace te = tracktion::engine;
    constexpr double rate = 48000.0;
}

using namespace app_recording_disk_full_tests;

class AppRecordingDiskFull : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<qtest::SmallFileSystem> disk;
    std::unique_ptr<DawComponent> w;
    qtest::FakeAudioIODevice* fake = nullptr;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        disk = std::make_unique<qtest::SmallFileSystem> (home().getChildFile ("Small disk"), "4m");
        ASSERT_TRUE (disk->mounted) << "the test needs the right to mount a tmpfs";

        const auto folder = disk->mountPoint.getChildFile ("Song");
        ASSERT_TRUE (folder.createDirectory());
        w = std::make_unique<DawComponent> (folder);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->getEdit() != nullptr; }, 5000));
        fake = qtest::openFakeStereoInputDevice (w->getEngine().getDeviceManager().deviceManager, rate);
        ASSERT_NE (fake, nullptr);
        w->getEdit()->getTransport().ensureContextAllocated (true);
        w->inputsOpened = true;
        w->getEdit()->ensureNumberOfAudioTracks (1);
        te::getAudioTracks (*w->getEdit())[0]->setName ("Audio 1");
    }

    void TearDown() override
    {
        if (w != nullptr && w->getEdit() != nullptr)
            w->getEdit()->getTransport().stop (true, false);
        w.reset();
        disk.reset();
        TempHomeTest::TearDown();
    }

    juce::var run (const char* key, const juce::String& args = "{}")
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
    }

    /** Runs the device for a while with a steady input, and lets the take's writer catch up. */
    void feed (double seconds)
    {
        qtest::runWithSteadyInput (*fake, seconds, rate);

        auto& transport = w->getEdit()->getTransport();
        qtest::pumpUntil ([&]
        {
            auto* recording = transport.getCurrentRecording();
            return recording == nullptr || recording->getAudioRecorder (0).getFifo().peekNumSamples() == 0;
        }, 5000);
    }
};

TEST_F (AppRecordingDiskFull, ATakeOnADiskThatFillsStopsKeepsItsWholeWritesAndSaysSo)
{
    auto& transport = w->getEdit()->getTransport();
    auto& track = *te::getAudioTracks (*w->getEdit())[0];
    ASSERT_TRUE ((bool) run ("record.arm", R"({"track":"Audio 1"})")["armed"]);

    // Room for a second or so of the take once the project is on the disk.
    ASSERT_TRUE (disk->fill (400 * 1024));
    ASSERT_TRUE ((bool) run ("transport.record")["recording"]);

    double fed = 0.0;
    while (transport.isRecording() && fed < 25.0)
    {
        feed (0.25);
        fed += 0.25;
    }

    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! transport.isRecording(); }, 5000)) << "the recording stopped by itself";
    EXPECT_LT (fed, 10.0) << "it stopped when the disk filled, not at the end of what was played";

    // The take is a clip of a whole file: its header counts what it holds, to the file's end.
    ASSERT_EQ (track.getNumClips(), 1);
    auto* clip = dynamic_cast<te::WaveAudioClip*> (track.getClips()[0]);
    ASSERT_NE (clip, nullptr);
    const auto file = clip->getOriginalFile();
    ASSERT_TRUE (file.existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto frames = reader->lengthInSamples;
    EXPECT_GT (frames, (juce::int64) (0.3 * rate));
    EXPECT_LT ((double) frames / rate, fed);
    EXPECT_EQ (te::GuardedAudioReader::framesInFile (file), frames) << "the header claims what the file holds";

    juce::MemoryBlock header;
    {
        std::unique_ptr<juce::AudioFormatWriter> empty (wav.createWriterFor (new juce::MemoryOutputStream (header, false), rate,
                                                                             reader->numChannels, (int) reader->bitsPerSample, {}, 0));
    }
    EXPECT_EQ (file.getSize(), (juce::int64) header.getSize() + frames * reader->numChannels * (reader->bitsPerSample / 8))
        << "nothing past what the header counts";

    juce::AudioBuffer<float> kept (2, (int) frames);
    ASSERT_TRUE (reader->read (&kept, 0, (int) frames, 0, true, true));
    EXPECT_NEAR (kept.getSample (0, (int) frames - 1), 0.5f, 1.0e-3f) << "the last frame kept is what was heard";
    EXPECT_NEAR (clip->getEditTimeRange().getLength().inSeconds(), (double) frames / rate, 1.0e-6);

    // The status line says why the take stopped and how much it keeps.
    const auto keptText = "the take keeps the " + juce::String ((double) frames / rate, 2) + " s written before";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText.contains ("the disk is full"); }, 5000)) << w->statusText;
    EXPECT_TRUE (w->statusText.contains (keptText)) << w->statusText;
    EXPECT_TRUE (w->statusText.contains (file.getFileName())) << w->statusText;
}
