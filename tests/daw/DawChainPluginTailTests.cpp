// The chain tail plug-in: finding its head and part, passing audio when it has none, and
// running the later part of a chain split around a hosted plug-in, with the key.
#include "tests/daw/ChainPluginTestSupport.h"

#include "tests/engine/HostedPluginTestSupport.h"

namespace
{
    using namespace chain_plugin_test;

    /** The RMS of channel 0 each time the chain's step hook sees step 0, the last value kept. */
    std::atomic<float>& levelBeforeFirstStep()
    {
        // An RMS level is never negative, so -1 means that the hook has not run yet. The value is
        // atomic, so the hook may run on another thread than the test.
        static std::atomic<float> level { -1.0f };
        return level;
    }

    void noteLevelBeforeStep (DeviceChain&, juce::AudioBuffer<float>& buffer, int step)
    {
        // The hook runs before the step, so this is the level the first device hears. Later steps
        // are ignored, as their input has already been processed.
        if (step == 0)
            levelBeforeFirstStep() = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
    }

    juce::AudioBuffer<float> tone (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, numSamples);
        // Each channel is shifted by 0.5 radians, so the channels differ. The phase starts at the
        // same place in every call: two calls of equal length give equal buffers, and the tests
        // use the second as the reference.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (ch, i, 0.4f * std::sin (0.05f * (float) i + 0.5f * (float) ch));
        return b;
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The comparison is exact, without tolerance, over the channels both buffers have. The
        // length is taken from the first buffer, so the second must be at least as long.
        for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return false;
        return true;
    }

    /** A later part that is heard: +12 dB of EQ after the plug-in "X". */
    constexpr const char* loudAfterX = R"({"entries": [{"type": "eq", "shape": "low_shelf", "gain_db": 12, "freq_hz": 20000, "after": "X"}]})";
}

class DawChainPluginTail : public ChainPluginTest
{
protected:
    // The property with the name of the plug-in to follow is set before the insertion, so the tail
    // already has it when it joins the list. The index decides the place; the tests put the tail
    // behind its chain.
    te::DeviceChainTailPlugin& tailOn (te::PluginList& list, const juce::String& follows, int index)
    {
        auto p = make (te::DeviceChainTailPlugin::xmlTypeName);
        p->state.setProperty (te::DeviceChainTailPlugin::followsProp(), follows, nullptr);
        list.insertPlugin (p, index);
        return dynamic_cast<te::DeviceChainTailPlugin&> (*p);
    }
};

TEST_F (DawChainPluginTail, WithoutAHeadOrAPartTheBlockPassesUntouched)
{
    // A track without a device chain.
    auto& bare = lane ("Bare");
    // The lane comes with a device chain. Taking it out leaves the tail without a head to find.
    chainOf (bare).removeFromParent();
    auto& orphan = tailOn (bare.pluginList, "X", 0);
    prepare (orphan, 512);
    EXPECT_EQ (orphan.getHead(), nullptr);
    EXPECT_EQ (orphan.getLatencySeconds(), 0.0);

    auto block = tone (512), before = tone (512);
    runBlock (orphan, block, 0.0);
    EXPECT_TRUE (sameSamples (block, before));
    orphan.baseClassDeinitialise();

    // A head whose parts do not name what the tail follows: part 0, nothing runs.
    auto& t = lane ("A");
    auto& chain = chainOf (t);
    chain.setChain (description (loudAfterX));
    chain.setChainParts ({ "X" });
    prepare (chain, 512);
    auto& stray = tailOn (t.pluginList, "Y", 1);
    prepare (stray, 512);
    // The head is found by the list the tail is in, the part by the name it follows. Here the
    // first succeeds and the second does not, so the part is 0.
    EXPECT_EQ (stray.getHead(), &chain);
    EXPECT_EQ (stray.getPartNumber(), 0);

    block = tone (512);
    runBlock (chain, block, 0.0);
    // The head's output is the reference and not the input tone, so that only what the tail does
    // is compared.
    auto passed = block;
    runBlock (stray, block, 0.0);
    EXPECT_TRUE (sameSamples (block, passed));
    stray.baseClassDeinitialise();
    chain.baseClassDeinitialise();
}

TEST_F (DawChainPluginTail, FindsItsPartAndStopsWhenTheHeadIsNotPrepared)
{
    auto& t = lane ("A");
    auto& chain = chainOf (t);
    chain.setChain (description (loudAfterX));
    chain.setChainParts ({ "X" });
    prepare (chain, 512);
    auto& tail = tailOn (t.pluginList, "X", 1);
    prepare (tail, 512);
    // "X" is the first name in the head's parts, which makes it part 1; part 0 is what runs in the
    // head.
    ASSERT_EQ (tail.getPartNumber(), 1);
    EXPECT_DOUBLE_EQ (tail.getLatencySeconds(), chain.getMonitor().getLatencySamplesFor (1) / rate);

    auto block = tone (512);
    runBlock (chain, block, 0.0);
    const float headOut = block.getRMSLevel (0, 0, 512);
    runBlock (tail, block, 0.0);
    // +12 dB is a factor of about 4, so asking for more than twice the head's level leaves room
    // for the filter's start and the shape of the shelf.
    EXPECT_GT (block.getRMSLevel (0, 0, 512), headOut * 2.0f) << "the part after X ran in the tail";

    // Only the head is released; the tail stays prepared. It must notice this by itself at its
    // next block and leave the audio alone.
    chain.baseClassDeinitialise();
    block = tone (512);
    auto before = block;
    runBlock (tail, block, 512 / rate);
    EXPECT_TRUE (sameSamples (block, before)) << "an unprepared head runs nothing";
    tail.baseClassDeinitialise();
}

TEST_F (DawChainPluginTail, TailInTheMasterListFollowsTheMasterChain)
{
    lane ("A");
    auto& master = masterChain();
    auto& tail = tailOn (edit->getMasterPluginList(), "X", 1);
    prepare (master, 256);
    prepare (tail, 256);
    // The track beside it has a chain too, but the tail takes the one from the list it was
    // inserted in.
    EXPECT_EQ (tail.getHead(), &master);
    tail.baseClassDeinitialise();
    master.baseClassDeinitialise();
}

TEST_F (DawChainPluginTail, KeyReachesTheTailOnlyForBlocksOfTheHeldLength)
{
    auto& t = lane ("A");
    auto& chain = chainOf (t);
    chain.setChain (description (loudAfterX));
    chain.setChainParts ({ "X" });
    prepare (chain, 512);
    auto& tail = tailOn (t.pluginList, "X", 1);
    prepare (tail, 512);

    struct Case { int headSamples, tailSamples, keyed; };

    // The key is used only if the tail's block is as long as the head's last one: 512 after 512
    // gives 512, 256 after 512 gives 0. The third case shows that the head's last block counts and
    // not the prepared size, which is 512 throughout.
    for (auto c : { Case { 512, 512, 512 }, Case { 512, 256, 0 }, Case { 256, 256, 256 } })
    {
        SCOPED_TRACE (juce::String (c.headSamples) + " " + juce::String (c.tailSamples));
        auto block = tone (c.headSamples, 4);   // channels 2-3: the key
        runBlock (chain, block, 0.0);
        // The tail's own block has two channels and so carries no key; one can only come from the
        // head.
        auto tailBlock = tone (c.tailSamples);
        runBlock (tail, tailBlock, 0.0);
        EXPECT_EQ (chain.getLastTailKeySamples(), c.keyed);
    }

    tail.baseClassDeinitialise();
    chain.baseClassDeinitialise();
}

//==============================================================================
class DawChainPluginTailHosted : public DawChainPluginTail {};

TEST_F (DawChainPluginTailHosted, PartAfterAHostedPluginRunsAfterItWithTheKey)
{
    // Key track -> A: chain (keyed from Key), QTestGain at -20 dB, tail, fader. The +12 dB EQ
    // placed after QTestGain hears the signal 20 dB down, and the tail gets the key in
    // one-chunk blocks.
    auto& key = lane ("Key");
    auto& t = lane ("A");
    // Both tracks play the same tone from the same start, so in the mix their levels simply add
    // up.
    render_graph_test::addClip (key, render_graph_test::writeSource (home(), "key", tone (48000)), 0.0, 1.0);
    render_graph_test::addClip (t, render_graph_test::writeSource (home(), "main", tone (48000)), 0.0, 1.0);

    auto description = hosted_test::describeTestPlugin (*engine, "QTestGain");
    ASSERT_TRUE (description.has_value());
    auto* gain = hosted_test::host (*edit, t, *description, 1);
    ASSERT_NE (gain, nullptr);
    hosted_test::setGainDb (*gain, -20.0);
    const auto gainId = gain->itemID.toString();

    auto& chain = chainOf (t);
    // The id is known only once the plug-in is hosted, so it replaces the placeholder, quotes
    // included, in the entry's "after". The parts and the tail must use this same id for the tail
    // to find its part.
    chain.setChain (juce::JSON::parse (juce::String (loudAfterX).replace ("\"X\"", "\"" + gainId + "\"")));
    chain.setChainParts ({ gainId });
    chain.setSidechainSourceID (key.itemID);
    auto& tail = tailOn (t.pluginList, gainId, 2);
    // The tail must come straight after the hosted plug-in, or the EQ would not hear that
    // plug-in's output.
    ASSERT_EQ (t.pluginList.indexOf (&tail), t.pluginList.indexOf (gain) + 1);

    // The hook is set on the head's monitor although the EQ runs in the tail, because the tail
    // runs a part of the head's chain.
    chain.getMonitor().beforeStepHook = noteLevelBeforeStep;
    levelBeforeFirstStep() = -1.0f;
    auto out = render_graph_test::render (*edit, 48 * 512, 512);
    chain.getMonitor().beforeStepHook = nullptr;

    const float input = tone (48000).getRMSLevel (0, 0, 48000);
    // -20 dB is a factor of 0.1. Had the EQ run before the hosted plug-in, the level here would be
    // near the full input.
    EXPECT_NEAR (levelBeforeFirstStep().load(), input * 0.1f, input * 0.01f) << "the EQ ran after the hosted plug-in";
    EXPECT_EQ (tail.getPartNumber(), 1);
    EXPECT_EQ (chain.getLastTailKeySamples(), 512) << "the key is held for the tail in one-chunk blocks";
    // Track A ends at -20 + 12 = -8 dB, a factor of about 0.4, and the key track adds 1, hence
    // 1.4. The range ends at sample 24000, within the 24576 rendered, and skips the first 4800,
    // where the filter settles.
    EXPECT_NEAR (out.getRMSLevel (0, 4800, 19200), input * 1.4f, input * 0.07f) << "key track at unity plus A at -20 dB, +12 dB";
}
