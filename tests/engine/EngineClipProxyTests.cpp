/*
 * Checks when a clip plays from a proxy, a temporary audio file rendered in a background job, and
 * when it plays from its source. Tests that use a ProxyEdit start the render with addEffect and
 * compare a rendered second with the ramp that sourceAt computes. A streamFactory put into the
 * proxy manager before the render starts can hold the job at a gate or make its writing fail.
 * Counting the renders started shows that an unchanged clip is not rendered again, and looking
 * through the temp directory shows that replaced or failed proxies leave no file.
 */
#include "RenderGraphTestSupport.h"
#include "StretchTestSupport.h"

#include "engine/io/ClipProxyManager.h"
#include "engine/model/clips/ClipEffect.h"
#include "tests/support/GtestFixtures.h"

#include <thread>

using namespace render_graph_test;

namespace
{
    /** A stream that takes a number of bytes and then refuses every write, like a full disk. */
    struct RefusingStream : public juce::FileOutputStream
    {
        // The base class opens the file at once, so there is a file even when the first write is
        // refused; if it is missing later, the proxy code has removed it.
        RefusingStream (const juce::File& f, size_t limit) : juce::FileOutputStream (f), left (limit) {}

        bool write (const void* data, size_t n) override
        {
            // A write larger than the rest is refused whole and uses up nothing: with 96 bytes
            // left, 100 are refused and 96 still go through. Checking first also keeps the
            // unsigned count from wrapping.
            if (n > left)
                return false;
            left -= n;
            return juce::FileOutputStream::write (data, n);
        }

        size_t left;
    };

    struct ProxyEdit
    {
        explicit ProxyEdit (const juce::File& dir)
            : engine ("QuorvelClipProxy"), edit (makeEdit (engine, 1))
        {
            source = stereoSource (dir);
            clip = addClip (*te::getAudioTracks (*edit)[0], source, 0.0, 1.0, 0.25);
        }

        // sourceAt repeats this arithmetic in the same order, since tests compare the two with an
        // error of exactly zero; change both together. At 0.25 s the left holds 0.25 / 2 = 0.125
        // and the right -0.0625.
        static juce::File stereoSource (const juce::File& dir)
        {
            // A ramp on the left, a falling ramp on the right: every sample tells its place.
            juce::AudioBuffer<float> b (2, (int) (2.0 * rate));
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                b.setSample (0, i, (float) i / (float) b.getNumSamples());
                b.setSample (1, i, -0.5f * (float) i / (float) b.getNumSamples());
            }
            return writeSource (dir, "ramps", b);
        }

        // Effects are enabled only on the first call, so a second call adds its effect to the same
        // list. By the time this returns the render is under way, so a streamFactory has to be set
        // before the call.
        void addEffect (te::ClipEffect::EffectType t)
        {
            if (! clip->effectsEnabled())
                clip->enableEffects (true, false);
            te::ClipEffect::createEffectAndAddToValueTree (*edit, clip->getClipEffectsState(), t, -1);
            clip->markAsDirty();
        }

        te::ClipProxyManager& proxies()     { return edit->getClipProxyManager(); }

        // The first wait covers this clip's render, the loop every background job of the engine.
        // The loop gives up after 2000 sleeps of 1 ms without reporting it, so the checks after it
        // must notice a job that hangs.
        void waitForJobs()
        {
            proxies().waitForRender (*clip);
            for (int i = 0; i < 2000 && engine.getBackgroundJobs().getNumJobs() > 0; ++i)
                juce::Thread::sleep (1);
        }

        /** The source's sample at a position of the file. */
        float sourceAt (int ch, int i) const   { return (ch == 0 ? 1.0f : -0.5f) * (float) i / (float) (2.0 * rate); }

        juce::Array<juce::File> tempFiles() const
        {
            return edit->getTempDirectory (false).findChildFiles (juce::File::findFiles, false);
        }

        // The edit is built on the engine, so the engine is declared first: it is made before the
        // edit and destroyed after it.
        te::Engine engine;
        std::unique_ptr<te::Edit> edit;
        juce::File source;
        // Not owned: it points to a clip inside the edit.
        te::WaveAudioClip* clip = nullptr;
    };
}

class EngineClipProxy : public qtest::TempHomeTest {};

TEST_F (EngineClipProxy, AnEffectedClipPlaysFromAProxyMadeInTheBackground)
{
    ProxyEdit p (home());
    EXPECT_EQ (p.clip->getAudioFile().getFile(), p.source);

    // Held at its write, the render is seen running as one background job.
    juce::WaitableEvent gate (true);
    // Set before addEffect, which starts the job. The gate is a manual-reset event, so once
    // signalled it stays open and the second proxy of this test does not wait.
    p.proxies().streamFactory = [&gate] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
    {
        gate.wait (10000);
        return std::make_unique<juce::FileOutputStream> (f);
    };

    p.addEffect (te::ClipEffect::EffectType::invert);
    // This and the next two checks hold because the job is stuck at the gate; without it the job
    // could end before they run.
    EXPECT_EQ (p.engine.getBackgroundJobs().getNumJobs(), 1);
    EXPECT_TRUE (p.proxies().isRendering (*p.clip));
    EXPECT_EQ (p.clip->getAudioFile().getFile(), p.source);

    gate.signal();
    p.waitForJobs();
    EXPECT_EQ (p.engine.getBackgroundJobs().getNumJobs(), 0);
    auto first = p.clip->getAudioFile().getFile();
    EXPECT_NE (first, p.source);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (first.isAChildOf (p.engine.getTemporaryFileManager().getTempDirectory()));

    // The render plays the proxy: the file from 0.25 s on, negated.
    auto out = render (*p.edit, (int) rate, 512);
    // Output sample i comes from 0.25 s later in the file, so the first left sample is -0.125.
    // Negating a float is exact, hence no tolerance.
    EXPECT_EQ (maxError (out, 0, 0, (int) rate, [&] (int i) { return -p.sourceAt (0, i + (int) (0.25 * rate)); }), 0.0f);
    EXPECT_EQ (maxError (out, 1, 0, (int) rate, [&] (int i) { return -p.sourceAt (1, i + (int) (0.25 * rate)); }), 0.0f);

    // Dirty again: a new file, the old one gone.
    p.clip->markAsDirty();
    p.waitForJobs();
    EXPECT_NE (p.clip->getAudioFile().getFile(), first);
    EXPECT_FALSE (first.existsAsFile());
    EXPECT_EQ (p.tempFiles().size(), 1);
}

TEST_F (EngineClipProxy, AnOfflineRenderWaitsForTheProxyBeingMade)
{
    ProxyEdit p (home());
    juce::WaitableEvent gate (true);
    p.proxies().streamFactory = [&gate] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
    {
        gate.wait (10000);
        return std::make_unique<juce::FileOutputStream> (f);
    };

    p.addEffect (te::ClipEffect::EffectType::invert);
    ASSERT_TRUE (p.proxies().isRendering (*p.clip));
    EXPECT_EQ (p.engine.getBackgroundJobs().getNumJobs(), 1);

    // render blocks this thread until the proxy is done, so another thread has to open the gate.
    std::thread opener ([&gate] { juce::Thread::sleep (300); gate.signal(); });
    auto started = juce::Time::getMillisecondCounterHiRes();
    auto out = render (*p.edit, (int) rate, 512);
    auto waited = juce::Time::getMillisecondCounterHiRes() - started;
    opener.join();

    // The opener may begin its 300 ms before the clock is read, so 50 ms are allowed for that.
    EXPECT_GE (waited, 250.0);
    EXPECT_EQ (maxError (out, 0, 0, (int) rate, [&] (int i) { return -p.sourceAt (0, i + (int) (0.25 * rate)); }), 0.0f);
}

// Each addEffect marks the clip dirty, so the second mark can arrive while the first render, with
// the inversion alone, is still running.
TEST_F (EngineClipProxy, TwoDirtyMarksInARowLeaveTheSecondsResult)
{
    ProxyEdit p (home());
    p.addEffect (te::ClipEffect::EffectType::invert);
    p.addEffect (te::ClipEffect::EffectType::makeMono);
    p.waitForJobs();

    auto out = render (*p.edit, (int) rate, 512);
    // Inverted, then averaged: at 0.25 s that is -0.5 * (0.125 - 0.0625) = -0.03125 on both sides,
    // where the first render alone would leave -0.125 on the left. The sum may round, so a small
    // error is allowed.
    auto mono = [&] (int i) { auto j = i + (int) (0.25 * rate); return -0.5f * (p.sourceAt (0, j) + p.sourceAt (1, j)); };
    EXPECT_LT (maxError (out, 0, 0, (int) rate, mono), 1.0e-6f);
    EXPECT_LT (maxError (out, 1, 0, (int) rate, mono), 1.0e-6f);
    EXPECT_EQ (p.tempFiles().size(), 1);
}

TEST_F (EngineClipProxy, AReversedClipTakesItsMirroredRegionIntoTheProxy)
{
    ProxyEdit p (home());
    // Reversed before the effect is added, so that the render started there already reads the
    // mirrored region.
    p.clip->setIsReversed (true);
    p.addEffect (te::ClipEffect::EffectType::invert);
    p.waitForJobs();
    ASSERT_NE (p.clip->getAudioFile().getFile(), p.source);

    // D − f − g = 2 − 0.25 − 1 = 0.75: from 1.75 s down to 0.75 s, negated, exact in a float proxy.
    auto out = render (*p.edit, (int) rate, 512);
    // The region's end is exclusive, hence the - 1: the output runs from sample 1.75 * rate - 1
    // down to 0.75 * rate.
    EXPECT_EQ (maxError (out, 0, 0, (int) rate, [&] (int i) { return -p.sourceAt (0, (int) (1.75 * rate) - 1 - i); }), 0.0f);
}

TEST_F (EngineClipProxy, AProxyThatCannotBeWrittenLeavesTheSourcePlayingAndNoFile)
{
    ProxyEdit p (home());
    p.proxies().streamFactory = [] (const juce::File& f) { return std::make_unique<RefusingStream> (f, 4096); };
    p.addEffect (te::ClipEffect::EffectType::invert);
    p.waitForJobs();

    EXPECT_EQ (p.clip->getAudioFile().getFile(), p.source);
    EXPECT_TRUE (p.tempFiles().isEmpty()) << p.tempFiles()[0].getFullPathName();

    // The render does not try the same proxy again: the plain source plays.
    auto out = render (*p.edit, (int) rate, 512);
    // The one render is the one addEffect started; the failure is remembered until the clip is
    // marked dirty.
    EXPECT_EQ (p.proxies().getNumRendersStarted(), 1);
    EXPECT_EQ (maxError (out, 0, 0, (int) rate, [&] (int i) { return p.sourceAt (0, i + (int) (0.25 * rate)); }), 0.0f);
    p.waitForJobs();
    EXPECT_TRUE (p.tempFiles().isEmpty());

    // Marked dirty, it is tried again (and fails again, leaving nothing).
    p.clip->markAsDirty();
    p.waitForJobs();
    EXPECT_EQ (p.proxies().getNumRendersStarted(), 2);
    EXPECT_EQ (p.clip->getAudioFile().getFile(), p.source);
    EXPECT_TRUE (p.tempFiles().isEmpty());
}

TEST_F (EngineClipProxy, RemovingTheLastEffectPlaysThePlainFileAgain)
{
    ProxyEdit p (home());
    p.addEffect (te::ClipEffect::EffectType::invert);
    p.waitForJobs();
    // Proves that a proxy was in use, as the checks below would also pass on a clip that never had
    // one.
    ASSERT_NE (p.clip->getAudioFile().getFile(), p.source);

    p.clip->enableEffects (false, false);
    p.clip->sourceMediaChanged();
    p.waitForJobs();
    EXPECT_EQ (p.clip->getAudioFile().getFile(), p.source);

    auto out = render (*p.edit, (int) rate, 512);
    EXPECT_EQ (maxError (out, 0, 0, (int) rate, [&] (int i) { return p.sourceAt (0, i + (int) (0.25 * rate)); }), 0.0f);
}

TEST_F (EngineClipProxy, WritingThroughTheWriterIsAllOrNothing)
{
    auto dest = home().getChildFile ("p.wav");
    auto audio = dc (0.25f, 48000);

    EXPECT_FALSE (te::ClipProxyManager::writeProxy (audio, rate, dest,
                                                     [] (const juce::File& f) { return std::make_unique<RefusingStream> (f, 1000); }));
    EXPECT_FALSE (dest.existsAsFile());
    // The search takes in every .wav in the directory, so a partial file under another name would
    // be found too.
    EXPECT_EQ (home().findChildFiles (juce::File::findFiles, false, "*.wav").size(), 0);

    EXPECT_TRUE (te::ClipProxyManager::writeProxy (audio, rate, dest, {}));
    EXPECT_EQ (qtest::audio::read (dest).getSample (1, 100), 0.25f);
}

namespace clip_proxy_state_test
{
    /** Engine hooks whose clip defaults may forbid proxy files. */
    struct ProxyDefaultsBehaviour : public te::EngineBehaviour
    {
        // Asked again at each decision, so flipping the flag takes effect on clips that exist
        // already.
        te::ClipDefaults getClipDefaults() override
        {
            te::ClipDefaults d;
            d.useProxyFile = proxies;
            return d;
        }

        bool proxies = true;
    };

    // Building a graph makes the edit ask for the proxies it lacks. The callers drop the graph, as
    // only that effect matters to them.
    std::unique_ptr<te::EditRenderGraph> buildGraph (te::Edit& edit, bool offline)
    {
        te::EditRenderGraph::Options o;
        o.sampleRate = rate;
        o.maxBlockSize = 512;
        o.isRendering = offline;
        return te::EditRenderGraph::build (edit, o);
    }
}

TEST_F (EngineClipProxy, AStretchedClipPlaysFromAProxyUnlessItsProxyUseIsOff)
{
    using namespace clip_proxy_state_test;
    // The engine owns the object through the unique_ptr below; this pointer is valid as long as
    // the engine and lets the test flip the flag later.
    auto* behaviour = new ProxyDefaultsBehaviour();
    te::Engine engine (std::make_unique<te::PropertyStorage> ("QuorvelStretchProxy"), nullptr,
                       std::unique_ptr<te::EngineBehaviour> (behaviour));
    auto edit = makeEdit (engine, 1);
    auto& proxies = edit->getClipProxyManager();

    // Warped: 2 s of clicks over 440 Hz holding 4 beats, at 100 bpm.
    edit->tempoSequence.getTempo (0)->setBpm (100.0);
    auto source = writeSource (home(), "clicks", stretch_test::clickTrain (2.0, { 0.0, 0.5, 1.0, 1.5 }, rate));
    // Four beats at 100 bpm last 4 * 0.6 = 2.4 s, so the two-second file is stretched by 1.2.
    auto* clip = addClip (*te::getAudioTracks (*edit)[0], source, 0.0, 2.4);
    te::LoopInfo info;
    info.setNumBeats (4.0);
    clip->setLoopInfo (info);
    clip->setTimeStretchMode (4);
    clip->setAutoTempo (true);
    ASSERT_TRUE (te::clipPlaysFromProxy (*clip));

    // The render waits for the proxy and plays it.
    const int frames = (int) (2.35 * rate);
    auto proxied = render (*edit, frames, 512);
    EXPECT_EQ (proxies.getNumRendersStarted(), 1);
    auto proxy = clip->getAudioFile().getFile();
    EXPECT_NE (proxy, source);
    EXPECT_TRUE (proxy.isAChildOf (engine.getTemporaryFileManager().getTempDirectory()));

    // Proxy use off: the source plays, stretched in the graph, to the same samples.
    clip->setUsesProxy (false);
    EXPECT_FALSE (te::clipPlaysFromProxy (*clip));
    EXPECT_EQ (clip->getAudioFile().getFile(), source);
    auto direct = render (*edit, frames, 512);
    EXPECT_EQ (proxies.getNumRendersStarted(), 1);
    EXPECT_LT (maxError (direct, 0, 0, frames, [&] (int i) { return proxied.getSample (0, i); }), 1.0e-6f);

    // The source's spacing of 0.5 s times 1.2 puts the clicks at 0, 0.6, 1.2 and 1.8 s.
    auto clicks = stretch_test::inSeconds (stretch_test::findClicks (direct), rate);
    ASSERT_EQ (clicks.size(), 4u);
    for (size_t i = 1; i < clicks.size(); ++i)
        EXPECT_NEAR (clicks[i], 0.6 * (double) i, 0.010);
    // The stretch keeps the pitch; plain resampling by 1.2 would bring 440 Hz down to about 367
    // Hz.
    EXPECT_NEAR (stretch_test::peakFrequency (direct, 0, (int) (0.05 * rate), (int) (2.25 * rate), rate), 440.0, 2.0);

    // Which clips take proxies: stretched ones with proxy use on, while the defaults allow them.
    clip->setUsesProxy (true);
    // With auto tempo off, the speed and pitch of each case decide alone whether there is anything
    // to stretch.
    clip->setAutoTempo (false);
    struct Case { double speed; float semitones; int mode; bool reversed; bool usesProxy; bool defaults; bool expected; };
    // The fourth case is the base: setting its speed to 1, its mode to 0, or its proxy use or the
    // defaults to false is each enough to turn the answer to false.
    const Case cases[] = {
        { 1.0, 0.0f, 4, false, true,  true,  false },    // plays as it is: nothing to stretch
        { 1.0, 0.0f, 4, true,  true,  true,  false },    // reversed alone is read directly
        { 2.0, 0.0f, 0, false, true,  true,  false },    // mode off: resampled in the graph
        { 2.0, 0.0f, 4, false, true,  true,  true  },
        { 1.0, 3.0f, 3, true,  true,  true,  true  },
        { 2.0, 0.0f, 6, false, true,  true,  true  },    // an unoffered mode plays as Better
        { 2.0, 0.0f, 4, false, false, true,  false },
        { 2.0, 0.0f, 4, false, true,  false, false },
    };
    // One clip serves all cases, so each round sets every field and nothing carries over from the
    // round before.
    for (auto& c : cases)
    {
        clip->setSpeedRatio (c.speed);
        clip->setPitchChange (c.semitones);
        clip->setTimeStretchMode (c.mode);
        clip->setIsReversed (c.reversed);
        clip->setUsesProxy (c.usesProxy);
        behaviour->proxies = c.defaults;
        EXPECT_EQ (te::clipPlaysFromProxy (*clip), c.expected)
            << c.speed << " " << c.semitones << " " << c.mode << " " << c.reversed << " " << c.usesProxy << " " << c.defaults;
    }
}

TEST_F (EngineClipProxy, ARebuiltGraphKeepsTheRunningAndTheFinishedProxy)
{
    using namespace clip_proxy_state_test;
    ProxyEdit p (home());
    juce::WaitableEvent gate (true);
    p.proxies().streamFactory = [&gate] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
    {
        gate.wait (10000);
        return std::make_unique<juce::FileOutputStream> (f);
    };

    p.addEffect (te::ClipEffect::EffectType::invert);
    ASSERT_TRUE (p.proxies().isRendering (*p.clip));
    EXPECT_EQ (p.proxies().getNumRendersStarted(), 1);

    // Playback graphs rebuilt while the job runs (a gain change among them) leave it running.
    for (int i = 0; i < 3; ++i)
        buildGraph (*p.edit, false);
    // Gain is applied in the graph and is not part of the proxy, so this change must not start a
    // render.
    p.clip->setGainDB (-6.0f);
    buildGraph (*p.edit, false);
    EXPECT_EQ (p.proxies().getNumRendersStarted(), 1);
    EXPECT_TRUE (p.proxies().isRendering (*p.clip));
    EXPECT_EQ (p.engine.getBackgroundJobs().getNumJobs(), 1);

    gate.signal();
    p.waitForJobs();
    auto proxy = p.clip->getAudioFile().getFile();
    ASSERT_NE (proxy, p.source);

    // Rebuilt again, for playback and for a render: the finished proxy stays and plays.
    buildGraph (*p.edit, false);
    auto out = render (*p.edit, (int) rate, 512);
    EXPECT_EQ (p.proxies().getNumRendersStarted(), 1);
    EXPECT_EQ (p.clip->getAudioFile().getFile(), proxy);
    EXPECT_TRUE (proxy.existsAsFile());
    const auto g = gainOfDb (-6.0);
    // The proxy holds only the inversion and the -6 dB (a gain of about 0.501) come on top, so the
    // first left sample is about -0.0626.
    EXPECT_LT (maxError (out, 0, 0, (int) rate, [&] (int i) { return -g * p.sourceAt (0, i + (int) (0.25 * rate)); }), 1.0e-6f);

    // A change the proxy holds (where the clip reads its source) makes the next graph ask
    // for a new one; the old one is not played meanwhile.
    p.clip->setPosition ({ { te::TimePosition(), te::TimeDuration::fromSeconds (1.0) }, te::TimeDuration::fromSeconds (0.5) });
    // The finished proxy was made from 0.25 s on and the clip now reads from 0.5 s, so the clip
    // falls back to its source at once.
    EXPECT_EQ (p.clip->getAudioFile().getFile(), p.source);
    auto moved = render (*p.edit, (int) rate, 512);
    EXPECT_EQ (p.proxies().getNumRendersStarted(), 2);
    EXPECT_NE (p.clip->getAudioFile().getFile(), proxy);
    EXPECT_LT (maxError (moved, 0, 0, (int) rate, [&] (int i) { return -g * p.sourceAt (0, i + (int) (0.5 * rate)); }), 1.0e-6f);
}
