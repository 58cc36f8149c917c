// The glow keys of the assistant's tool lines and the glow the window shows (the read-back
// and the folds are tested headless: tests/core/CoreCommandEntryReadBackTests.cpp).
#include "daw/agent/AgentGlow.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"

namespace entry_read_back_detail
{
    inline juce::var readBackJson (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }
}

using namespace entry_read_back_detail;

TEST (AppCommandEntryReadBack, GlowKeysFollowTheCommandsArea)
{
    struct Case { const char* key; const char* args; const char* keys; };
    const Case cases[] {
        { "automation.write", R"({"track":"Bass","points":[]})", "track:Bass,fader:Bass" },
        { "automation.write", R"({"track":"Bass","param":"pan"})", "track:Bass" },
        { "automation.clear", R"({"track":"Bass","target":"gain.gain_db"})", "track:Bass,fader:Bass" },
        { "record.arm", R"({"track":"Vox"})", "transport:record,track:Vox" },
        { "transport.stop", "{}", "transport:stop" },
        { "transport.seek", R"({"position_s":2})", "transport:play" },
        { "metronome.set", "{}", "transport:readout" },
        { "marker.add", "{}", "transport:readout" },
        { "clip.move", R"({"track":"Bass","clip":0})", "track:Bass" },
        { "bus.route", R"({"track":"Bass","bus":"drums"})", "track:Bass,track:bus:drums" },
        { "group.add", R"({"track":"Bass","bus":"new"})", "track:Bass" },
        { "device.set", R"({"stem":"Vox"})", "track:Vox" },
        { "view.zoom", "{}", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (agentglow::keysForCommand (c.key, readBackJson (c.args)).joinIntoString (","), c.keys) << c.key << " " << c.args;

    EXPECT_EQ (agentglow::clipsMade ({ "1", "2" }, { "2", "3", "1", "4" }), juce::StringArray ({ "3", "4" }));
}

class AppCommandEntryReadBackWindow : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
    }

    void TearDown() override
    {
        w.reset();
        TempHomeTest::TearDown();
    }
};

TEST_F (AppCommandEntryReadBackWindow, AFailedOrQueuedCommandDoesNotGlow)
{
    const auto args = readBackJson (R"({"track":"Bass"})");
    juce::Component other;

    w->glowForAgentCommand ("clip.move", args, readBackJson (R"({"ok":false,"error":"no"})"), {});
    w->glowForAgentCommand ("clip.move", args, readBackJson (R"({"ok":true,"queued":true})"), {});
    w->glowForAgentCommand ("clip.move", args, juce::var (false), {});
    auto& glow = agentglow::Registry::global();
    glow.forgetScope (w.get());
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f);

    w->glowForAgentCommand ("clip.move", args, juce::var(), {});
    EXPECT_EQ (glow.level ("track:Bass"), 1.0f);
    glow.setCurrentScope (&other);
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f) << "another window's glow does not show";
    glow.setCurrentScope (w.get());
    EXPECT_EQ (glow.level ("track:Bass"), 1.0f);
    w.reset();
    glow.setCurrentScope (nullptr);
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f) << "a window gone leaves no key of its own";
}
