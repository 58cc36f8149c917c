// The session window's timer driving the "edit_state" push to the stand-in brain over a real
// socket: sent once the edit has been still long enough, one build per quiet spell, "seq"
// growing by one (a fresh push, the quiet time's ticks and a rich edit's records are tested
// headless: tests/core/CoreSnapshotPushTests.cpp).

#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include "engine/model/EditTracks.h"

class AppSnapshotPush : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        SharedBrain::instance().discard();
        recordFile = home().getChildFile ("received.txt");
        auto script = home().getChildFile ("script.json");
        ASSERT_TRUE (script.replaceWithText ("{}"));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName()));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_RECORD", recordFile.getFullPathName()));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", script.getFullPathName()));
        vars.push_back (std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1"));
    }

    void TearDown() override
    {
        window.reset();
        SharedBrain::instance().discard();
        vars.clear();
        TempHomeTest::TearDown();
    }

    juce::Array<juce::var> editStates()
    {
        juce::Array<juce::var> found;
        for (auto& m : qtest::standInReceived (recordFile))
            if (m["method"] == juce::var ("edit_state"))
                found.add (m);
        return found;
    }

    juce::File recordFile;
    std::vector<std::unique_ptr<qtest::ScopedEnv>> vars;
    std::unique_ptr<DawComponent> window;
};

TEST_F (AppSnapshotPush, TheTimerSendsEditStateOnceTheEditIsStill)
{
    window = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (window->ensureBrain());
    ASSERT_TRUE (window->brainUp.load());

    // The opened edit is owed its first picture.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return editStates().size() >= 1; }, 5000));
    qtest::pumpFor (400);   // kept: the quiet time goes by and no second picture follows
    auto first = editStates();
    ASSERT_EQ (first.size(), 1);
    const auto& params = first[0]["params"];
    EXPECT_FALSE (first[0].hasProperty ("id"));   // a notification, not a request
    EXPECT_TRUE (params["tracks"].isArray());
    EXPECT_TRUE (params["commands"].isArray());
    const int seq = params["seq"];
    EXPECT_GE (seq, 1);
    EXPECT_EQ (params["key"]["source"].toString(), "none");

    // Changes every 60 ms keep the edit from being still: nothing is sent meanwhile.
    auto& edit = *window->getEdit();
    const int tracksBefore = tracktion::engine::getAudioTracks (edit).size();
    juce::uint32 lastChange = 0;
    for (int i = 0; i < 6; ++i)
    {
        edit.ensureNumberOfAudioTracks (tracksBefore + i + 1);
        lastChange = juce::Time::getMillisecondCounter();
        qtest::pumpFor (60);   // kept: changes closer together than the quiet time, as a user's come
    }
    EXPECT_EQ (editStates().size(), 1);

    // Once still, exactly one build is sent, at least 201 ms after the last change.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return editStates().size() >= 2; }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - lastChange, (juce::uint32) DawComponent::snapshotQuietMs);
    qtest::pumpFor (400);   // kept: the quiet time goes by again and no third picture follows
    auto all = editStates();
    ASSERT_EQ (all.size(), 2);
    EXPECT_EQ (all[1]["params"]["seq"], juce::var (seq + 1));
    EXPECT_EQ (all[1]["params"]["tracks"].size(), tracksBefore + 6);
}
