// What the assistant's commands leave for later or read of another project, on a headless
// session: a save asked for during an export is owed and says so, each loop-length shortcut
// runs the loop-length command with its bars, and a peeked stem's colour.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/export/ExportRun.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawPeekColours.h"
#include "tests/support/CoreSessionFixture.h"

// Commands run by key on the fixture's session, and their replies are compared field by field or
// as whole JSON text. The export test raises the run's flag by hand instead of rendering, so only
// the save's answer is under test. The shortcut test checks the arguments a Call works out, then
// the reply of the command run for real. The colour test needs no session: it calls the resolver
// directly with a table of inputs.
class CoreTurnFollowUps : public qtest::SessionTest {};

//==============================================================================
TEST_F (CoreTurnFollowUps, ASaveDuringAnExportIsOwedAndSaysSo)
{
    setTrackCount (1);
    // With no export running the reply is exactly ok, with no queued field or note, so the longer
    // reply below can come only from the export flag.
    EXPECT_EQ (juce::JSON::toString (run ("session.save"), true), "{\"ok\": true}");

    auto& exportRun = session->exportRun();
    exportRun.running = true;
    const auto owed = run ("session.save");
    exportRun.running = false;
    // Both the flag and the owed mark are put back by hand, as no real export will end here and
    // clear them.
    session->saveOwedAfterExport() = false;
    EXPECT_TRUE ((bool) owed["queued"]);
    EXPECT_EQ (owed["note"].toString(), "an export is rendering with this project's mutes and solos borrowed: the save is owed, "
                                        "and is written when the export ends");
}

TEST_F (CoreTurnFollowUps, EachLoopShortcutRunsTheLoopLengthCommandWithItsBars)
{
    struct Case { const char* key; int bars; };
    // The free loop is 0 bars, a value given outright: it must read {"bars": 0}, unlike the void
    // that a command with no loop length gives.
    const Case cases[] = { { "launcher.loop_8_bars", 8 }, { "launcher.loop_4_bars", 4 }, { "launcher.loop_2_bars", 2 },
                           { "launcher.loop_1_bar", 1 }, { "launcher.loop_free", 0 } };

    for (const auto& c : cases)
    {
        const int id = dawcmd::idForKey (c.key);
        ASSERT_TRUE (dawcmd::sessionCaseFor (id) != nullptr) << c.key;

        const juce::var none;
        // The call gets void arguments, so the bars can come only from the command's id and spec.
        dawcmd::Call call (*session, host, id, none, dawcmd::specForId (id), false);
        EXPECT_EQ (juce::JSON::toString (call.loopLengthArgs(), true), "{\"bars\": " + juce::String (c.bars) + "}") << c.key;

        // The shortcut's reply is the loop-length command's, whatever it answers.
        const auto direct = run ("launcher.set_loop_length", "{\"bars\": " + juce::String (c.bars) + "}");
        // The direct command ran just before, so the shortcut sets a length that may already be in
        // place; its reply must still match.
        EXPECT_EQ (juce::JSON::toString (run (c.key), true), juce::JSON::toString (direct, true)) << c.key;
    }

    // Any other command gives no loop length.
    const juce::var none;
    const int other = dawcmd::idForKey ("track.unfold_all");
    dawcmd::Call call (*session, host, other, none, dawcmd::specForId (other), false);
    EXPECT_TRUE (call.loopLengthArgs().isVoid());
}

TEST (CorePeekColours, APeekedStemTakesItsColourItsBussOrItsPlace)
{
    const auto palette = [] (int index) { return PelPalette::trackColour (index); };
    const auto bus = juce::Colour (0xff336699);

    struct Case { const char* colour; const char* bus; juce::String busColour; int ordinal; juce::Colour expected; };
    // The order of choice is own colour, then buss, then place. A buss without a colour takes
    // palette entry 1, not the stem's ordinal 3, and both buss cases are darkened by 0.15. Ordinal
    // -1 means no place and gives transparent black, while 0 is a real place and gives palette
    // entry 0.
    const Case cases[] = {
        { "ff102030", "Drums", bus.toString(), 3, juce::Colour (0xff102030) },   // its own colour first
        { "", "", "", 3, PelPalette::trackColour (3) },
        { "", "Drums", "", 3, PelPalette::trackColour (1).darker (0.15f) },
        { "", "Drums", bus.toString(), -1, bus.darker (0.15f) },
        { "", "", "", -1, juce::Colours::transparentBlack },
        { "", "", "", 0, PelPalette::trackColour (0) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawsession::resolvePeekedTrackColour (c.colour, c.bus, c.busColour, c.ordinal, palette).toString(),
                   c.expected.toString()) << c.colour << " " << c.bus << " " << c.ordinal;
}
