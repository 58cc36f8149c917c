#pragma once

#include "RenderGraphTestSupport.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/UIBehaviour.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/SourceFileReference.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/midi/MidiList.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/EditRecording.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/SmallFileSystem.h"
#include "engine/io/AudioFormats.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace engine_recording_test
{
    namespace te = tracktion::engine;

    constexpr double recRate = 48000.0;
    constexpr int recBlock = 512;

    /** What device input channel ch carries at device sample i (counted from the device's
        first block): distinct on every channel and sample, and exact in a float (a multiple
        of 2^-15), so a recorded file can be matched to the device sample it came from. */
    inline float heardSample (int channel, juce::int64 i)
    {
        const auto v = (float) ((i % 30011) + 1) / 32768.0f;
        return (channel % 2 == 0 ? v : -v) * (1.0f - 0.03125f * (float) (channel / 2));
    }

    /** The warnings the engine shows. */
    struct WarningsCapture : te::UIBehaviour
    {
        juce::StringArray* out = nullptr;
        void showWarningMessage (const juce::String& m) override  { out->add (m); }
    };

    using SmallFileSystem = qtest::SmallFileSystem;

    /** Reads a whole audio file. */
    inline juce::AudioBuffer<float> readFile (const juce::File& f, double* rate = nullptr, int* bits = nullptr)
    {
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        if (reader == nullptr)
            throw std::runtime_error ("cannot read " + f.getFullPathName().toStdString());
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, (int) reader->lengthInSamples, 0, true, true);
        if (rate != nullptr)
            *rate = reader->sampleRate;
        if (bits != nullptr)
            *bits = (int) reader->bitsPerSample;
        return b;
    }
}

/** An engine playing into a fake device with inputs (stereo inputs In 1/2, In 3/4 …), an
    edit saved in the temporary home (so its takes go to home/recordings), and helpers that
    play the device block by block with known input. */
class EngineRecordingTest : public qtest::TempHomeTest
{
protected:
    using Options = qtest::FakeAudioDeviceOptions;

    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        auto ui = std::make_unique<engine_recording_test::WarningsCapture>();
        ui->out = &warnings;
        engine = std::make_unique<tracktion::engine::Engine> (std::make_unique<tracktion::engine::PropertyStorage> ("QuorvelRecordingTests"),
                                                              std::move (ui), nullptr);
        render_graph_test::registerTestPlugins (*engine);
        openDevice ({});
        edit = render_graph_test::makeEdit (*engine, 2);
        auto editFile = home().getChildFile ("session.tracktionedit");
        edit->editFileRetriever = [editFile] { return editFile; };
        track (0).setName ("Audio 1");
        track (1).setName ("Audio 2");
        // Recording starts at once unless a test asks for a count-in.
        edit->setCountInMode (tracktion::engine::Edit::CountIn::none);
    }

    void TearDown() override
    {
        edit.reset();
        engine->getDeviceManager().deviceManager.closeAudioDevice();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    void openDevice (Options o, int numInputs = 4)
    {
        o.sampleRate = engine_recording_test::recRate;
        o.blockSize = engine_recording_test::recBlock;
        o.numInputChannels = numInputs;
        fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);
        deviceSample = 0;
    }

    tracktion::engine::DeviceManager& dm()              { return engine->getDeviceManager(); }
    tracktion::engine::TransportControl& transport()    { return edit->getTransport(); }
    tracktion::engine::AudioTrack& track (int i)        { return *tracktion::engine::getAudioTracks (*edit)[i]; }
    tracktion::engine::WaveInputDevice& wave (int i)    { return *dm().getWaveInDevice (i); }
    juce::File recordings()                             { return home().getChildFile ("recordings"); }

    tracktion::engine::InputDeviceInstance& instance (tracktion::engine::InputDevice& d)
    {
        auto* i = edit->getEditInputDevices().getInstanceForDevice (d);
        if (i == nullptr)
            throw std::runtime_error ("the edit has no instance of the device");
        return *i;
    }

    /** Arms a device into a track or slot, with live monitoring off (nothing feeds back). */
    void arm (tracktion::engine::InputDevice& d, tracktion::engine::EditItemID target)
    {
        d.setMonitorMode (tracktion::engine::InputDevice::MonitorMode::off);
        ASSERT_TRUE (instance (d).setTarget (target, false, nullptr).wasOk());
        instance (d).setRecordingEnabled (target, true);
    }

    /** Plays numSamples in device blocks; every input channel carries heardSample, unless a
        feed gives the input of each block. */
    void play (juce::int64 numSamples, int block = engine_recording_test::recBlock)
    {
        for (juce::int64 done = 0; done < numSamples; done += block)
        {
            const int n = (int) std::min<juce::int64> (block, numSamples - done);
            auto& in = fake->getInputBuffer();
            if (feed)
                feed (in, n);
            else
                for (int ch = 0; ch < in.getNumChannels(); ++ch)
                    for (int i = 0; i < n; ++i)
                        in.setSample (ch, i, engine_recording_test::heardSample (ch, deviceSample + i));
            fake->processBlock (n);
            if (afterBlock)
                afterBlock (fake->getOutputBuffer(), n);
            deviceSample += n;
        }
    }

    juce::int64 seconds (double s) const                { return (juce::int64) std::llround (s * engine_recording_test::recRate); }

    /** The clips of a track, in time order. */
    juce::Array<tracktion::engine::Clip*> clipsOf (tracktion::engine::AudioTrack& t)
    {
        auto clips = t.getClips();
        std::sort (clips.begin(), clips.end(), [] (auto* a, auto* b) { return a->getEditTimeRange().getStart() < b->getEditTimeRange().getStart(); });
        return clips;
    }

    juce::File sourceFileOf (tracktion::engine::Clip& c)
    {
        return tracktion::engine::SourceFileReference (*edit, c.state, tracktion::engine::IDs::source).getFile();
    }

    juce::StringArray warnings;
    std::unique_ptr<tracktion::engine::Engine> engine;
    qtest::FakeAudioIODevice* fake = nullptr;
    std::unique_ptr<tracktion::engine::Edit> edit;
    juce::int64 deviceSample = 0;
    std::function<void (juce::AudioBuffer<float>&, int)> feed;
    std::function<void (const juce::AudioBuffer<float>&, int)> afterBlock;
};
