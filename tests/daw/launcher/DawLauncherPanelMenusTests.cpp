// The Rizu Vuva's menus read item by item (text, enabled, ticked, submenus) and their actions
// run with the recording dispatch: the slot menu and its late choices, the snapshot key menu
// and the inline rename, the loop-length grid menu and a pad's own loop menu.
#include "tests/support/LauncherPanelFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/Scene.h"
#include "engine/model/launcher/SceneList.h"

namespace launcher_panel_menus_tests
{
    using namespace launcher_panel_fixture;

    /** A menu as one line: "-" a separator, "!" before a disabled item, "*" before a ticked
        one and ">" after a submenu's title. */
    juce::String menuLine (const juce::PopupMenu& menu)
    {
        // The entries are joined with "|" at the end, so one string compare checks an item's
        // place, text and state together, and an empty menu reads as "".
        juce::StringArray out;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Separators are handled first because their text and flags mean nothing in this
            // notation.
            if (item.isSeparator)
            {
                out.add ("-");
                continue;
            }

            // The marks come in a fixed order, "!" then "*", so an item both greyed and ticked
            // reads "!*Custom (6 beats)". A greyed submenu keeps its ">", as in "!Follow action>",
            // and its own items are not listed.
            out.add (juce::String (item.isEnabled ? "" : "!") + (item.isTicked ? "*" : "") + item.text + (item.subMenu != nullptr ? ">" : ""));
        }

        return out.joinIntoString ("|");
    }

    /** The item with the text, else at a path of texts ("Tune (+2 st)/Down an octave"), or null. */
    const juce::PopupMenu::Item* menuItem (const juce::PopupMenu& menu, const juce::String& path)
    {
        // The whole path is tried as one text before any splitting, because some item texts hold a
        // slash themselves: "1/2 Bar" would otherwise be looked up as "2 Bar" inside a submenu
        // called "1". The pointer returned leads into the menu passed in and lasts no longer than
        // that menu.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (const auto& item = it.getItem(); ! item.isSeparator && item.text == path)
                return &item;

        // Without a slash, head is the whole path and rest is empty. With "Follow action/After 4
        // loops" head is "Follow action" and rest is "After 4 loops", which is then looked up in
        // that submenu.
        const auto head = path.upToFirstOccurrenceOf ("/", false, false);
        const auto rest = path.fromFirstOccurrenceOf ("/", false, false);

        // The first item with the head's text decides: if it has no submenu while some path is
        // left, the answer is null and later items with the same text are not tried.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (const auto& item = it.getItem(); ! item.isSeparator && item.text == head)
                return rest.isEmpty() ? &item : item.subMenu != nullptr ? menuItem (*item.subMenu, rest) : nullptr;

        return nullptr;
    }

    // Both overloads end in the same one-line writer, so an expected literal and the sent
    // arguments differ only in content. The text keeps the order of the properties and tells a
    // double (4.0) from an int (4), so both count in the comparisons.
    juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }
    juce::String json (const char* text)     { return juce::JSON::toString (juce::JSON::parse (text), true); }

    // Built from UTF-8 bytes because juce::String's plain char constructor expects ASCII only.
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    class DawLauncherPanelMenus : public PanelTest
    {
    protected:
        /** Runs the item's action; false when there is no such item. */
        bool choose (const juce::PopupMenu& menu, const juce::String& path)
        {
            // The item's enabled flag is not looked at, so a greyed item's action can be run too;
            // the deleted snapshot's "After/2 bars" relies on that. An item without an action also
            // gives false, which is what a submenu title normally does.
            const auto* item = menuItem (menu, path);

            if (item == nullptr || item->action == nullptr)
                return false;

            item->action();
            return true;
        }

        // The handler keeps a reference to the array, so the array must stay alive for as long as
        // the panel may still say something.
        void sayInto (juce::StringArray& said)
        {
            panel->say = [&said] (const juce::String& text) { said.add (text); };
        }
    };
}

using namespace launcher_panel_menus_tests;

//==============================================================================
TEST_F (DawLauncherPanelMenus, SlotMenuItemsFollowWhatThePadHolds)
{
    channel ("Empty");
    auto& keys = midiPad (channel ("Keys", true), 0);
    auto& loop = audioPad (channel ("Loop"), 0);
    make (520);

    // On an empty pad only the two items that fill it are enabled. Those that need a clip stay
    // listed but greyed, while Tune and Gain are left out altogether.
    EXPECT_EQ (menuLine (panel->slotMenu ("Empty", 0)),
               "!Stop|-|Load audio file" + ellipsis + "|Record into this slot|!Loop|!Duplicate|!Move to arrangement (at playhead)|!Clear|!Follow action>");
    EXPECT_EQ (menuLine (panel->slotMenu ("Nobody", 0)), menuLine (panel->slotMenu ("Empty", 0))) << "an unknown track reads as an empty pad";

    // The tick is worked out from the clip, so the expected line holds whether or not the
    // fixture's MIDI pad loops.
    const juce::String loopItem = keys.isLooping() ? "*Loop" : "Loop";
    const auto midiMenu = panel->slotMenu ("Keys", 0);
    // With a clip in the slot, loading and recording are greyed. A MIDI pad has neither "Audition
    // loop" nor "Gain", and its Tune submenu lacks "Match song key".
    EXPECT_EQ (menuLine (midiMenu), "Stop|-|!Load audio file" + ellipsis + "|!Record into this slot|" + loopItem
                                        + "|Duplicate|Tune>|Move to arrangement (at playhead)|Clear|Follow action>");
    EXPECT_EQ (menuLine (*menuItem (midiMenu, "Tune")->subMenu), "Up a semitone|Down a semitone|Up an octave|Down an octave|-|!Reset tuning");

    // The rest of the test needs a looping pad: the expected line has "*Loop", and choosing that
    // item is expected to turn looping off.
    ASSERT_TRUE (loop.isLooping());
    const auto audioMenu = panel->slotMenu ("Loop", 0);
    EXPECT_EQ (menuLine (audioMenu), "Stop|Audition loop|-|!Load audio file" + ellipsis
                                         + "|!Record into this slot|*Loop|Duplicate|Tune>|Gain>|Move to arrangement (at playhead)|Clear|Follow action>");
    EXPECT_EQ (menuLine (*menuItem (audioMenu, "Tune")->subMenu),
               "Match song key|-|Up a semitone|Down a semitone|Up an octave|Down an octave|-|!Reset tuning");
    EXPECT_EQ (menuLine (*menuItem (audioMenu, "Gain")->subMenu), "Up 3 dB|Up 1 dB|Down 1 dB|Down 3 dB|-|!Reset gain");

    // Each plain item sends its command for the pad.
    const std::pair<const char*, const char*> plain[] = { { "Stop", "slot.stop" },           { "Audition loop", "slot.audition" },
                                                          { "Duplicate", "slot.duplicate" }, { "Move to arrangement (at playhead)", "slot.to_arrangement" },
                                                          { "Clear", "slot.clear" },         { "Tune/Match song key", "clip.match_key" } };

    // One menu serves all the rounds. Clearing the record before each choice lets the size check
    // prove that a choice sends exactly one command.
    for (const auto& [path, key] : plain)
    {
        sent.clear();
        ASSERT_TRUE (choose (audioMenu, path)) << path;
        ASSERT_EQ (sent.size(), 1u) << path;
        EXPECT_EQ (sent[0].key, key);
        EXPECT_EQ (json (sent[0].args), json (R"({"track": "Loop", "scene": 0})")) << path;
    }

    // The toggle sends the opposite of the ticked state, here false for a looping pad, and not a
    // bare "toggle".
    sent.clear();
    ASSERT_TRUE (choose (audioMenu, "Loop"));
    EXPECT_EQ (sent[0].key, "slot.set_play_mode");
    EXPECT_EQ (json (sent[0].args), json (R"({"track": "Loop", "scene": 0, "loop": false})"));

    // Scene 3 instead of 0 shows that the index sent is the one the menu was asked for.
    sent.clear();
    ASSERT_TRUE (choose (panel->slotMenu ("Empty", 3), "Record into this slot"));
    EXPECT_EQ (sent[0].key, "slot.record");
    EXPECT_EQ (json (sent[0].args), json (R"({"track": "Empty", "scene": 3})")) << "no bars: the command takes the grid";
}

// Each step is added to the clip's present value and the sum is sent, not the step: from +2
// semitones "Down an octave" sends 2 - 12 = -10, and from -1.5 dB "Up 3 dB" sends 1.5. The resets
// send 0.
TEST_F (DawLauncherPanelMenus, TuneAndGainSubmenusTitleAndSendAbsoluteValues)
{
    // The cast is to a reference, so a pad that is no audio clip throws here and the test fails at
    // once. The gain setter used below belongs to audio clips.
    auto& clip = dynamic_cast<te::AudioClipBase&> (audioPad (channel ("Loop"), 0));
    make (520);

    struct Case { float semitones; float gainDb; const char* tune; const char* gain; const char* item; const char* key; double value; };
    const Case cases[] = {
        { 2.0f, 0.0f, "Tune (+2 st)", "Gain", "Down an octave", "semitones", -10.0 },
        { 2.0f, 0.0f, "Tune (+2 st)", "Gain", "Reset tuning", "semitones", 0.0 },
        { -1.5f, 0.0f, "Tune (-1.5 st)", "Gain", "Up a semitone", "semitones", -0.5 },
        { 0.0f, -1.5f, "Tune", "Gain (-1.5 dB)", "Up 3 dB", "gain_db", 1.5 },
        { 0.0f, 3.0f, "Tune", "Gain (+3.0 dB)", "Down 1 dB", "gain_db", 2.0 },
        { 0.0f, 3.0f, "Tune", "Gain (+3.0 dB)", "Reset gain", "gain_db", 0.0 },
    };

    // The clip is changed first and the menu built afterwards in each round, since the submenu
    // titles carry the values of the moment the menu is built.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tune) + " " + c.gain + " " + c.item);
        clip.setPitchChange (c.semitones);
        clip.setGainDB (c.gainDb);
        const auto menu = panel->slotMenu ("Loop", 0);
        const auto* tune = menuItem (menu, c.tune);
        const auto* gain = menuItem (menu, c.gain);
        ASSERT_NE (tune, nullptr);
        ASSERT_NE (gain, nullptr);
        // A reset is enabled only while its own value is off zero, so a detuned clip with no gain
        // change still shows "Reset gain" greyed.
        EXPECT_EQ (menuItem (*tune->subMenu, "Reset tuning")->isEnabled, c.semitones != 0.0f);
        EXPECT_EQ (menuItem (*gain->subMenu, "Reset gain")->isEnabled, c.gainDb != 0.0f);

        sent.clear();
        // The key picks both the submenu and the expected command: "semitones" means Tune and
        // clip.pitch, anything else Gain and clip.gain. The path starts with the current title,
        // for example "Tune (+2 st)/Down an octave".
        ASSERT_TRUE (choose (menu, juce::String (juce::String (c.key) == "semitones" ? c.tune : c.gain) + "/" + c.item));
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].key, juce::String (c.key) == "semitones" ? "clip.pitch" : "clip.gain");
        // The cast in the next check would accept an int as well, so the type is checked apart:
        // whole values such as 2.0 and 0.0 must also go out as doubles.
        EXPECT_TRUE (sent[0].args[c.key].isDouble());
        EXPECT_DOUBLE_EQ ((double) sent[0].args[c.key], c.value);
    }

    // A MIDI pad tunes from its applied transpose.
    auto& keys = midiPad (channel ("Keys", true), 0);
    ASSERT_NE (dynamic_cast<te::MidiClip*> (&keys), nullptr);
    // The bare title is matched exactly, so this also shows that the pad has no transpose: a
    // shifted one would carry its value in the title.
    EXPECT_NE (menuItem (panel->slotMenu ("Keys", 0), "Tune"), nullptr);
}

// The item's text is made from the stored grid length: 0 gives no length at all, a half is written
// as a fraction sign, 1 takes the singular and 8 the plural.
TEST_F (DawLauncherPanelMenus, TheRecordItemReadsTheLoopGrid)
{
    channel ("Empty");
    make (520);

    const std::pair<double, juce::String> cases[] = {
        { 0.0, "Record into this slot" },
        { 0.5, "Record " + juce::String::fromUTF8 ("\xc2\xbd") + " bar into this slot" },
        { 1.0, "Record 1 bar into this slot" },
        { 8.0, "Record 8 bars into this slot" },
    };

    for (const auto& [bars, text] : cases)
    {
        // The length is written straight into the edit's state without undo, and the menu is built
        // after it, so the text can only come from the stored property. On a failure the whole
        // menu is printed.
        edit->state.setProperty (storedids::launcherLoopBars, bars, nullptr);
        EXPECT_NE (menuItem (panel->slotMenu ("Empty", 0), text), nullptr) << bars << ": " << menuLine (panel->slotMenu ("Empty", 0));
    }
}

TEST_F (DawLauncherPanelMenus, FollowActionItemsTickAndKeepTheAction)
{
    auto& t = channel ("Loop");
    audioPad (t, 0);
    make (520);

    // Without a follow action "None" is ticked and the loop counts are greyed, as there is no
    // action for them to count towards.
    EXPECT_EQ (menuLine (*menuItem (panel->slotMenu ("Loop", 0), "Follow action")->subMenu),
               "Next clip|Repeat|Stop|*None|-|!After 1 loop|!After 2 loops|!After 4 loops|!After 8 loops");

    // The short name "next" is stored as "trackNext", the name the menu's commands use later, and
    // the returned name confirms it.
    ASSERT_EQ (dawsession::setSlotFollowAction (t, 0, "next", 2.0), "trackNext");
    auto menu = panel->slotMenu ("Loop", 0);
    EXPECT_EQ (menuLine (*menuItem (menu, "Follow action")->subMenu),
               "*Next clip|Repeat|Stop|None|-|After 1 loop|*After 2 loops|After 4 loops|After 8 loops");

    const std::pair<const char*, const char*> cases[] = {
        { "Follow action/After 4 loops", R"({"track": "Loop", "scene": 0, "action": "trackNext", "after_loops": 4.0})" },
        { "Follow action/None", R"({"track": "Loop", "scene": 0, "action": "none", "after_loops": 1.0})" },
        { "Follow action/Repeat", R"({"track": "Loop", "scene": 0, "action": "again", "after_loops": 2.0})" },
    };

    // The menu was built with trackNext after 2 loops, and a choice changes one part and keeps the
    // other: "After 4 loops" keeps trackNext, "Repeat" keeps the 2 loops. "None" is the exception
    // and puts the count back to 1. The choices are only recorded, so the clip stays as it was for
    // all three.
    for (const auto& [path, expected] : cases)
    {
        sent.clear();
        ASSERT_TRUE (choose (menu, path));
        EXPECT_EQ (sent[0].key, "slot.set_follow_action");
        EXPECT_EQ (json (sent[0].args), json (expected)) << path;
    }

    // An action of another kind ticks none of the four, and its counts keep it.
    ASSERT_EQ (dawsession::setSlotFollowAction (t, 0, "trackFirst", 8.0), "trackFirst");
    menu = panel->slotMenu ("Loop", 0);
    EXPECT_EQ (menuLine (*menuItem (menu, "Follow action")->subMenu),
               "Next clip|Repeat|Stop|None|-|After 1 loop|After 2 loops|After 4 loops|*After 8 loops");
    // The count becomes 1 while the action stays trackFirst, although no item in the submenu
    // stands for that action.
    sent.clear();
    ASSERT_TRUE (choose (menu, "Follow action/After 1 loop"));
    EXPECT_EQ (sent[0].args["action"].toString(), "trackFirst");
}

TEST_F (DawLauncherPanelMenus, AuditionFollowsTheFileOnDiskAndThePreview)
{
    auto& loop = channel ("Loop");
    audioPad (loop, 0);
    make (520);
    juce::File previewing;
    // The variable is captured by reference, so assigning to it changes what the next menu is
    // told. A default juce::File stands for no preview at all.
    panel->previewFile = [&previewing] { return previewing; };

    // Cutting at the first separator leaves only the two items at the top. No "!" or "*" there
    // means that the audition is enabled and not ticked.
    EXPECT_EQ (menuLine (panel->slotMenu ("Loop", 0)).upToFirstOccurrenceOf ("|-", false, false), "Stop|Audition loop");
    previewing = home().getChildFile ("other.wav");
    EXPECT_FALSE (menuItem (panel->slotMenu ("Loop", 0), "Audition loop")->isTicked);
    previewing = wav;
    EXPECT_TRUE (menuItem (panel->slotMenu ("Loop", 0), "Audition loop")->isTicked) << "the browser prehears that very file";

    ASSERT_TRUE (wav.moveFileTo (home().getChildFile ("moved.wav")));
    const auto* item = menuItem (panel->slotMenu ("Loop", 0), "Audition loop");
    EXPECT_FALSE (item->isEnabled) << "the file is missing";
    EXPECT_FALSE (item->isTicked);
}

// An open menu outlives changes to the session, so its actions must look their pad up again when
// they run. In each case here choose returns true because the action did run; what counts is
// whether a command follows.
TEST_F (DawLauncherPanelMenus, LateChoicesFindTheirPadOrSayWhy)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 1);
    make (520);
    juce::StringArray said;
    sayInto (said);
    // The test deletes the scene at index 1, so the setup must have made at least two.
    ASSERT_GE (edit->getSceneList().getNumScenes(), 2);

    // The scene deleted while the menu is open.
    auto menu = panel->slotMenu ("Bass", 1);
    edit->getSceneList().deleteScene (*edit->getSceneList().getScene (1));
    ASSERT_TRUE (choose (menu, "Clear"));
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (said.joinIntoString ("/"), "that pad's scene is no longer there");

    // A scene inserted above: the same pad at its new index.
    audioPad (bass, 1);
    menu = panel->slotMenu ("Bass", 1);
    // The menu was opened for scene 1, and inserting at 0 moves that pad down to 2. The command
    // must carry 2, since 1 would clear the pad that now stands in its old place.
    ASSERT_NE (edit->getSceneList().insertScene (0), nullptr);
    ASSERT_TRUE (choose (menu, "Clear"));
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].key, "slot.clear");
    EXPECT_EQ (json (sent[0].args), json (R"({"track": "Bass", "scene": 2})"));

    // A panel destroyed before the choice sends nothing.
    sent.clear();
    menu = panel->slotMenu ("Bass", 2);
    // The menu is an object of its own and still holds its actions after the panel is gone, so
    // they must notice that before they touch it. A plain item and one from a submenu are both
    // tried.
    panel.reset();
    ASSERT_TRUE (choose (menu, "Clear"));
    ASSERT_TRUE (choose (menu, "Follow action/None"));
    EXPECT_TRUE (sent.empty());
}

TEST_F (DawLauncherPanelMenus, LoadAudioFileOpensTheChooserAndSendsTheChosenPath)
{
    channel ("Bass");
    make (520);
    juce::String title, patterns;
    std::function<void (const juce::File&)> done;
    // The seam takes the file dialog's place: it keeps the callback instead of calling it, so the
    // test can answer later, as a user would.
    panel->chooserSeam = [&] (const juce::String& t, const juce::String& p, std::function<void (const juce::File&)> d)
    {
        title = t;
        patterns = p;
        done = std::move (d);
    };

    const auto menu = panel->slotMenu ("Bass", 0);
    ASSERT_TRUE (choose (menu, "Load audio file" + ellipsis));
    EXPECT_EQ (title, "Load a loop into the slot");
    EXPECT_EQ (patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    ASSERT_NE (done, nullptr);
    EXPECT_TRUE (sent.empty()) << "nothing before the choice";

    // An empty file is what a cancelled dialog gives; a path that does not exist is turned down in
    // the same silent way.
    done (juce::File());
    done (home().getChildFile ("absent.wav"));
    EXPECT_TRUE (sent.empty()) << "a cancelled dialog sends nothing";

    // The same callback is used a third time, so the two refusals before must not have used it up.
    done (wav);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].key, "slot.set_clip");
    EXPECT_EQ (sent[0].args["source"].toString(), wav.getFullPathName());
    EXPECT_EQ ((int) sent[0].args["scene"], 0);
}

//==============================================================================
TEST_F (DawLauncherPanelMenus, SnapshotMenuTicksTheFollowAndSendsByName)
{
    channel ("Bass");
    saveSnapshots (R"([{"name": "A", "on": []}, {"name": "B", "on": [], "follow": {"action": "again", "after_bars": 16}}])");
    make (520);

    auto menu = panel->snapMenu (0);
    // Snapshot A has no follow, so "After" and all the lengths in it are greyed and "Nothing" is
    // ticked.
    EXPECT_EQ (menuLine (menu), "Rename" + ellipsis + "|-|Then>|!After>|-|Delete snapshot");
    EXPECT_EQ (menuLine (*menuItem (menu, "Then")->subMenu),
               "*Nothing|The next key|The key before|The first key|The last key|Any key|Another key|This key again|Stop the deck");
    EXPECT_EQ (menuLine (*menuItem (menu, "After")->subMenu), "!1 bar|!2 bars|!4 bars|!8 bars|!16 bars|!32 bars");
    // A stores no bar count, so a first follow action goes out with 8 bars.
    ASSERT_TRUE (choose (menu, "Then/The next key"));
    EXPECT_EQ (sent.back().key, "launcher.snapshot_follow");
    EXPECT_EQ (json (sent.back().args), json (R"({"snap": "A", "action": "next", "after_bars": 8})"));

    menu = panel->snapMenu (1);
    EXPECT_EQ (menuLine (menu), "Rename" + ellipsis + "|-|Then>|After>|-|Delete snapshot");
    EXPECT_TRUE (menuItem (menu, "Then/This key again")->isTicked);
    EXPECT_EQ (menuLine (*menuItem (menu, "After")->subMenu), "1 bar|2 bars|4 bars|8 bars|*16 bars|32 bars");
    // Only the length changes: the action "again" comes from the stored follow, just as the follow
    // actions of a pad keep their other half.
    ASSERT_TRUE (choose (menu, "After/4 bars"));
    EXPECT_EQ (json (sent.back().args), json (R"({"snap": "B", "action": "again", "after_bars": 4})"));
    ASSERT_TRUE (choose (menu, "Delete snapshot"));
    EXPECT_EQ (sent.back().key, "launcher.snapshot_delete");
    EXPECT_EQ (json (sent.back().args), json (R"({"snap": "B"})"));
}

// Snapshot actions go by name, with the index of the time the menu opened only as a starting
// point. A snapshot that moved is found at its new place, and one that is gone makes the action do
// nothing, without a message.
TEST_F (DawLauncherPanelMenus, SnapshotActionsFindTheirSnapshotAgain)
{
    channel ("Bass");
    saveSnapshots (R"([{"name": "A", "on": []}, {"name": "B", "on": []}])");
    make (520);
    auto menuB = panel->snapMenu (1);

    // Swapped: B is found at its new index.
    saveSnapshots (R"([{"name": "B", "on": []}, {"name": "A", "on": []}])");
    // The index passed in is 1, where A stands now; the name wins and gives 0.
    EXPECT_EQ (panel->snapIndexFor (1, "B"), 0);
    ASSERT_TRUE (choose (menuB, "Then/Stop the deck"));
    EXPECT_EQ (json (sent.back().args), json (R"({"snap": "B", "action": "stop", "after_bars": 8})"));
    ASSERT_TRUE (choose (menuB, "Rename" + ellipsis));
    EXPECT_TRUE (panel->rename.isVisible());
    EXPECT_EQ (panel->rename.getX(), panel->snapKeyX (0) + 22) << "the editor is over B's key, now the first";
    // The editor has to be closed here, or the last visibility check could not tell that renaming
    // a deleted snapshot opens nothing.
    panel->rename.cancel();

    // Deleted: nothing at all.
    saveSnapshots (R"([{"name": "A", "on": []}])");
    sent.clear();

    // B had no follow when the menu was built, so "After/2 bars" is a greyed item; its action is
    // run all the same and must also find that B is gone.
    for (const auto* path : { "Then/The next key", "Then/Nothing", "After/2 bars", "Delete snapshot" })
        ASSERT_TRUE (choose (menuB, path)) << path;

    ASSERT_TRUE (choose (menuB, "Rename" + ellipsis));
    EXPECT_TRUE (sent.empty());
    EXPECT_FALSE (panel->rename.isVisible());
    EXPECT_EQ (panel->snapIndexFor (0, "B"), -1);
}

TEST_F (DawLauncherPanelMenus, RenameSitsOnTheKeyAndSendsTheTrimmedName)
{
    channel ("Bass");
    saveSnapshots (R"([{"name": "Intro", "on": []}, {"name": "A LONGER VERSE", "on": [], "follow": {"action": "next", "after_bars": 4}},
                       {"name": "Drop", "on": []}])");
    make (520);
    const int w0 = panel->snapKeyW (0), w1 = panel->snapKeyW (1), w2 = panel->snapKeyW (2);

    panel->renameSnapshot (2);
    ASSERT_TRUE (panel->rename.isVisible());
    // The 30 is the first key's left edge plus the 22 px inset, and each key before this one adds
    // its width and a 6 px gap. The width cannot go below 0: a key of 60 px gives 44 - 14 = 30,
    // and one of 20 px gives 14 - 14 = 0.
    EXPECT_EQ (panel->rename.getBounds(), juce::Rectangle<int> (30 + (w0 + 6) + (w1 + 6), 38, juce::jmax (14, w2 - 16) - 14, 17));
    EXPECT_EQ (panel->rename.getText(), "Drop");

    panel->rename.setText ("  Chorus  ");
    panel->rename.commit();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].key, "launcher.snapshot_rename");
    EXPECT_EQ (json (sent[0].args), json (R"({"snap": "Drop", "name": "Chorus"})"));

    sent.clear();
    // A name of spaces is empty once trimmed. It counts as no new name, so the commit closes the
    // editor without a command.
    panel->renameSnapshot (0);
    panel->rename.setText ("   ");
    panel->rename.commit();
    EXPECT_TRUE (sent.empty());
    EXPECT_FALSE (panel->rename.isVisible()) << "the editor closes";

    // Only the indices 0 to 2 exist here, so both calls are out of range, one on each side.
    panel->renameSnapshot (5);
    panel->renameSnapshot (-1);
    EXPECT_FALSE (panel->rename.isVisible()) << "no key there";

    // A double click on a key opens the editor and no menu.
    int menus = 0;
    // The seam receives the menu in place of the screen, so the count tells how many menus the
    // clicks would have opened.
    panel->menuSeam = [&menus] (juce::PopupMenu&) { ++menus; };
    const juce::Point<int> key (panel->snapKeyX (1) + 10, 44);
    // The press comes first and already carries a click count of 2, then the double-click callback
    // follows, as JUCE delivers them. The press alone must therefore neither recall the snapshot
    // nor show its menu.
    press (key, left(), 2);
    panel->mouseDoubleClick (mouseAt (*panel, key, key, left(), 2));
    EXPECT_TRUE (panel->rename.isVisible());
    EXPECT_EQ (panel->rename.getText(), "A LONGER VERSE");
    EXPECT_EQ (menus, 0);
    EXPECT_TRUE (sent.empty()) << "no recall either";
    press (key, right());
    EXPECT_EQ (menus, 1) << "a secondary click shows the menu";
}

//==============================================================================
TEST_F (DawLauncherPanelMenus, GridMenuTicksTheStoredLengthExactly)
{
    channel ("Bass");
    make (520);

    const std::pair<double, const char*> cases[] = {
        { 0.0, "*Free (full clip)|1/2 Bar|1 Bar|2 Bars|4 Bars|8 Bars" }, { 0.5, "Free (full clip)|*1/2 Bar|1 Bar|2 Bars|4 Bars|8 Bars" },
        { 4.0, "Free (full clip)|1/2 Bar|1 Bar|2 Bars|*4 Bars|8 Bars" }, { 3.0, "Free (full clip)|1/2 Bar|1 Bar|2 Bars|4 Bars|8 Bars" },
    };

    // The tick needs an exact match: a stored length of 3 bars is not on offer, so nothing is
    // ticked, not even the nearest length.
    for (const auto& [bars, line] : cases)
    {
        edit->state.setProperty (storedids::launcherLoopBars, bars, nullptr);
        EXPECT_EQ (menuLine (panel->quantiseMenu()), line) << bars;
    }

    // The text holds a slash and is found as a whole. The stored length is still 3 from the last
    // round, so the 0.5 sent comes from the item itself.
    ASSERT_TRUE (choose (panel->quantiseMenu(), "1/2 Bar"));
    EXPECT_EQ (sent.back().key, "launcher.set_loop_length");
    EXPECT_EQ (json (sent.back().args), json (R"({"bars": 0.5})"));
    EXPECT_TRUE (sent.back().args["bars"].isDouble());
}

// Whole bars are offered up to the pad's full length and sent in beats. In 4/4 a 16-beat pad is 4
// bars, so its last item names them; 10 beats are 2.5 bars, so the last item is a plain "Full
// loop" that sends 10. In 7/8 a bar counts 7 beats, so "2 bars" sends 14.
TEST_F (DawLauncherPanelMenus, ChannelLoopMenuOffersTheBarsThatFit)
{
    auto& t = channel ("Keys", true);
    make (520);

    struct Case { const char* sig; double full; double override_; const char* line; const char* choice; double sends; };
    const Case cases[] = {
        { "4/4", 16.0, 0.0, "*Follow the loop length grid (free)|-|1 bar|2 bars|4 bars (full loop)", "2 bars", 8.0 },
        { "4/4", 10.0, 0.0, "*Follow the loop length grid (free)|-|1 bar|2 bars|Full loop", "Full loop", 10.0 },
        { "7/8", 28.0, 0.0, "*Follow the loop length grid (free)|-|1 bar|2 bars|4 bars (full loop)", "2 bars", 14.0 },
        { "4/4", 16.0, 6.0, "Follow the loop length grid (free)|-|1 bar|2 bars|4 bars (full loop)|!*Custom (6 beats)|!Loop start trims this to 4 bars",
          "1 bar", 4.0 },
        { "4/4", 16.0, 8.0, "Follow the loop length grid (free)|-|1 bar|*2 bars|4 bars (full loop)|!Loop start trims this to 4 bars", "4 bars (full loop)",
          16.0 },
    };

    int slot = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sig) + " full " + juce::String (c.full) + " override " + juce::String (c.override_));
        // The signature belongs to the whole edit and changes from case to case, so each menu must
        // be built and checked within its own round.
        edit->tempoSequence.getTimeSig (0)->setStringTimeSig (c.sig);
        // The index is raised before use, so the pads start at scene 1 and each case has its own.
        // Scene 0 stays empty for the check at the end that a slot without a clip has no menu.
        auto& clip = midiPad (t, ++slot, c.full);

        // The override is written alone: the pad still loops its full length, which the
        // menu tells as a trim of the length the override asks for.
        if (c.override_ > 0.0)
            clip.state.setProperty (storedids::loopLenBeats, c.override_, nullptr);

        const auto menu = panel->channelLoopMenu ("Keys", slot);
        EXPECT_EQ (menuLine (menu), c.line);

        sent.clear();
        ASSERT_TRUE (choose (menu, c.choice));
        EXPECT_EQ (sent[0].key, "slot.set_loop_region");
        // The properties are added in the order in which the panel sends them, because the
        // compared text depends on it.
        auto expected = juce::JSON::parse (R"({"track": "Keys"})");
        expected.getDynamicObject()->setProperty ("scene", slot);
        expected.getDynamicObject()->setProperty ("length_beats", c.sends);
        EXPECT_EQ (json (sent[0].args), json (expected));
    }

    // A length of 0 means no length of the pad's own: the pad goes back to following the grid.
    sent.clear();
    ASSERT_TRUE (choose (panel->channelLoopMenu ("Keys", 1), "Follow the loop length grid (free)"));
    EXPECT_EQ (json (sent[0].args), json (R"({"track": "Keys", "scene": 1, "length_beats": 0.0})"));
    EXPECT_EQ (panel->channelLoopMenu ("Keys", 0).getNumItems(), 0) << "no clip, no menu";
    EXPECT_EQ (panel->channelLoopMenu ("Nobody", 0).getNumItems(), 0);
}

TEST_F (DawLauncherPanelMenus, ChannelLoopMenuTellsOfATrimmingStartAndResetsIt)
{
    auto& t = channel ("Keys", true);
    midiPad (t, 0, 16.0);
    // The grid is set to 4 bars, which are the pad's whole 16 beats. Moving the start to beat 2
    // then leaves 16 - 2 = 14 beats.
    dawsession::applyLauncherLoopLength (*edit, 4.0);
    ASSERT_TRUE (dawsession::setSlotLoopRegion (t, 0, 2.0, -1.0));
    auto& clip = *LauncherPanel::slotClipAt (&t, 0);
    ASSERT_TRUE (clip.isLooping());
    ASSERT_NEAR (clip.getLoopLengthBeats().inBeats(), 14.0, 1e-6) << "the start trims the 4-bar loop";
    make (520);
    juce::StringArray said;
    sayInto (said);

    auto menu = panel->channelLoopMenu ("Keys", 0);
    // The grid item stays ticked because only the start was moved. The trimmed length is told in
    // beats, as 14 beats are 3.5 bars and no whole number; the reset item appears along with it.
    EXPECT_EQ (menuLine (menu), "*Follow the loop length grid (4 bars)|-|1 bar|2 bars|4 bars (full loop)|!Loop start trims this to 14 beats|-|"
                                "Reset the loop start to the top");
    // Start and length are sent apart: the reset carries only start_beats and the grid item only
    // length_beats, so neither choice overwrites the other.
    ASSERT_TRUE (choose (menu, "Reset the loop start to the top"));
    EXPECT_EQ (json (sent.back().args), json (R"({"track": "Keys", "scene": 0, "start_beats": 0.0})"));
    ASSERT_TRUE (choose (menu, "Follow the loop length grid (4 bars)"));
    EXPECT_EQ (json (sent.back().args), json (R"({"track": "Keys", "scene": 0, "length_beats": 0.0})"));

    // The pad's scene deleted while the menu is open.
    sent.clear();
    // This menu has the same late-choice rule as the slot menu, with the same message when its
    // scene is gone.
    edit->getSceneList().deleteScene (*edit->getSceneList().getScene (0));
    ASSERT_TRUE (choose (menu, "2 bars"));
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (said.joinIntoString ("/"), "that pad's scene is no longer there");
}
