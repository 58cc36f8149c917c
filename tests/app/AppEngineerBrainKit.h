#pragma once

// The fixture of the Engineer's tests against the stand-in of the language-model service,
// through the real window: the service with its script, the window on a project, a message
// typed into the panel and the turn waited for.
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ModelServiceStandIn.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "engine/model/Edit.h"

namespace engineer_brain_tests
{
    namespace te = tracktion::engine;

    inline const juce::String goodKey ("sk-ant-test-Zq7v1xK3-key");

    inline juce::String u8e (const char* text)  { return juce::String::fromUTF8 (text); }

    /** Two answers: the tool calls with the first part of the reply, then its end. */
    inline juce::String actingScript()
    {
        return R"({"keys": [")" + goodKey + R"("], "answers": [
            {"text": "Adding a keys track and setting the tempo.", "chunks": 4,
             "tools": [{"name": "track__add_midi", "input": {"name": "Keys"}},
                       {"name": "tempo__set", "input": {"bpm": 98}}]},
            {"text": "Done: Keys is in and the song runs at 98 BPM."}]})";
    }

    /** Every file under the folder, hidden ones too (links not followed). */
    inline juce::Array<juce::File> filesUnder (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    }
}

namespace ebt = engineer_brain_tests;

class AppEngineerBrainTest : public AppStandInBrainTest
{
protected:
    std::unique_ptr<qtest::ModelServiceStandIn> service;
    std::unique_ptr<qtest::ScopedEnv> envKey;

    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        ASSERT_TRUE (script.replaceWithText ("{}"));
    }

    void TearDown() override
    {
        AppStandInBrainTest::TearDown();
        envKey.reset();
        service.reset();
    }

    /** The service stand-in with its script; `withEnvKey` gives the brain the key through
        the environment, as a developer's shell would. */
    void serve (const juce::String& scriptJson, bool withEnvKey = true)
    {
        // The last ones go first: each puts back the variable it found.
        envKey.reset();
        service.reset();
        service = std::make_unique<qtest::ModelServiceStandIn> (home().getSiblingFile ("service"), scriptJson);
        ASSERT_TRUE (service->listening());
        envKey = std::make_unique<qtest::ScopedEnv> ("ANTHROPIC_API_KEY", withEnvKey ? ebt::goodKey : juce::String());
    }

    /** The window on the project "Song"; the session timer stays off unless asked for. */
    void open (bool timer = false)
    {
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->getEdit() != nullptr; }, 10000));

        if (! timer)
            w->stopSessionTimer();
    }

    /** Types the message into the panel's composer and sends it, as Return does. */
    void say (const juce::String& text, bool agent = true)
    {
        w->engineerPanel->agentMode = agent;
        w->engineerPanel->editor.setText (text);
        w->engineerPanel->send();
    }

    bool finish (int limitMs = 60000)
    {
        const bool ended = qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, limitMs);
        for (int round = 0; round < 3; ++round)   // what the errand posted, and what that posts, has run
            qtest::runOnMessageThread ([] {});
        return ended;
    }

    double bpm()  { return w->getEdit()->tempoSequence.getTempo (0)->getBpm(); }

    juce::String feed()  { return qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n"); }

    /** The index of the feed's last verbs row that offers what the test asks of it, or -1. */
    int lastVerbsRow (const std::function<bool (const EngineerPanel::FeedView::Block&)>& offers) const
    {
        const auto& blocks = w->engineerPanel->feed.blocks;

        for (int i = (int) blocks.size() - 1; i >= 0; --i)
            if (blocks[(size_t) i].kind == EngineerPanel::FeedView::verbs && offers (blocks[(size_t) i]))
                return i;

        return -1;
    }

    /** The params of every request of the method the brain received, in order. */
    juce::Array<juce::var> requestsOf (const juce::String& method)  { return qtest::standInRequests (record, method); }

    /** Drops the audio file on the arrangement below its lanes, as a user drags it in, and
        waits until its registration with the brain has ended. */
    void dropAndRegister (const juce::File& file)
    {
        w->setSize (1400, 900);
        auto& view = *w->arrangeView;
        const int lanes = view.ordinaryLaneCount();
        const int below = lanes > 0 ? view.laneTop (lanes - 1) + view.laneH (lanes - 1) + 6 : 60;
        view.filesDropped ({ file.getFullPathName() }, view.timeToX (0.0, std::max (view.viewLen, 1.0)), below);

        ASSERT_TRUE (qtest::pumpUntil ([&]
        {
            const juce::ScopedLock sl (w->registerLock);
            return ! requestsOf ("import").isEmpty() && w->registerQueue.isEmpty() && ! w->runThread.isThreadRunning();
        }, 60000)) << feed();
        for (int round = 0; round < 3; ++round)   // what the registration posted, and what that posts, has run
            qtest::runOnMessageThread ([] {});
    }

    /** The track's fader, in dB (NaN when it has no chain). */
    double fader (const juce::String& track)
    {
        if (auto* t = w->trackByExactName (track))
            if (auto* chain = t->pluginList.findFirstPluginOfType<tracktion::engine::DeviceChainPlugin>())
                return (double) chain->getStemGainDb();

        return std::numeric_limits<double>::quiet_NaN();
    }

    int brainLines (const juce::String& field)
    {
        int n = 0;

        for (const auto& line : qtest::standInReceived (record))
            n += line.hasProperty (field) ? 1 : 0;

        return n;
    }
};

