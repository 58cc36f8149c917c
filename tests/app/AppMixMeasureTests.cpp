// What the session window adds to the mix measure: a SIGTERM while an export is held at its
// cut writes the temporary version as the user left it. (The measure itself, the net change the
// brain is told and an export the brain abandons, whose window entry only forwards to the
// session's: tests/core/CoreMixMeasureTests.cpp.)
#include "AppClipFixture.h"
#include "tests/support/MeasureParts.h"

#include "daw/app/PelvaronDawApplication.h"
#include "daw/export/ExportBorrow.h"
#include "engine/model/PluginCache.h"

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
