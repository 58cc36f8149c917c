// The user's yes for the assistant's pack calls that would replace what a pack holds, with no
// window: which names an overwrite would replace, when the question is asked, and the note it
// carries; and pack.remove, which always waits for it.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/UserYes.h"
#include "daw/content/SamplePackAdd.h"
#include "tests/core/CorePackPlanFixture.h"

class CorePackGuards : public core_pack_plan_fixture::PackPlanTest {};

// Covers the yes that depends on the arguments: the same command may run at once or wait,
// according to whether overwrite would hit a name in the manifest.
TEST_F (CorePackGuards, AnOverwriteOfWhatThePackHoldsWaitsForTheUsersYes)
{
    addRows (R"([{"name": "Punchy", "kind": "kick", "file": "One Shots/Kicks/Kick_Punchy.wav"},
                 {"name": "Snap", "kind": "snare", "file": "One Shots/Snares/Snare_Snap.wav"}])",
             R"([{"name": "Warm Keys", "folder": "Instruments/Warm Keys", "zones": []}])");
    // A folder with no manifest row. The last case names it with overwrite on and still expects no
    // question, because names come from the manifest and not from the disk.
    ASSERT_TRUE (pack.getChildFile ("Instruments/Folder Only").createDirectory().wasOk());

    struct Case { const char* key; const char* args; const char* names; };
    // In the first case " punchy " matches Punchy once trimmed and with case ignored, "PUNCHY" is
    // the same sound and is not listed again, and Fresh is not held. That leaves "Punchy, Snap",
    // in the manifest's spelling. Overwrite has to be a real true: the text "yes" counts as no
    // overwrite.
    const Case cases[] = {
        { "pack.add", R"({"pack": "P", "overwrite": true, "sounds": [{"name": " punchy ", "kind": "kick"}, {"name": "Fresh"},
                                                                     {"name": "PUNCHY"}, {"name": "Snap"}]})", "Punchy, Snap" },
        { "pack.add", R"({"pack": "p", "overwrite": true, "sounds": [{"name": "Fresh", "kind": "kick"}]})", "" },
        { "pack.add", R"({"pack": "P", "sounds": [{"name": "Punchy", "kind": "kick"}]})", "" },
        { "pack.add", R"({"pack": "P", "overwrite": false, "sounds": [{"name": "Punchy", "kind": "kick"}]})", "" },
        { "pack.add", R"({"pack": "P", "overwrite": "yes", "sounds": [{"name": "Punchy", "kind": "kick"}]})", "" },
        { "pack.add", R"({"pack": "Nope", "overwrite": true, "sounds": [{"name": "Punchy", "kind": "kick"}]})", "" },
        { "pack.multisample", R"({"pack": "P", "name": "warm keys", "overwrite": true})", "Warm Keys" },
        { "pack.multisample", R"({"pack": "P", "name": "Warm Keys"})", "" },
        { "pack.multisample", R"({"pack": "P", "name": "Folder Only", "overwrite": true})", "" },
    };

    for (const auto& c : cases)
    {
        const auto args = juce::JSON::parse (c.args);
        const auto* row = dawcmd::specForId (dawcmd::idForKey (c.key));
        ASSERT_NE (row, nullptr);
        // The catalogue row asks for nothing by itself, so a yes required below can come only from
        // the arguments.
        EXPECT_FALSE (row->needs_confirm) << c.key;
        EXPECT_EQ (samplepacks::namesAddWouldReplace (args).joinIntoString (", "), c.names) << c.args;
        EXPECT_EQ (dawcmd::needsUserYes (*row, c.key, args), juce::String (c.names).isNotEmpty()) << c.args;

        if (juce::String (c.names).isEmpty())
            continue;

        const auto question = dawcmd::userYesQuestion (*row, c.key, args, session->library().get());
        EXPECT_TRUE (question.contains ("\n\nThis replaces what the pack already holds: " + juce::String (c.names) + ".\n\n"))
            << question;
        // The pack is quoted as the call spelled it, while the replaced names above use the
        // manifest's spelling.
        EXPECT_TRUE (question.startsWith ("The agent wants to " + juce::String (juce::CharPointer_UTF8 (row->title)).toLowerCase()
                                          + " \"" + args["pack"].toString() + "\".")) << question;
    }

    // A manifest that cannot be read asks nothing on its account (the command then refuses).
    ASSERT_TRUE (pack.getChildFile ("pack.json").replaceWithText ("{ not json"));
    // With a readable manifest these arguments gave two names, so the empty result below is due to
    // the broken file alone.
    const auto overPunchy = juce::JSON::parse (cases[0].args);
    EXPECT_TRUE (samplepacks::namesAddWouldReplace (overPunchy).isEmpty());
    EXPECT_FALSE (dawcmd::needsUserYes (*dawcmd::specForId (dawcmd::idForKey ("pack.add")), "pack.add", overPunchy));
}

TEST_F (CorePackGuards, TheAssistantsRemovalWaitsForTheUsersYes)
{
    const auto* row = dawcmd::specForId (dawcmd::idForKey ("pack.remove"));
    ASSERT_NE (row, nullptr);
    // Here the row itself carries the flag, unlike the two overwrite commands, so no look at what
    // the pack holds is needed to decide.
    EXPECT_TRUE (row->needs_confirm);
    const auto args = juce::JSON::parse (R"({"pack": "Drum Hits", "sound": "Kick"})");
    EXPECT_TRUE (dawcmd::needsUserYes (*row, "pack.remove", args));
    const auto question = dawcmd::userYesQuestion (*row, "pack.remove", args, session->library().get());
    EXPECT_TRUE (question.contains ("Kick\" from the pack \"Drum Hits")) << question;
    EXPECT_TRUE (question.contains ("\n\nIts files go to the Trash.\n")) << question;

    // Creating, listing and reading replace nothing, so their rows must not hold the assistant up.
    for (auto* key : { "pack.create", "pack.list", "pack.read" })
        EXPECT_FALSE (dawcmd::specForId (dawcmd::idForKey (key))->needs_confirm) << key;
}
