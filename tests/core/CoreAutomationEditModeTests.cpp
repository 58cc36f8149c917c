// The arrangement's automation edit mode on a headless session: automation.edit_toggle sets
// the session's editing modes, says only what it changed, takes the draw mode with it when
// it goes off, and the host shows each change.
#include "tests/support/CoreSessionFixture.h"

namespace core_automation_edit_mode_tests
{
    /** A host that counts the editing modes' changes. */
    struct ModesHost : qtest::KeepingHost
    {
        void arrangeModesChanged() override   { ++modeChanges; }

        int modeChanges = 0;
    };

    class CoreAutomationEditMode : public qtest::SessionTestWith<ModesHost>
    {
    protected:
        dawcore::ArrangeModes& modes()   { return session->arrangeModes(); }

        static juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }
    };
}

using namespace core_automation_edit_mode_tests;

TEST_F (CoreAutomationEditMode, TheEditToggleSaysOnlyWhatItChanged)
{
    ASSERT_FALSE (modes().automationEdit);

    EXPECT_EQ (json (run ("automation.edit_toggle", R"({"on": true})")), R"({"ok": true, "on": true})");
    EXPECT_TRUE (modes().automationEdit);
    ASSERT_EQ (host.lines.size(), 1);
    EXPECT_TRUE (host.lines[0].startsWith ("Automation Mode on")) << host.statusText();
    EXPECT_EQ (host.modeChanges, 1);

    EXPECT_EQ (json (run ("automation.edit_toggle", R"({"on": true})")), R"({"ok": true, "on": true})");
    EXPECT_EQ (host.lines.size(), 1) << "already on: nothing to say";
    EXPECT_EQ (host.modeChanges, 1);

    modes().drawMode = true;
    EXPECT_EQ (json (run ("automation.edit_toggle")), R"({"ok": true, "on": false})");
    EXPECT_EQ (host.lines.joinIntoString ("|").fromLastOccurrenceOf ("|", false, false), "Automation Mode off");
    EXPECT_FALSE (modes().drawMode);
    EXPECT_EQ (host.modeChanges, 2);
    EXPECT_GE (host.snapshotsOwed, 3) << "every answer owes the brain a snapshot";
}

TEST_F (CoreAutomationEditMode, AskedForOnWhileDrawModeHadSwitchedItOnItStandsOnItsOwn)
{
    modes().automationEdit = modes().drawMode = modes().drawTurnedAutoOn = true;
    EXPECT_EQ (json (run ("automation.edit_toggle", R"({"on": true})")), R"({"ok": true, "on": true})");
    EXPECT_FALSE (modes().drawTurnedAutoOn);
    EXPECT_TRUE (modes().drawMode) << "the draw mode stays";

    // The assistant's toggle shows no status line.
    dawsession::agentTurnActiveFlag() = true;
    EXPECT_EQ (json (run ("automation.edit_toggle")), R"({"ok": true, "on": false})");
    dawsession::agentTurnActiveFlag() = false;
    EXPECT_TRUE (host.lines.isEmpty()) << host.statusText();
    EXPECT_FALSE (modes().automationEdit);
}
