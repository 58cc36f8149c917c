/*
 * Checks how VESSOM presets are found, named, listed, loaded and saved, mostly against real files
 * under a temporary root. Two kinds of reading are covered: scan() walks a folder when called,
 * while cached() holds a shared listing that refresh(), refreshSoon(), save() and addCategory()
 * bring up to date. Tests on the fixture therefore write files first and refresh before they look
 * in the cache. Background scans deliver their result through the message loop, so those tests
 * pump it and watch generation() or scansArrived(). The listing suite needs no folder: it holds
 * the quick reader of descriptions and tags to the answers of the full parse, first on texts, then
 * on raw bytes.
 */
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "tests/engine/FourOscTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "engine/io/OutsideText.h"

#include <sys/stat.h>

/** Each test starts with an empty preset root (QUORVEL_PRESETS_DIR in the temporary home)
    and an empty cached listing. */
class DawSynthPresetStore : public qtest::TempHomeTest
{
protected:
    // The base set-up comes first because userRoot() reads the environment at the moment it is
    // called; the refresh then fills the cache from that root.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        root = vessompresets::userRoot();
        vessompresets::refresh();
    }

    // The cached listing outlives a test, so it is rebuilt once more, after the base's teardown,
    // from the root in force by then.
    void TearDown() override
    {
        TempHomeTest::TearDown();
        vessompresets::refresh();
    }

    /** Writes a preset file under the root ("" category: the root itself). */
    juce::File write (const juce::String& category, const juce::String& fileName, const juce::String& text)
    {
        // Only the disk changes here. A test that goes on to read the cached listing calls
        // refresh() first; one that calls scan (root) need not.
        auto folder = category.isEmpty() ? root : root.getChildFile (category);
        folder.createDirectory();
        auto f = folder.getChildFile (fileName);
        f.replaceWithText (text);
        return f;
    }

    juce::File root;
};

namespace preset_store_test
{
    // One knob is enough for a listed preset. It serves where only the file's name and folder
    // matter.
    const char* const minimal = R"({"quorvel":"vessom-preset","format":1,"patch":{"knobs":{"masterLevel":-12}}})";
}

TEST_F (DawSynthPresetStore, RootFollowsAnAbsoluteVariableOnly)
{
    EXPECT_EQ (root.getFullPathName(), juce::String (std::getenv ("QUORVEL_PRESETS_DIR")));

    // Copied into a String because setenv may invalidate the pointer getenv returned.
    const juce::String saved (std::getenv ("QUORVEL_PRESETS_DIR"));
    ::setenv ("QUORVEL_PRESETS_DIR", "relative/presets", 1);
    // A relative value is passed over and the default folder is used. The answer is kept and the
    // variable put back before anything is checked.
    const auto fallback = vessompresets::userRoot();
    ::setenv ("QUORVEL_PRESETS_DIR", saved.toRawUTF8(), 1);
    EXPECT_TRUE (fallback.getFullPathName().endsWith ("Quorvel/Presets/VESSOM")) << fallback.getFullPathName();
    EXPECT_TRUE (juce::File::isAbsolutePath (fallback.getFullPathName()));
}

TEST_F (DawSynthPresetStore, FindingAnswersThePresetOrSaysWhy)
{
    // The root is empty, so the 58 presets counted in the message are the factory ones alone. The
    // message names the first 40 and then gives the total.
    juce::String error;
    vessompresets::find ("zzz", error);
    juce::StringArray first40;
    for (int i = 0; i < 40; ++i)
        first40.add (vessompresets::factory()[(size_t) i].name);
    // Index 39 is the last name the message spells out, which pins both the cut and the factory
    // order.
    EXPECT_EQ (first40[39], "KICK PUNCH");
    EXPECT_EQ (error, "no preset 'zzz' (presets: " + first40.joinIntoString (", ")
                        + ", ... 58 in all: instrument.preset_list)");

    error = {};
    // A name of spaces counts as no name, and is refused before any list of presets is offered.
    vessompresets::find ("  ", error);
    EXPECT_EQ (error, "a preset needs a name");

    // Three files share a name in different places and a fourth shares its name with a factory
    // preset, for the two kinds of clash looked up below.
    write ("BASS", "Wobble.vessom", preset_store_test::minimal);
    write ("LEAD", "Wobble.vessom", preset_store_test::minimal);
    write ("PAD", "Warm Pad.vessom", preset_store_test::minimal);
    write ("", "Wobble.vessom", preset_store_test::minimal);
    vessompresets::refresh();

    error = {};
    // Matching ignores case, and a bare name that fits several user presets is refused. The answer
    // lists their ids, the root's own file first, so that the caller can pick one.
    vessompresets::find ("wobble", error);
    EXPECT_EQ (error, "several presets are called 'wobble': Wobble, BASS/Wobble, LEAD/Wobble");

    error = {};
    // A category before the slash settles the clash. The id takes its letters from the disk, not
    // from the request: bass/WOBBLE answers BASS/Wobble.
    auto bass = vessompresets::find ("bass/WOBBLE", error);
    EXPECT_EQ (error, "");
    EXPECT_TRUE (bass.user);
    EXPECT_EQ (bass.id(), "BASS/Wobble");
    EXPECT_EQ (bass.stamp(), "user:BASS/Wobble");

    // The bare name fits both the factory's WARM PAD and the user's PAD/Warm Pad. The factory
    // preset wins without an error, so the user's one has to be asked for with its category.
    auto warm = vessompresets::find ("warm pad", error);
    EXPECT_EQ (error, "");
    EXPECT_FALSE (warm.user);
    EXPECT_EQ (warm.name, "WARM PAD");
    EXPECT_EQ (warm.category, "PAD");
    EXPECT_EQ (warm.stamp(), "factory:WARM PAD");

    // With user presets the list of names begins with them.
    error = {};
    vessompresets::find ("zzz", error);
    EXPECT_TRUE (error.startsWith ("no preset 'zzz' (presets: Wobble, BASS/Wobble, LEAD/Wobble, PAD/Warm Pad, INIT, ")) << error;
    // 58 factory presets and the 4 files written above make 62.
    EXPECT_TRUE (error.endsWith (", ... 62 in all: instrument.preset_list)")) << error;
}

TEST_F (DawSynthPresetStore, NamesAreCheckedByTheirRules)
{
    // The category flag picks between the two sets of rules: 48 characters for a preset, 24 for a
    // category, and different reserved names.
    struct Case { juce::String name; bool category; const char* answer; };
    const juce::String fileRule = "'s name is a file name: no / \\ : * ? \" < > | and no leading dot";
    // Lengths are tried on both sides of each limit: 48 passes and 49 fails, 24 passes and 25
    // fails. Reserved names are matched ignoring case, so init collides with INIT.
    const Case cases[] = {
        { juce::String::repeatedString ("a", 48), false, "" },
        { juce::String::repeatedString ("a", 49), false, "a preset's name is at most 48 characters" },
        { juce::String::repeatedString ("c", 24), true, "" },
        { juce::String::repeatedString ("c", 25), true, "a category's name is at most 24 characters" },
        { "", false, "a preset needs a name" },
        { "  ", true, "a category needs a name" },
        { "init", false, "'init' is a factory preset's name" },
        { "User", true, "'User' is a bank's name" },
        { "factory", true, "'factory' is a bank's name" },
        { "Wobble", false, "" },
        { "Chords", true, "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (vessompresets::nameProblem (c.name, c.category), c.answer) << c.name;

    // Nothing from outside can name a path: separators, parent folders and leading dots are refused.
    for (auto bad : { "a#b", ".hidden", "..", "../escape", "a/b", "a\\b", "/abs", "a:b", "a*b", "a?b", "a\"b", "a<b",
                      "a>b", "a|b", "a@b", "a;b", "a,b", "a^b" })
    {
        // More is refused than the message spells out: # @ ; , and ^ get the same answer as the
        // characters it names.
        EXPECT_EQ (vessompresets::nameProblem (bad, false), "a preset" + fileRule) << bad;
        EXPECT_EQ (vessompresets::nameProblem (bad, true), "a category" + fileRule) << bad;
    }
}

TEST_F (DawSynthPresetStore, ScanListsReadableFilesAndNamesTheOthers)
{
    // Neither the quorvel key nor format 1 is required: this file has format 2 and no such key,
    // and is still listed.
    write ("", "Loose.vessom", R"({"format":2,"patch":{"knobs":{"masterLevel":-9}}})");
    write ("PAD", "Broken.vessom", "{ not json");
    // Valid JSON is not enough, since patch must be an object. With the number 3 there the file
    // counts as unreadable.
    write ("PAD", "NoPatch.vessom", R"({"quorvel":"vessom-preset","patch":3})");
    // Another extension is passed over entirely: the file is neither listed nor named as
    // unreadable.
    write ("PAD", "notes.txt", "ignored");

    juce::StringArray tags;
    for (int i = 0; i < 15; ++i)
        tags.add ("\"t" + juce::String (i) + "\"");
    // Exceeds both limits of the listing. The 300 letters are padded with spaces to show that
    // trimming comes before the cut to 200, and 15 tags are given where 12 are kept.
    write ("LEAD", "Long.vessom", R"({"description":"  )" + juce::String::repeatedString ("d", 300)
                                     + R"(  ","tags":[)" + tags.joinIntoString (",") + R"(],"patch":{}})");
    write (".hidden", "Secret.vessom", preset_store_test::minimal);
    // This folder differs from the default category KEYS only in case, so it adds no category of
    // its own, while its preset keeps the folder's spelling.
    write ("keys", "Rhodes.vessom", preset_store_test::minimal);
    write ("Chords", "Stab.vessom", preset_store_test::minimal);

    const auto listing = vessompresets::scan (root);
    juce::StringArray ids;
    for (auto& r : listing.refs)
        ids.add (r.id());
    // The root's own files come first, then the folders in alphabetical order ignoring case, which
    // is not the order of the categories below. The preset in the hidden folder is absent.
    EXPECT_EQ (ids.joinIntoString (","), "Loose,Chords/Stab,keys/Rhodes,LEAD/Long");

    // Unreadable files are named in the order the directory gave them, which differs between file
    // systems, so a copy is sorted before comparing.
    juce::StringArray unreadable (listing.unreadable);
    unreadable.sort (false);
    EXPECT_EQ (unreadable.joinIntoString (","), "Broken.vessom,NoPatch.vessom");

    // The seven defaults keep their fixed order, present on disk or not, and only Chords is new to
    // them.
    EXPECT_EQ (listing.categories.joinIntoString (","), "BASS,KEYS,LEAD,PAD,PLUCK,DRUMS,FX,Chords");
    EXPECT_EQ (listing.refs[2].category, "keys");

    const auto& longOne = listing.refs[3];
    EXPECT_EQ (longOne.description, juce::String::repeatedString ("d", 200));
    EXPECT_EQ (longOne.tags.size(), 12);
    EXPECT_EQ (longOne.tags[11], "t11");

    // A missing root is an empty listing with the default categories.
    const auto none = vessompresets::scan (root.getChildFile ("absent"));
    EXPECT_TRUE (none.refs.isEmpty());
    EXPECT_EQ (none.categories.size(), 7);

    // The other format still loads; broken JSON is named when loaded by reference.
    vessompresets::refresh();
    // The rig starts from the default synth state, so the knob value checked below has to come
    // from the preset.
    fourosc_test::Rig rig (dawsession::defaultSynthState());
    juce::String error;
    auto loose = vessompresets::find ("Loose", error);
    ASSERT_EQ (error, "");
    EXPECT_EQ (vessompresets::apply (rig.synth(), loose, nullptr), "");
    EXPECT_FLOAT_EQ (rig.synth().getKnob ("masterLevel")->getCurrentValue(), -9.0f);
    // A preset lying directly in the root has no category, so its reference is the bare name.
    EXPECT_EQ (vessompresets::stampVar (rig.synth())["ref"].toString(), "Loose");

    // A reference is made from the path alone, without reading the file. That is why the broken
    // file, which the listing leaves out, can still be referred to and fails only in apply().
    auto broken = vessompresets::refForFile (root.getChildFile ("PAD/Broken.vessom"));
    EXPECT_EQ (broken.category, "PAD");
    EXPECT_EQ (vessompresets::apply (rig.synth(), broken, nullptr), "'Broken.vessom' is not a VESSOM preset");
    root.getChildFile ("PAD/Broken.vessom").deleteFile();
    // The same reference, used after its file is gone, gets a different message, with the category
    // and name instead of the file name.
    EXPECT_EQ (vessompresets::apply (rig.synth(), broken, nullptr), "'PAD/Broken' is no longer on the disk");
}

TEST_F (DawSynthPresetStore, RowsAndRefsDescribeThePreset)
{
    juce::String error;
    // With no user presets all() begins with the factory's, INIT at 0 and SOFT KEYS at 1.
    auto soft = vessompresets::all()[1];
    EXPECT_EQ (juce::JSON::toString (vessompresets::rowVar (soft), true),
               R"({"preset": "SOFT KEYS", "bank": "factory", "category": "KEYS", "name": "SOFT KEYS", )"
               R"("description": "a mellow sine and triangle key sound with chorus", "kind": "keys", "note": 60, )"
               R"("tags": ["keys", "soft", "warm", "clean", "lofi"]})");
    // INIT's row has no category, kind, note or tags: such a field is left out, not written empty.
    EXPECT_EQ (juce::JSON::toString (vessompresets::rowVar (vessompresets::all()[0]), true),
               R"({"preset": "INIT", "bank": "factory", "name": "INIT", "description": "one saw, filter open - the patch every new synth starts as"})");

    // The path alone decides the kind of reference, and neither file exists. Outside the root it
    // is a loose file stamped with file:, inside the root a user preset.
    auto loose = vessompresets::refForFile (home().getChildFile ("elsewhere/Drop.vessom"));
    EXPECT_TRUE (loose.looseFile);
    EXPECT_EQ (loose.stamp(), "file:Drop");
    EXPECT_EQ (vessompresets::refForFile (root.getChildFile ("Top.vessom")).stamp(), "user:Top");
}

TEST_F (DawSynthPresetStore, FoldersAndFilesTakeTheLettersOnDisk)
{
    // A blank category means the root itself.
    EXPECT_EQ (vessompresets::folderFor ("  "), root);
    // While no such folder exists, a default category gives its own spelling, so keys becomes
    // KEYS. A name unknown to the defaults stays as typed.
    EXPECT_EQ (vessompresets::folderFor ("keys"), root.getChildFile ("KEYS"));
    EXPECT_EQ (vessompresets::folderFor ("Chords"), root.getChildFile ("Chords"));
    root.getChildFile ("chords").createDirectory();
    // Once a folder exists its letters win over the request's. No refresh is called in between, so
    // the new folder must be noticed without one.
    EXPECT_EQ (vessompresets::folderFor ("CHORDS"), root.getChildFile ("chords"));

    write ("chords", "Stab.vessom", preset_store_test::minimal);
    // The name is trimmed and matched to the existing file ignoring case, so saving over stab
    // cannot leave a second file beside Stab on a case-sensitive disk.
    EXPECT_EQ (vessompresets::fileFor ("Chords", " stab "), root.getChildFile ("chords/Stab.vessom"));
    EXPECT_EQ (vessompresets::fileFor ("Chords", "New"), root.getChildFile ("chords/New.vessom"));

    EXPECT_EQ (vessompresets::addCategory ("Textures"), "");
    EXPECT_TRUE (root.getChildFile ("Textures").isDirectory());
    // addCategory() brings the cached listing up to date itself; no refresh is needed after it.
    EXPECT_TRUE (vessompresets::cached().categories.contains ("Textures"));
    EXPECT_EQ (vessompresets::addCategory ("../Outside"), "a category's name is a file name: no / \\ : * ? \" < > | and no leading dot");
    // Had the name been taken as a path, the folder would have appeared beside the root.
    EXPECT_FALSE (root.getSiblingFile ("Outside").exists());
}

TEST_F (DawSynthPresetStore, BackgroundScanPublishesAndCallsBack)
{
    write ("BASS", "Wobble.vessom", preset_store_test::minimal);
    const auto before = vessompresets::generation();
    bool called = false;
    vessompresets::refreshSoon ([&called] { called = true; });
    // The callback arrives through the message loop, so the test has to pump it; merely sleeping
    // would never see it.
    ASSERT_TRUE (qtest::pumpUntil ([&called] { return called; }, 5000));
    // One published scan raises the generation by exactly one, and by the time of the callback the
    // new listing is already in place.
    EXPECT_EQ (vessompresets::generation(), before + 1);
    ASSERT_EQ (vessompresets::cached().refs.size(), 1);
    EXPECT_EQ (vessompresets::cached().refs[0].id(), "BASS/Wobble");
}

TEST_F (DawSynthPresetStore, BackgroundScanWhoseRootChangedIsDropped)
{
    write ("BASS", "Wobble.vessom", preset_store_test::minimal);
    const juce::String saved (std::getenv ("QUORVEL_PRESETS_DIR"));
    const auto before = vessompresets::generation();

    bool called = false;
    // A dropped scan makes no callback and no new generation, so this count of arrivals is the one
    // sign that it has finished. It is read before the scan starts, so that the arrival cannot be
    // missed.
    const auto arrived = vessompresets::scansArrived();
    vessompresets::refreshSoon ([&called] { called = true; });
    ::setenv ("QUORVEL_PRESETS_DIR", home().getChildFile ("other").getFullPathName().toRawUTF8(), 1);
    // The loop has not run since the scan was asked for, so the result is delivered only after the
    // variable has changed. A timeout is an EXPECT, not an ASSERT, so that the variable is put
    // back either way.
    EXPECT_TRUE (qtest::pumpUntil ([arrived] { return vessompresets::scansArrived() > arrived; }, 10000));
    ::setenv ("QUORVEL_PRESETS_DIR", saved.toRawUTF8(), 1);

    EXPECT_FALSE (called);
    EXPECT_EQ (vessompresets::generation(), before);
    EXPECT_TRUE (vessompresets::cached().refs.isEmpty());
}

// A scan that started before a save but finishes after the save's own rebuild must not put
// back a listing without the saved preset.
TEST_F (DawSynthPresetStore, StaleBackgroundScanDoesNotHideASavedPreset)
{
    bool called = false;
    vessompresets::refreshSoon ([&called] { called = true; });
    juce::Thread::sleep (300);   // its scan of the empty root is done and posted, not yet delivered

    fourosc_test::Rig rig (dawsession::defaultSynthState());
    // save() rebuilds the cached listing before it returns, as the count of one shows with no
    // message delivered yet.
    ASSERT_EQ (vessompresets::save (rig.synth(), "BASS", "Wobble", false, {}), "");
    ASSERT_EQ (vessompresets::cached().refs.size(), 1);

    // Unlike a scan whose root changed, an outdated one still calls back, but the saved preset
    // must remain listed afterwards.
    ASSERT_TRUE (qtest::pumpUntil ([&called] { return called; }, 5000));
    ASSERT_EQ (vessompresets::cached().refs.size(), 1);
    EXPECT_EQ (vessompresets::cached().refs[0].id(), "BASS/Wobble");
}

// The writer writes a character outside the Basic Multilingual Plane as a surrogate pair of
// escapes: the listing reads the pair back as the one character.
TEST_F (DawSynthPresetStore, ADescriptionWithEmojiIsListedAsSaved)
{
    // fromUTF8 is needed because a String built straight from a char pointer expects plain ASCII.
    const auto description = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 Warm keys \xf0\x9f\x98\x80 caf\xc3\xa9");
    const auto tag = juce::String::fromUTF8 ("\xf0\x9f\x94\xa5hot");

    fourosc_test::Rig rig (dawsession::defaultSynthState());
    vessompresets::Meta meta;
    meta.description = description;
    meta.tags.add (tag);
    ASSERT_EQ (vessompresets::save (rig.synth(), "KEYS", "Emoji", false, meta), "");

    const auto file = root.getChildFile ("KEYS").getChildFile ("Emoji.vessom");
    ASSERT_TRUE (file.existsAsFile());
    // The first character is U+1F3B9. Less 0x10000 that is 0xF3B9: its upper ten bits, 0x3C, give
    // d83c and its lower ten, 0x3B9, give dfb9.
    EXPECT_TRUE (file.loadFileAsString().contains ("\\ud83c\\udfb9")) << "the writer writes the pair of escapes";

    const auto listing = vessompresets::scan (root);
    ASSERT_EQ (listing.refs.size(), 1);
    EXPECT_EQ (listing.refs[0].description, description);
    EXPECT_EQ (listing.refs[0].tags, juce::StringArray (tag));

    // A lone surrogate escape reads as U+FFFD, in the listing as in the full parse.
    const auto lone = write ("PAD", "Lone.vessom", R"({"patch":{}, "description":"a \ud83c b"})");
    juce::String loneDescription;
    juce::StringArray noTags;
    ASSERT_TRUE (vessompresets::readListingFields (lone.loadFileAsString(), loneDescription, noTags));
    EXPECT_EQ (loneDescription, juce::String::fromUTF8 ("a \xef\xbf\xbd b"));
}

TEST (DawSynthPresetListing, TheListingReadsWhatTheFullParseReads)
{
    // The listing passes over the patch without building it: on every text it must refuse
    // what the full parse refuses and read the same description and tags from the rest.
    const char* const texts[] = {
        R"({"quorvel":"vessom-preset","format":1,"description":"Warm","tags":["bass","warm"],"patch":{"knobs":{"a":0.5,"b":-12,"c":1e3}}})",
        R"(  {"patch":{}, "description":"  padded  ", "tags":[" x ", 3, 2.5, true, null, {"o":1}, ["a"]]}  trailing words)",
        R"({"patch":{"set":{"osc1.wave":"saw"},"routes":[{"source":"lfo1","depth":0.15}]},"description":42})",
        R"({"patch":{},"description":{"nested":"object"},"tags":"not a list"})",
        R"({"patch":{},"description":["a"],"tags":[1,2,3,4,5,6,7,8,9,10,11,12,13,14]})",
        R"({"description":"first","description":"second","patch":{},"tags":["a"],"tags":["b"]})",
        R"({"patch":{},"patch":[]})",
        R"({"patch":[],"patch":{}})",
        R"({"patch":"text"})",
        R"({"description":"no patch"})",
        R"(["an", "array"])",
        R"()",
        R"(   )",
        R"(plain words)",
        R"({"patch":{},"description":"esc \" \\ \/ \b \f \n \r \t \u00e9 \u20AC \a \q"})",
        R"({"patch":{},"descr\u0069ption":"by an escape"})",
        R"({"patch":{"k":"bad \u12G4 escape"}})",
        R"({"patch":{"k":"\u0000"}})",
        R"({"patch":{"":1}})",
        R"({"":1,"patch":{}})",
        R"({"patch":{"k":1},})",
        R"({"patch":{"k":[1,2,]}})",
        R"({"patch":{"k":1,,"j":2}})",
        R"({"patch":{"k":01}})",
        R"({"patch":{"k":-  5,"j":-x}})",
        R"({"patch":{"k":1.5x}})",
        R"({"patch":{"k":12x}})",
        R"({"patch":{"k":1e}, "description":"d"})",
        R"({"patch":{"k":.5}})",
        R"({"patch":{"k":tru}})",
        R"({"patch":{"k":true,"j":false,"n":null}, "description":'single quoted'})",
        R"({"patch":{'k':1}})",
        R"({"patch":{"k" 1}})",
        R"({"patch":{"k":1)",
        R"({"patch":{"k":"unterminated)",
        R"({"patch":{"deep":{"a":{"b":{"c":[[[{}]]]}}}}, "tags":["t"]})",
        R"({"patch":{}, "description":99999999999, "tags":[-3000000000, 1.25e-3]})",
    };

    // An object reads as its address ("Object 0x..."), which no two parses share.
    auto withoutAddress = [] (juce::String s)
    {
        // The prefix is 9 characters long, so substring (9) is the address: "Object 0x7f3a"
        // becomes "Object". Text that goes on with anything but hex digits is left alone.
        return s.startsWith ("Object 0x") && s.substring (9).containsOnly ("0123456789abcdefABCDEF") ? juce::String ("Object") : s;
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        juce::var parsed;
        const bool full = vessompresets::parse (juce::String::fromUTF8 (text), parsed);
        juce::String description;
        juce::StringArray tags;
        const bool listed = vessompresets::readListingFields (juce::String::fromUTF8 (text), description, tags);
        // Fatal, because comparing fields makes no sense once the two readers disagree on whether
        // the text is a preset.
        ASSERT_EQ (listed, full);

        if (! full)
            continue;

        // Applies the listing's own limits to the full parse: at most 12 tags, each turned to
        // text, trimmed and then cut to 32 characters. A tags value that is no list gives none.
        juce::StringArray expectedTags;
        if (auto* list = parsed["tags"].getArray())
            for (auto& t : *list)
                if (expectedTags.size() < 12)
                    expectedTags.add (withoutAddress (t.toString().trim().substring (0, 32)));

        for (auto& t : tags)
            t = withoutAddress (t);

        // A description that is not a string is compared as its text, so 42 reads as "42", and a
        // missing one as empty.
        EXPECT_EQ (withoutAddress (description), withoutAddress (parsed["description"].toString().trim().substring (0, 200)));
        EXPECT_EQ (tags.joinIntoString ("|"), expectedTags.joinIntoString ("|"));
        // The joined strings alone cannot tell one empty tag, as from null, from no tags at all.
        EXPECT_EQ (tags.size(), expectedTags.size());
    }
}

TEST (DawSynthPresetListing, AFilesBytesReadAsTheTextMadeOfThem)
{
    // A file's bytes are read where they lie when the text made of them holds the same
    // bytes, else through that text: either way the answer is the one the text gives, on
    // every encoding the text is made from and every malformed sequence it keeps.
    using namespace std::string_view_literals;
    // The sv suffix keeps each literal's full length; as a plain char pointer a UTF-16 case would
    // end at its first zero byte. The checks at the end pick cases by index, so a new one belongs
    // at the end of the list.
    const std::string_view cases[] = {
        R"({"patch":{"k":0.5,"j":-12}, "description":"Warm","tags":["bass"]})"sv,
        "{\"patch\":{}, \"description\":\"caf\xc3\xa9\"}"sv,
        "\xef\xbb\xbf{\"patch\":{}, \"description\":\"after a mark\"}"sv,
        "\xef\xbb\xbf"sv,
        "\xff\xfe{\0\"\0p\0a\0t\0c\0h\0\"\0:\0{\0}\0,\0\"\0d\0e\0s\0c\0r\0i\0p\0t\0i\0o\0n\0\"\0:\0\"\0L\0E\0\"\0}\0"sv,
        "\xfe\xff\0{\0\"\0p\0a\0t\0c\0h\0\"\0:\0{\0}\0,\0\"\0t\0a\0g\0s\0\"\0:\0[\0\"\0B\0E\0\"\0]\0}"sv,
        "{\"patch\":{}, \"description\":\"caf\xe9 \x80\"}"sv,
        "{\"patch\":{}, \"description\":\"q\xc0\xa2}"sv,
        "\xc1\xbb\"patch\":\xc1\xbb}, \"description\":\"braces\"}"sv,
        "{\"patch\":{\"k\":\xc0\xb5.5}, \"description\":\"digit\"}"sv,
        "{\"patch\":{}, \"description\":\"surrogate \xed\xa0\x80\"}"sv,
        "{\"patch\":{}, \"description\":\"a\"}\0garbage"sv,
        "{\"patch\":{\"k\":1\0}}"sv,
        "{"sv,
        "\xe9"sv,
        ""sv,
        "{\xc2\xa0\"patch\":{}, \"description\":\"nbsp\"}"sv,
        "{\xe3\x80\x80\"patch\":{}, \"description\":\"ideographic\"}"sv,
        "{\x0b\"patch\":{}\x0c, \"description\":\"vt ff\"\x1c}"sv,
        R"({"patch":{"b":-+.5,"c":00012.5e2,"d":1e400,"e":-0.0e-400,"f":-x}, "description":-+.5})"sv,
        R"({"patch":{"a":1.5e+}})"sv,
        R"({"patch":{"a":1.2.3}})"sv,
        R"({"patch":{"a":12e}, "tags":[12e, 1.5E3, -7]})"sv,
        R"({"patch":{"a":- .5}, "description":'quoted \' "inside"'})"sv,
    };

    for (const auto& bytes : cases)
    {
        // Shown in hex because the cases hold zero bytes and bytes that are no valid text.
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()).toStdString());
        const auto text = tracktion::engine::textFromOutside (bytes.data(), bytes.size());   // as the full load reads it

        std::vector<char> buffer (bytes.begin(), bytes.end());
        // Two zero bytes follow the text, but the size passed on leaves them out. They also give
        // the empty case a real buffer to point at.
        buffer.resize (bytes.size() + 2, 0);

        juce::String fromText, fromBytes;
        juce::StringArray tagsFromText, tagsFromBytes;
        const bool listedFromText = vessompresets::readListingFields (text, fromText, tagsFromText);
        const bool listedFromBytes = vessompresets::readListingFields (buffer.data(), bytes.size(), fromBytes, tagsFromBytes);

        juce::var parsed;
        EXPECT_EQ (listedFromText, vessompresets::parse (text, parsed));
        ASSERT_EQ (listedFromBytes, listedFromText);
        // Compared for refused input as well, so both overloads must leave the same values in
        // their outputs whether or not the text is listed.
        EXPECT_EQ (fromBytes, fromText);
        EXPECT_EQ (tagsFromBytes, tagsFromText);
    }

    // What some of them read as.
    auto descriptionOf = [] (std::string_view bytes)
    {
        // The marker returned for a refused text keeps it apart from a listed preset whose
        // description is empty.
        std::vector<char> buffer (bytes.begin(), bytes.end());
        buffer.resize (bytes.size() + 2, 0);
        juce::String description;
        juce::StringArray tags;
        return vessompresets::readListingFields (buffer.data(), bytes.size(), description, tags) ? description : juce::String ("(not listed)");
    };
    EXPECT_EQ (descriptionOf (cases[0]), "Warm");
    // The leading ff fe marks little-endian UTF-16, which is turned into ordinary text before the
    // fields are read.
    EXPECT_EQ (descriptionOf (cases[4]), "LE");
    // Bytes that are not UTF-8 (a code page's) read with each bad one replaced, as the full load.
    EXPECT_EQ (descriptionOf (cases[6]), juce::String::fromUTF8 ("caf\xef\xbf\xbd \xef\xbf\xbd"));
    // An overlong form is no character: "\xc0\xa2" is not the quote that would end the
    // string (JUCE's reader took it for one), and the text is not listed.
    EXPECT_EQ (descriptionOf (cases[7]), "(not listed)");
    // The text ends at the zero byte, so what follows it cannot spoil the preset.
    EXPECT_EQ (descriptionOf (cases[11]), "a");
    EXPECT_EQ (descriptionOf (cases[13]), "(not listed)");
    // A minus sign not followed by digits is no number ("-+.5", "-x": JUCE's reader took the
    // character after the sign for a digit); the text is not listed.
    EXPECT_EQ (descriptionOf (cases[19]), "(not listed)");
    // Spaces between the sign and its digits are accepted, so this one is listed, and its numeric
    // description reads as text.
    EXPECT_EQ (descriptionOf (R"({"patch":{"a":- 5}, "description":-0.5})"), "-0.5");
}

TEST_F (DawSynthPresetStore, ScanFindsTheEntriesADirectoryIteratorFinds)
{
    // Every file here is not a preset, so the scan names them all, in the order it met them:
    // that order and its categories must be the ones juce::RangedDirectoryIterator gives.
    for (auto name : { "A.vessom", "b.VESSOM", "c.txt", ".hidden.vessom", "...vessom", "Dir.vessom/In.vessom",
                       "Dir.vessom/Other.Vessom", ".hiddendir/Secret.vessom", "Sub/Deep/Deeper.vessom", "Sub/Top.vessom" })
    {
        // The names are relative paths, so their folders are made on the way. They cover endings
        // in other cases, hidden files and folders, a folder named like a preset, and a file two
        // levels down.
        auto f = root.getChildFile (name);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("not a preset");
    }
    root.getChildFile ("Empty").createDirectory();
    // The file it is called on is the target and the argument is the link to create, so
    // Link.vessom points to A.vessom. The next link has a target that does not exist.
    ASSERT_TRUE (root.getChildFile ("A.vessom").createSymbolicLink (root.getChildFile ("Link.vessom"), true));
    ASSERT_TRUE (root.getChildFile ("gone").createSymbolicLink (root.getChildFile ("Dangling.vessom"), true));
    // A linked folder counts as a category, so the files of Dir.vessom are met twice.
    ASSERT_TRUE (root.getChildFile ("Dir.vessom").createSymbolicLink (root.getChildFile ("LinkDir"), true));
    // Opening a named pipe to read can block until something writes to it, so the scan must pass
    // this entry by without opening it.
    ASSERT_EQ (::mkfifo (root.getChildFile ("Pipe").getFullPathName().toRawUTF8(), 0600), 0);

    juce::StringArray expectedNames, expectedCategories (vessompresets::defaultCategories());
    auto namesIn = [&expectedNames] (const juce::File& folder)
    {
        for (const auto& e : juce::RangedDirectoryIterator (folder, false, "*.vessom", juce::File::findFiles))
            expectedNames.add (e.getFile().getFileName());
    };
    // The root's files are gathered before those of its folders, and each folder's files as soon
    // as it is met; the scan has to keep this very order.
    namesIn (root);
    // Neither walk is recursive, so Sub is visited but Sub/Deep is not, and Deeper.vessom is never
    // named.
    for (const auto& e : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
        if (! e.getFile().getFileName().startsWith ("."))
        {
            // Compared ignoring case, so a folder that matches a default category adds no second
            // entry.
            expectedCategories.addIfNotAlreadyThere (e.getFile().getFileName(), true);
            namesIn (e.getFile());
        }

    const auto listing = vessompresets::scan (root);
    EXPECT_TRUE (listing.refs.isEmpty());
    // Joining keeps both order and duplicates, so a file missed, repeated or moved shows as a
    // difference.
    EXPECT_EQ (listing.unreadable.joinIntoString ("|"), expectedNames.joinIntoString ("|"));
    EXPECT_EQ (listing.categories.joinIntoString ("|"), expectedCategories.joinIntoString ("|"));

    juce::StringArray sorted (listing.unreadable);
    sorted.sort (false);
    // A fixed list besides the comparison, so that the test cannot pass because both walks miss
    // the same entry. The sort is case-sensitive, which puts b.VESSOM after the capitals; the
    // dangling link is named, and the two files of the linked folder appear twice.
    EXPECT_EQ (sorted.joinIntoString ("|"), "...vessom|.hidden.vessom|A.vessom|Dangling.vessom|In.vessom|In.vessom|"
                                            "Link.vessom|Other.Vessom|Other.Vessom|Top.vessom|b.VESSOM");
}
