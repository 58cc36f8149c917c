// The window's automation targets: the key hint of the mode toggles from the window's key
// mappings. The parameters a channel and a name resolve to, the preferred mode and the ends of
// fader rides are tested headless (tests/core/CoreAutomationTargetsTests.cpp).
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "daw/window/KeyMappings.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"

namespace
{
    class AppAutomationTargets : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox", "Lead Vox" });
        }

        void TearDown() override
        {
            dawprefs::live().automationRecordMode = "latch";
            w.reset();
            TempHomeTest::TearDown();
        }
    };
}

TEST_F (AppAutomationTargets, TheWindowsPreferredModeAndTheKeyHint)
{
    // The window's function forwards to the session's reading of the preference.
    dawprefs::live().automationRecordMode = "touch";
    EXPECT_EQ (w->prefAutomationMode(), 1);

    const auto id = dawcmd::idForKey ("vca.create");
    EXPECT_EQ (w->modeKeyHint (id, " switches it off"), "") << "no key, no hint";

    const juce::KeyPress chord ('j', juce::ModifierKeys::commandModifier, 0);
    w->commandManager.getKeyMappings()->addKeyPress (id, chord);
    EXPECT_EQ (w->modeKeyHint (id, " switches it off"), " - " + dawui::keyPressText (chord) + " switches it off");
    EXPECT_TRUE (w->modeKeyHint (id, "").contains ("J")) << w->modeKeyHint (id, "");
}

