// The glow the window shows for the assistant's commands (the glow keys of the commands are the
// registry's: tests/daw/DawAgentGlowTests.cpp; the read-back and the folds are tested headless:
// tests/core/CoreCommandEntryReadBackTests.cpp).
#include "daw/agent/AgentGlow.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"

namespace entry_read_back_detail
{
    inline juce::var readBackJson (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }
}

using namespace entry_read_back_detail;

// Opens a window on a temporary project and calls its glow entry directly with made-up replies,
// then reads the levels back from the registry, which is global and outlives the window.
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
        // Destroyed before the base fixture tears down; a test that has already closed the window
        // leaves a null pointer, for which this does nothing.
        w.reset();
        TempHomeTest::TearDown();
    }
};

TEST_F (AppCommandEntryReadBackWindow, AFailedOrQueuedCommandDoesNotGlow)
{
    const auto args = readBackJson (R"({"track":"Bass"})");
    // Serves only as a second scope, standing for another window.
    juce::Component other;

    w->glowForAgentCommand ("clip.move", args, readBackJson (R"({"ok":false,"error":"no"})"), {});
    w->glowForAgentCommand ("clip.move", args, readBackJson (R"({"ok":true,"queued":true})"), {});
    w->glowForAgentCommand ("clip.move", args, juce::var (false), {});
    auto& glow = agentglow::Registry::global();
    glow.forgetScope (w.get());
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f);

    // A void reply, unlike the bare false above, does light the track named in the arguments.
    w->glowForAgentCommand ("clip.move", args, juce::var(), {});
    EXPECT_EQ (glow.level ("track:Bass"), 1.0f);
    glow.setCurrentScope (&other);
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f) << "another window's glow does not show";
    // Switching back shows the level again, so changing scope hides a glow without erasing it.
    glow.setCurrentScope (w.get());
    EXPECT_EQ (glow.level ("track:Bass"), 1.0f);
    w.reset();
    // The current scope still pointed at the window just destroyed, so it is cleared before the
    // level is read.
    glow.setCurrentScope (nullptr);
    EXPECT_EQ (glow.level ("track:Bass"), 0.0f) << "a window gone leaves no key of its own";
}
