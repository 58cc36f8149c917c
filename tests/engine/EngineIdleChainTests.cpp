#include "EngineTransportSupport.h"
#include "FourOscTestSupport.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/FourOscPlugin.h"

#include <functional>

namespace te = tracktion::engine;

// A chain whose input has been silent for longer than its tails sleeps in playback; what is
// heard stays what an offline render of the edit gives (which never sleeps).
namespace idle_chain_test
{
    /** An instrument silent for the first second a note is held, then sounding a constant
        level of velocity / 127 until it ends: counted in the samples it was run for. */
    struct LateSwellSynth : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestLateSwellSynth";
        explicit LateSwellSynth (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Late Swell Synth"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        bool isSynth() override                    { return true; }
        bool takesMidiInput() override             { return true; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            int i = 0;
            const auto silentFor = (juce::int64) getSampleRate();
            auto playTo = [&] (int end)
            {
                for (; i < end; ++i, held > 0 ? ++heldFor : heldFor = 0)
                    if (held > 0 && heldFor >= silentFor)
                        for (int ch = 0; ch < 2; ++ch)
                            rc.destBuffer->addSample (ch, rc.bufferStartSample + i, level);
            };

            if (auto* midi = rc.bufferForMidiMessages)
                for (auto& m : *midi)
                {
                    playTo (juce::jlimit (0, rc.bufferNumSamples, (int) std::llround (m.timeSeconds * getSampleRate())));
                    if (m.message.isNoteOn())       { ++held; level = m.message.getVelocity() / 127.0f; }
                    else if (m.message.isNoteOff()) held = std::max (0, held - 1);
                }

            playTo (rc.bufferNumSamples);
        }

        int held = 0;
        juce::int64 heldFor = 0;
        float level = 0.0f;
    };
}

class EngineIdleChain : public EngineTransportTest
{
protected:
    void SetUp() override
    {
        EngineTransportTest::SetUp();
        engine->getPluginManager().createBuiltInType<idle_chain_test::LateSwellSynth>();
    }

    static constexpr float silence = tracktion::engine::constants::idleSilenceLevel;

    /** The synth on the first track: a plain sine from phase 0, no attack, a short release. */
    tracktion::engine::FourOscPlugin& addSynth()
    {
        auto* synth = dynamic_cast<te::FourOscPlugin*> (track().pluginList.insertPlugin (fourosc_test::creationState(), 0).get());
        EXPECT_NE (synth, nullptr);
        synth->ampAnalogValue = false;
        synth->state.setProperty ("phaseReset", true, nullptr);
        synth->oscParams[0]->waveShapeValue = 1;
        synth->ampAttack->setParameter (0.0f, juce::sendNotificationSync);
        synth->ampRelease->setParameter (0.01f, juce::sendNotificationSync);
        return *synth;
    }

    /** A note of a quarter beat at each time (s), in one clip from the edit's start. */
    void addNotes (std::initializer_list<double> seconds, double clipSeconds)
    {
        auto clip = track().insertMIDIClip ("notes", { te::TimePosition(), te::TimePosition::fromSeconds (clipSeconds) });
        for (auto s : seconds)
            clip->getSequence().addNote (69, te::BeatPosition::fromBeats (s * 2.0), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
    }

    struct Played
    {
        juce::AudioBuffer<float> out;
        int firstAsleep = -1;          // the first sample of the first block some chain slept through
        std::vector<bool> asleepBefore; // per block: whether some chain was asleep at its end
    };

    /** Plays from the start and pulls numSamples in device blocks, noting the sleeping chains. */
    Played play (int numSamples)
    {
        transport().play (false);
        Played p { juce::AudioBuffer<float> (2, numSamples) };

        for (int done = 0; done < numSamples; done += deviceBlock)
        {
            const int n = std::min (deviceBlock, numSamples - done);
            auto block = run (n, n);
            for (int ch = 0; ch < 2; ++ch)
                p.out.copyFrom (ch, done, block, ch, 0, n);

            const bool asleep = context().getNumChainsAsleep() > 0;
            p.asleepBefore.push_back (asleep);
            if (asleep && p.firstAsleep < 0)
                p.firstAsleep = done + n;   // the block it fell asleep at was still processed
        }

        return p;
    }

    static float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
    {
        float d = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < to; ++i)
                d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return d;
    }

    static int lastAbove (const juce::AudioBuffer<float>& b, float level)
    {
        for (int i = b.getNumSamples(); --i >= 0;)
            if (std::abs (b.getSample (0, i)) > level || std::abs (b.getSample (1, i)) > level)
                return i;
        return -1;
    }
};

TEST_F (EngineIdleChain, AReverbsTailRingsOutWholeBeforeItsChainSleeps)
{
    auto& synth = addSynth();
    synth.reverbOnValue = true;
    addNotes ({ 0.0 }, 0.5);

    // The reverb glides its settings from where it was made to where they are set the first
    // time it plays, whichever graph that is in: a short render first, so that the render and
    // the playback, each from a reset synth, start alike.
    render_graph_test::render (*edit, deviceBlock, deviceBlock);
    synth.reset();
    constexpr int length = (int) (20 * transport_test::rate);
    const auto render = render_graph_test::render (*edit, length, deviceBlock);
    synth.reset();
    const int tailEnd = lastAbove (render, silence);
    ASSERT_GT (tailEnd, (int) (2.0 * transport_test::rate)) << "the reverb rings on seconds after the note";
    ASSERT_LT (tailEnd, length - (int) (5.0 * transport_test::rate));

    auto played = play (length);

    ASSERT_GE (played.firstAsleep, 0) << "the chains sleep once the tail has rung out";
    EXPECT_GT (played.firstAsleep, tailEnd) << "no chain sleeps before the tail is under the silence level";
    EXPECT_GE (played.firstAsleep, tailEnd + (int) (te::constants::idleQuietOutputSeconds * transport_test::rate) - deviceBlock)
        << "nor before the meters have had the silence through their longest window";
    EXPECT_EQ (maxDifference (played.out, render, 0, played.firstAsleep), 0.0f) << "heard as rendered until then";
    EXPECT_LE (maxDifference (played.out, render, 0, length), silence);
    EXPECT_EQ (played.out.getMagnitude (played.firstAsleep, length - played.firstAsleep), 0.0f);
    EXPECT_EQ (context().getNumChainsAsleep(), 2) << "the track's chain and the master's";
}

TEST_F (EngineIdleChain, ANoteReachingASleepingSynthIsHeardFromItsFirstSample)
{
    addSynth();
    constexpr double secondNote = 6.0;
    addNotes ({ 0.0, secondNote }, 7.0);

    constexpr int length = (int) (7 * transport_test::rate);
    const auto render = render_graph_test::render (*edit, length, deviceBlock);
    auto played = play (length);

    const int noteBlock = (int) (secondNote * transport_test::rate) / deviceBlock;
    ASSERT_GE (played.firstAsleep, 0);
    EXPECT_LT (played.firstAsleep, noteBlock * deviceBlock);
    EXPECT_TRUE (played.asleepBefore[(size_t) noteBlock - 1]) << "asleep when the note comes";
    EXPECT_FALSE (played.asleepBefore[(size_t) noteBlock]) << "the note's block is played";

    // The pulled blocks are the render's, and the second note starts on the render's sample.
    EXPECT_LE (maxDifference (played.out, render, 0, length), silence);
    const int from = noteBlock * deviceBlock;
    auto onset = [from] (const juce::AudioBuffer<float>& b)
    {
        for (int i = from; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > 1.0e-4f)
                return i;
        return -1;
    };
    EXPECT_GT (onset (render), from);
    EXPECT_EQ (onset (played.out), onset (render));
    EXPECT_EQ (maxDifference (played.out, render, onset (render) - 1, length), 0.0f);
}

TEST_F (EngineIdleChain, AParameterMoveWakesASleepingChain)
{
    auto& synth = addSynth();
    addNotes ({ 0.0 }, 0.5);
    transport().play (false);
    run ((int) (5.0 * transport_test::rate));
    ASSERT_EQ (context().getNumChainsAsleep(), 2);

    synth.ampRelease->setParameter (0.02f, juce::sendNotificationSync);
    run (deviceBlock);
    EXPECT_EQ (context().getNumChainsAsleep(), 1) << "the synth's chain wakes; the master's sleeps on";
    run ((int) (1.0 * transport_test::rate));
    EXPECT_EQ (context().getNumChainsAsleep(), 2);
}

TEST_F (EngineIdleChain, ANoteHeldThroughASilenceKeepsItsChainAwake)
{
    ASSERT_NE (render_graph_test::addPlugin (track(), idle_chain_test::LateSwellSynth::xmlTypeName, 0), nullptr);
    auto clip = track().insertMIDIClip ("held", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    clip->getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (5.0), 127, 0, nullptr);

    constexpr int length = (int) (4 * transport_test::rate);
    const auto render = render_graph_test::render (*edit, length, deviceBlock);
    const int sounds = (int) (1.25 * transport_test::rate);
    ASSERT_FLOAT_EQ (render.getSample (0, sounds + 1), 1.0f) << "the note sounds a second after it started";

    // The synth's chain stays awake while the note is held, though it gave silence for a
    // second, and sounds when the render does.
    auto played = play (length);
    EXPECT_EQ (maxDifference (played.out, render, 0, length), 0.0f);
    EXPECT_FLOAT_EQ (played.out.getSample (0, sounds + 1), 1.0f);
}

namespace idle_chain_test
{
    /** A wake-up of a playback graph whose every chain sleeps while the transport stands: how
        the edit is set up, and what reaches it. */
    struct Wake
    {
        const char* what;
        std::function<void (te::Edit&)> setUp;
        std::function<void (te::Edit&)> reach;
    };

    void playNote (te::Edit& edit, int trackIndex)
    {
        te::getAudioTracks (edit)[trackIndex]->injectLiveMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    }
}

TEST_F (EngineIdleChain, WhatReachesAGraphAsleepThroughoutIsHeardFromItsFirstSample)
{
    // A graph whose chains all sleep while the transport stands leaves its silent buffers as
    // they are and may give a block without running any chain. Whatever reaches it then is
    // heard as a graph that never slept hears it, a new one (chains start awake), from the
    // block it comes in and the sample it comes on.
    using idle_chain_test::Wake;
    using render_graph_test::GateSynth;
    auto synthOn = [] (te::Edit& e, int t) { ASSERT_NE (render_graph_test::addPlugin (*te::getAudioTracks (e)[t], GateSynth::xmlTypeName, 0), nullptr); };

    const Wake wakes[] = {
        { "a live note to a synth",
          [&] (te::Edit& e) { synthOn (e, 0); },
          [] (te::Edit& e) { idle_chain_test::playNote (e, 0); } },
        { "a live note to a synth on a track feeding another",
          [&] (te::Edit& e)
          {
              synthOn (e, 0);
              te::getAudioTracks (e)[0]->getOutput().setOutputToTrack (te::getAudioTracks (e)[1]);
          },
          [] (te::Edit& e) { idle_chain_test::playNote (e, 0); } },
        { "a live note to a synth whose send feeds a return",
          [&] (te::Edit& e)
          {
              synthOn (e, 0);
              auto* send = dynamic_cast<te::AuxSendPlugin*> (render_graph_test::addPlugin (*te::getAudioTracks (e)[0], "auxsend", 1));
              ASSERT_NE (send, nullptr);
              send->setBusNumber (1);
              send->setGainDb (-6.0f);
              dynamic_cast<te::AuxReturnPlugin*> (render_graph_test::addPlugin (*te::getAudioTracks (e)[1], "auxreturn", 0))->setBusNumber (1);
          },
          [] (te::Edit& e) { idle_chain_test::playNote (e, 0); } },
        { "a live note to a synth the master hears through a delay into line with a latency",
          [&] (te::Edit& e)
          {
              synthOn (e, 1);
              ASSERT_NE (render_graph_test::addPlugin (*te::getAudioTracks (e)[0], render_graph_test::LatencyPlugin::xmlTypeName, 0), nullptr);
          },
          [] (te::Edit& e) { idle_chain_test::playNote (e, 1); } },
        { "the transport starting on a clip",
          [this] (te::Edit&) { addRampClip(); },
          [] (te::Edit& e) { e.getTransport().play (false); } },
    };

    constexpr int blocksHeard = 8;

    for (const auto& wake : wakes)
    {
        SCOPED_TRACE (wake.what);
        juce::AudioBuffer<float> heard[2];

        for (bool asleepFirst : { false, true })
        {
            edit.reset();
            edit = render_graph_test::makeEdit (*engine, 2);
            wake.setUp (*edit);
            ASSERT_FALSE (HasFatalFailure());
            const int chains = (int) te::getAudioTracks (*edit).size() + 1;

            run (deviceBlock);
            ASSERT_EQ (context().getNumChainsAsleep(), 0) << "a new graph's chains start awake";

            if (asleepFirst)
            {
                for (int i = 0; i < (int) (10.0 * transport_test::rate) / deviceBlock && context().getNumChainsAsleep() < chains; ++i)
                    run (deviceBlock);
                ASSERT_EQ (context().getNumChainsAsleep(), chains) << "every chain sleeps while nothing sounds";
                run (4 * deviceBlock);
            }

            wake.reach (*edit);
            heard[asleepFirst ? 1 : 0] = run (blocksHeard * deviceBlock);
        }

        const auto& awake = heard[0];
        EXPECT_GT (awake.getMagnitude (0, deviceBlock), silence) << "heard in the block it comes in";
        EXPECT_EQ (maxDifference (heard[1], awake, 0, awake.getNumSamples()), 0.0f) << "heard as by a graph that never slept";
    }
}
