/*
 * Renders small edits offline and compares the output with values worked out independently, often
 * sample by sample. A typical test writes a source file into the temporary home, builds an edit,
 * sets up tracks and plug-ins, renders, and holds the buffer against a formula; the MIDI tests
 * compare the messages that reached a recorder plug-in instead. Steady signals make gains readable
 * from one sample, while noise and clicks expose errors of timing. Other tests drive a graph or
 * its handover directly. The engine has to outlive the edits made from it.
 */
#include "RenderGraphTestSupport.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/graph/GraphHandover.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VCAPlugin.h"
#include "tests/support/GtestFixtures.h"

using namespace render_graph_test;

// Gives each test a temporary home and a fresh engine that knows the test plug-ins.
class EngineRenderGraph : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRenderGraph");
        registerTestPlugins (*engine);
    }

    void TearDown() override
    {
        // The engine goes before the base class clears up the home it was started in.
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    // Looks the track up by its place in the edit each time, so a test that moves tracks should
    // keep the pointers it fetched before.
    te::AudioTrack* track (te::Edit& e, int i)  { return te::getAudioTracks (e)[i]; }

    // Held by pointer so that TearDown can end it early and a test can put in an engine with its
    // own behaviour.
    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineRenderGraph, SineClipAtAnOffsetLandsOnTheExactSample)
{
    // 1 kHz sine of amplitude 0.5 in the file; the clip starts at 0.01 s (sample 480) and
    // plays from 0.002 s (sample 96) into the file, so output sample i is file sample i - 384.
    const double f = 1000.0;
    auto file = writeSource (home(), "sine", qtest::audio::sine (f, 0.5f, 0.5, rate));
    auto edit = makeEdit (*engine, 1);
    addClip (*track (*edit, 0), file, 0.01, 0.1, 0.002);

    // The clip ends at sample 480 + 4800 = 5280, so 6000 samples leave 720 to show the silence
    // after it.
    auto out = render (*edit, 6000);
    auto expected = [&] (int i) { return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * f * (i - 384) / rate); };

    EXPECT_EQ (out.getMagnitude (0, 480), 0.0f) << "nothing before the clip";
    EXPECT_LT (maxError (out, 0, 480, 5280, expected), 1.0e-5f);
    EXPECT_LT (maxError (out, 1, 480, 5280, expected), 1.0e-5f);
    EXPECT_EQ (out.getMagnitude (5280, 720), 0.0f) << "nothing after the clip's end at sample 5280";
}

TEST_F (EngineRenderGraph, SourcesAtAnotherRateAreResampled)
{
    // A 44.1 kHz file of a 500 Hz sine plays at 48 kHz as the same 500 Hz sine.
    auto file = writeSource (home(), "sine441", qtest::audio::sine (500.0, 0.5f, 0.5, 44100.0), 44100.0);
    auto edit = makeEdit (*engine, 1);
    addClip (*track (*edit, 0), file, 0.0, 0.4);

    auto out = render (*edit, 12000);
    // The formula uses the output rate, so timing is tested too: one sample of delay would give an
    // error of up to 0.033, far above the tolerance.
    auto expected = [] (int i) { return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * i / rate); };
    // Interpolation is not exact, hence a wider tolerance than for a source at the output rate.
    // The first 16 samples are left out.
    EXPECT_LT (maxError (out, 0, 16, 12000, expected), 2.0e-3f);
}

TEST_F (EngineRenderGraph, FadesFollowTheirCurveTypes)
{
    // The shape maps progress through the fade, from 0 to 1, to a gain. A fade-out uses the same
    // shape with the part that is left.
    struct Case { te::AudioFadeCurve::Type type; std::function<double (double)> shape; };
    const double pi = juce::MathConstants<double>::pi;
    const Case cases[] = {
        { te::AudioFadeCurve::linear,  [] (double p) { return p; } },
        { te::AudioFadeCurve::convex,  [pi] (double p) { return std::sin (p * pi / 2); } },
        { te::AudioFadeCurve::concave, [pi] (double p) { return 1.0 - std::cos (p * pi / 2); } },
        { te::AudioFadeCurve::sCurve,  [pi] (double p) { return 0.5 - 0.5 * std::cos (p * pi); } },
    };

    // A constant source makes each output sample half the fade gain at that point.
    auto file = writeSource (home(), "dc", dc (0.5f, 4800));

    for (auto& c : cases)
    {
        auto edit = makeEdit (*engine, 1);
        auto* clip = addClip (*track (*edit, 0), file, 0.0, 0.1);   // 4800 samples
        clip->setFadeIn (te::TimeDuration::fromSeconds (0.01));      // 480 samples
        clip->setFadeOut (te::TimeDuration::fromSeconds (0.02));     // 960 samples
        clip->setFadeInType (c.type);
        clip->setFadeOutType (c.type);

        auto out = render (*edit, 4800);
        // Fade in: sample i at i / 480 of the way; fade out: sample i with (4800 - 1 - i) / 960 left.
        EXPECT_LT (maxError (out, 0, 0, 480, [&] (int i) { return 0.5 * c.shape (i / 480.0); }), 1.0e-5f) << c.type;
        EXPECT_LT (maxError (out, 0, 480, 3840, [] (int) { return 0.5; }), 1.0e-6f) << c.type;
        // Sample 3840 has 959 / 960 of the fade left and sample 4799 has none, so the last sample
        // of the clip is silent.
        EXPECT_LT (maxError (out, 0, 3840, 4800, [&] (int i) { return 0.5 * c.shape ((4799 - i) / 960.0); }), 1.0e-5f) << c.type;
    }
}

TEST_F (EngineRenderGraph, LoopsRepeatSeamlesslyInSecondsAndBeatsAndReverse)
{
    // Noise differs from sample to sample, so a loop seam that is off by one sample shows up.
    auto source = qtest::audio::noise (0.5f, 1.0, rate, 2, 7);
    auto file = writeSource (home(), "noise", source);
    auto src = [&] (juce::int64 i) { return source.getSample (0, (int) i); };

    {
        // Loop over the first 1000 samples, offset 250 into the loop.
        auto edit = makeEdit (*engine, 1);
        auto* clip = addClip (*track (*edit, 0), file, 0.0, 0.5, 250 / rate);
        clip->setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (1000 / rate) });
        auto out = render (*edit, 4000);
        // Output sample 750 is the first to wrap: (750 + 250) % 1000 = 0.
        EXPECT_LT (maxError (out, 0, 0, 4000, [&] (int i) { return src ((i + 250) % 1000); }), 1.0e-6f);
    }
    {
        // One beat at 120 bpm is 0.5 s: 24000 samples.
        auto edit = makeEdit (*engine, 1);
        auto* clip = addClip (*track (*edit, 0), file, 0.0, 1.5);
        clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (1.0) });
        ASSERT_TRUE (clip->isLooping());
        // 60000 samples cover two and a half passes of the loop, with seams at 24000 and 48000.
        auto out = render (*edit, 60000, 512);
        EXPECT_LT (maxError (out, 0, 0, 60000, [&] (int i) { return src (i % 24000); }), 1.0e-6f);
    }
    {
        auto edit = makeEdit (*engine, 1);
        auto* clip = addClip (*track (*edit, 0), file, 0.0, 0.5);
        clip->setIsReversed (true);
        auto out = render (*edit, 2000);
        // Reversing turns round the whole file of 48000 samples, not just the half second that the
        // clip shows; otherwise the first sample would be 23999.
        EXPECT_LT (maxError (out, 0, 0, 2000, [&] (int i) { return src (47999 - i); }), 1.0e-6f);
    }
}

TEST_F (EngineRenderGraph, SendsReachTheirReturnPreAndPostFader)
{
    // Track 0 plays 0.5 at -6 dB into the null sink (a track at the lowest fader position),
    // so only its send is heard: through a -3 dB send into the return on track 2.
    auto file = writeSource (home(), "dc", dc (0.5f, 4800));

    for (bool preFader : { true, false })
    {
        auto edit = makeEdit (*engine, 3);
        auto* src = track (*edit, 0);
        auto* sink = track (*edit, 1);
        auto* ret = track (*edit, 2);
        sink->setName ("sink:null");
        sink->getVolumePlugin()->setSliderPos (0.0f);
        // With its output sent into the silent sink, the source can reach the master only through
        // the send.
        src->getOutput().setOutputToTrack (sink);
        src->getVolumePlugin()->setVolumeDb (-6.0f);
        addClip (*src, file, 0.0, 0.1);

        // Inserting at the fader's index pushes the fader back and puts the send before it; one
        // further on puts the send after it.
        auto volIndex = src->pluginList.indexOf (src->getVolumePlugin());
        auto* send = dynamic_cast<te::AuxSendPlugin*> (addPlugin (*src, "auxsend", preFader ? volIndex : volIndex + 1));
        ASSERT_NE (send, nullptr);
        send->setBusNumber (1);
        send->setGainDb (-3.0f);
        dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*ret, "auxreturn", 0))->setBusNumber (1);

        auto out = render (*edit, 2000);
        // Before the fader this is 0.5 × 0.708 = 0.354. After it, the -6 dB of the track applies
        // as well and leaves 0.177.
        auto expected = 0.5 * gainOfDb (-3.0) * (preFader ? 1.0 : gainOfDb (-6.0));
        EXPECT_NEAR (out.getSample (0, 1000), expected, 1.0e-4) << (preFader ? "pre" : "post");
        EXPECT_NEAR (out.getSample (1, 1999), expected, 1.0e-4) << (preFader ? "pre" : "post");
    }
}

// Follows one signal through three routings of the same edit. Decibels add along the path, so each
// expected value shows which faders the signal passed.
TEST_F (EngineRenderGraph, TrackIntoBusIntoMasterWithFolders)
{
    auto file = writeSource (home(), "dc", dc (0.5f, 4800));
    auto edit = makeEdit (*engine, 2);
    auto* src = track (*edit, 0);
    auto* bus = track (*edit, 1);
    addClip (*src, file, 0.0, 0.1);
    src->getVolumePlugin()->setVolumeDb (-3.0f);
    bus->getVolumePlugin()->setVolumeDb (-6.0f);
    src->getOutput().setOutputToTrack (bus);
    edit->getMasterVolumePlugin()->setVolumeDb (-2.0f);

    auto out = render (*edit, 1000);
    // All three faders apply: -11 dB, so 0.5 × 0.282 = 0.141.
    EXPECT_NEAR (out.getSample (0, 500), 0.5 * gainOfDb (-3 - 6 - 2), 1.0e-4);

    // The bus inside a VCA folder at -4 dB, and the source's output muted: silence.
    auto vcaFolder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
    ASSERT_NE (vcaFolder->getVCAPlugin(), nullptr);
    vcaFolder->getVCAPlugin()->setVolumeDb (-4.0f);
    edit->moveTrack (bus, { vcaFolder.get(), nullptr });
    out = render (*edit, 1000);
    // The VCA adds its -4 dB to the bus fader's: -15 dB in all, or 0.5 × 0.178 = 0.089.
    EXPECT_NEAR (out.getSample (0, 500), 0.5 * gainOfDb (-3 - 6 - 4 - 2), 1.0e-4);

    // A submix folder mixes its members through its own fader.
    auto submix = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
    ASSERT_NE (submix->getVolumePlugin(), nullptr);
    makeUnity (submix->getVolumePlugin());
    submix->getVolumePlugin()->setVolumeDb (-5.0f);
    // Takes the source out of the bus, so that the bus and VCA gains no longer belong to its path.
    src->getOutput().setOutputToDefaultDevice (false);
    edit->moveTrack (src, { submix.get(), nullptr });
    out = render (*edit, 1000);
    // Source, submix and master give -10 dB, or 0.158. The bus at -6 dB and the VCA at -4 dB must
    // not show up here.
    EXPECT_NEAR (out.getSample (0, 500), 0.5 * gainOfDb (-3 - 5 - 2), 1.0e-4);
}

namespace render_graph_solo
{
    /** The workstation's rules for muted tracks and soloed returns, with call counts. */
    struct ReturnSoloBehaviour : public te::EngineBehaviour
    {
        // Stands for a solo on a return being in force; while it is set, muted tracks are still
        // processed.
        bool returnSoloActive = false;
        // Empty means that no trim is given; otherwise it is a factor on the send's gain.
        std::optional<float> trim;
        // Counters that let the test prove the graph put these questions at all.
        int sendQuestions = 0, trimQuestions = 0;

        bool shouldProcessMutedTracks() override    { return returnSoloActive; }
        std::optional<float> getAuxSendGainTrim (te::AuxSendPlugin&) override { ++trimQuestions; return trim; }

        // Looks for a soloed return track on the same bus. If there is one, the send is heard
        // unless its own track is muted; if not, the answer is the opposite of
        // shouldProcessMutedTracks. The send must sit on a track, because its owner is used
        // unchecked.
        bool shouldProcessAuxSendWhenTrackIsMuted (te::AuxSendPlugin& send) override
        {
            ++sendQuestions;
            auto* owner = send.getOwnerTrack();
            for (auto* t : te::getAudioTracks (owner->edit))
                if (t->getName().startsWith ("return:") && t->isSolo (false))
                    if (auto* r = t->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>(); r != nullptr && r->getBusNumber() == send.getBusNumber())
                        return ! owner->isMuted (true);
            return ! shouldProcessMutedTracks();
        }
    };
}

TEST_F (EngineRenderGraph, MutedTrackWithASoloedReturn)
{
    // The engine takes ownership below. This plain pointer is kept to change the behaviour between
    // cases and is good only as long as that engine lives.
    auto* behaviour = new render_graph_solo::ReturnSoloBehaviour();
    engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelRenderSolo"), nullptr,
                                           std::unique_ptr<te::EngineBehaviour> (behaviour));
    auto file = writeSource (home(), "dc", dc (0.5f, 4800));

    struct Case { bool sourceMuted; std::optional<float> trim; double expected; };
    const Case cases[] = {
        { false, std::nullopt, 0.5 },   // the track itself is silenced by the solo; its send is heard
        { false, 0.5f,         0.25 },  // the send trim scales the send
        { true,  std::nullopt, 0.0 },   // a muted track's send stays silent
    };

    for (auto& c : cases)
    {
        auto edit = makeEdit (*engine, 2);
        auto* src = track (*edit, 0);
        auto* ret = track (*edit, 1);
        // The prefix matters: the behaviour recognises return tracks by names that begin with it.
        ret->setName ("return:A");
        addClip (*src, file, 0.0, 0.1);
        auto* send = dynamic_cast<te::AuxSendPlugin*> (addPlugin (*src, "auxsend", 0));
        send->setBusNumber (3);
        send->setGainDb (0.0f);
        dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*ret, "auxreturn", 0))->setBusNumber (3);
        ret->setSolo (true);
        src->setMute (c.sourceMuted);
        behaviour->returnSoloActive = true;
        behaviour->trim = c.trim;
        // The counts start from zero in each case, so an earlier case cannot satisfy the checks
        // below.
        behaviour->sendQuestions = behaviour->trimQuestions = 0;

        auto out = render (*edit, 1000);
        EXPECT_NEAR (out.getSample (0, 500), c.expected, 1.0e-4) << c.sourceMuted;
        EXPECT_GT (behaviour->sendQuestions, 0) << "the graph asks about sends of silenced tracks";
        // Asked for only where the send is heard, since a silent send needs no trim.
        if (c.expected > 0)
            EXPECT_GT (behaviour->trimQuestions, 0) << "the graph asks for the send trim";
    }
}

TEST_F (EngineRenderGraph, SoloAndSoloIsolate)
{
    auto edit = makeEdit (*engine, 3);
    // Each combination of these levels has its own sum, so the output tells which tracks were
    // heard: 0.6 can only be the second and third.
    const float levels[] = { 0.1f, 0.2f, 0.4f };
    for (int i = 0; i < 3; ++i)
        addClip (*track (*edit, i), writeSource (home(), "dc" + juce::String (i), dc (levels[i], 4800)), 0.0, 0.1);

    struct Case { bool solo[3]; bool isolate[3]; bool mute[3]; double expected; };
    // The rows show that an isolated track is heard beside a soloed one, that isolating alone
    // silences nobody, and that mute wins over solo on the same track.
    const Case cases[] = {
        { { false, false, false }, { false, false, false }, { false, false, false }, 0.7 },
        { { false, true,  false }, { false, false, false }, { false, false, false }, 0.2 },
        { { false, true,  false }, { false, false, true  }, { false, false, false }, 0.6 },
        { { false, false, false }, { false, false, true  }, { true,  false, false }, 0.6 },
        { { true,  true,  false }, { false, false, false }, { true,  false, false }, 0.2 },
    };

    for (auto& c : cases)
    {
        // One edit serves all cases, so every flag is written each time, including the ones to be
        // cleared.
        for (int i = 0; i < 3; ++i)
        {
            track (*edit, i)->setSolo (c.solo[i]);
            track (*edit, i)->setSoloIsolate (c.isolate[i]);
            track (*edit, i)->setMute (c.mute[i]);
        }

        auto out = render (*edit, 1000);
        EXPECT_NEAR (out.getSample (0, 500), c.expected, 1.0e-5) << (&c - cases);
    }
}

TEST_F (EngineRenderGraph, LatencyOfOnePathIsCompensatedOnTheOther)
{
    // Two tracks play the same click at sample 1000; one has a plug-in that delays it by 64
    // samples. Compensated, the two clicks land together at 1000: one click of twice the height.
    auto file = writeSource (home(), "click", qtest::audio::clicks ({ 1000 }, 0.25f, 4800));
    // The third track stays empty at first and becomes the return in the second half.
    auto edit = makeEdit (*engine, 3);
    addClip (*track (*edit, 0), file, 0.0, 0.1);
    addClip (*track (*edit, 1), file, 0.0, 0.1);
    addPlugin (*track (*edit, 0), LatencyPlugin::xmlTypeName, 0);

    te::EditRenderGraph::Options o;
    o.sampleRate = rate;
    // The graph reports its longest path, here the one through the delaying plug-in.
    EXPECT_EQ (te::EditRenderGraph::build (*edit, o)->getLatencySamples(), LatencyPlugin::delaySamples);

    auto out = render (*edit, 3000, 128);
    // Two clicks of 0.25 in line give 0.5. They lie at 1000, not 1064, so the rendered buffer does
    // not begin with the graph's own latency.
    EXPECT_NEAR (out.getSample (0, 1000), 0.5f, 1.0e-6);
    EXPECT_NEAR (out.getMagnitude (0, 0, 1000), 0.0f, 1.0e-7);
    EXPECT_NEAR (out.getMagnitude (0, 1001, 1999), 0.0f, 1.0e-7);

    // Through a send into a return: the delayed path is the send's; the return still lines up.
    auto* send = dynamic_cast<te::AuxSendPlugin*> (addPlugin (*track (*edit, 0), "auxsend"));
    send->setBusNumber (2);
    send->setGainDb (0.0f);
    dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*track (*edit, 2), "auxreturn", 0))->setBusNumber (2);
    out = render (*edit, 3000, 128);
    // The send at 0 dB adds a third click: 3 × 0.25 = 0.75. Had the return slipped, the peak would
    // stay at 0.5 with another click beside it.
    EXPECT_NEAR (out.getSample (0, 1000), 0.75f, 1.0e-6);
    EXPECT_NEAR (out.getMagnitude (0, 0, 1000), 0.0f, 1.0e-7);
}

TEST_F (EngineRenderGraph, AutomationCurveSweepsTheVolume)
{
    // The fader moves in a straight line from unity (0.75) to 0.3 over one second.
    // Reference: the fader law written out, gain = (position / 0.75) ^ (6 / (20 log10 (1 / 0.75))).
    auto file = writeSource (home(), "dc", dc (0.5f, 48000));
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    addClip (*t, file, 0.0, 1.0);
    auto& curve = t->getVolumePlugin()->volParam->getCurve();
    curve.addPoint (te::TimePosition(), 0.75f, 0.0f);
    curve.addPoint (te::TimePosition::fromSeconds (1.0), 0.3f, 0.0f);

    // In a block of 64 samples the fader moves by only 0.0006, which keeps any stepping small.
    auto out = render (*edit, 48000, 64);
    auto exponent = 6.0 / (20.0 * std::log10 (1.0 / 0.75));
    // Halfway the fader stands at 0.525, which is 0.7 of unity. With an exponent of about 2.40 the
    // gain is 0.425 and the sample 0.212.
    auto expected = [&] (int i) { return 0.5 * std::pow ((0.75 - 0.45 * i / rate) / 0.75, exponent); };
    EXPECT_LT (maxError (out, 0, 0, 48000, expected), 1.0e-3f);
    // Sample 24000 is the first of block 375, where the curve can be checked more closely than
    // over the whole sweep.
    EXPECT_NEAR (out.getSample (0, 24000), expected (24000), 1.0e-4);
    EXPECT_FLOAT_EQ (t->getVolumePlugin()->getSliderPos(), 0.75f) << "the render leaves the fader where it was";
}

TEST_F (EngineRenderGraph, AutomationPointsOutsideTheRangeMoveTheValueOnlyToItsEnds)
{
    // A pan lane whose points lie outside -1..1 (a hand-edited or older file): while a render
    // plays the lane, the live pan stays inside the range, as the message thread's pass holds it.
    auto file = writeSource (home(), "dc", dc (0.5f, 48000));
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    addClip (*t, file, 0.0, 1.0);
    auto& pan = *t->getVolumePlugin()->panParam;
    // A value that is on neither end of the range, so that it can be recognised when the render
    // gives it back.
    pan.setParameter (0.25f, juce::dontSendNotification);
    auto& curve = pan.getCurve();
    curve.addPoint (te::TimePosition(), -7.291f, 0.0f);
    curve.addPoint (te::TimePosition::fromSeconds (0.5), -7.291f, 0.0f);
    curve.addPoint (te::TimePosition::fromSeconds (0.6), 3.5f, 0.0f);

    struct Case { double seconds; float expected; };
    const Case cases[] { { 0.1, -1.0f }, { 0.9, 1.0f } };

    te::EditRenderGraph::Options o;
    o.sampleRate = rate;
    o.maxBlockSize = 480;
    o.isRendering = true;
    auto graph = te::EditRenderGraph::build (*edit, o);
    juce::AudioBuffer<float> out (2, 480);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        // The positions jump from 0.1 s to 0.9 s. The value must follow the position of the block,
        // not the block before it.
        graph->process ((juce::int64) (c.seconds * rate), 480, out, 0);
        EXPECT_FLOAT_EQ (pan.getCurrentValue(), c.expected) << "the render's pass";
    }

    // Destroying the graph is what restores the parameter, so it has to happen before this check
    // and before the message thread's pass.
    graph.reset();
    EXPECT_FLOAT_EQ (pan.getCurrentValue(), 0.25f) << "the render gives the value back";

    for (const auto& c : cases)
    {
        pan.updateToFollowCurve (te::TimePosition::fromSeconds (c.seconds));
        EXPECT_FLOAT_EQ (pan.getCurrentValue(), c.expected) << "the message thread's pass at " << c.seconds;
    }
}

TEST_F (EngineRenderGraph, MidiClipsPlayTheTracksInstrument)
{
    // At 120 bpm a beat is 24000 samples. Notes: beat 0.5 for 0.25 beats (vel 127), beat 1 for
    // 0.5 beats (vel 64, muted), loop of 2 beats repeated over a 4-beat clip.
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    addPlugin (*t, GateSynth::xmlTypeName, 0);
    auto clip = t->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    auto& seq = clip->getSequence();
    seq.addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.25), 127, 0, nullptr);
    // Were the muted note played, beats 1 to 1.5 of each pass would not be silent.
    seq.addNote (62, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (0.5), 64, 0, nullptr)->setMute (true, nullptr);
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });

    auto out = render (*edit, 96000, 256);
    // The expected gate, worked out from the position in the loop: sample 60000 is beat 2.5, loop
    // beat 0.5, where the note begins again.
    auto heldAt = [] (int i)
    {
        auto beatInLoop = std::fmod (i / 24000.0, 2.0);
        return beatInLoop >= 0.5 && beatInLoop < 0.75 ? 1.0 : 0.0;
    };
    EXPECT_LT (maxError (out, 0, 0, 96000, heldAt), 1.0e-6f);
}

namespace render_graph_tests_detail
{
    // Copies the raw bytes, so that a comparison covers exactly what was sent and leaves the time
    // stamp out.
    std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }
}

TEST_F (EngineRenderGraph, MidiClipControllersPlayAtTheirBeatsOnEveryLoop)
{
    // At 90 bpm a beat is 60 / 90 × 48000 = 32000 samples. The clip lasts 3.5 beats and loops
    // its first 2 beats, so the second pass only reaches loop beat 1.5.
    using render_graph_tests_detail::bytesOf;
    auto edit = makeEdit (*engine, 1);
    edit->tempoSequence.getTempo (0)->setBpm (90.0);
    auto* t = track (*edit, 0);
    auto* recorder = dynamic_cast<MidiRecorder*> (addPlugin (*t, MidiRecorder::xmlTypeName, 0));
    ASSERT_NE (recorder, nullptr);
    auto clip = t->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (3.5 * 60.0 / 90.0) });
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    clip->setVolumeDb (-6.0206f); // half the gain: velocity 100 plays as 50

    auto& seq = clip->getSequence();
    auto at = [] (double b) { return te::BeatPosition::fromBeats (b); };
    seq.addNote (60, at (0.5), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
    // Added out of time order on purpose of the check: the expected list below is in playing order
    // all the same.
    seq.addControllerEvent (at (1.75), 1, 20 * 128, nullptr);       // only on the first pass
    seq.addControllerEvent (at (0.25), 7, 100 * 128, nullptr);
    seq.addControllerEvent (at (0.5), te::MidiControllerEvent::pitchWheelType, 9192, nullptr);
    seq.addControllerEvent (at (0.5), te::MidiControllerEvent::programChangeType, 5 * 128, nullptr);
    seq.addControllerEvent (at (1.0), te::MidiControllerEvent::channelPressureType, 70 * 128, nullptr);
    seq.addControllerEvent (at (1.25), te::MidiControllerEvent::aftertouchType, 30 * 128, 60, nullptr);
    seq.addControllerEvent (at (2.5), 10, 64 * 128, nullptr);       // outside the loop: never plays

    // One pass in the order it must arrive: at beat 0.5 the pitch wheel and program change (in
    // list order) come before the note they apply to. Raw bytes written out by hand, channel 1;
    // the pitch wheel's 9192 = 71 × 128 + 104.
    struct Expected { double beat; std::vector<juce::uint8> bytes; };
    const std::vector<Expected> pass {
        { 0.25, { 0xb0, 7, 100 } },
        { 0.5,  { 0xe0, 104, 71 } },
        { 0.5,  { 0xc0, 5 } },
        { 0.5,  { 0x90, 60, 50 } },
        { 0.75, { 0x80, 60, 0 } },
        { 1.0,  { 0xd0, 70 } },
        { 1.25, { 0xa0, 60, 30 } },
        { 1.75, { 0xb0, 1, 20 } },
    };

    std::vector<std::pair<juce::int64, std::vector<juce::uint8>>> expected;
    // The second pass begins at beat 2, so its first event is due at 2.25 × 32000 = 72000. The
    // controller at loop beat 1.75 would fall on beat 3.75, past the clip's end.
    for (double passStart : { 0.0, 2.0 })
        for (auto& e : pass)
            if (passStart + e.beat < 3.5)
                expected.push_back ({ (juce::int64) ((passStart + e.beat) * 32000.0), e.bytes });

    // With blocks of 1000, every event falls on a block start, as a quarter beat is 8000 samples.
    // With 256, the first lies 64 samples into its block, so offsets within a block are tested
    // too.
    for (int blockSize : { 256, 1000 })
    {
        // The recorder stays in the edit between renders and would otherwise still hold the
        // messages of the last one.
        recorder->received.clear();
        // Five beats run past the clip's end at 3.5, so a message sent too late would be caught.
        render (*edit, 5 * 32000, blockSize);
        std::vector<std::pair<juce::int64, std::vector<juce::uint8>>> got;
        for (auto& r : recorder->received)
            got.push_back ({ r.sample, bytesOf (r.message) });

        EXPECT_EQ (got, expected) << "block size " << blockSize;
    }
}

TEST_F (EngineRenderGraph, UnloopedMidiClipPlaysOnlyTheControllersInsideItsRange)
{
    // 120 bpm: 24000 samples a beat. The clip spans beats 1..3 and starts 0.5 beats into its
    // content, so content beat x plays at timeline beat x + 0.5 when 0.5 <= x < 2.5.
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    auto* recorder = dynamic_cast<MidiRecorder*> (addPlugin (*t, MidiRecorder::xmlTypeName, 0));
    ASSERT_NE (recorder, nullptr);
    auto clip = t->insertMIDIClip ("m", { te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.5) });
    clip->setOffset (te::TimeDuration::fromSeconds (0.25));

    // Each event has its own controller number to be known by. The first lies before the window,
    // the second exactly on its start, the last exactly on its end.
    for (auto [beat, cc] : { std::pair { 0.25, 20 }, { 0.5, 21 }, { 1.75, 22 }, { 2.5, 23 } })
        clip->getSequence().addControllerEvent (te::BeatPosition::fromBeats (beat), cc, 127 * 128, nullptr);

    render (*edit, 4 * 24000, 300);
    std::vector<std::pair<juce::int64, int>> got;
    for (auto& r : recorder->received)
        got.push_back ({ r.sample, r.message.getControllerNumber() });

    // The start of the window is inclusive and its end exclusive. Content beat 1.75 plays at beat
    // 2.25, sample 54000, and controller 20 is not sent late at the clip's start.
    const std::vector<std::pair<juce::int64, int>> expected { { 1 * 24000, 21 }, { (juce::int64) (2.25 * 24000), 22 } };
    EXPECT_EQ (got, expected);
}

TEST_F (EngineRenderGraph, MidiClipVolumeScalesNoteVelocities)
{
    // velocity × 10^(dB / 20), rounded, kept within 1..127 (worked by hand):
    struct Case { float db; int velocity; int expected; };
    const Case cases[] {
        { 0.0f,     90, 90 },
        { -6.0206f, 100, 50 },   // × 0.5
        { 1.0f,     64, 72 },    // × 1.122 = 71.8
        { 6.0f,     100, 127 },  // × 1.995 = 199.5, at most 127
        { -60.0f,   100, 1 },    // × 0.001 = 0.1, at least 1
    };

    for (auto& c : cases)
    {
        auto edit = makeEdit (*engine, 1);
        auto* t = track (*edit, 0);
        auto* recorder = dynamic_cast<MidiRecorder*> (addPlugin (*t, MidiRecorder::xmlTypeName, 0));
        ASSERT_NE (recorder, nullptr);
        auto clip = t->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (1.0) });
        clip->setVolumeDb (c.db);
        clip->getSequence().addNote (64, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.5), c.velocity, 0, nullptr);

        render (*edit, 48000, 512);
        std::vector<int> velocities;
        // Note-offs carry a velocity of their own, so only note-ons are gathered.
        for (auto& r : recorder->received)
            if (r.message.isNoteOn())
                velocities.push_back (r.message.getVelocity());

        EXPECT_EQ (velocities, std::vector<int> { c.expected }) << c.db << " dB, velocity " << c.velocity;
    }
}

TEST_F (EngineRenderGraph, UnreadableSourcesCountAsFailedReads)
{
    // The file exists but its content cannot be read as audio, which is a different case from a
    // missing file.
    auto bad = home().getChildFile ("broken.wav");
    bad.replaceWithText ("RIFF this is not audio");
    auto edit = makeEdit (*engine, 1);
    addClip (*track (*edit, 0), bad, 0.0, 1.0);

    // The count belongs to the engine and runs on, so only the difference made by this render is
    // checked.
    auto before = engine->getAudioFileCache().getNumFailedReads();
    auto out = render (*edit, 1000);
    EXPECT_EQ (engine->getAudioFileCache().getNumFailedReads(), before + 1);
    // A failed read gives silence in the clip's place, and the render still completes.
    EXPECT_EQ (out.getMagnitude (0, 1000), 0.0f);
    EXPECT_EQ (engine->getAudioFileCache().getLostFiles(), juce::StringArray (bad.getFullPathName()));

    // Written again as real audio, the file is no longer reported lost, and it plays.
    ASSERT_TRUE (qtest::audio::write (bad, qtest::audio::sine (440.0, 0.5f, 1.0, 44100.0), 44100.0, 16));
    // Nothing is rendered between the rewriting and this check, so the list itself has to notice
    // that the file can be read again.
    EXPECT_TRUE (engine->getAudioFileCache().getLostFiles().isEmpty());
}

TEST_F (EngineRenderGraph, RackWithTwoParallelChains)
{
    // Input → fader A (-6 dB) → output and input → fader B (-12 dB) → output, both pins.
    auto file = writeSource (home(), "dc", dc (0.5f, 4800));
    auto edit = makeEdit (*engine, 1);
    auto* t = track (*edit, 0);
    addClip (*t, file, 0.0, 0.1);

    auto rack = edit->getRackList().addNewRackType();
    ASSERT_NE (rack, nullptr);
    // Returns the plug-in's item ID, since the rack's connections are made by ID.
    auto makeFader = [&] (float db)
    {
        auto p = edit->getPluginCache().createNewPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "volume", nullptr));
        auto* v = dynamic_cast<te::VolumeAndPanPlugin*> (p.get());
        makeUnity (v);
        v->setVolumeDb (db);
        // EXPECT is needed here: a failing ASSERT returns without a value, which a lambda that
        // returns an ID cannot do.
        EXPECT_TRUE (rack->addPlugin (p, { 0.5f, 0.5f }, false));
        return p->itemID;
    };
    auto a = makeFader (-6.0f), b = makeFader (-12.0f);
    // An empty ID means the rack's own input or output. Both faders end on the same output pins,
    // where their signals add up.
    for (auto id : { a, b })
        for (int pin : { 1, 2 })
        {
            EXPECT_TRUE (rack->addConnection ({}, pin, id, pin));
            EXPECT_TRUE (rack->addConnection (id, pin, {}, pin));
        }

    ASSERT_NE (t->pluginList.insertPlugin (te::RackInstance::create (*rack), 0), nullptr);
    auto out = render (*edit, 1000);
    // The chains sum to 0.5 × (0.501 + 0.251) = 0.376; one chain alone would give 0.251 or 0.126.
    EXPECT_NEAR (out.getSample (0, 500), 0.5 * (gainOfDb (-6) + gainOfDb (-12)), 1.0e-4);
    EXPECT_NEAR (out.getSample (1, 500), 0.5 * (gainOfDb (-6) + gainOfDb (-12)), 1.0e-4);
}

// Plays both sides on one thread: getGraphForBlock is the audio side, post and collectGarbage the
// message side. A replaced graph is kept until the message side collects it.
TEST_F (EngineRenderGraph, GraphsAreHandedOverWithoutTheAudioThreadFreeingThem)
{
    auto edit = makeEdit (*engine, 1);
    te::GraphHandover handover;
    EXPECT_EQ (handover.getGraphForBlock(), nullptr);

    auto first = te::EditRenderGraph::build (*edit, {});
    // Taken before the move, since the unique pointer is empty afterwards. It serves only to
    // compare addresses.
    auto* firstPtr = first.get();
    handover.post (std::move (first));
    EXPECT_EQ (handover.getGraphForBlock(), firstPtr);
    EXPECT_FALSE (handover.collectGarbage()) << "the first graph replaced none";

    auto second = te::EditRenderGraph::build (*edit, {});
    auto* secondPtr = second.get();
    handover.post (std::move (second));
    // Taking up the second graph retires the first, which now waits to be collected.
    EXPECT_EQ (handover.getGraphForBlock(), secondPtr);

    // Until the message thread collects the first graph, a third waits.
    auto third = te::EditRenderGraph::build (*edit, {});
    auto* thirdPtr = third.get();
    handover.post (std::move (third));
    // The retired graph still holds its place, so the audio side goes on with the second and does
    // not free anything itself.
    EXPECT_EQ (handover.getGraphForBlock(), secondPtr);
    // Frees the first graph and makes room, so that the next block can take up the third.
    EXPECT_TRUE (handover.collectGarbage());
    EXPECT_EQ (handover.getGraphForBlock(), thirdPtr);
}

TEST_F (EngineRenderGraph, SeveralThreadsRenderWhatOneRenders)
{
    // Eight tracks (some through a bus, all sending to a return, one with latency): the
    // nodes of each level run on four threads and must give the very same samples.
    auto edit = makeEdit (*engine, 10);
    auto noise = writeSource (home(), "noise", qtest::audio::noise (0.2f, 0.5, rate));
    dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*track (*edit, 9), "auxreturn", 0))->setBusNumber (4);

    // Each track has its own start, offset and level, so mixing up two of them would change the
    // sum.
    for (int i = 0; i < 8; ++i)
    {
        auto* t = track (*edit, i);
        addClip (*t, noise, 0.001 * i, 0.4, 0.003 * i);
        t->getVolumePlugin()->setVolumeDb (-1.0f * i);
        dynamic_cast<te::AuxSendPlugin*> (addPlugin (*t, "auxsend"))->setBusNumber (4);
        if (i % 2 == 0)
            t->getOutput().setOutputToTrack (track (*edit, 8));
    }
    addPlugin (*track (*edit, 3), LatencyPlugin::xmlTypeName, 0);

    // The serial options keep the default number of threads, and the two renders differ in nothing
    // else.
    te::EditRenderGraph::Options serial, parallel;
    parallel.numThreads = 4;
    auto a = render (*edit, 20000, 256, serial);
    auto b = render (*edit, 20000, 256, parallel);

    // The error must be exactly zero. Float sums depend on their order, so the threads may not
    // change the order in which signals are added.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxError (a, ch, 0, 20000, [&] (int i) { return b.getSample (ch, i); }), 0.0f);
    // Two silent renders would also be equal, so this makes sure that there was something to
    // compare.
    EXPECT_GT (a.getRMSLevel (0, 0, 20000), 0.01f);
}
