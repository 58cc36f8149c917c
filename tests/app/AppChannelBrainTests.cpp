// The channel commands from the assistant, through the window's brain entry and the real
// stand-in brain: the co-edits each reply owns and the assistant's solo adding to the standing
// ones. (The frozen refusal's tail and a stem split, with the errand thread idle or inside a
// turn, are held headless: tests/core/CoreBrainChannelTests.cpp.)
#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppChannelFixture.h"
#include "tests/app/AppStandInBrainFixture.h"

namespace
{
    namespace te = tracktion::engine;

    class AppChannelBrain : public AppStandInBrainTest
    {
    protected:
        std::unique_ptr<app_channel::Session> s;

        void TearDown() override
        {
            s.reset();
            AppStandInBrainTest::TearDown();
        }

        void openWith (const char* steps)
        {
            ASSERT_TRUE (script.replaceWithText (juce::String (R"({"methods":{"chat":{"steps":[)") + steps + "]}}}"));
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::pumpFor (30);
            s = std::make_unique<app_channel::Session> (*w, folderInHome ("Sources"));
        }

        void runTurn()
        {
            ASSERT_TRUE (w->startAction ("chat"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
            qtest::pumpFor (100);
        }

        static bool owns (const juce::var& reply, const juce::String& coedit)
        {
            if (auto* list = reply["coedits_own"].getArray())
                for (auto& item : *list)
                    if (item.toString() == coedit || item.getProperty ("url", {}).toString() == coedit)
                        return true;

            return false;
        }
    };
}

TEST_F (AppChannelBrain, EachMoveOwnsTheCoeditTheStripWouldSend)
{
    openWith (R"(
        {"daw_request":"track.set_pan","args":{"track":"Vox","pan":-0.5},"turn":1},
        {"daw_request":"track.set_gain","args":{"track":"Vox","gain_db":-6},"turn":1},
        {"daw_request":"track.set_gain","args":{"track":"return:A","gain_db":-6},"turn":1},
        {"daw_request":"track.set_mute","args":{"track":"Vox","muted":true},"turn":1},
        {"daw_request":"track.solo","args":{"track":"Vox"},"turn":1}
    )");
    s->kick->setSolo (true);
    runTurn();

    const std::pair<int, const char*> owned[] = {
        { 1, "/api/set_stem?stem=Vox&pan=-0.500" },
        { 2, "/api/set_stem?stem=Vox&gain_db=-6.00" },
        { 3, "/api/set_return_level?return=A&gain_db=-6.00" },
        { 4, "/api/set_stem?stem=Vox&muted=true" },
    };

    for (auto& [id, coedit] : owned)
    {
        const auto reply = replyTo (id);
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        EXPECT_TRUE (owns (reply, coedit)) << coedit << " in " << juce::JSON::toString (reply, true);
    }

    // The assistant's solo adds to the standing ones.
    const auto solo = replyTo (5);
    EXPECT_TRUE ((bool) solo["solo"]) << juce::JSON::toString (solo, true);
    EXPECT_FALSE (solo.hasProperty ("cleared"));
    EXPECT_TRUE (s->kick->isSolo (false));
    EXPECT_TRUE (s->vox->isSolo (false));
}
