// The agent glow registry: its level curve, scopes and pruning, the painters, what a chain
// change or a command touched, and the keys each command's area lights.
#include "daw/agent/AgentGlow.h"
#include "daw/agent/panel/FeedClock.h"

#include <gtest/gtest.h>

namespace
{
    // Time is the field now, which tests move by hand, so no test has to wait for a glow to fade.
    class DawAgentGlow : public ::testing::Test
    {
    protected:
        // The clock reads now through this fixture at each call. TearDown must replace it, or the
        // clock would point at a fixture that is gone.
        void SetUp() override     { feedclock::set ([this] { return now; }); }
        void TearDown() override  { feedclock::set ({}); }

        // Well above zero, so that a test can also step back before a touch.
        juce::uint32 now = 50000;
        agentglow::Registry glow;
        // Never shown: they serve as two different windows to scope glows to.
        juce::Component a, b;
    };
}

TEST_F (DawAgentGlow, LevelFadesOutAndPruneRemovesOnTime)
{
    struct Case { juce::int64 ago; float level; };
    // Full for 250 ms, then a straight fall over 1150 ms that reaches 0 at 1400. At 251 ms one
    // part in 1150 is gone, and at 1399 one part is left. A clock 30 ms before the touch reads
    // full.
    const Case cases[] = { { 250, 1.0f }, { 251, 1.0f - 1.0f / 1150.0f }, { 1399, 1.0f / 1150.0f }, { 1400, 0.0f }, { -30, 1.0f } };

    for (const auto& c : cases)
    {
        now = 50000;
        glow.touch ("track:Bass", nullptr);
        now = (juce::uint32) (50000 + c.ago);
        EXPECT_NEAR (glow.level ("track:Bass"), c.level, 1.0e-6f) << c.ago;
    }

    now = 50000;
    glow.touch ("track:Bass", nullptr);
    now += 1399;
    glow.prune();
    EXPECT_GT (glow.level ("track:Bass"), 0.0f);
    now += 1;
    glow.prune();
    // At 1300 ms a key still held would show 100 / 1150, so a level of 0 proves that it was
    // removed and had not merely faded.
    now -= 100;
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f) << "pruned at 1400 ms";

    // A counter that wrapped between the touch and now.
    now = 0xffffff00u;
    glow.touch ("clip:1", nullptr);
    now = 0x00000100u;
    EXPECT_NEAR (glow.level ("clip:1"), 1.0f - (512.0f - 250.0f) / 1150.0f, 1.0e-6f);
}

TEST_F (DawAgentGlow, ScopesHideOtherWindowsGlows)
{
    glow.setCurrentScope (&b);
    glow.touch ("track:A", &a);
    glow.touch ("track:B", &b);
    EXPECT_EQ (glow.level ("track:A"), 0.0f);
    EXPECT_EQ (glow.level ("track:B"), 1.0f);
    EXPECT_TRUE (glow.anyActiveWithPrefix ("track:B"));
    EXPECT_FALSE (glow.anyActiveWithPrefix ("track:A"));

    // Forgetting the current scope drops its keys and leaves no scope current, and then no key is
    // hidden.
    glow.forgetScope (&b);
    EXPECT_EQ (glow.getCurrentScope(), nullptr);
    EXPECT_EQ (glow.level ("track:B"), 0.0f);
    EXPECT_EQ (glow.level ("track:A"), 1.0f) << "every remaining key shows again";

    glow.setCurrentScope (&b);
    now += 1400;
    glow.prune();
    // The scope is cleared before the check, so that the 0 cannot come from hiding.
    glow.setCurrentScope (nullptr);
    EXPECT_EQ (glow.level ("track:A"), 0.0f) << "pruned although out of scope";
    // An empty prefix matches every key, so this says that no glow is left.
    EXPECT_FALSE (glow.anyActiveWithPrefix (""));
}

TEST_F (DawAgentGlow, PaintersAndChangedDevices)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        agentglow::drawGlow (g, { 10, 10, 20, 20 }, 0.0f, 4.0f);
        agentglow::drawGlowInside (g, { 10, 10, 20, 20 }, 0.0f, 4.0f);
        // A small area drawn at full level. It lies outside the pixels scanned below, which must
        // stay clear.
        agentglow::drawGlowInside (g, { 2, 2, 4, 4 }, 1.0f, 4.0f);
    }

    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 32; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "nothing at level 0";

    {
        juce::Graphics g (image);
        agentglow::drawGlow (g, { 10, 10, 20, 20 }, 1.0f, 4.0f);
    }
    // Row 9 is just above the area's top edge at 10, while the pixel in the middle stays clear.
    EXPECT_GT (image.getPixelAt (20, 9).getAlpha(), 0) << "the ring lies outside the area";
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);

    const auto keys = [] (const char* before, const char* after)
    {
        return agentglow::changedDeviceKeys (juce::JSON::parse (before), juce::JSON::parse (after)).joinIntoString (",");
    };

    // The number counts earlier devices of the same type, so the second eq is eq#1 although it is
    // third in the chain. With no chain before, all devices count as changed.
    EXPECT_EQ (keys ("null", R"([{"type": "eq"}, {"type": "comp"}, {"type": "eq"}])"), "eq#0,comp#0,eq#1");
    EXPECT_EQ (keys (R"([{"type": "eq", "uid": "a"}, {"type": "eq", "uid": "b", "g": 1}])",
                     R"([{"type": "eq", "uid": "b", "g": 1}, {"type": "eq", "uid": "a"}])"), "") << "moved, unchanged";
    // The uid pairs the devices, so only b differs. It now stands first among the eqs and is named
    // by that place.
    EXPECT_EQ (keys (R"([{"type": "eq", "uid": "a"}, {"type": "eq", "uid": "b", "g": 1}])",
                     R"([{"type": "eq", "uid": "b", "g": 2}, {"type": "eq", "uid": "a"}])"), "eq#0") << "under its new place";
    EXPECT_EQ (keys (R"([{"type": "eq"}])", R"({"type": "eq"})"), "");
    EXPECT_EQ (keys (R"([{"type": "eq", "g": 1, "f": 2}])", R"([{"type": "eq", "f": 2, "g": 1}])"), "eq#0") << "order counts";

    EXPECT_EQ (agentglow::clipsMade ({}, { "3", "1", "3" }), juce::StringArray ({ "3", "1", "3" }));
    EXPECT_TRUE (agentglow::clipsMade ({ "1" }, { "1" }).isEmpty());
}

TEST (DawAgentGlowKeys, GlowKeysFollowTheCommandsArea)
{
    struct Case { const char* key; const char* args; const char* keys; };
    // The fader lights when no parameter is named or the target is the gain, but not for pan. A
    // bus called "new" gets no key, unlike the existing bus in bus.route, and "stem" names a track
    // as "track" does.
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
        EXPECT_EQ (agentglow::keysForCommand (c.key, juce::JSON::parse (juce::String::fromUTF8 (c.args))).joinIntoString (","), c.keys) << c.key << " " << c.args;

    // The new clips come out in the order of the second list, whatever the order of the known
    // ones.
    EXPECT_EQ (agentglow::clipsMade ({ "1", "2" }, { "2", "3", "1", "4" }), juce::StringArray ({ "3", "4" }));
}
