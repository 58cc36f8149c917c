// The agent and remote guards: the master's limiter and what sits after it, the playhead
// during a take, remote paths inside the project folder, the user's yes and its question,
// and the routing payload that keeps the user's limiter tail.
#include "daw/commands/checks/AgentGuards.h"
#include "tests/support/GtestFixtures.h"

#include <unistd.h>

namespace command_guards_detail
{
    // Feeds the dawcmd guards a command key, JSON arguments and, where needed, a master chain, a
    // folder or a take flag, then compares the answer with the full expected sentence. For the
    // refusal guards an empty string means the command may go on. The expected sentences are
    // spelled out here, so a change of wording in a guard has to be made here too. Chains and
    // payloads are built in memory, while the path tests use real folders and links in a temporary
    // home.
    inline juce::var guardJson (const char* text) { return juce::JSON::parse (juce::String::fromUTF8 (text)); }

    // The dash is given as its three UTF-8 bytes and decoded by fromUTF8, because juce::String's
    // plain char constructor is meant for ASCII. The space after \x94 also ends the hex escape; a
    // hex digit there would be read as part of it.
    inline const juce::String limiterText = juce::String::fromUTF8 (
        "a limiter on the master is not the engineer's to change \xe2\x80\x94 only you can switch it off, remove it or move it");

    // The address is a device type, with "#n" added for later ones of the same type, counted from
    // zero: in eq, comp, limiter, comp the last entry is "comp#1".
    inline juce::String afterLimiter (const juce::String& address)
    {
        return address + " sits after the master's limiter, and what sits after the limiter is the user's: the engineer "
                         "does not set, switch, ride, modulate or remove a device there. In front of the limiter it can "
                         "(the user can drag it there)";
    }

    /** A master chain of these entry types, each with a uid of its type and index. */
    inline juce::var chainOf (std::initializer_list<const char*> types)
    {
        juce::Array<juce::var> entries;
        int i = 0;

        for (auto* type : types)
        {
            // The var made from this pointer holds a counted reference, so nothing here deletes
            // the object.
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("type", type);
            // The number is the place in the whole chain, not the occurrence within the type. In
            // eq, limiter, eq the last entry has the uid "eq-2", but its address is "eq#1".
            entry->setProperty ("uid", juce::String (type) + "-" + juce::String (i++));
            entries.add (juce::var (entry));
        }

        auto* chain = new juce::DynamicObject();
        chain->setProperty ("entries", entries);
        return juce::var (chain);
    }

    // The var has to hold an array: getArray() gives null for other kinds, and the result is
    // dereferenced at once. Order is kept, so the joined uids check both content and sequence.
    inline juce::StringArray uidsOf (const juce::var& entries)
    {
        juce::StringArray uids;

        for (auto& e : *entries.getArray())
            uids.add (e["uid"].toString());

        return uids;
    }
}

using namespace command_guards_detail;

// The guard is given no chain and decides from the arguments alone, so "limiter#1" is refused
// whether or not a second limiter exists. Only what could take the limiter out of its place or out
// of service is refused: switching it on, setting its ceiling or copying it passes.
TEST (DawCommandGuards, TheMastersLimiterIsTheUsersToSwitchRemoveOrMove)
{
    struct Case { const char* key; const char* args; bool refused; };
    // The track name is matched with its outer spaces ignored, but the device type is
    // case-sensitive. A move without "from" is refused just as one from the master is.
    const Case cases[] {
        { "device.enable", R"({"track":"master","device":"limiter","on":true})", false },
        { "device.enable", R"({"track":"master","device":"limiter","on":false})", true },
        { "device.enable", R"({"track":"master","device":"limiter"})", true },              // a toggle
        { "device.enable", R"({"track":" master ","device":"limiter#1","on":false})", true },
        { "device.enable", R"({"track":"master","device":"Limiter","on":false})", false },  // exact texts
        { "device.enable", R"({"track":"Bass","device":"limiter","on":false})", false },
        { "device.remove", R"({"track":"master","device":"limiter"})", true },
        { "device.remove", R"({"track":"master","device":"comp"})", false },
        { "device.move_to_track", R"({"type":"limiter","from":"master","to":"Bass"})", true },
        { "device.move_to_track", R"({"type":"limiter","to":"Bass"})", true },              // no "from"
        { "device.move_to_track", R"({"type":"limiter","from":"master","to":"Bass","copy":true})", false },
        { "device.move_to_track", R"({"type":"limiter","from":"Bass","to":"Keys"})", false },
        { "device.set", R"({"track":"master","target":"limiter.ceiling_db","value":-1})", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcmd::agentMasterSafetyRefusal (c.key, guardJson (c.args)), c.refused ? limiterText : juce::String())
            << c.key << " " << c.args;
}

// The chain's indices are eq 0, comp 1, limiter 2, comp 3, gain 4, so what counts is an index
// above 2. The two comps make the address matter: plain "comp" means index 1 and passes, "comp#1"
// means index 3 and is refused.
TEST (DawCommandGuards, DevicesAfterTheMastersLastLimiterAreRefusedForEveryCommandThatChangesThem)
{
    const auto chain = chainOf ({ "eq", "comp", "limiter", "comp", "gain" });   // comp#1 and gain sit after it

    // A null refusedAddress marks a row that has to pass; otherwise it is the address the refusal
    // names.
    struct Case { const char* key; const char* args; const char* refusedAddress; };
    // The master's fader is judged as the gain device, so track.set_gain and the volume lane are
    // refused under "gain" while the pan lane passes. Clearing every modulator touches both comp#1
    // and gain, and the refusal names the first of them. For a move, "occ" picks the occurrence,
    // and leaving it out means the first comp, which sits in front.
    const Case cases[] {
        { "device.set", R"({"track":"master","target":"gain.gain_db","value":-3})", "gain" },
        { "device.set", R"({"track":"master","target":"eq.low_gain","value":2})", nullptr },
        { "device.set", R"({"track":"master","params":{"comp#1.ratio":3}})", "comp#1" },
        { "device.set", R"({"track":"master","params":{"comp.ratio":3}})", nullptr },        // the first comp is in front
        { "device.set", R"({"track":"Bass","target":"gain.gain_db","value":-3})", nullptr },
        { "device.enable", R"({"track":"master","device":"comp#1","on":false})", "comp#1" },
        { "device.remove", R"({"track":"master","device":"gain"})", "gain" },
        { "automation.write", R"({"track":"master","target":"comp#1.threshold_db","points":[]})", "comp#1" },
        { "modifier.add", R"({"track":"master","target":"gain.gain_db"})", "gain" },
        // The commands the guard once let through.
        { "automation.clear", R"({"track":"master","target":"comp#1.threshold_db"})", "comp#1" },
        { "automation.clear", R"({"track":"master","param":"volume"})", "gain" },            // the fader lane
        { "automation.set_curve", R"({"track":"master","index":0,"target":"comp#1.ratio"})", "comp#1" },
        { "automation.set_curve", R"({"track":"master","index":0,"target":"comp.ratio"})", nullptr },
        { "automation.write", R"({"track":"master","param":"pan","points":[]})", nullptr },
        { "modifier.clear", R"({"track":"master","target":"comp#1.ratio"})", "comp#1" },
        { "modifier.clear", R"({"track":"master"})", "comp#1" },                               // every modulator
        { "track.set_gain", R"({"track":"master","gain_db":-2})", "gain" },
        { "track.set_gain", R"({"track":"Bass","gain_db":-2})", nullptr },
        { "device.move_to_track", R"({"type":"comp","occ":1,"from":"master","to":"Bass"})", "comp#1" },
        { "device.move_to_track", R"({"type":"comp","from":"master","to":"Bass"})", nullptr },
        { "device.move_to_track", R"({"type":"gain","to":"Bass"})", "gain" },                // from the focused master
        { "device.move_to_track", R"({"type":"comp","occ":1,"from":"master","to":"Bass","copy":true})", nullptr },
        { "device.move_to_track", R"({"type":"comp","from":"Bass","to":"master"})", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcmd::agentPostLimiterRefusal (c.key, guardJson (c.args), chain),
                   c.refusedAddress != nullptr ? afterLimiter (c.refusedAddress) : juce::String())
            << c.key << " " << c.args;
}

TEST (DawCommandGuards, TheLastLimiterCountsAndAChainWithoutOneRefusesNothing)
{
    const auto set = [] (const char* target)
    {
        // For "gain" this gives the target "gain.x". The parameter name is made up, since only the
        // part before the dot decides here. The joined std::string lives until the end of the full
        // expression, long enough for c_str() to be parsed.
        return guardJson ((R"({"track":"master","target":")" + std::string (target) + R"(.x","value":1})").c_str());
    };

    // eq, limiter, gain, limiter, comp: only comp is after the last limiter (index 3).
    const auto twoLimiters = chainOf ({ "eq", "limiter", "gain", "limiter", "comp" });
    EXPECT_EQ (dawcmd::lastLimiterIndex (twoLimiters), 3);
    // The gain at index 2 follows the first limiter but is still in front of the last one, so it
    // stays open to the engineer.
    EXPECT_TRUE (dawcmd::agentPostLimiterRefusal ("device.set", set ("gain"), twoLimiters).isEmpty());
    EXPECT_EQ (dawcmd::agentPostLimiterRefusal ("device.set", set ("comp"), twoLimiters), afterLimiter ("comp"));

    const auto noLimiter = chainOf ({ "eq", "gain" });
    EXPECT_TRUE (dawcmd::agentPostLimiterRefusal ("device.set", set ("gain"), noLimiter).isEmpty());
    // A void chain is treated like one without a limiter: no refusal.
    EXPECT_TRUE (dawcmd::agentPostLimiterRefusal ("device.set", set ("gain"), juce::var()).isEmpty());

    // An eq bank moves whole: one band after the limiter is enough.
    const auto bank = chainOf ({ "eq", "limiter", "eq" });
    // The arguments give no "occ", which for a comp would mean the first one only. Here the first
    // eq is in front at index 0, yet the move is refused because of the eq at index 2.
    EXPECT_EQ (dawcmd::agentPostLimiterRefusal ("device.move_to_track", guardJson (R"({"type":"eq","from":"master","to":"Bass"})"), bank),
               afterLimiter ("eq#1"));
}

// The merge takes the payload's master entries as the front and the user's chain from its limiter
// onwards as the tail. Entries are matched by uid, which is why the payload reuses "eq-0" and
// "gain-2".
TEST (DawCommandGuards, TheRoutingPayloadKeepsTheUsersLimiterAndWhatFollowsIt)
{
    const auto user = chainOf ({ "eq", "limiter", "gain" });   // uids eq-0, limiter-1, gain-2

    // The brain drops the limiter, changes the gain and adds a comp at the end.
    auto* brainMaster = new juce::DynamicObject();
    brainMaster->setProperty ("entries", guardJson (R"([{"type":"eq","uid":"eq-0","gain_db":3},{"type":"comp","uid":"c9"},
                                                  {"type":"gain","uid":"gain-2","gain_db":6}])"));
    brainMaster->setProperty ("eq_law", 2);
    auto* chains = new juce::DynamicObject();
    chains->setProperty ("master", juce::var (brainMaster));
    chains->setProperty ("Bass", chainOf ({ "comp" }));
    auto* payload = new juce::DynamicObject();
    payload->setProperty ("chains", juce::var (chains));
    payload->setProperty ("status", "routing applied");
    const juce::var given (payload);

    // The payload's "gain-2" is also in the user's tail, so it is left out of the front and
    // appears once, at the end. "c9" is unknown to the user's chain and stays in front, although
    // it was added after the user's limiter had been dropped.
    const auto kept = dawcmd::keepMasterLimiterTail (given, user);
    const auto master = kept["chains"]["master"];

    // The brain's entries in front, with the user's own gain not doubled; then the user's tail.
    EXPECT_EQ (uidsOf (master["entries"]).joinIntoString (","), "eq-0,c9,limiter-1,gain-2");
    EXPECT_EQ ((double) master["entries"][0]["gain_db"], 3.0);          // in front: the brain's change stands
    // chainOf sets only a type and a uid, so a missing gain_db proves that this entry is the
    // user's and not the payload's, which carries 6.
    EXPECT_TRUE (master["entries"][3]["gain_db"].isVoid());              // after: as the user had it
    // Properties of the master object other than its entries have to survive the merge, as do the
    // other tracks' chains and the payload's own fields.
    EXPECT_EQ ((int) master["eq_law"], 2);
    EXPECT_EQ (uidsOf (kept["chains"]["Bass"]["entries"]).joinIntoString (","), "comp-0");
    EXPECT_EQ (kept["status"].toString(), "routing applied");

    // The payload given is not changed; a payload that says where its limiter is keeps its front only.
    EXPECT_EQ (uidsOf (given["chains"]["master"]["entries"]).joinIntoString (","), "eq-0,c9,gain-2");
    // The master is a bare array here, not an object with "entries", and the result keeps that
    // shape. Of a, b, x only "a" stands before the payload's limiter; "b" and "x" give way to the
    // user's tail.
    const auto withLimiter = guardJson (R"({"chains":{"master":[{"type":"comp","uid":"a"},{"type":"limiter","uid":"b"},{"type":"exciter","uid":"x"}]}})");
    EXPECT_EQ (uidsOf (dawcmd::keepMasterLimiterTail (withLimiter, user)["chains"]["master"]).joinIntoString (","),
               "a,limiter-1,gain-2");

    // Without a limiter of the user's there is nothing to keep.
    EXPECT_EQ (juce::JSON::toString (dawcmd::keepMasterLimiterTail (given, chainOf ({ "eq" }))), juce::JSON::toString (given));
}

// Each id is tried with a take running and without one, so a guard that refused these commands at
// all times would fail too.
TEST (DawCommandGuards, PlayheadCommandsWaitForTheTakeToEnd)
{
    const juce::String text ("stop recording first - moving the playhead ends the take in progress");

    for (int id : { 10754, 10755, 10810, 10923, 10924, 10925, 10926, 10963, 10964, 11104 })
    {
        EXPECT_EQ (dawcmd::agentTakeRefusal (id, true), text) << id;
        EXPECT_TRUE (dawcmd::agentTakeRefusal (id, false).isEmpty()) << id;
    }

    EXPECT_TRUE (dawcmd::agentTakeRefusal (10808, true).isEmpty());   // marker.add moves nothing
}

// Gives each path test a project folder "Song" beside a folder "Elsewhere", with links between
// them, so that "../Elsewhere" leads from the project to a real place outside it.
class DawCommandGuardsPaths : public qtest::TempHomeTest
{
protected:
    juce::File project, outside;

    void SetUp() override
    {
        // The base class goes first, since the folders below are made in the home it sets up.
        TempHomeTest::SetUp();
        project = folderInHome ("Song");
        outside = folderInHome ("Elsewhere");
        // A failed ASSERT in SetUp keeps the test body from running, so no path is judged against
        // a half-built project. The folder is made before the link "in" so that the link has
        // something to resolve to.
        ASSERT_TRUE (project.getChildFile ("audio").createDirectory());
        // A link inside the project that leads out of it, and one that stays in.
        ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), project.getChildFile ("out").getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink (project.getChildFile ("audio").getFullPathName().toRawUTF8(),
                              project.getChildFile ("in").getFullPathName().toRawUTF8()), 0);
    }

    juce::String refusal (const juce::String& key, const juce::String& argsJson) const
    {
        return dawcmd::remotePathRefusal (key, juce::JSON::parse (argsJson), project, {});
    }

    // The name is the argument's key, such as "paths", not the path given. The project folder is
    // quoted in full, so the sentence can only be built once SetUp has run.
    juce::String refusedText (const juce::String& key, const juce::String& name) const
    {
        return "'" + key + "' was given '" + name + "' outside this project's folder (" + project.getFullPathName()
             + "): remote control does not reach the rest of the disk";
    }
};

// None of the files named here is created, so a path has to be judged even when its last part does
// not exist yet.
TEST_F (DawCommandGuardsPaths, PathsAreResolvedAgainstTheProjectAndTheirLinksFollowed)
{
    const auto inside = project.getChildFile ("audio/kick.wav").getFullPathName();
    const auto away = outside.getChildFile ("x.wav").getFullPathName();

    struct Case { juce::String args; const char* refusedName; };
    // Both "out/x.wav" and the project's full path followed by "/../Elsewhere/x.wav" begin inside
    // the project as text. Comparing prefixes before resolving links and ".." would let them pass.
    // In a list, one element outside is enough to refuse the whole command.
    const Case cases[] {
        { R"({"path":""})", nullptr },
        { R"({"path":"audio/kick.wav"})", nullptr },                         // relative, inside
        { "{\"path\":\"" + project.getFullPathName() + "\"}", nullptr },     // the folder itself
        { "{\"file\":\"" + inside + "\"}", nullptr },
        { R"({"path":"../Elsewhere/x.wav"})", "path" },                       // climbs out
        { R"({"path":"audio/../kick.wav"})", nullptr },                      // climbs, but stays in
        { "{\"dir\":\"" + away + "\"}", "dir" },
        { R"({"into":"out/x.wav"})", "into" },                                // a link that leads out
        { R"({"folder":"in/loops"})", nullptr },                              // a link that stays in
        { "{\"file\":\"" + project.getFullPathName() + "/../Elsewhere/x.wav\"}", "file" },
        { "{\"paths\":[\"audio/a.wav\",\"" + away + "\"]}", "paths" },        // element by element
        { R"({"paths":[]})", nullptr },
        { R"({"files":["audio/a.wav","in/b.wav"]})", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (refusal ("library.import", c.args),
                   c.refusedName != nullptr ? refusedText ("library.import", c.refusedName) : juce::String()) << c.args;
}

// "../../etc" would lie outside the project if it were read as a path, so an empty answer for the
// last three keys shows that their "source" is not checked as one.
TEST_F (DawCommandGuardsPaths, SourceIsAPathOnlyWhereItNamesAFile)
{
    // The JSON quotes are part of the string, so it can be put straight in as a value.
    const auto away = "\"" + outside.getChildFile ("x.wav").getFullPathName() + "\"";

    EXPECT_EQ (refusal ("slot.set_clip", "{\"track\":\"Bass\",\"scene\":0,\"source\":" + away + "}"),
               refusedText ("slot.set_clip", "source"));
    EXPECT_TRUE (refusal ("slot.set_clip", R"({"track":"Bass","scene":0,"source":"midi"})").isEmpty());

    // Track and modulation sources are names, even when they read like a path.
    for (auto* key : { "send.set", "plugin.set_sidechain", "instrument.set_modulation" })
        EXPECT_TRUE (refusal (key, "{\"source\":\"../../etc\"}").isEmpty()) << key;
}

// True means the export starts without a question. The last argument tells whether stems were used
// last time, and it counts only when the arguments themselves say nothing about stems.
TEST_F (DawCommandGuardsPaths, AnExportRunsUnaskedOnlyAsANewPlainFileInsideTheProject)
{
    const auto file = project.getChildFile ("mix.wav").getFullPathName();
    const auto args = [] (const juce::String& json) { return juce::JSON::parse (json); };

    EXPECT_TRUE (dawcmd::exportRunsUnasked ("session.export", args ("{\"file\":\"" + file + "\"}"), project, {}, false));
    // Stems last used in the export window and nothing said about stems: asked.
    EXPECT_FALSE (dawcmd::exportRunsUnasked ("session.export", args ("{\"file\":\"" + file + "\"}"), project, {}, true));
    // An explicit "stems": false outweighs the remembered choice, and the next check shows that an
    // explicit true asks even when the remembered choice is off.
    EXPECT_TRUE (dawcmd::exportRunsUnasked ("session.export", args ("{\"file\":\"" + file + "\",\"stems\":false}"), project, {}, true));
    EXPECT_FALSE (dawcmd::exportRunsUnasked ("session.export", args ("{\"file\":\"" + file + "\",\"stems\":true}"), project, {}, false));
    // A relative name is asked about, although the same name resolved against the project would
    // land inside it.
    EXPECT_FALSE (dawcmd::exportRunsUnasked ("session.export", args (R"({"file":"mix.wav"})"), project, {}, false));
    EXPECT_FALSE (dawcmd::exportRunsUnasked ("session.export",
                                             args ("{\"file\":\"" + project.getFullPathName() + "/../x.wav\"}"), project, {}, false));
    // The fourth argument is a further folder in which a new file may be written unasked; with it
    // set, a path outside the project passes.
    EXPECT_TRUE (dawcmd::exportRunsUnasked ("session.export",
                                            args ("{\"file\":\"" + outside.getChildFile ("x.wav").getFullPathName() + "\"}"),
                                            project, outside, false));
    EXPECT_FALSE (dawcmd::exportRunsUnasked ("track.export", args ("{\"file\":\"" + file + "\"}"), project, {}, false));

    // Repeats the first call of this test, now with the file in place, so that only its existence
    // can change the answer. It has to come last, as the earlier checks count on the file being
    // absent.
    ASSERT_TRUE (project.getChildFile ("mix.wav").replaceWithText ("x"));
    EXPECT_FALSE (dawcmd::exportRunsUnasked ("session.export", args ("{\"file\":\"" + file + "\"}"), project, {}, false));
}

TEST (DawCommandGuards, TheQuestionNamesTheCommandItsArgumentsAndWhatUndoCannotTake)
{
    // Ten arguments: eight lines and a ninth "…"; confirm_only is never shown.
    auto* o = new juce::DynamicObject();
    // Set first, so if it were shown or counted it would push "a7" out of the eight lines.
    o->setProperty ("confirm_only", true);

    for (int i = 0; i < 10; ++i)
        o->setProperty (juce::Identifier ("a" + juce::String (i)), i);

    const auto text = dawcmd::confirmQuestion ("Remove Return", "return.remove", juce::var (o), "verb", {});
    juce::StringArray lines;
    lines.addLines (text);

    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    // The empty strings are the blank lines between the parts. The ellipsis stands for a8 and a9.
    const juce::StringArray expected { "The agent wants to remove return \"verb\".", "",
                                       "a0: 0", "a1: 1", "a2: 2", "a3: 3", "a4: 4", "a5: 5", "a6: 6", "a7: 7", ellipsis, "",
                                       "This is not covered by undo." };
    EXPECT_EQ (lines, expected);

    // Values: yes/no, one-line JSON, and a long text cut in its middle (56 + " … " + 56).
    EXPECT_EQ (dawcmd::confirmValueText (true), "yes");
    EXPECT_EQ (dawcmd::confirmValueText (guardJson (R"({"a":[1,2]})")), R"({"a": [1, 2]})");
    // 130 characters in, 115 out: 56 from each end and three for the spaced ellipsis.
    const auto longText = juce::String::repeatedString ("a", 60) + juce::String::repeatedString ("b", 70);
    EXPECT_EQ (dawcmd::confirmValueText (longText),
               juce::String::repeatedString ("a", 56) + juce::String::fromUTF8 (" \xe2\x80\xa6 ") + juce::String::repeatedString ("b", 56));

    EXPECT_TRUE (dawcmd::confirmQuestion ("Scan Plug-ins", "plugin.scan", {}, {}, {}).endsWith ("changes nothing in the project."));
    EXPECT_TRUE (dawcmd::confirmQuestion ("Add to Pack", "pack.add", guardJson (R"({"pack":"p"})"), "p", { "kick", "snare" })
                     .contains ("\n\nThis replaces what the pack already holds: kick, snare.\n\nThis is not covered by undo."));
}

// Starting from a master sent to "ext:1-2", the other two rows change one thing each, the output
// or the track, and either change is enough to need no confirmation.
TEST (DawCommandGuards, TheMasterStraightToHardwareWaitsForTheUsersYes)
{
    EXPECT_TRUE (dawcmd::agentConfirmFor ("track.set_output", guardJson (R"({"track":"master","output":"ext:1-2"})")));
    EXPECT_FALSE (dawcmd::agentConfirmFor ("track.set_output", guardJson (R"({"track":"master","output":"bus:a"})")));
    EXPECT_FALSE (dawcmd::agentConfirmFor ("track.set_output", guardJson (R"({"track":"Bass","output":"ext:1-2"})")));
}
