// The pure argument checks every command call passes, and the key classes.
#include "daw/commands/checks/CommandChecks.h"

#include <gtest/gtest.h>

// Drives the dawcmd argument checks with small JSON objects parsed into juce::var and compares the
// results with tables of expected values. Refusal texts are compared whole, so a change of wording
// in a check has to be made here as well. The fixture holds nothing but static helpers, so the
// tests share no state and can run in any order. A refusal travels as a text: firstRefusal gives
// back the first one met, and an empty string stands for a call that passed.
class DawCommandChecks : public ::testing::Test
{
protected:
    // Parses a literal that must hold an object or a list. juce::JSON::parse returns a void var on
    // a syntax error, so a mistyped literal is reported here with its text instead of surfacing
    // later as a puzzling mismatch.
    static juce::var json (const char* text)
    {
        auto v = juce::JSON::parse (juce::String::fromUTF8 (text));
        // Has to be EXPECT and not ASSERT: the fatal gtest macros return without a value, which
        // does not compile in a function that returns a var.
        EXPECT_TRUE (v.isObject() || v.isArray()) << text;
        return v;
    }

    // juce::String's plain const char* constructor expects ASCII, so expected texts with
    // multi-byte characters go through this.
    static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** Which check refuses, by running all three in the interpreter's order. */
    static juce::String firstRefusal (const juce::var& args)
    {
        juce::String text;
        // Each check returns true when it refuses and leaves its reason in text. The short circuit
        // stops at the first refusal, so a later check cannot overwrite it; reordering the three
        // changes which error is reported when several arguments are bad.
        if (dawcmd::badPathArg (args, text) || dawcmd::badNumericArg (args, text, false) || dawcmd::badScalarArg (args, text))
            return text;
        return {};
    }

    static juce::String repeat (const char* s, int n) { return juce::String::repeatedString (s, n); }
};

TEST_F (DawCommandChecks, RefusalTextsQuoteTheirValuesCut)
{
    // Longer than the 60 characters a quoted path may keep, so the cut shows.
    const auto longPath = repeat ("p", 70);
    // Longer than the 40 characters a quoted number or index text may keep.
    const auto longWord = repeat ("w", 50);

    struct Case { juce::String args; juce::String refusal; };
    // Limits are tested from both sides: 172800 passes and 172800.5 does not, 2147483647 passes
    // and 2147483648 does not. Blanks are trimmed before the cut: two spaces, 50 w and a space
    // give 40 w, where cutting first would leave 38. The form of a value matters too: scene takes
    // the number -1 but refuses the text "-1". So does its place: a word under threshold_db passes
    // inside params, while a word under velocity inside notes is refused.
    const Case cases[] = {
        // Paths: relative texts refused, quoted and cut to 60 characters.
        { "{\"path\":\"rel/a.wav\"}",                       "path must be an absolute path, got \"rel/a.wav\"" },
        { "{\"into\":\"" + longPath + "\"}",                "into must be an absolute path, got \"" + repeat ("p", 60) + "\"" },
        { "{\"file\":3}",                                   "file must be a file path" },
        { "{\"path\":\"\",\"dir\":null,\"file\":\"~/x.wav\",\"name\":\"rel\"}", "" },
        // Numbers under numeric names: texts of digits pass, words are quoted and cut to 40.
        { "{\"gain_db\":\"-3\"}",                           "" },
        { "{\"gain_db\":\"loud\"}",                         "gain_db must be a number, got \"loud\"" },
        { "{\"gain_db\":\"  " + longWord + " \"}",          "gain_db must be a number, got \"" + repeat ("w", 40) + "\"" },
        { "{\"gain_db\":true}",                             "gain_db must be a number" },
        { "{\"semitones\":\"1e999\"}",                      "semitones must be a finite number" },
        { "{\"start_s\":172800}",                           "" },
        { "{\"start_s\":172800.5}",                         "start_s 172800.5 is outside the timeline (a project is at most 172800 s long)" },
        { "{\"gain_db\":2000000000}",                       "gain_db 2000000000 is not a plausible value" },
        { "{\"params\":{\"x\":2147483648}}",                "x 2147483648 is not a plausible value" },
        { "{\"params\":{\"x\":2147483647,\"threshold_db\":\"shape\"}}", "" },
        { "{\"list\":[1,2147483648]}",                      "a number in a list is not a plausible value" },
        { "{\"steps\":[0,\"a\"]}",                          "steps must be a list of numbers" },
        { "{\"notes\":[{\"velocity\":\"hard\"}]}",          "velocity must be a number, got \"hard\"" },
        // Single values and indexes: index texts cut to 40 as well.
        { "{\"scene\":\"2\"}",                              "" },
        { "{\"scene\":-1}",                                 "" },
        { "{\"scene\":\"Verse\"}",                          "scene is an index - a whole number from the snapshot - not \"Verse\"" },
        { "{\"scene\":\"-1\"}",                             "scene is an index - a whole number from the snapshot - not \"-1\"" },
        { "{\"slot\":\"  \"}",                              "slot is an index - a whole number from the snapshot - not \"\"" },
        { "{\"clip\":\"" + longWord + "\"}",                "clip is an index - a whole number from the snapshot - not \"" + repeat ("w", 40) + "\"" },
        { "{\"clip\":true}",                                "clip is an index - a whole number from the snapshot" },
        { "{\"track\":[\"a\"]}",                            "track must be a single value, not a list or an object" },
        // The order: a bad path is reported before a bad number and a bad index.
        { "{\"clip\":\"x\",\"gain_db\":\"y\",\"path\":\"z\"}", "path must be an absolute path, got \"z\"" },
        { "{\"clip\":\"x\",\"gain_db\":\"y\"}",             "gain_db must be a number, got \"y\"" },
    };

    // Keep the JSON of a row well formed. Text that does not parse becomes a void var, which
    // passes every check, so a row expecting "" would then succeed without testing its argument.
    for (auto& c : cases)
        EXPECT_EQ (firstRefusal (juce::JSON::parse (c.args)), c.refusal) << c.args;

    // Arguments that are no object pass every check.
    EXPECT_EQ (firstRefusal (juce::var()), "");
    // The text equals a checked argument name on purpose: the checks look at properties, not at
    // the content of a bare string.
    EXPECT_EQ (firstRefusal (juce::var ("path")), "");
}

TEST_F (DawCommandChecks, NumberReaderQuotesTheWholeTextAndKeepsItsBounds)
{
    const auto longWord = repeat ("w", 50);

    // The value column counts only when read is true; the 0.0 in refused rows is a filler that is
    // never compared.
    struct Case { juce::String args; bool read; double value; juce::String error; };
    // Both ends of -12..12 belong to the range, as "12 " and -12 show, and a blank after the
    // digits is tolerated. An absent property and a null one give the same error. "-1e400"
    // overflows a double and is reported as not finite, so that test comes before the range test.
    // Unlike the refusals in the previous test, the error here carries all 50 characters of the
    // word.
    const Case cases[] = {
        { "{\"semitones\":\"12 \"}",          true,  12.0, "" },
        { "{\"semitones\":-12}",              true, -12.0, "" },
        { "{\"semitones\":2.5}",              true,   2.5, "" },
        { "{}",                               false,  0.0, "semitones is missing" },
        { "{\"semitones\":null}",             false,  0.0, "semitones is missing" },
        { "{\"semitones\":\"" + longWord + "\"}", false, 0.0, "semitones must be a number, got \"" + longWord + "\"" },
        { "{\"semitones\":false}",            false,  0.0, "semitones must be a number" },
        { "{\"semitones\":\"-1e400\"}",       false,  0.0, "semitones must be a finite number" },
        { "{\"semitones\":13}",               false,  0.0, "semitones 13 is outside -12..12" },
        { "{\"semitones\":-12.5}",            false,  0.0, "semitones -12.5 is outside -12..12" },
        { "{\"semitones\":\"12.1\"}",         false,  0.0, "semitones 12.1 is outside -12..12" },
    };

    for (auto& c : cases)
    {
        // 99.0 lies outside -12..12, so no successful read can produce it and an untouched value
        // is recognisable.
        double value = 99.0;
        juce::String error;
        EXPECT_EQ (dawcmd::numArg (juce::JSON::parse (c.args), "semitones", -12.0, 12.0, value, error), c.read) << c.args;
        // The error starts empty for each row, so this also proves that a successful read writes
        // no text.
        EXPECT_EQ (error, c.error) << c.args;
        // Exact comparison of doubles is fine because 12, -12 and 2.5 have exact binary forms.
        EXPECT_EQ (value, c.read ? c.value : 99.0) << "a refusal leaves the value alone: " << c.args;
    }
}

TEST_F (DawCommandChecks, HomeIsExpandedOnlyInPathProperties)
{
    // Asked for at run time so that the expectations hold for whichever account runs the test.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // The expected paths below are built with forward slashes. With a home that starts with a
    // drive letter, as on Windows, the test ends here instead of failing row by row.
    ASSERT_TRUE (home.startsWith ("/"));

    const auto out = dawcmd::expandHome (json (R"({"path":"~","file":"~/a.wav","dir":"~/d","into":"~/i","folder":"~/f",
        "paths":["~/p",3,"/abs"],"files":["~"],"track":"~","name":"~/n","source":"~","marker":"~",
        "new_name":"~","query":"~/q","params":{"path":"~"},"other":["~"],"user":"~bob/x","x":1})"));

    struct Case { const char* property; juce::var expected; };
    // The tilde alone is swapped for the home folder and the rest is kept: with a home of /home/u,
    // "~/a.wav" becomes /home/u/a.wav and a bare "~" becomes /home/u with no slash at the end.
    const Case cases[] = {
        { "path",     home },
        { "file",     home + "/a.wav" },
        { "dir",      home + "/d" },
        { "into",     home + "/i" },
        { "folder",   home + "/f" },
        // Names are never paths, even when they read "~".
        { "track",    "~" },
        { "name",     "~/n" },
        { "source",   "~" },
        { "marker",   "~" },
        { "new_name", "~" },
        { "query",    "~/q" },
        { "user",     "~bob/x" },
        { "x",        1 },
    };

    for (auto& c : cases)
        EXPECT_EQ (out[c.property], c.expected) << c.property;

    // Lists are expanded element by element: the number 3 and the path that is already absolute
    // come through unchanged and in place. The flag true asks for output on one line, which the
    // expected text relies on.
    EXPECT_EQ (juce::JSON::toString (out["paths"], true), "[\"" + home + "/p\", 3, \"/abs\"]");
    EXPECT_EQ (juce::JSON::toString (out["files"], true), "[\"" + home + "\"]");
    EXPECT_EQ (out["params"]["path"], juce::var ("~")) << "nested objects are copied as they are";
    // Being a list is not enough; the name of the property decides, so "~" is replaced under files
    // but not under other.
    EXPECT_EQ (out["other"][0], juce::var ("~"));

    // A text that starts with "~" and a user name stays; property order is kept.
    auto* object = out.getDynamicObject();
    // getDynamicObject returns null for a var that holds no object, and the next lines dereference
    // the pointer, so the test must stop here in that case.
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getProperties().getName (0).toString(), "path");
    EXPECT_EQ (object->getProperties().getName (object->getProperties().size() - 1).toString(), "x");

    EXPECT_EQ (dawcmd::expandHome (juce::var ("~")), juce::var ("~")) << "not an object: unchanged";
}

TEST_F (DawCommandChecks, KeyClasses)
{
    struct Case { const char* key; bool looksOnly; bool frozenContent; };
    // The part before the dot does not decide the class: library.search and library.add differ, as
    // do clip.move and clip.copy, or automation.write and automation.add_point. A key may belong
    // to neither class, and no row here belongs to both.
    const Case cases[] = {
        { "grid.toggle_snap",        true,  false },
        { "view.mixer",              true,  false },
        { "transport.seek",          true,  false },
        { "edit.undo",               true,  false },
        { "library.search",          true,  false },
        { "groove.list",             true,  false },
        { "library.add",             false, false },
        { "transport.record",        false, false },
        { "track.rename",            false, false },
        { "clip.move",               false, true  },
        { "clip.copy",               false, false },
        { "instrument.preset_save",  false, false },
        { "instrument.set",          false, true  },
        { "plugin.trust",            false, false },
        { "take.select",             false, true  },
        { "track.set_arp",           false, true  },
        { "rack.rename",             false, true  },
        { "automation.write",        false, true  },
        { "automation.add_point",    false, false },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (dawcmd::looksOnly (c.key), c.looksOnly) << c.key;
        EXPECT_EQ (dawcmd::editsFrozenContent (c.key), c.frozenContent) << c.key;
    }

    // 21 ids from 10780 to 10801 without 10792, and six more.
    int named = 0;
    // Covers the 500 ids from 10700 to 11199. An id outside this span would not change the count,
    // so widen the loop if one is added there.
    for (int id = 10700; id < 11200; ++id)
        named += dawcmd::namesClipByIndex (id) ? 1 : 0;
    // 10780 to 10801 is 22 ids, less one is 21, plus six is 27. A total cannot tell which ids were
    // counted, so the two lines below pin the gap and one id from the outer six.
    EXPECT_EQ (named, 27);
    EXPECT_FALSE (dawcmd::namesClipByIndex (10792));
    EXPECT_TRUE (dawcmd::namesClipByIndex (11100));

    // With both texts empty the answer is "volume". A usable first text wins over the second, as
    // "pan" does over "volume", while "comp.threshold_db" in first place is not taken and falls
    // back to "volume".
    EXPECT_EQ (dawcmd::automationTrackParam ("", ""), "volume");
    EXPECT_EQ (dawcmd::automationTrackParam ("pan", "volume"), "pan");
    EXPECT_EQ (dawcmd::automationTrackParam ("comp.threshold_db", ""), "volume");
    EXPECT_EQ (dawcmd::automationTrackParam ("", "instrument.filterFreq"), "instrument.filterFreq");

    EXPECT_TRUE (dawcmd::widthTargetOk ("bus:1"));
    for (auto* t : { "master", "return:2", "" })
        EXPECT_FALSE (dawcmd::widthTargetOk (t)) << t;

    // These lines compare wording alone; the limits named in the texts are not exercised here.
    EXPECT_EQ (dawcmd::levelRangeError(), u8 ("level out of range \xe2\x80\x94 gain_db must be between -60 and 6 dB"));
    EXPECT_EQ (dawcmd::widthRangeError(), u8 ("width out of range \xe2\x80\x94 width must be between 0.0 (mono) and 2.0 (2x); 1.0 = unchanged"));
    EXPECT_EQ (dawcmd::trackDelayRangeError(), u8 ("delay out of range \xe2\x80\x94 delay_ms must be between -200 and +200 ms"));
    // A hex escape swallows every hex digit that follows it. The "s" after \x99 is none, so the
    // escape ends there; a letter from a to f in that place would need the literal to be split.
    EXPECT_EQ (dawcmd::agentMixUndoHint (""),
               u8 ("Undid your last edit. The engineer\xe2\x80\x99s later mix move is still in \xe2\x80\x94 Ctrl+Alt+Z."));

    const auto fail = dawcmd::failReply ("nope");
    // Compared as text, so the order of the properties counts as well: ok first, then error.
    EXPECT_EQ (juce::JSON::toString (fail, true), "{\"ok\": false, \"error\": \"nope\"}");
}

TEST_F (DawCommandChecks, NamesAreClassedByTheirWholeText)
{
    // Every single-value name refuses a list; names that only share a beginning or an end with one do not.
    for (auto* name : { "track", "stem", "source", "return", "bus", "rack", "id", "name", "new_name", "clip", "scene", "slot",
                        "marker", "index", "take", "chain", "occ", "note", "on", "muted", "enabled", "solo", "exclusive",
                        "pre_fader", "copy", "register", "replace", "kind", "type", "format", "mode", "target", "from", "to",
                        "amount", "bars", "query", "scope", "tape", "tapes", "cards", "field", "print", "preset", "category",
                        "description", "overwrite", "clear_routes", "pack", "sound", "instrument", "zip", "after_plugin" })
    {
        // A fresh object for each name keeps it the sole argument, so a refusal can come from no
        // other property. The Ptr owns the object, and the var made from it below adds its own
        // reference.
        juce::DynamicObject::Ptr args (new juce::DynamicObject());
        // The element is a small number so that the numeric check, which runs earlier and refuses
        // implausible numbers in lists, lets it pass and the single-value check gets to answer.
        args->setProperty (name, juce::Array<juce::var> { 1 });
        EXPECT_EQ (firstRefusal (juce::var (args.get())), juce::String (name) + " must be a single value, not a list or an object") << name;
    }

    // "Track" is here because matching is case sensitive: it differs from a listed name by its
    // capital alone.
    for (auto* name : { "tracks", "rac", "racks", "ids", "a", "zips", "after_plugins", "Track" })
    {
        juce::DynamicObject::Ptr args (new juce::DynamicObject());
        args->setProperty (name, juce::Array<juce::var> { 1 });
        EXPECT_EQ (firstRefusal (juce::var (args.get())), "") << name;
    }

    struct Numeric { const char* name; bool numeric; };
    // Unit endings need their underscore: "_s" counts even with nothing before it, while "s" and
    // "db" do not. Case matters, so "volume_dB" fails. Names without a unit, such as "pan", must
    // match whole, which keeps out "pans" and "panning".
    const Numeric names[] = {
        { "volume_db", true }, { "start_s", true }, { "attack_ms", true }, { "freq_hz", true }, { "swing_per_beat", true },
        { "ceiling_dbtp", true }, { "target_lufs", true }, { "pan", true }, { "after_loops", true }, { "bpm", true },
        { "_s", true }, { "s", false }, { "db", false }, { "volume_dB", false }, { "pans", false }, { "panning", false },
        { "beats_x", false }, { "", false },
    };

    for (auto& n : names)
        EXPECT_EQ (dawcmd::isNumericArgName (n.name), n.numeric) << n.name;
}

TEST_F (DawCommandChecks, ArgumentsAreFoundByTheirExactName)
{
    // rack and racks are both present, so a lookup that compared beginnings could return the wrong
    // one of the two.
    const auto args = json (R"({"rack": "R", "racks": 2, "chain": null, "volume_db": -3})");

    // Fatal because the next line dereferences the pointer.
    ASSERT_NE (dawcmd::argNamed (args, "rack"), nullptr);
    EXPECT_EQ (dawcmd::argNamed (args, "rack")->toString(), "R");
    EXPECT_EQ ((int) *dawcmd::argNamed (args, "racks"), 2);
    // A property holding null is still found: the result points to a void var, and a null pointer
    // is kept for a name that is absent. The numArg errors above make no such difference.
    ASSERT_NE (dawcmd::argNamed (args, "chain"), nullptr);
    EXPECT_TRUE (dawcmd::argNamed (args, "chain")->isVoid());
    EXPECT_EQ ((double) *dawcmd::argNamed (args, "volume_db"), -3.0);

    // Near misses: a shortened name, another case, the front part of volume_db and the empty name.
    for (auto* absent : { "rac", "Rack", "volume", "", "pan" })
        EXPECT_EQ (dawcmd::argNamed (args, absent), nullptr) << absent;

    // The last entry is a list whose element does have a rack property; the lookup does not
    // descend into elements.
    for (auto& notAnObject : { juce::var(), juce::var ("rack"), json ("[{\"rack\": 1}]") })
        EXPECT_EQ (dawcmd::argNamed (notAnObject, "rack"), nullptr);
}
