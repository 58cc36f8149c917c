// The stems folder and its marker, the level checks, the export reply, and the master
// chain's cut at its last limiter.
#include "daw/export/ExportBorrow.h"
#include "daw/export/ExportStems.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

namespace app_export_stems
{
    // Malformed text gives a void var instead of a failure here, so a typo in one of the chain
    // literals only shows later, in whatever reads the result.
    juce::var parse (const char* json)
    {
        return juce::JSON::parse (juce::String (json));
    }

    /** The "enabled" of each entry, as 0/1 text, "-" where it is absent. */
    juce::String enabledStates (const juce::var& chain)
    {
        // The chain must hold an "entries" array, since the pointer from getArray() is
        // dereferenced unchecked. The text has one character per entry in chain order, so "10-"
        // reads as on, off, and no "enabled" property.
        juce::String s;
        for (auto& e : *chain["entries"].getArray())
            s << (e.hasProperty ("enabled") ? ((bool) e["enabled"] ? "1" : "0") : "-");
        return s;
    }
}

using namespace app_export_stems;

class DawExportStems : public qtest::TempHomeTest {};

TEST_F (DawExportStems, TheFolderSitsBesideTheMasterNamedAfterIt)
{
    EXPECT_EQ (dawexport::stemsFolderFor (juce::File ("/x/bounces/Song.wav")).getFullPathName(), "/x/bounces/Song stems");
    // Only the last extension is dropped, so a dot inside the name survives: "a.b.flac" gives "a.b
    // stems", not "a stems".
    EXPECT_EQ (dawexport::stemsFolderFor (juce::File ("/x/a.b.flac")).getFullPathName(), "/x/a.b stems");
}

TEST_F (DawExportStems, TheMarkerListsWrittenNamesAndOnlyPlainOnesAreTakenBack)
{
    auto folder = home().getChildFile ("Mix stems");
    ASSERT_TRUE (folder.createDirectory());

    ASSERT_TRUE (dawexport::noteStemsWritten (folder, { "Bass.wav", "Bass 2.wav" }));
    // Every name ends in CRLF, the last one included. The exact text is compared, so a change of
    // line ending or order fails here even if the names still read back.
    EXPECT_EQ (folder.getChildFile (".quorvel-stems").loadFileAsString(), "Bass.wav\r\nBass 2.wav\r\n");
    EXPECT_EQ (dawexport::stemsAnExportWrote (folder), juce::StringArray ({ "Bass.wav", "Bass 2.wav" }));

    // A second write replaces the list instead of adding to it. With no names the marker is still
    // written, as a single line break, and that blank line must not read back as a stem with an
    // empty name.
    ASSERT_TRUE (dawexport::noteStemsWritten (folder, {}));
    EXPECT_EQ (folder.getChildFile (".quorvel-stems").loadFileAsString(), "\r\n");
    EXPECT_TRUE (dawexport::stemsAnExportWrote (folder).isEmpty());

    // An edited marker cannot reach outside the folder nor at hidden files.
    ASSERT_TRUE (folder.getChildFile (".quorvel-stems").replaceWithText ("Bass.wav\r\n../x.wav\r\n.hidden\r\n\r\n"));
    EXPECT_EQ (dawexport::stemsAnExportWrote (folder), juce::StringArray ("Bass.wav"));

    // A missing marker lists nothing.
    EXPECT_TRUE (dawexport::stemsAnExportWrote (home().getChildFile ("none")).isEmpty());
}

TEST_F (DawExportStems, RemovingAnEarlierExportKeepsWhatItDidNotWrite)
{
    auto folder = home().getChildFile ("Mix stems");
    ASSERT_TRUE (folder.createDirectory());
    auto outside = home().getChildFile ("x.wav");
    // notes.txt lies in the folder but is left out of the marker below, so it stands for a file
    // the user put there.
    for (auto name : { "Bass.wav", "Keys.wav", "notes.txt" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("a"));
    ASSERT_TRUE (outside.replaceWithText ("keep"));
    // The last entry resolves to the x.wav created in home(), so a removal that followed marker
    // lines blindly would delete a real file and fail the last check.
    ASSERT_TRUE (folder.getChildFile (".quorvel-stems").replaceWithText ("Bass.wav\r\nKeys.wav\r\n../x.wav\r\n"));

    dawexport::removeStemsOfEarlierExport (folder);

    EXPECT_FALSE (folder.getChildFile ("Bass.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("Keys.wav").exists());
    // The marker goes along with the stems it lists; left behind, it would claim files that no
    // longer exist.
    EXPECT_FALSE (folder.getChildFile (".quorvel-stems").exists());
    EXPECT_TRUE (folder.getChildFile ("notes.txt").existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (DawExportStems, LevelsFindSilentAndClippedFiles)
{
    using qtest::audio::write;
    const double r = 44100.0;
    auto loud = juce::AudioBuffer<float> (qtest::audio::sine (100.0, 1.0f, 0.5, r));
    // Scaling the full-scale sine by 1.2 puts its peak above 1.0, which only a sample format with
    // headroom can store.
    loud.applyGain (1.2f);

    struct Case { const char* name; juce::AudioBuffer<float> buffer; int bits; bool silent, clipped; };
    std::vector<Case> cases;
    cases.push_back ({ "quiet.wav", qtest::audio::sine (100.0, 0.5f, 0.5, r), 24, false, false });
    // A peak of 0.9995 already counts as clipped at 24 bits, so the limit lies slightly below full
    // scale.
    cases.push_back ({ "full24.wav", qtest::audio::sine (100.0, 0.9995f, 0.5, r), 24, false, true });
    // The 32-bit file keeps its 1.2 peak intact, as the check after the loop confirms, so going
    // over full scale is not clipping there.
    cases.push_back ({ "over32.wav", loud, 32, false, false });
    cases.push_back ({ "silent.wav", qtest::audio::silence (0.5, r), 24, true, false });
    // Zero samples still make a readable file; it counts as silent and is also flagged empty.
    cases.push_back ({ "empty.wav", juce::AudioBuffer<float> (2, 0), 24, true, false });

    for (auto& c : cases)
    {
        auto f = home().getChildFile (c.name);
        ASSERT_TRUE (write (f, c.buffer, r, c.bits)) << c.name;
        const auto levels = dawexport::audioFileLevels (f);
        EXPECT_TRUE (levels.readable) << c.name;
        EXPECT_EQ (dawexport::levelsAreSilent (levels), c.silent) << c.name;
        EXPECT_EQ (dawexport::levelsAreClipped (levels), c.clipped) << c.name;
    }

    EXPECT_NEAR (dawexport::audioFileLevels (home().getChildFile ("over32.wav")).peak, 1.2f, 0.001f);
    EXPECT_TRUE (dawexport::audioFileLevels (home().getChildFile ("empty.wav")).empty);

    // A file that is no audio is neither silent nor clipped.
    auto text = home().getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    // The readable flag keeps a failed read apart from real silence, so levelsAreSilent must not
    // answer true merely because no peak was found.
    const auto unreadable = dawexport::audioFileLevels (text);
    EXPECT_FALSE (unreadable.readable);
    EXPECT_FALSE (dawexport::levelsAreSilent (unreadable));
}

TEST_F (DawExportStems, TheReplyCarriesTheWarningsWordsAndTheStems)
{
    // The warning comes in as display text, with a leading dash and warning sign; the reply's
    // "warning" value must hold the words alone.
    const auto warning = juce::String::fromUTF8 (" \xe2\x80\x94 \xe2\x9a\xa0 the file is SILENT (check mutes/routing)");
    auto reply = dawcmd::exportReply (true, "exported", "/p/bounces/export.wav", warning, "/p/bounces/export stems",
                                      { "Bass.wav" }, { "Pad (nothing of its own on it)" });
    // Comparing the whole one-line text pins the order of the keys as well as their values.
    EXPECT_EQ (juce::JSON::toString (reply, true),
               "{\"ok\": true, \"file\": \"/p/bounces/export.wav\", \"message\": \"exported\", \"stems_folder\": \"/p/bounces/export stems\", "
               "\"stems\": [\"Bass.wav\"], \"silent_stems\": [\"Pad (nothing of its own on it)\"], "
               "\"warning\": \"the file is SILENT (check mutes/routing)\"}");

    // No stems folder, no warning: neither key; no stems: an empty list.
    EXPECT_EQ (juce::JSON::toString (dawcmd::exportReply (true, "m", "/f.wav", {}, {}, {}, {}), true),
               "{\"ok\": true, \"file\": \"/f.wav\", \"message\": \"m\"}");
    // Once a stems folder is given, "stems" appears even when empty, while "silent_stems" is left
    // out when it has nothing to list.
    EXPECT_EQ (juce::JSON::toString (dawcmd::exportReply (true, "m", "/f.wav", {}, "/s", {}, {}), true),
               "{\"ok\": true, \"file\": \"/f.wav\", \"message\": \"m\", \"stems_folder\": \"/s\", \"stems\": []}");

    // A failure carries only "ok" and "error": the file path passed in is dropped, and an empty
    // message falls back to a general one.
    EXPECT_EQ (juce::JSON::toString (dawcmd::exportReply (false, {}, "/f.wav", {}, {}, {}, {}), true),
               "{\"ok\": false, \"error\": \"export failed\"}");
    EXPECT_EQ (dawcmd::exportReply (false, "nothing to export: the timeline is empty", {}, {}, {}, {}, {})["error"].toString(),
               "nothing to export: the timeline is empty");
}

TEST_F (DawExportStems, TheLastLimiterDecidesTheTarget)
{
    struct Case { const char* chain; double target; bool has; };
    // The third case has no fallback: the last limiter lacks a target, so the -14.5 of the earlier
    // one is ignored. In the fifth, a target written as a string does not count as a number.
    const Case cases[] {
        { R"({"entries":[{"type":"eq"}]})", 0.0, false },
        { R"({"entries":[{"type":"limiter","target_lufs_i":-14}]})", -14.0, true },
        { R"({"entries":[{"type":"limiter","target_lufs_i":-14.5},{"type":"limiter"}]})", 0.0, false },
        { R"({"entries":[{"type":"limiter"},{"type":"limiter","target_lufs_i":-9.5}]})", -9.5, true },
        { R"({"entries":[{"type":"limiter","target_lufs_i":"-14"}]})", 0.0, false },
        { R"({})", 0.0, false },
    };

    for (auto& c : cases)
    {
        const auto [target, has] = dawsession::lastLimiterTarget (parse (c.chain));
        EXPECT_EQ (has, c.has) << c.chain;
        EXPECT_DOUBLE_EQ (target, c.target) << c.chain;
    }
}

TEST_F (DawExportStems, ACutTurnsOffTheLastLimiterAndWhatFollowsAndTheUncutRestoresThem)
{
    // eq, limiter, limiter (on), meter (off), delay (no "enabled").
    const auto chain = parse (R"({"entries":[{"type":"eq","enabled":true},{"type":"limiter","enabled":true},
                                  {"type":"limiter","enabled":true},{"type":"meter","enabled":false},{"type":"delay"}]})");
    // The last limiter is at index 2, so entries 0 and 1 stay as they are and 2 to 4 are switched
    // off. Each entry switched off records its former state in "measure_cut_was_on"; the delay,
    // with no "enabled" of its own, is recorded as on.
    const auto cut = dawsession::chainCutAtLastLimiter (chain);

    EXPECT_EQ (enabledStates (chain), "1110-") << "the copy is deep";
    EXPECT_EQ (enabledStates (cut), "11000");
    EXPECT_FALSE (cut["entries"][1].hasProperty ("measure_cut_was_on"));
    EXPECT_TRUE ((bool) cut["entries"][2]["measure_cut_was_on"]);
    EXPECT_FALSE ((bool) cut["entries"][3]["measure_cut_was_on"]);
    EXPECT_TRUE ((bool) cut["entries"][4]["measure_cut_was_on"]);

    bool changed = false;
    const auto back = dawsession::chainUncut (cut, changed);
    EXPECT_TRUE (changed);
    // The delay comes back with an explicit "enabled" of true, so the result is "11101" where the
    // source chain read "1110-".
    EXPECT_EQ (enabledStates (back), "11101") << "an entry already off stays off";
    for (auto& e : *back["entries"].getArray())
        EXPECT_FALSE (e.hasProperty ("measure_cut_was_on"));

    // The flag is still true from the first call, so this also shows that chainUncut clears it
    // when it finds no marks to undo.
    dawsession::chainUncut (back, changed);
    EXPECT_FALSE (changed);

    // Without a limiter nothing is cut.
    const auto plain = parse (R"({"entries":[{"type":"eq","enabled":true}]})");
    // Comparing the full JSON also proves that no "measure_cut_was_on" marks were added.
    EXPECT_EQ (juce::JSON::toString (dawsession::chainCutAtLastLimiter (plain)), juce::JSON::toString (plain));
}
