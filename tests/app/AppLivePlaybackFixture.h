#pragma once

// The live-playback fixture: a session window playing into the fake device, edits made
// through the command interpreter while it plays, and the blocks the device pulls after
// each edit compared with the offline render of the same edit at the same positions.

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "tests/app/AppArrangeClipShown.h"
#include "tests/support/AudioCompare.h"
#include "daw/session/DawRouting.h"
#include "daw/session/DawTurnState.h"
#include "daw/transport/NoOutputNotice.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/graph/EditRenderGraph.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/StandInRecord.h"

#include <cmath>

namespace te = tracktion::engine;

namespace app_live_playback_detail
{
    constexpr double lpRate = 48000.0;
    constexpr int lpBlock = 512;
    /** One step of 24-bit audio: what two renders of one edit may differ by. */
    constexpr float lpOneLsb = 1.0f / 8388608.0f;
    /** -90 dB: for instruments, whose voices a live rebuild may start at other moments. */
    constexpr float lpInstrumentTolerance = 3.1623e-5f;

    inline float lpLargestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return qtest::audio::largestDifference (a, b);
    }
}

using namespace app_live_playback_detail;

class AppLivePlayback : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
    std::unique_ptr<DawComponent> w;
    qtest::FakeAudioIODevice* fake = nullptr;
    juce::File tone, otherTone;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        // The device is driven by the test: the timer's stall watch would reopen it.
        w->stopSessionTimer();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000)) << "the posted load settling";

        fake = openFake();
        ASSERT_NE (fake, nullptr);

        auto& e = edit();
        while (! te::getAudioTracks (e).isEmpty())
            e.deleteTrack (te::getAudioTracks (e).getFirst());
        w->pruneChainNodes();

        tone = home().getChildFile ("tone.wav");
        otherTone = home().getChildFile ("noise.wav");
        ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (330.0, 0.25f, 30.0, lpRate), lpRate));
        ASSERT_TRUE (qtest::audio::write (otherTone, qtest::audio::noise (0.2f, 30.0, lpRate), lpRate));
    }

    void TearDown() override
    {
        dawsession::agentTurnActiveFlag() = false;
        if (w != nullptr)
        {
            edit().getTransport().stop (false, true);
            w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
        }
        w.reset();
        noAutoBrain.reset();
        noBrain.reset();
        TempHomeTest::TearDown();
    }

    /** A fresh fake device, outputs only, at the tests' rate and block size. */
    qtest::FakeAudioIODevice* openFake()
    {
        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = lpRate;
        o.blockSize = lpBlock;
        o.numInputChannels = 0;
        return qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
    }

    te::Edit& edit()                            { return *w->getEdit(); }
    te::TransportControl& transport()           { return edit().getTransport(); }
    te::EditPlaybackContext* context()          { return transport().getCurrentPlaybackContext(); }

    juce::var run (const juce::String& key, const juce::String& argsJson = "{}")
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (argsJson));
    }

    void runOk (const juce::String& key, const juce::String& argsJson)
    {
        const auto reply = run (key, argsJson);
        ASSERT_TRUE ((bool) reply["ok"]) << key << " " << argsJson << ": " << juce::JSON::toString (reply, true);
    }

    /** Lets the message thread make what the edits asked for (the rebuild among it). */
    void settle()
    {
        qtest::pumpUntil ([this] { auto* c = context(); return c != nullptr && ! c->isRestartPending(); }, 5000);
    }

    int builds()                                { return context() != nullptr ? context()->getNumGraphBuilds() : -1; }

    /** Plays from a position (seconds) with the context the window made. */
    void playFrom (double seconds)
    {
        transport().ensureContextAllocated();
        transport().setPosition (te::TimePosition::fromSeconds (seconds));
        transport().play (false);
        settle();
        fake->processBlock();
    }

    juce::int64 heardPosition()                 { return context()->getPlayHead().getPosition(); }

    /** Pulls blocks from the device for about numSamples samples: both outputs. */
    juce::AudioBuffer<float> pull (int numSamples)
    {
        const int numBlocks = (numSamples + lpBlock - 1) / lpBlock;
        juce::AudioBuffer<float> out (2, numBlocks * lpBlock);

        for (int b = 0; b < numBlocks; ++b)
        {
            fake->processBlock (lpBlock);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * lpBlock, fake->getOutputBuffer(), ch, 0, lpBlock);
        }

        return out;
    }

    /** The offline render of the edit as it is now, [from, from + numSamples) of the
        timeline, rendered from the start in the device's blocks. Playback stops for it (a
        render has the edit's plug-ins to itself) and carries on from where it was after. */
    juce::AudioBuffer<float> renderOffline (juce::int64 from, int numSamples)
    {
        const auto resumeAt = transport().getPosition();
        transport().stop (false, false);
        transport().freePlaybackContext();

        juce::AudioBuffer<float> segment (2, numSamples);
        {
            te::EditRenderGraph::Options o;
            o.sampleRate = lpRate;
            o.maxBlockSize = lpBlock;
            o.isRendering = true;
            auto g = te::EditRenderGraph::build (edit(), o);
            const auto latency = g->getLatencySamples();
            const auto end = from + numSamples + latency;
            juce::AudioBuffer<float> all (2, (int) end);

            for (juce::int64 pos = 0; pos < end; pos += lpBlock)
                g->process (pos, (int) std::min<juce::int64> (lpBlock, end - pos), all, (int) pos);

            for (int ch = 0; ch < 2; ++ch)
                segment.copyFrom (ch, 0, all, ch, (int) (from + latency), numSamples);
        }

        playFrom (resumeAt.inSeconds());
        return segment;
    }

    /** After an edit made while playing: the blocks from the next beat on (a note that
        starts there starts after the edit) against the render. An instrument's tolerance
        waits a further beat: the release of a note started before the edit may differ. */
    void expectHeardAsRendered (const juce::String& what, float tolerance = lpOneLsb, int numSamples = 12288)
    {
        settle();
        fake->processBlock();   // the block that takes the graph

        const auto beat = (juce::int64) (lpRate / 2.0);   // 120 bpm
        const auto nextBeat = (heardPosition() / beat + (tolerance > lpOneLsb ? 2 : 1)) * beat;
        while (heardPosition() < nextBeat)
            fake->processBlock();

        const auto from = heardPosition();
        const auto heard = pull (numSamples);
        const auto rendered = renderOffline (from, heard.getNumSamples());

        EXPECT_GT (qtest::audio::peak (rendered) + qtest::audio::peak (heard), 0.0f) << what << ": both silent proves nothing";
        EXPECT_LE (lpLargestDifference (heard, rendered), tolerance)
            << what << ": heard peak " << qtest::audio::peak (heard) << ", rendered peak " << qtest::audio::peak (rendered);
    }

    void addAudioTrack (const juce::String& name)
    {
        runOk ("track.add_blank", R"({"name": ")" + name + R"("})");
    }

    /** Tracks A (the tone) and B (the noise), each with its clip from the start. */
    void addTwoPlayingTracks()
    {
    addAudioTrack ("A");
    addAudioTrack ("B");
    runOk ("clip.add", R"({"track": "A", "path": ")" + path (tone) + R"(", "start_s": 0})");
    runOk ("clip.add", R"({"track": "B", "path": ")" + path (otherTone) + R"(", "start_s": 0})");
    }

    /** A MIDI track without an instrument, with a clip of a note on every beat for 8 s. */
    void addMidiTrackWithNotes (const juce::String& name)
    {
        runOk ("track.add_midi", R"({"name": ")" + name + R"(", "instrument": "none"})");
        runOk ("midi.add_clip", R"({"track": ")" + name + R"(", "start_s": 0, "length_s": 8})");

        juce::String notes;
        for (int beat = 0; beat < 16; ++beat)
            notes << (beat > 0 ? "," : "") << R"({"pitch": )" << (60 + (beat % 4) * 3) << R"(, "start_beat": )" << beat
                  << R"(, "length_beats": 0.25, "velocity": 100})";

        runOk ("midi.add_notes", R"({"track": ")" + name + R"(", "clip": 0, "notes": [)" + notes + "]}");
    }

    juce::String path (const juce::File& f)     { return f.getFullPathName().replace ("\\", "\\\\"); }
};
