// What the session window adds to the mix measure: the brain hears only the measure's net
// change, a SIGTERM while an export is held at its cut writes the temporary version as the
// user left it, and an export the brain abandons stops unanswered. (The measure itself is
// tested on a headless session.)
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

    juce::var measureWith (const char* key, const juce::String& args, juce::var* first = nullptr)
    {
        auto got = std::make_shared<juce::var>();
        w->exportReply = [got] (const juce::var& r) { *got = r; };
        const auto answer = run (key, args);
        if (first != nullptr)
            *first = answer;
        if (! (bool) answer["ok"])
        {
            w->exportReply = nullptr;
            return {};
        }
        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! got->isVoid() && ! w->exportThread.isThreadRunning(); }, 120000));
        qtest::pumpFor (30);
        w->exportReply = nullptr;
        return *got;
    }
};

TEST_F (AppMixMeasure, TheBrainIsToldOnlyTheNetChangeOfTheMeasure)
{
    addWave (0, 0.0, 2.0);
    auto* master = w->nodeForTrack ("master");
    ASSERT_EQ (master, &masterChain());
    ASSERT_TRUE (master->isWired());
    limiterChain();
    qtest::pumpFor (30);

    const auto before = masterChain().getChainVar();
    const int queuedBefore = w->queuedCoedits().size();
    ASSERT_TRUE ((bool) measureWith ("mix.measure", "{}")["ok"]);
    auto sent = w->queuedCoedits();
    sent.removeRange (0, queuedBefore);

    // The brain's copy: the chain it held before, with the master's device co-edits applied.
    auto copy = before.clone();
    auto* entries = copy["entries"].getArray();
    ASSERT_NE (entries, nullptr);

    for (const auto& url : sent)
    {
        juce::StringPairArray query;
        for (const auto& pair : juce::StringArray::fromTokens (url.fromFirstOccurrenceOf ("?", false, false), "&", ""))
            query.set (pair.upToFirstOccurrenceOf ("=", false, false),
                       juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));

        // The measured loudness into the master's limiter: the brain derives the make-up from it
        // and the limiter's target, as the window does.
        if (url.startsWith ("/api/set_master_loudness?"))
        {
            const double measured = query["pre_limiter_lufs_i"].getDoubleValue();
            for (auto& e : *entries)
                if (e["type"].toString() == "limiter" && e.hasProperty ("target_lufs_i"))
                {
                    e.getDynamicObject()->setProperty ("pre_limiter_lufs_i", measured);
                    e.getDynamicObject()->setProperty ("makeup_db", (double) e["target_lufs_i"] - measured);
                }
            continue;
        }

        if (query["stem"] != "master" || ! url.startsWith ("/api/device_"))
            continue;

        int occurrence = query["occurrence"].getIntValue();
        juce::DynamicObject* entry = nullptr;
        for (auto& e : *entries)
            if (e["type"].toString() == query["device"] && occurrence-- == 0)
                entry = e.getDynamicObject();

        ASSERT_NE (entry, nullptr) << url;

        if (url.startsWith ("/api/device_enabled?"))
            entry->setProperty ("enabled", query["enabled"] == "true");
        else if (url.startsWith ("/api/device_param?"))
            entry->setProperty (juce::Identifier (query["param"]), query["value"].getDoubleValue());
        else
            ADD_FAILURE() << "a structure change the measure did not make: " << url;
    }

    // Switch for switch and number for number, the copy is the chain the window holds now.
    const auto now = masterChain().getChainVar();
    ASSERT_EQ (now["entries"].size(), entries->size());
    for (int i = 0; i < entries->size(); ++i)
    {
        const auto& held = (*entries)[i];
        const auto& real = now["entries"][i];
        EXPECT_EQ ((bool) held.getProperty ("enabled", true), (bool) real.getProperty ("enabled", true)) << i;

        for (auto* side : { held.getDynamicObject(), real.getDynamicObject() })
            for (const auto& property : side->getProperties())
                if (property.name.toString() != "type" && property.name.toString() != "enabled"
                    && (property.value.isDouble() || property.value.isInt() || property.value.isBool()))
                {
                    // The loudness goes with two decimals, and the make-up follows from it.
                    const bool fromLoudness = property.name.toString() == "pre_limiter_lufs_i" || property.name.toString() == "makeup_db";
                    EXPECT_NEAR ((double) held.getProperty (property.name, -999.0), (double) real.getProperty (property.name, -999.0),
                                 fromLoudness ? 0.0051 : 1.0e-6)
                        << i << " " << property.name.toString() << "\n" << sent.joinIntoString ("\n");
                }
    }

    EXPECT_TRUE (now["entries"][1].hasProperty ("makeup_db")) << "the make-up is a real change, and the brain can tell it";
}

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
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->exportThread.isThreadRunning(); }, 20000));
    qtest::pumpFor (50);
    w->afterMeasureCutForTest = nullptr;

    EXPECT_FALSE (*answered);
    EXPECT_EQ (w->statusText, "export cancelled");
    EXPECT_FALSE (w->getProjectFolder().getChildFile ("bounces/gone.wav").exists());
    EXPECT_FALSE (w->getProjectFolder().getChildFile ("bounces/gone.exporting.wav").exists());
    EXPECT_FALSE (w->exportBorrow.held);
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1101");
}
