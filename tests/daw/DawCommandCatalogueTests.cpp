/*
 * Checks the table of commands and what is derived from it: lookups by key and id, argument texts
 * and the JSON catalogue. Rows come from specs() and texts from argSchemas() and argsForKey();
 * catalogToVar() joins the two and adds enabled and ticked flags when it is given a command
 * manager. The expected totals and key sets are written out by hand, so adding or removing a
 * command means changing the total of 353, the id span, the category counts and, where they apply,
 * the key sets together. Tests with a manager put small command targets behind it and compare the
 * flags with the states those targets report.
 */
#include "daw/commands/catalogue/ArgSchemas.h"
#include "daw/commands/catalogue/ArgTextLists.h"
#include "daw/commands/catalogue/CommandCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace command_catalogue_tests
{
    // Key sets read off the command tables row by row.
    static const std::set<std::string> confirmKeys {
        "session.export", "return.remove", "bus.remove", "audio_input.configure", "library.remove",
        "edit.open", "edit.delete", "project.import_track", "project.switch", "project.import_chain",
        "project.import_dawproject", "plugin.trust", "plugin.quarantine", "plugin.scan", "groove.export",
        "instrument.preset_delete", "pack.remove", "midi_input.set", "midi_sync.set",
        "control_surface.set", "osc.set"
    };

    // Fourteen keys. Nine of them also stand in keysWithoutText; the other five have a text that
    // says they take nothing. A new command without arguments belongs here, and in the second set
    // too if it gets no text.
    static const std::set<std::string> noArgKeys {
        "transport.play_pause", "transport.stop", "transport.return_to_start", "agent.run", "agent.cancel",
        "session.save", "edit.redo", "arrange.zoom_selection", "transport.play_continue",
        "transport.record", "grid.narrower", "grid.wider", "midi.insert_at_selection", "launcher.record"
    };

    // The commands that take no arguments and have no argument text either.
    static const std::set<std::string> keysWithoutText {
        "transport.play_pause", "transport.stop", "transport.return_to_start", "agent.run", "agent.cancel",
        "session.save", "edit.redo", "arrange.zoom_selection", "transport.play_continue"
    };

    static juce::DynamicObject& objectAt (const juce::var& list, int i)
    {
        // A function that returns a reference can't use a fatal assertion, so a bad item is
        // reported and this empty object stands in. The caller's property checks then fail as
        // well, but nothing dereferences null.
        static juce::DynamicObject none;
        auto* o = list[i].getDynamicObject();
        EXPECT_NE (o, nullptr) << "item " << i;
        // The reference points into the list, which owns the object, so it must not be used after
        // the list is gone.
        return o != nullptr ? *o : none;
    }

    // The names come in the order in which the properties were set, so comparing two of these
    // arrays checks the order of the JSON properties as well as their presence.
    static juce::StringArray propertyNames (juce::DynamicObject& o)
    {
        juce::StringArray names;
        for (auto& p : o.getProperties())
            names.add (p.name.toString());
        return names;
    }

    // Walks the list from the front and returns the first match, or null when no row has the key.
    // The list must be an array, and it keeps ownership of the returned object.
    static juce::DynamicObject* objectForKey (const juce::var& list, const juce::String& key)
    {
        for (auto& v : *list.getArray())
            if (v["key"].toString() == key)
                return v.getDynamicObject();
        return nullptr;
    }

    /** Handles one command and reports it with the given flags. */
    struct OneCommandTarget : juce::ApplicationCommandTarget
    {
        OneCommandTarget (int idToHandle, int flagsToReport) : id (idToHandle), flags (flagsToReport) {}

        // Ends the chain here, so the manager finds no target for any other command.
        ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (id); }
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
        {
            // The flags go in as they are, which lets a test set the disabled and ticked bits
            // directly.
            info.setInfo ("test", {}, "Test", flags);
        }
        bool perform (const InvocationInfo&) override { return true; }

        int id, flags;
    };
}

namespace cct = command_catalogue_tests;

//==============================================================================
TEST (DawCommandCatalogue, IdsFillTheirSpanButThreeAndKeysAndShortcutsAreUnique)
{
    auto& rows = dawcmd::specs();
    ASSERT_EQ (rows.size(), 353u);

    std::set<int> ids;
    std::set<std::string> keys;
    std::set<std::pair<int, int>> shortcuts;
    int withShortcut = 0;

    for (auto& s : rows)
    {
        ids.insert (s.id);
        keys.insert (s.key);

        if (s.keyCode != 0)
        {
            ++withShortcut;
            // insert() reports false when the same key with the same modifiers is already there.
            // Rows with key code 0 have no shortcut and are left out, otherwise the second of them
            // would count as a clash.
            EXPECT_TRUE (shortcuts.insert ({ s.keyCode, s.modifiers }).second) << s.key;
        }

        // Clears the three allowed bits; whatever is left over is a modifier the table must not
        // use.
        EXPECT_EQ (s.modifiers & ~(1 | 4 | 8), 0) << s.key << ": only shift, alt and command are used";
    }

    EXPECT_EQ (ids.size(), rows.size());
    EXPECT_EQ (keys.size(), rows.size());
    EXPECT_EQ (withShortcut, 81); // rows with a Shortcut cell in the command tables

    // Ids that no row has. The span 10752..11107 holds 356 ids, and 356 - 3 = 353 is the number of
    // rows. As the ids are also unique, a row with an id outside the span would leave a hole
    // inside it, and the loop below would find it.
    const std::set<int> unused { 10820, 10915, 11056 };
    for (int id = 10752; id <= 11107; ++id)
        EXPECT_EQ (ids.count (id) == 1, unused.count (id) == 0) << id;
}

TEST (DawCommandCatalogue, EveryKeyAndIdFindEachOther)
{
    for (auto& s : dawcmd::specs())
    {
        EXPECT_EQ (dawcmd::idForKey (s.key), s.id) << s.key;
        EXPECT_EQ (dawcmd::keyForId (s.id), juce::String (s.key));
        // Compares addresses, so the lookup must return the row in the table itself and not a copy
        // of it.
        EXPECT_EQ (dawcmd::specForId (s.id), &s);
    }
}

TEST (DawCommandCatalogue, KeyLookupIsExact)
{
    // Pins that the lookup neither trims nor folds case nor accepts the start of a key. Whatever
    // doesn't match gives -1, the empty text included.
    const std::vector<std::pair<const char*, int>> cases {
        { "transport.play_pause", 10752 },
        { "Transport.play_pause", -1 },
        { "TRANSPORT.PLAY_PAUSE", -1 },
        { " transport.play_pause", -1 },
        { "transport.play_pause ", -1 },
        { "transport.play_pause\n", -1 },
        { "transport.play", -1 },
        { "", -1 },
    };
    for (auto& [key, id] : cases)
        EXPECT_EQ (dawcmd::idForKey (key), id) << "'" << key << "'";

    // Keys are lower case, so every upper-cased key is another text.
    for (auto& s : dawcmd::specs())
    {
        EXPECT_EQ (dawcmd::idForKey (juce::String (s.key).toUpperCase()), -1) << s.key;
        EXPECT_EQ (dawcmd::idForKey (juce::String (s.key) + " "), -1) << s.key;
    }
}

TEST (DawCommandCatalogue, UnknownIdsHaveNoKeyAndNoRow)
{
    // The three ids missing from the span, one id on either side of it, and 0 and -1. The last
    // matters because idForKey gives -1 for an unknown key: feeding that straight into specForId
    // yields null rather than a row.
    for (int id : { 10820, 10915, 11056, 10751, 11108, 0, -1 })
    {
        EXPECT_TRUE (dawcmd::keyForId (id).isEmpty()) << id;
        EXPECT_EQ (dawcmd::specForId (id), nullptr) << id;
    }
}

TEST (DawCommandCatalogue, CategoriesInOrderOfTheirFirstRow)
{
    struct Category { const char* name; int count; int firstRow; };
    // firstRow counts from 1. The rows of a category need not stand together: Track starts at row
    // 14 and Edit at row 32, which leaves room for 18 rows between, yet Track has 23, so the
    // others come later. A row inserted early moves the first row of the categories that start
    // after it. The counts add up to 353.
    const std::vector<Category> expected {
        { "Transport", 5, 1 },    { "Agent", 7, 5 },       { "Session", 2, 12 },  { "Track", 23, 14 },
        { "Edit", 2, 32 },        { "Clip", 36, 34 },      { "Grid", 5, 59 },     { "Arrange", 19, 64 },
        { "Markers", 7, 77 },     { "Rizu Vuva", 38, 84 }, { "Mix", 28, 94 },     { "Recording", 13, 100 },
        { "View", 40, 111 },      { "Library", 14, 117 },  { "Tempo", 5, 131 },   { "Automation", 8, 136 },
        { "Plugin", 31, 154 },    { "MIDI", 64, 165 },     { "Time", 6, 258 },
    };

    std::vector<Category> seen;
    auto& rows = dawcmd::specs();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Compares the characters, since equal names in different rows need not share an address.
        auto it = std::find_if (seen.begin(), seen.end(),
                                [&] (auto& c) { return std::strcmp (c.name, rows[i].category) == 0; });
        if (it == seen.end())
            seen.push_back ({ rows[i].category, 1, (int) i + 1 });
        else
            ++it->count;
    }

    // Fatal, because the loop below indexes both vectors with the same i.
    ASSERT_EQ (seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_STREQ (seen[i].name, expected[i].name);
        EXPECT_EQ (seen[i].count, expected[i].count) << expected[i].name;
        EXPECT_EQ (seen[i].firstRow, expected[i].firstRow) << expected[i].name;
    }
}

TEST (DawCommandCatalogue, FlagsMatchTheTables)
{
    int wantsArgs = 0, confirm = 0;
    for (auto& s : dawcmd::specs())
    {
        wantsArgs += s.wants_args ? 1 : 0;
        confirm += s.needs_confirm ? 1 : 0;
        // No row sets this flag, which is why the JSON tests expect no user_only property
        // anywhere.
        EXPECT_FALSE (s.user_only) << s.key;
        // The flag is tested in both directions: a key in the set must not want arguments, and a
        // key outside it must.
        EXPECT_EQ (s.wants_args, cct::noArgKeys.count (s.key) == 0) << s.key;
        EXPECT_EQ (s.needs_confirm, cct::confirmKeys.count (s.key) == 1) << s.key;
    }
    // 353 - 14 = 339 rows want arguments, 14 being the size of noArgKeys. The 21 below is the size
    // of confirmKeys.
    EXPECT_EQ (wantsArgs, 353 - 14);
    EXPECT_EQ (confirm, 21);
    EXPECT_TRUE (dawcmd::specForId (dawcmd::idForKey ("session.export"))->needs_confirm);
}

TEST (DawCommandCatalogue, DefaultShortcuts)
{
    using K = juce::KeyPress;
    struct Case { const char* key; int keyCode; int modifiers; };
    // The modifiers are the stored bits: 1 is shift, 4 alt and 8 command, so 8 | 4 is command with
    // alt. The same key may serve two commands when the modifiers differ, as space does with and
    // without shift. transport.stop stands for the rows without a shortcut, which hold 0 in both
    // fields.
    const std::vector<Case> cases {
        { "transport.play_pause", K::spaceKey, 0 },         { "transport.play_continue", K::spaceKey, 1 },
        { "agent.undo", 'Z', 8 | 4 },                       { "edit.redo", 'Z', 8 | 1 },
        { "clip.delete", K::deleteKey, 0 },                 { "time.delete", K::deleteKey, 8 | 1 },
        { "view.command_palette", '/', 8 },                 { "arrange.zoom_in", '=', 0 },
        { "view.track_height_dec", '-', 4 },                { "transport.record", K::F9Key, 0 },
        { "slot.launch_selected", K::returnKey, 0 },        { "view.toggle_launcher", K::tabKey, 0 },
        { "nav.up", K::upKey, 0 },                          { "arrange.playhead_bar_right", K::rightKey, 1 },
        { "arrange.playhead_home", K::homeKey, 0 },         { "arrange.playhead_end", K::endKey, 0 },
        { "launcher.loop_free", '0', 8 },                   { "track.mute_toggle", '0', 0 },
        { "arrange.toggle_follow", 'F', 4 | 1 },            { "transport.stop", 0, 0 },
    };
    for (auto& c : cases)
    {
        // A key that is not in the table becomes -1 and then a null row, and the assertion below
        // stops there.
        auto* s = dawcmd::specForId (dawcmd::idForKey (c.key));
        ASSERT_NE (s, nullptr) << c.key;
        EXPECT_EQ (s->keyCode, c.keyCode) << c.key;
        EXPECT_EQ (s->modifiers, c.modifiers) << c.key;
    }
}

TEST (DawCommandCatalogue, TitlesAreUtf8)
{
    // Built from its code point, so the comparison doesn't depend on how this source file is
    // encoded.
    const juce::String arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);
    juce::StringArray withArrow;
    for (auto& s : dawcmd::specs())
    {
        // The 1000 is an upper limit in bytes; the check ends earlier at the terminating zero.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (s.title, 1000)) << s.key;
        if (juce::String::fromUTF8 (s.title).contains (arrow))
            withArrow.add (s.key);
    }
    // The keys are collected in row order, so this compares the order too. A fourth title with an
    // arrow has to be added here at its place.
    EXPECT_EQ (withArrow, juce::StringArray ("clip.to_slot", "slot.to_arrangement", "scene.to_arrangement"));
}

//==============================================================================
TEST (DawCommandCatalogueJson, FirstObjectIsPlayPauseWithOnlyItsFiveProperties)
{
    // Without a manager there is nobody to ask about states, so no row may carry enabled or
    // ticked.
    auto list = dawcmd::catalogToVar (nullptr);
    ASSERT_TRUE (list.isArray());
    ASSERT_EQ (list.size(), 353);

    auto& first = cct::objectAt (list, 0);
    // There is no args among them, because transport.play_pause is one of the nine commands
    // without a text.
    EXPECT_EQ (cct::propertyNames (first), juce::StringArray ("key", "name", "category", "wants_args", "schema"));
    EXPECT_EQ (first.getProperty ("key"), juce::var ("transport.play_pause"));
    EXPECT_EQ (first.getProperty ("name"), juce::var ("Play / Pause"));
    EXPECT_EQ (first.getProperty ("category"), juce::var ("Transport"));
    // The type is checked apart from the value, since a number 0 would also convert to false.
    EXPECT_TRUE (first.getProperty ("wants_args").isBool());
    EXPECT_FALSE ((bool) first.getProperty ("wants_args"));
}

TEST (DawCommandCatalogueJson, ObjectsFollowRowOrderAndCarryFlagsOnlyWhenSet)
{
    auto list = dawcmd::catalogToVar (nullptr);
    auto& rows = dawcmd::specs();
    ASSERT_EQ (list.size(), (int) rows.size());

    int confirmCount = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& s = rows[i];
        auto& o = cct::objectAt (list, (int) i);

        // Builds the expected order as the row's data demands: four fixed names, args if there is
        // a text, schema, and needs_confirm last if it is set. The presence of args hangs on the
        // text and not on wants_args.
        juce::StringArray expectedNames ("key", "name", "category", "wants_args");
        if (dawcmd::argsForKey (s.key) != nullptr)
            expectedNames.add ("args");
        expectedNames.add ("schema");
        if (s.needs_confirm)
            expectedNames.add ("needs_confirm");
        EXPECT_EQ (cct::propertyNames (o), expectedNames) << s.key;

        EXPECT_EQ (o.getProperty ("key").toString(), juce::String (s.key));
        EXPECT_EQ ((bool) o.getProperty ("wants_args"), s.wants_args) << s.key;
        EXPECT_FALSE (o.hasProperty ("user_only")) << s.key;
        EXPECT_FALSE (o.hasProperty ("enabled")) << s.key;
        EXPECT_FALSE (o.hasProperty ("ticked")) << s.key;

        if (o.hasProperty ("needs_confirm"))
        {
            // The property is there only when it is true, so a reader may take its absence as no;
            // a stored false would break that rule.
            EXPECT_TRUE (o.getProperty ("needs_confirm").isBool()) << s.key;
            EXPECT_TRUE ((bool) o.getProperty ("needs_confirm")) << s.key;
            ++confirmCount;
        }
    }
    EXPECT_EQ (confirmCount, 21);
}

TEST (DawCommandCatalogueJson, ArgsFollowTheTextNotTheFlag)
{
    auto list = dawcmd::catalogToVar (nullptr);

    struct Case { const char* key; bool wantsArgs; bool hasArgs; bool confirm; };
    // grid.narrower wants no arguments but still has a text, while edit.redo has neither. Tying
    // args to the flag would lose the texts of the first kind.
    const std::vector<Case> cases {
        { "grid.narrower", false, true, false },
        { "launcher.record", false, true, false },
        { "edit.redo", false, false, false },
        { "session.export", true, true, true },
        { "edit.undo", true, true, false },
    };
    for (auto& c : cases)
    {
        auto* o = cct::objectForKey (list, c.key);
        ASSERT_NE (o, nullptr) << c.key;
        EXPECT_EQ ((bool) o->getProperty ("wants_args"), c.wantsArgs) << c.key;
        EXPECT_EQ (o->hasProperty ("args"), c.hasArgs) << c.key;
        EXPECT_EQ (o->hasProperty ("needs_confirm"), c.confirm) << c.key;
    }
}

TEST (DawCommandCatalogueJson, ManagerTargetAddsEnabledAndTickedToItsRowOnly)
{
    using Info = juce::ApplicationCommandInfo;
    struct Case { int flags; bool enabled; bool ticked; };
    // The JSON says enabled where the command info has a disabled bit, so the sense is reversed:
    // flags of 0 must read as enabled and not ticked.
    const std::vector<Case> cases {
        { Info::isDisabled | Info::isTicked, false, true },
        { 0, true, false },
        { Info::isTicked, true, true },
    };
    const int handled = dawcmd::idForKey ("grid.toggle_mode");

    for (auto& c : cases)
    {
        // Declared before the manager and so destroyed after it. The manager keeps a plain pointer
        // to the target and doesn't own it.
        cct::OneCommandTarget target (handled, c.flags);
        juce::ApplicationCommandManager manager;
        // With a first target set, the manager starts its search there and doesn't go by which
        // component has the focus.
        manager.setFirstCommandTarget (&target);

        auto list = dawcmd::catalogToVar (&manager);
        ASSERT_EQ (list.size(), 353);

        for (auto& v : *list.getArray())
        {
            auto* o = v.getDynamicObject();
            if (v["key"] == juce::var ("grid.toggle_mode"))
            {
                auto names = cct::propertyNames (*o);
                // Counted from the end, because the number of properties before them depends on
                // whether the row has args and needs_confirm.
                EXPECT_EQ (names.indexOf ("enabled"), names.size() - 2) << "the last two properties";
                EXPECT_EQ (names.indexOf ("ticked"), names.size() - 1);
                EXPECT_EQ ((bool) o->getProperty ("enabled"), c.enabled) << c.flags;
                EXPECT_EQ ((bool) o->getProperty ("ticked"), c.ticked) << c.flags;
            }
            else
            {
                // The target lists one command and has no next target, so the other 352 rows must
                // lack both properties rather than show them as false.
                EXPECT_FALSE (o->hasProperty ("enabled")) << v["key"].toString();
                EXPECT_FALSE (o->hasProperty ("ticked")) << v["key"].toString();
            }
        }

        manager.setFirstCommandTarget (nullptr);
    }
}

//==============================================================================
TEST (DawCommandCatalogueArgs, EveryCatalogueKeyButNineHasOneText)
{
    auto& map = dawcmd::argSchemas();
    // 353 rows less the nine in keysWithoutText.
    EXPECT_EQ (map.size(), 344u);

    // No key is written twice across the area lists: the map holds every entry.
    namespace at = dawcmd::argtexts;
    // A key written in two of the four lists, or twice in one, would take one place in the map but
    // count twice in the sum, so the sizes would differ.
    EXPECT_EQ (at::sessionAndMidi().size() + at::soundAndClips().size() + at::mixAndDevices().size()
                   + at::racksTracksLauncher().size(),
               map.size());

    for (auto& [key, text] : map)
    {
        // Catches a text whose command was renamed or removed, since its key would no longer lead
        // to an id.
        EXPECT_NE (dawcmd::idForKey (key), -1) << key << " is not a command";
        EXPECT_NE (text, nullptr) << key;
    }

    juce::StringArray missing;
    for (auto& s : dawcmd::specs())
    {
        const bool shouldHave = cct::keysWithoutText.count (s.key) == 0;
        // Works both ways: a command outside the nine must have a text, and one of the nine must
        // have none.
        EXPECT_EQ (dawcmd::argsForKey (s.key) != nullptr, shouldHave) << s.key;
        if (shouldHave && dawcmd::argsForKey (s.key) == nullptr)
            missing.add (s.key);
    }
    // Names the commands without a text in one message, as the loop above doesn't stop at the
    // first.
    EXPECT_TRUE (missing.isEmpty()) << "no text yet: " << missing.joinIntoString (" ");
}

TEST (DawCommandCatalogueArgs, RowsWithoutArgumentsThatHaveATextSayTheyTakeNone)
{
    // The five keys that are in noArgKeys but not in keysWithoutText, 14 - 9.
    for (auto* key : { "transport.record", "grid.narrower", "grid.wider", "midi.insert_at_selection",
                       "launcher.record" })
    {
        EXPECT_FALSE (dawcmd::specForId (dawcmd::idForKey (key))->wants_args) << key;
        auto* text = dawcmd::argsForKey (key);
        ASSERT_NE (text, nullptr) << key;
        const juce::String t (text);
        // Both spellings of an empty argument list are accepted, and an explanation may follow it,
        // as in the text of transport.record.
        EXPECT_TRUE (t.startsWith ("{ }") || t.startsWith ("{}")) << key << ": " << text;
    }
}

TEST (DawCommandCatalogueArgs, LookupIsExact)
{
    // The same strict matching as for ids: another case, a space at either end or the bare first
    // part of a key finds nothing.
    for (auto* key : { "", "Transport.seek", "TRANSPORT.SEEK", " transport.seek", "transport.seek ", "transport" })
        EXPECT_EQ (dawcmd::argsForKey (key), nullptr) << "'" << key << "'";

    // A null key is allowed here and finds nothing.
    EXPECT_EQ (dawcmd::argsForKey (nullptr), nullptr);
    // Shows that the key tried above in wrong forms does exist, so the nulls come from the
    // matching and not from a missing entry.
    EXPECT_NE (dawcmd::argsForKey ("transport.seek"), nullptr);
}

TEST (DawCommandCatalogueArgs, TextsTheInterpreterReliesOnAreExact)
{
    // Copied from the command documentation; each states a rule the command implements.
    const std::vector<std::pair<const char*, const char*>> expected {
    { "transport.seek",
      "{ position_s: seconds from 0 - a number, never negative }" },
    { "arrange.playhead_left",
      "{ } - the LEFT ARROW: the playhead one grid step earlier; the reply carries position_s. While a "
      "Rizu Vuva slot is selected (deck_selection in the snapshot) the arrow steers the DECK instead - "
      "the channel's previous loop - and the reply says moved: deck_selection. To put the playhead at a "
      "place, use transport.seek" },
    { "arrange.playhead_right",
      "{ } - the RIGHT ARROW: one grid step later (or the deck's next loop while a slot is selected - "
      "see arrange.playhead_left)" },
    { "arrange.playhead_bar_left",
      "{ } - the playhead one BAR earlier (always the playhead); reply: position_s" },
    { "nav.up",
      "{ } - the UP ARROW: selects the track above the selected one (the reply names it). While a Rizu "
      "Vuva slot is selected it walks the deck's channels instead (moved: deck_selection). To select a "
      "track by name, use track.select" },
    { "nav.down",
      "{ } - the DOWN ARROW: the track below (or the deck's next channel - see nav.up)" },
    { "slot.launch_selected",
      "{ } - Return on the Rizu Vuva's SELECTED slot (deck_selection): a silent channel launches that "
      "loop, a sounding one stops. The reply names the slot and says launched or stopped. Refused when "
      "no slot is selected: slot.select selects one, slot.launch {track, scene} launches by name" },
    { "slot.select",
      "{ track?, scene? } - the Rizu Vuva's keyboard selection (the ring a slot click makes): the slot "
      "slot.launch_selected launches and the arrow commands walk. Shows the deck and selects the track. "
      "No track = release it (the arrows go back to the playhead and the track list). Reads back as "
      "deck_selection {track, scene}" },
    { "view.toggle_launcher",
      "{ on?:bool } - omitted = TOGGLE. The Rizu Vuva panel; its state is `launcher_open` in the "
      "snapshot. Hiding it also releases the deck's keyboard slot selection, so the arrow keys go back "
      "to the playhead" },
    { "launcher.loop_8_bars",
      "{ } - the Rizu Vuva's loop length to 8 bars (launcher.set_loop_length {bars: 8})" },
    { "launcher.loop_4_bars",
      "{ } - ...to 4 bars" },
    { "track.set_gain",
      "{ track, gain_db: -60..+6 } - the channel's GAIN: the stage BEFORE its devices (the level going "
      "into them), not the fader after them, and +6 is its top (a level outside the range is refused). "
      "A compressor or limiter after it sees the change, so the channel's output can move by less than "
      "gain_db does. For more level than it has, add a utility and set its gain_db" },
    { "track.freeze",
      "{ track, on? } - on:true renders the track to a freeze file and LOCKS it: while it is frozen "
      "(the snapshot's `frozen` / `frozen_by`) a command that edits its clips, notes, devices, "
      "automation, level or width is refused, a proposal on it is rejected, and time.* edits are "
      "refused project-wide; mute, solo, pan and sends stay live. on:false opens it again - unfreeze, "
      "change, and freeze again if it should stay frozen" },
    { "clip.split",
      "{ track, clip, at_s } - at_s must sit at least a 64th note (min 50 ms) inside BOTH edges; a cut "
      "nearer than that is refused rather than left as a clip too short to hear or grab" },
    { "session.export",
      "{ format: wav|aiff|flac, stems?: bool, file?: path, bit_depth?: 16|24|32, sample_rate?: "
      "0|44100|48000|88200|96000 (0 = session rate), dither?: bool, normalize_db?: -24..0 (present = "
      "peak-normalise the master), trim_silence?: bool, range?: all|loop } — omit every arg you don't "
      "need: stems, bit_depth, sample_rate and dither default to the user's last-used Export-window "
      "settings, while normalize_db and trim_silence are OFF unless given (they change what the file "
      "is). A value outside these is refused, and `file` must end in the format's own extension. The "
      "reply's `settings` says what the file was written with; the user confirms an agent export unless "
      "it is one master file, without stems, inside the project, and `file` must be a NEW absolute path "
      "(an existing file is refused, never overwritten); the reply comes when the file is WRITTEN "
      "(seconds to a minute) and carries `file`, plus a `warning` when the file is silent or reaches "
      "full scale — tell the user both. With stems it also carries `stems_folder`, `stems` (the files) "
      "and, when any stem file is silent, `silent_stems` (by track, with the reason where it is known) "
      "- say which; `muted_stems` names the tracks left out because they are muted (a muted track has "
      "no stem - unmute it first to print it); `stems_failed` names any stem that could not be written, "
      "and `clipped_stems` any stem written into a 16- or 24-bit file with samples at full scale (the "
      "track is over full scale on its own, and a stem has no limiter: say which, and offer to turn it "
      "down or to export 32-bit float). A cancel after the master was written answers ok:false with "
      "master_written:true and its `file` - the master is kept. A stem is the track's OWN sound: "
      "through its group and the returns it sends to, BEFORE a track it plays into (Audio To), and "
      "without the ducking another track keys - so stems of such tracks do not sum to the master "
      "exactly" },
    { "device.move_to_track",
      "{ type, occ?: int, from?, to, copy?: bool } - an eq or a dynamic_eq moves WHOLE: one call takes "
      "every band (leave occ out; the reply says bands_moved), so never one call a band. A device you "
      "bring to the master lands in FRONT of its limiter: what sits after the master's limiter is the "
      "user's, and device.set / device.enable / automation.write / modifier.add are refused on a device "
      "there" },
    { "plugin.scan",
      "{ deep? } - opens the plug-in scanner and starts the scan its SCAN button starts (deep: every "
      "file again, not only new ones). The user is asked first: a scan loads every plug-in on the "
      "machine to read it. Answers when the scan has STARTED; available_plugins holds what it found "
      "once plugin_scan.scanning is false, and plugin_scan.summary says what it found" },
    { "rack.preset_save",
      "{ rack, name } - saving over a preset name that already exists asks the user first" },
    { "pack.remove",
      "{ pack, sound?, instrument? } - give ONE: a sound by its name, or an instrument by its name. "
      "Moves that sound's file and patch (or the instrument's folder) to the Trash and takes its row "
      "out of the manifest; the user confirms it" },
    { "clip.pitch_correct",
      "{ track, clip, strength?:0..1=1 (how much of each error to remove), min_cents?:>=5=15 (leave "
      "smaller deviations alone) } - fix the OFF NOTES of a monophonic audio clip in place: the brain "
      "names every note beyond min_cents, then the clip is split at those note boundaries, each segment "
      "pitched by its own error, seams faded - ONE undo. Refuses polyphony (chords have no single pitch "
      "to correct), warped/reversed/grooved clips, and takes with more than 48 off notes (that is a "
      "re-take). The analysis is the brain's: inside your own turn it answers queued:true and NOTHING "
      "IS TUNED YET - it runs when the turn ends and the outcome (how many notes, or why not) is said "
      "in the feed, not in a reply, so do not report it as done" },
    { "clip.extract_groove",
      "{ track, clip, name?, apply?:bool=false } - measure THIS clip's feel into a pool template and "
      "leave the clip as it is (give the feel to ANOTHER clip with clip.set_groove). apply:true on a "
      "MIDI clip first puts its notes on the straight grid the feel was measured against and then gives "
      "it the groove - it sounds as it did, and its feel is now a setting (the reply's `quantized` is "
      "how many notes moved). MIDI is immediate; an AUDIO clip is analysed by the brain and lands a "
      "moment later. Refuses with a reason when the part is quantized (nothing to take) or too dense "
      "for a straight grid. Inside your own turn an audio clip's extraction answers queued:true - it "
      "runs when the turn ends, so do not apply the template in the same turn" },
    { "clip.match_key",
      "{ track, clip | scene } - scene matches a Rizu Vuva slot clip to the song key. Needs the brain: "
      "inside your own turn it answers queued:true and runs when the turn ends - the clip's pitch in "
      "the next snapshot is the result" },
    { "midi.add_notes",
      "{ track, clip, notes:[{pitch,start_beat,length_beats,velocity?}], replace?: bool (true = clear "
      "the clip's notes first) } - up to 512 notes a call (more is refused and nothing is written: send "
      "them in several calls, replace:true on the first only); answers added, removed (with replace) "
      "and the clip's note_count. start_beat counts in the clip's source beats: add the clip's "
      "first_beat to a beat counted from its left edge" },
    { "transport.record",
      "{ } - a TOGGLE: starts an arrangement take, or stops the one rolling. The reply says recording: "
      "true|false and armed_tracks; with none armed nothing is captured (record.arm first). A take the "
      "engine will not start is refused: from a stop, Loop and Punch cannot both be on, and a loop take "
      "needs a loop longer than 2 s" },
    { "arrange.zoom_in",
      "{ } - the arrangement's time axis one step closer (x1.3), around the time selection or the "
      "view's centre. The view reads back as arrange_view {start_s, end_s} and in the reply" },
    };
    // Guards the list itself: an entry dropped from it would otherwise go unnoticed. Adding one
    // means raising this number.
    ASSERT_EQ (expected.size(), 25u);

    auto list = dawcmd::catalogToVar (nullptr);
    for (auto& [key, text] : expected)
    {
        auto* stored = dawcmd::argsForKey (key);
        ASSERT_NE (stored, nullptr) << key;
        // As std::string both sides are compared by content, byte for byte; the raw pointers would
        // compare addresses.
        EXPECT_EQ (std::string (stored), std::string (text)) << key;

        auto* o = cct::objectForKey (list, key);
        ASSERT_NE (o, nullptr) << key;
        // The text has to be decoded as UTF-8 before the comparison, because session.export
        // contains em dashes of three bytes each.
        EXPECT_EQ (o->getProperty ("args").toString(), juce::String::fromUTF8 (text)) << key;
    }
}

TEST (DawCommandCatalogueArgs, MultiByteCharactersSurviveTheJson)
{
    // The only characters outside ASCII the texts use.
    const std::set<juce::juce_wchar> allowed { 0x2014 /* — */, 0x2212 /* − */, 0x2192 /* → */,
                                               0x25B8 /* ▸ */, 0x2026 /* … */, 0x00B1 /* ± */ };
    // Collects what the texts really contain. The allowed set is an upper limit: a character in it
    // need not occur, apart from the em dash, which is asked for at the end.
    std::set<juce::juce_wchar> used;

    auto list = dawcmd::catalogToVar (nullptr);
    for (auto& v : *list.getArray())
    {
        auto key = v["key"].toString();
        auto* text = dawcmd::argsForKey (key.toRawUTF8());
        if (text == nullptr)
            continue;

        // Given the text's own length plus its terminator, so that a long text is checked to its
        // end and not up to a fixed limit.
        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text, (int) std::strlen (text) + 1)) << key;

        // Decoded and encoded again, the text is the same bytes.
        auto args = v["args"].toString();
        // A text decoded with the wrong encoding would turn each multi-byte character into several
        // others, and the bytes written back would differ.
        EXPECT_EQ (args.toStdString(), std::string (text)) << key;

        // The pointer steps by whole characters, so *p is a full code point and can be looked up
        // in the allowed set.
        for (auto p = args.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p > 0x7f)
            {
                used.insert (*p);
                EXPECT_EQ (allowed.count (*p), 1u) << key << " uses U+" << juce::String::toHexString ((int) *p);
            }
    }

    // The em dash decodes to one character, not three.
    ASSERT_NE (dawcmd::argsForKey ("session.export"), nullptr);
    auto exportArgs = cct::objectForKey (list, "session.export")->getProperty ("args").toString();
    EXPECT_TRUE (exportArgs.containsChar (0x2014));
    int leadBytes = 0; // a character is one byte that is not a UTF-8 continuation byte
    // In UTF-8 the bytes after the first of a character have the top bits 10. Counting the others
    // counts characters: an em dash is E2 80 94, of which E2 alone is counted.
    for (auto* b = dawcmd::argsForKey ("session.export"); *b != 0; ++b)
        leadBytes += ((unsigned char) *b & 0xc0) != 0x80 ? 1 : 0;
    EXPECT_EQ (exportArgs.length(), leadBytes);
    EXPECT_EQ (used.count (0x2014), 1u);
}

//==============================================================================
namespace catalogue_target_tests
{
    /** A command target that handles a given set of commands, some of them disabled or
        ticked, and hands the rest to the next target. */
    struct Target : public juce::ApplicationCommandTarget
    {
        // Plain lists that a test fills and changes directly. An id in disabled or ticked has an
        // effect only if this target is also the one that answers for it.
        std::vector<juce::CommandID> ids, disabled, ticked;
        // Not owned. It may lead back to an earlier target, which makes the chain a loop.
        juce::ApplicationCommandTarget* next = nullptr;
        // Goes up with each getAllCommands call, whoever makes it, the manager's own searches
        // included.
        int askedForCommands = 0;

        juce::ApplicationCommandTarget* getNextCommandTarget() override    { return next; }
        void getAllCommands (juce::Array<juce::CommandID>& c) override    { ++askedForCommands; for (auto id : ids) c.add (id); }
        bool perform (const InvocationInfo&) override                     { return true; }

        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            // Starts from flags of 0, and the two calls below set or clear the disabled and ticked
            // bits from the lists as they stand at that moment.
            info.setInfo ("c", "c", "c", 0);
            info.setActive (std::find (disabled.begin(), disabled.end(), id) == disabled.end());
            info.setTicked (std::find (ticked.begin(), ticked.end(), id) != ticked.end());
        }
    };
}

TEST (DawCommandCatalogueJson, EnabledAndTickedFollowTheTargetTheCommandManagerFinds)
{
    // Two targets in a chain, each with its own commands, a command both claim (the first
    // answers), commands neither has, and a chain that comes back to its start: each row's
    // flags are the ones the manager's own search gives, and each target is asked for its
    // commands once however many rows there are.
    using catalogue_target_tests::Target;
    auto& rows = dawcmd::specs();
    // The patterns below pick rows by remainders of their index and need enough rows to produce
    // each mixture.
    ASSERT_GE (rows.size(), 12u);

    struct Case { const char* name; bool loop; };
    for (auto c : { Case { "a chain that ends", false }, Case { "a chain back to its start", true } })
    {
        SCOPED_TRACE (c.name);
        Target first, second;
        first.next = &second;
        // In the loop case a walk that looked only for a null next target would never end.
        second.next = c.loop ? &first : nullptr;

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto id = rows[i].id;
            // Rows with remainder 0 go to the first target and those with remainder 1 to the
            // second; remainder 2 gets neither here.
            if (i % 3 == 0)
                first.ids.push_back (id);
            else if (i % 3 == 1)
                second.ids.push_back (id);
            // Rows 0 and 21 are then claimed by both targets. Row 14, which the split above leaves
            // out, gets the second target this way.
            if (i % 7 == 0)
                second.ids.push_back (id);   // both claim it: the first one answers
            // Some of these marks land on a target that doesn't answer for the row: row 10 is
            // disabled in the first target but handled by the second, so it must still read as
            // enabled. Row 25 is both handled and disabled by the second.
            if (i % 5 == 0)
                (i % 2 == 0 ? first : second).disabled.push_back (id);
            // The tick goes to the target that the split above names for the row, so row 4 is
            // ticked in the second and row 12 in the first. Row 8 has no target, so its tick must
            // not appear.
            if (i % 4 == 0)
                (i % 3 == 1 ? second : first).ticked.push_back (id);
        }

        juce::ApplicationCommandManager manager;
        manager.setFirstCommandTarget (&first);
        const auto list = dawcmd::catalogToVar (&manager);
        // Has to be read before the loop below, whose getTargetForCommand calls ask the targets
        // again and raise the counts. One question per target also shows that a looped chain is
        // walked round only once.
        EXPECT_EQ (first.askedForCommands, 1);
        EXPECT_EQ (second.askedForCommands, 1);
        ASSERT_EQ (list.size(), (int) rows.size());

        int handled = 0, unhandled = 0;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            juce::ApplicationCommandInfo info (rows[i].id);
            // The manager's own search is the yardstick. It returns null when no target in the
            // chain has the command, and otherwise fills info with the states of the target that
            // answers.
            const bool found = manager.getTargetForCommand (rows[i].id, info) != nullptr;
            auto& o = cct::objectAt (list, (int) i);
            ASSERT_EQ (o.hasProperty ("enabled"), found) << rows[i].key;
            ASSERT_EQ (o.hasProperty ("ticked"), found) << rows[i].key;
            (found ? handled : unhandled)++;

            if (found)
            {
                // The info stores disabled and the row stores enabled, hence the test for a
                // cleared bit here and a set bit for ticked.
                EXPECT_EQ ((bool) o.getProperty ("enabled"), (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0) << rows[i].key;
                EXPECT_EQ ((bool) o.getProperty ("ticked"), (info.flags & juce::ApplicationCommandInfo::isTicked) != 0) << rows[i].key;
            }
        }

        // Makes sure that rows of both kinds occurred, so that neither half of the comparison
        // passed for want of rows.
        EXPECT_GT (handled, 0);
        EXPECT_GT (unhandled, 0);
        manager.setFirstCommandTarget (nullptr);
    }
}

TEST (DawCommandCatalogueJson, EachCatalogueShowsTheStatesOfItsMomentAfterAnyChange)
{
    // The catalogue after a change of commands' states shows the new states and the rest as
    // before: commands disabled, enabled again, ticked, untargeted, and back; with no
    // manager, no row has flags. Each catalogue is compared with its rows written out from
    // the manager's own answers, and a catalogue read before keeps what it showed.
    using catalogue_target_tests::Target;
    auto& rows = dawcmd::specs();
    ASSERT_GE (rows.size(), 12u);

    Target target;
    // Takes the rows with an even index, so target.ids[1] is rows[2]. The steps below rely on that
    // when they remove and put back the second entry.
    for (size_t i = 0; i < rows.size(); i += 2)
        target.ids.push_back (rows[i].id);

    juce::ApplicationCommandManager manager;
    manager.setFirstCommandTarget (&target);

    // Writes one line per row from what the manager answers now, such as the key followed by "on
    // plain". It must be called again after each change, since the text doesn't follow the target.
    // A row without a target is its key alone.
    auto expectedFlags = [&] (juce::ApplicationCommandManager* m)
    {
        juce::StringArray lines;
        for (auto& row : rows)
        {
            juce::ApplicationCommandInfo info (row.id);
            if (m != nullptr && m->getTargetForCommand (row.id, info) != nullptr)
                lines.add (juce::String (row.key) + ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0 ? " on" : " off")
                           + ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0 ? " ticked" : " plain"));
            else
                lines.add (row.key);
        }
        return lines.joinIntoString ("\n");
    };

    // Puts a catalogue into the same form as expectedFlags, so that the two texts can be compared
    // and a difference shows the row.
    auto flagsOf = [&] (const juce::var& list)
    {
        juce::StringArray lines;
        for (int i = 0; i < list.size(); ++i)
        {
            auto& o = cct::objectAt (list, i);
            auto line = o.getProperty ("key").toString();
            // Either property is enough to write the states, so a row that wrongly carried just
            // one of them wouldn't pass for a row without flags.
            if (o.hasProperty ("enabled") || o.hasProperty ("ticked"))
                line << ((bool) o.getProperty ("enabled") ? " on" : " off") << ((bool) o.getProperty ("ticked") ? " ticked" : " plain");
            lines.add (line);
        }
        return lines.joinIntoString ("\n");
    };

    // The catalogue without a manager, kept as text before any change; it has to come out the same
    // after each step.
    const auto plainRows = juce::JSON::toString (dawcmd::catalogToVar (nullptr));
    const auto first = dawcmd::catalogToVar (&manager);
    // Taken as text now, because first itself holds shared objects and would show it if they were
    // altered later.
    const auto firstFlags = flagsOf (first);
    EXPECT_EQ (firstFlags, expectedFlags (&manager));

    struct Step { const char* what; std::function<void()> change; };
    // The steps build on one another. Row 0 is disabled in the second and enabled again in the
    // third, where row 2 is ticked. In the fourth, row 2 loses its target while its tick stays in
    // the list, so its flags must vanish altogether. The last puts the target back and clears all
    // states.
    const Step steps[] = {
        { "nothing changed", [] {} },
        { "two disabled", [&] { target.disabled = { rows[0].id, rows[4].id }; } },
        { "one enabled again, one ticked", [&] { target.disabled = { rows[4].id }; target.ticked = { rows[2].id }; } },
        { "a command no longer targeted", [&] { target.ids.erase (target.ids.begin() + 1); } },
        { "a command targeted again, all plain", [&] { target.ids.insert (target.ids.begin() + 1, rows[2].id); target.disabled.clear(); target.ticked.clear(); } },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Changes the target's lists without telling the manager, so a catalogue that waited for a
        // notice before asking again would show old states here.
        step.change();
        const auto list = dawcmd::catalogToVar (&manager);
        ASSERT_EQ (list.size(), (int) rows.size());
        EXPECT_EQ (flagsOf (list), expectedFlags (&manager));
        // A juce::var holds its object by reference count. Flags written into rows already handed
        // out would appear in this earlier list.
        EXPECT_EQ (flagsOf (first), firstFlags) << "a catalogue read before keeps its states";
        // States read through the manager must not leak into the catalogue that is made without
        // one.
        EXPECT_EQ (juce::JSON::toString (dawcmd::catalogToVar (nullptr)), plainRows);
    }

    manager.setFirstCommandTarget (nullptr);
}
