// What the session window adds to the mix measure: a SIGTERM while an export is held at its
// cut writes the temporary version as the user left it, and an export the brain abandons stops
// unanswered through the window's own entry. (The measure itself, the net change the brain is
// told and a headless session's abandoned export: tests/core/CoreMixMeasureTests.cpp.)
#include "AppClipFixture.h"
#include "tests/support/MeasureParts.h"

#include "daw/app/PelvaronDawApplication.h"
#include "daw/export/ExportBorrow.h"
#include "engine/model/PluginCache.h"

#include <atomic>

namespace app_mix_measure
{
    using qtest::enabledOf;
}

using namespace app_mix_measure;

class AppMixMeasure : public AppClipFixture
{
protected:
    te::DeviceChainPlugin& masterChain()
    {
        auto& list = edit().getMasterPluginList();
        if (auto* chain = list.findFirstPluginOfType<te::DeviceChainPlugin>())
            return *chain;
        auto plugin = edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
        list.insertPlugin (plugin, 0);
        return *list.findFirstPluginOfType<te::DeviceChainPlugin>();
    }

    /** eq on, limiter (target -14) on, meter off, delay on. */
    void limiterChain (const char* target = "-14")
    {
        masterChain().setChain (juce::JSON::parse (juce::String (R"({"entries":[{"type":"eq","enabled":true},)")
                                                   + R"({"type":"limiter","enabled":true,"target_lufs_i":)" + target + "},"
                                                   + R"({"type":"meter","enabled":false},{"type":"delay","enabled":true}]})"));
    }
};

TEST_F (AppMixMeasure, SigtermDuringAnExportHeldAtItsCutWritesTheTemporaryVersionAsTheUserLeftIt)
{
    addWave (0, 0.0, 2.0);
    addWave (1, 0.0, 2.0);
    track (1).setMute (true);
    limiterChain();
    w->saveSession();
    track (0).setName ("Lead");      // the unsaved change the temporary version carries

    // Started as the export panel starts it, with stems (tracks muted one by one), and held
    // on the errand thread right after the pre-limiter measure cut the master chain.
    w->requestFormat = "wav";
    w->requestStems = true;
    w->requestFile = w->getProjectFolder().getChildFile ("bounces/held.wav").getFullPathName();
    juce::WaitableEvent cut;
    juce::String chainDuringCut;
    w->afterMeasureCutForTest = [&]
    {
        chainDuringCut = enabledOf (masterChain().getChainVar());
        cut.signal();
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (5);
    };
    // The session timer would start errands of its own (registering the new clips) on the
    // errand thread this export needs.
    w->stopSessionTimer();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 20000));
    ASSERT_TRUE (w->startAction ("export"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return cut.wait (0); }, 20000));
    EXPECT_EQ (chainDuringCut, "1000");

    PelvaronDawApplication::sigtermSaveWindow (*w);
    w->afterMeasureCutForTest = nullptr;

    const auto temp = w->fileOps().getTempVersionFile();
    ASSERT_TRUE (temp.existsAsFile());
    const auto xml = juce::parseXML (temp);
    ASSERT_NE (xml, nullptr);
    const auto text = xml->toString();
    EXPECT_TRUE (text.contains ("Lead"));
    EXPECT_FALSE (text.contains ("measure_cut_was_on"));

    // The master chain as it was, and each track with its own mute.
    const auto state = juce::ValueTree::fromXml (*xml);
    juce::String chains;
    std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& node)
    {
        if (node.hasProperty ("pelChain"))
            chains << enabledOf (juce::JSON::parse (node["pelChain"].toString())) << ";";
        for (const auto& child : node)
            visit (child);
    };
    visit (state.getChildWithName ("MASTERPLUGINS"));
    EXPECT_EQ (chains, "1101;");

    juce::StringArray mutes;
    for (const auto& t : state)
        if (t.hasType ("TRACK"))
            mutes.add (t["name"].toString() + "=" + ((bool) t.getProperty ("mute", false) ? "muted" : "on"));
    EXPECT_EQ (mutes.joinIntoString (","), "Lead=on,Audio 2=muted");
    EXPECT_FALSE (w->exportBorrow.held);
}

TEST_F (AppMixMeasure, AnExportTheBrainAbandonsStopsWithoutAnsweringAndSaysSo)
{
    addWave (0, 0.0, 3.0);
    limiterChain();

    // Held on the export thread after its pre-limiter measure cut the chain, until the
    // abandon has been taken.
    std::atomic<bool> held { false }, release { false };
    w->afterMeasureCutForTest = [&]
    {
        held = true;
        for (int waited = 0; ! release && waited < 20000; waited += 5)
            juce::Thread::sleep (5);
    };

    auto answered = std::make_shared<bool> (false);
    w->exportReply = [answered] (const juce::var&) { *answered = true; };
    w->exportReplyRequest = 9;
    const auto answer = run ("session.export", R"({"format":"wav","file":")" + w->getProjectFolder().getChildFile ("bounces/gone.wav").getFullPathName() + "\"}");
    ASSERT_TRUE ((bool) answer["deferred"]) << juce::JSON::toString (answer);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return held.load(); }, 20000));

    // Another request's abandon changes nothing; this one's drops the reply and cancels.
    w->forgetBrainRequest (8);
    EXPECT_FALSE (w->exportCancel.load());
    w->forgetBrainRequest (9);
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("\xe2\x9a\xa0 the agent stopped waiting for its export \xe2\x80\x94 cancelled"));
    EXPECT_EQ (w->exportReplyRequest, -1);
    EXPECT_TRUE (w->exportCancel.load());

    release = true;
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->exportThread.isThreadRunning() && w->statusText == "export cancelled"; }, 20000))
        << w->statusText;
    w->afterMeasureCutForTest = nullptr;

    EXPECT_FALSE (*answered);
    EXPECT_FALSE (w->getProjectFolder().getChildFile ("bounces/gone.wav").exists());
    EXPECT_FALSE (w->getProjectFolder().getChildFile ("bounces/gone.exporting.wav").exists());
    EXPECT_FALSE (w->exportBorrow.held);
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1101");
}
