// The browser's tempo and key chips in the session window follow the song: a tempo or key
// set by a command shows in them without reopening the browser.
#include "daw/content/FileBrowserPanel.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    // Builds a whole session window on a folder in the temporary home and waits until it is armed.
    // A failed assertion in SetUp makes gtest skip the test body, so the test can use w->browser
    // unchecked; TearDown still runs.
    class AppBrowserChipsWindow : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));
            ASSERT_NE (w->browser, nullptr);
            w->setSize (1600, 1000);
            w->browser->refresh();
        }

        void TearDown() override
        {
            // The window goes before the base class tears down the home that its song folder lies
            // in.
            w.reset();
            TempHomeTest::TearDown();
        }
    };
}

TEST_F (AppBrowserChipsWindow, TempoAndKeyChipsFollowTheSongAfterTheirCommands)
{
    auto& browser = *w->browser;
    ASSERT_EQ (browser.tab, 0);

    for (double bpm : { 96.0, 140.4 })
    {
        // No messages are pumped before the checks, so the tempo chip must be up to date when
        // invokeCommand returns; 140.4 has to show as 140.
        const auto reply = w->invokeCommand (10852, juce::JSON::parse ("{\"bpm\": " + juce::String (bpm) + "}"));
        EXPECT_EQ (browser.chipTempo, (int) std::nearbyint (bpm)) << juce::JSON::toString (reply);
        EXPECT_TRUE (browser.tempoChip.getButtonText().endsWith (juce::String ((int) std::nearbyint (bpm))))
            << browser.tempoChip.getButtonText();
    }

    // The key may arrive later, so the loop is pumped for up to 3000 ms until the chip's key
    // differs from this one.
    const auto before = browser.chipKey;
    const auto reply = w->invokeCommand (10906, juce::JSON::parse ("{\"tonic\": \"F#\", \"scale\": \"minor\"}"));
    EXPECT_TRUE (qtest::pumpUntil ([&] { return browser.chipKey != before && browser.chipKey.isNotEmpty(); }, 3000))
        << juce::JSON::toString (reply) << " " << browser.chipKey;
    EXPECT_TRUE (browser.keyChip.getButtonText().contains (browser.chipKey)) << browser.keyChip.getButtonText();
}
