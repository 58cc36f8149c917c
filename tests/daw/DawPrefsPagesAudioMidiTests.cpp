// The Audio and MIDI pages of the preferences: the engine's two choices and the device
// selector's room, the inputs' one-line summaries, what each pick of an input's menu sends and
// that the page then shows fresh data, the sync switches, and the notes when devices are missing.
#include "tests/support/PrefsDevicePagesKit.h"

#include "daw/app/Prefs.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/window/WindowTexts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace app_prefs_audio_midi_tests
{
    using namespace prefs_device_pages_kit;
    using dawprefs::MidiInInfo;
    using dawprefs::PrefsPanel;


    MidiInInfo input (const juce::String& name, int mask = 0xffff)
    {
        MidiInInfo in;
        in.name = name;
        in.enabled = true;
        in.channelMask = mask;
        return in;
    }

    juce::StringArray itemsOf (const juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (int i = 0; i < combo.getNumItems(); ++i)
            items.add (combo.getItemText (i));
        return items;
    }

    /** A stand-in device selector whose children end where a test says. */
    struct FakeSelector : public juce::Component
    {
        explicit FakeSelector (std::vector<std::pair<int, bool>> bottoms)
        {
            for (auto [bottom, visible] : bottoms)
            {
                auto child = std::make_unique<juce::Component>();
                child->setBounds (0, bottom - 20, 100, 20);
                addChildComponent (*child);
                child->setVisible (visible);
                children.push_back (std::move (child));
            }
        }
        std::vector<std::unique_ptr<juce::Component>> children;
    };
}

using namespace app_prefs_audio_midi_tests;

class DawPrefsPagesAudioMidi : public qtest::TempHomeTest
{
protected:
    dawprefs::Prefs prefs;
    Recorder rec;
    MenuCatcher menus;

    std::unique_ptr<PrefsPanel> make (dawprefs::PanelData data, std::unique_ptr<juce::Component> selector = {})
    {
        auto panel = std::make_unique<PrefsPanel> (prefs, std::move (data), rec.callbacks(), std::move (selector));
        menus.attach (*panel);
        panel->showCategory (1);
        return panel;
    }

    /** Opens the menu of the input's row. */
    void openMenuOf (PrefsPanel& panel, const juce::String& name)
    {
        auto* row = rowNamed (panel.page (1), name);
        ASSERT_NE (row, nullptr) << name;
        auto* button = dynamic_cast<juce::TextButton*> (row->control.get());
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getButtonText(), u8 ("Settings\xe2\x80\xa6"));
        const auto before = menus.shown.size();
        button->triggerClick();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return menus.shown.size() > before; }, 5000));
    }
};

TEST_F (DawPrefsPagesAudioMidi, TheEngineChoicesStoreTheirIndexAndSayItOnce)
{
    const int cpus = juce::SystemStats::getNumCpus();
    prefs.audioThreads = cpus + 4;
    prefs.resamplingQuality = 2;
    auto panel = make ({});
    auto& audio = panel->page (0);

    auto* threadsRow = rowNamed (audio, "Audio threads");
    ASSERT_NE (threadsRow, nullptr);
    auto* threads = dynamic_cast<juce::ComboBox*> (threadsRow->control.get());
    ASSERT_NE (threads, nullptr);
    juce::StringArray expected { "Automatic", "1 core" };
    for (int n = 2; n <= cpus; ++n)
        expected.add (juce::String (n) + " cores");
    EXPECT_EQ (itemsOf (*threads), expected);
    EXPECT_EQ (threads->getSelectedItemIndex(), cpus) << "a stored value past the machine selects the last";
    EXPECT_EQ (threadsRow->controlWidth, 224);
    EXPECT_EQ (threadsRow->hint, "applies on the next playback graph");

    auto* resamplingRow = rowNamed (audio, "Resampling quality");
    ASSERT_NE (resamplingRow, nullptr);
    auto* resampling = dynamic_cast<juce::ComboBox*> (resamplingRow->control.get());
    ASSERT_NE (resampling, nullptr);
    EXPECT_EQ (itemsOf (*resampling), juce::StringArray ({ "Lagrange (fastest)", "Sinc fast", "Sinc medium", "Sinc best" }));
    EXPECT_EQ (resampling->getText(), "Sinc medium");
    EXPECT_EQ (resamplingRow->hint, "new clips");
    EXPECT_EQ (rec.changes, 0) << "building calls nothing";

    struct Case { juce::ComboBox* combo; int pick; int* stored; };
    const Case cases[] = { { threads, 1, &prefs.audioThreads }, { resampling, 3, &prefs.resamplingQuality },
                           { threads, 0, &prefs.audioThreads } };

    for (auto& c : cases)
    {
        const int before = rec.changes;
        c.combo->setSelectedItemIndex (c.pick, juce::sendNotificationSync);
        EXPECT_EQ (*c.stored, c.pick);
        EXPECT_EQ (rec.changes, before + 1);
    }
    EXPECT_TRUE (rec.commands.isEmpty());
}

TEST_F (DawPrefsPagesAudioMidi, TheSelectorGetsTheRoomOfItsLowestVisibleChild)
{
    struct Case { std::vector<std::pair<int, bool>> bottoms; int height; };
    const Case cases[] = {
        { { { 150, true } }, 200 },
        { { { 600, true } }, 520 },
        { {}, 300 },
        { { { 80, true }, { 700, false } }, 200 },
        { { { 400, true }, { 250, true } }, 410 },
        { { { 0, true } }, 300 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        auto selector = std::make_unique<FakeSelector> (cases[i].bottoms);
        auto* raw = selector.get();
        EXPECT_EQ (PrefsPanel::selectorEntryHeight (*raw), cases[i].height);

        auto panel = make ({}, std::move (selector));
        auto& audio = panel->page (0);
        ASSERT_GE (audio.entries.size(), 2u);
        EXPECT_EQ (audio.entries[1].component, raw);
        EXPECT_EQ (audio.entries[1].height, cases[i].height);
        EXPECT_EQ (raw->getParentComponent(), &audio);
        EXPECT_TRUE (notesOf (audio).isEmpty());

        // The panel keeps the selector through a refresh of every page.
        panel->refreshAll();
        EXPECT_EQ (audio.entries[1].component, raw);
        EXPECT_TRUE (raw->isVisible());
        panel.reset();
    }

    auto headless = make ({});
    auto& audio = headless->page (0);
    EXPECT_EQ (notesOf (audio), juce::StringArray ({ "No audio device (headless)." }));
    EXPECT_NE (rowNamed (audio, "Audio threads"), nullptr);
    EXPECT_NE (rowNamed (audio, "Resampling quality"), nullptr);
    EXPECT_EQ (audio.contentHeight(), 16 + 26 + 28 + 10 + 26 + 28 + 28 + 16);
}

TEST_F (DawPrefsPagesAudioMidi, ThePageLaysItselfOutAgainWhenTheSelectorsRowsChange)
{
    auto selector = std::make_unique<FakeSelector> (std::vector<std::pair<int, bool>> { { 150, true } });
    auto* raw = selector.get();
    auto panel = make ({}, std::move (selector));
    panel->showCategory (0);
    auto& audio = panel->page (0);
    auto* threads = rowNamed (audio, "Audio threads");
    ASSERT_NE (threads, nullptr);

    const auto noTwoRowsOverlap = [&audio]
    {
        for (size_t i = 0; i < audio.entries.size(); ++i)
            for (size_t j = i + 1; j < audio.entries.size(); ++j)
                if (auto* a = audio.entries[i].component)
                    if (auto* b = audio.entries[j].component)
                        if (a->getBounds().intersects (b->getBounds()))
                            return false;

        return true;
    };

    EXPECT_TRUE (noTwoRowsOverlap());

    // Another device type: the selector brings a lower row (its MIDI output) and grows, as the
    // framework's selector does; then it loses rows again.
    struct Step { int bottom; int entry; };
    for (auto step : { Step { 400, 410 }, Step { 180, 200 } })
    {
        SCOPED_TRACE (step.bottom);
        auto row = std::make_unique<juce::Component>();
        row->setBounds (0, step.bottom - 20, 100, 20);
        raw->children.front()->setVisible (false);
        raw->addAndMakeVisible (*row);
        raw->children.insert (raw->children.begin(), std::move (row));
        raw->setSize (raw->getWidth(), step.bottom);

        EXPECT_EQ (audio.entries[1].height, step.entry);
        EXPECT_TRUE (noTwoRowsOverlap());
        EXPECT_GE (threads->getY(), raw->getY() + step.entry);
        EXPECT_GE (audio.getHeight(), audio.contentHeight());
    }
}

TEST_F (DawPrefsPagesAudioMidi, TheSummaryOfAnInput)
{
    auto full = input ("Keys", (1 << 2) | (1 << 4));
    full.toChannel = 2;
    full.noteLow = 36;
    full.noteHigh = 96;
    full.fixedVelocity = true;
    full.offsetMs = 2.5;
    full.recordMode = "new";
    full.quantize = "1/16 note";
    full.mpe = true;

    auto minus = input ("a");
    minus.offsetMs = -5.0;
    auto tiny = input ("b");
    tiny.offsetMs = 0.004;
    auto low = input ("c");
    low.noteHigh = 59;
    auto replace = input ("d", 1 << 15);
    replace.recordMode = "replace";

    struct Case { MidiInInfo in; juce::String summary; };
    const Case cases[] = {
        { input ("default"), u8 ("all channels \xc2\xb7 record: merge") },
        { input ("ch3", 1 << 2), u8 ("ch 3 \xc2\xb7 record: merge") },
        { full, u8 ("ch 3,5 \xe2\x86\x92 ch 2 \xc2\xb7 notes C1\xe2\x80\x93" "C6 \xc2\xb7 fixed velocity \xc2\xb7 +2.5 ms \xc2\xb7 "
                    "record: new \xc2\xb7 quantize 1/16 note \xc2\xb7 MPE") },
        { minus, u8 ("all channels \xc2\xb7 -5.0 ms \xc2\xb7 record: merge") },
        { tiny, u8 ("all channels \xc2\xb7 record: merge") },
        { low, u8 ("all channels \xc2\xb7 notes C-2\xe2\x80\x93" "B2 \xc2\xb7 record: merge") },
        { replace, u8 ("ch 16 \xc2\xb7 record: replace") },
    };

    for (auto& c : cases)
        EXPECT_EQ (PrefsPanel::midiInputSummary (c.in), c.summary) << c.in.name;

    struct Note { int number; const char* name; };
    const Note notes[] = { { 0, "C-2" }, { 36, "C1" }, { 59, "B2" }, { 60, "C3" }, { 61, "C#3" }, { 96, "C6" }, { 127, "G8" } };
    for (auto& n : notes)
        EXPECT_EQ (PrefsPanel::midiNoteName (n.number), n.name) << n.number;
}

TEST_F (DawPrefsPagesAudioMidi, WhatEachPickOfAnInputsMenuSends)
{
    auto mpe = input ("Pads", 1 << 2);
    mpe.mpe = true;
    mpe.quantize = "1/8 Note";
    mpe.offsetMs = -10.0;

    dawprefs::PanelData data;
    data.midiInputs = { input ("Keys", 1 << 2), input ("All"), mpe };
    data.quantizeChoices = { "off", "1/8 note", "1/16 note" };
    rec.fresh = data;
    auto panel = make (data);

    struct Case { const char* device; const char* pick; const char* sent; };
    const Case cases[] = {
        { "Keys", "Channel 3", R"(midi_input.set {"device": "Keys", "channels": [3]})" },
        { "Keys", "Channel 5", R"(midi_input.set {"device": "Keys", "channels": [3, 5]})" },
        { "All", "Channel 5", R"(midi_input.set {"device": "All", "channels": [1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]})" },
        { "Keys", "All channels", R"(midi_input.set {"device": "Keys", "channels": "all"})" },
        { "Keys", "Enabled", R"(midi_input.set {"device": "Keys", "enabled": false})" },
        { "Keys", "Force to channel 16", R"(midi_input.set {"device": "Keys", "force_channel": 16})" },
        { "Keys", "Keep incoming channel", R"(midi_input.set {"device": "Keys", "force_channel": 0})" },
        { "Keys", "Keyboard range  (C1 to C6)", R"(midi_input.set {"device": "Keys", "note_low": 36, "note_high": 96})" },
        { "Keys", "Upper half  (C3 to G8)", R"(midi_input.set {"device": "Keys", "note_low": 60, "note_high": 127})" },
        { "Keys", "Lower half  (C-2 to B2)", R"(midi_input.set {"device": "Keys", "note_low": 0, "note_high": 59})" },
        { "Keys", "All notes", R"(midi_input.set {"device": "Keys", "note_low": 0, "note_high": 127})" },
        { "Keys", "Fixed velocity (every note at full)", R"(midi_input.set {"device": "Keys", "velocity_override": true})" },
        { "Keys", "New clip each pass (takes)", R"(midi_input.set {"device": "Keys", "record_mode": "new"})" },
        { "Keys", "Replace what was there", R"(midi_input.set {"device": "Keys", "record_mode": "replace"})" },
        { "Keys", "1/16 note", R"(midi_input.set {"device": "Keys", "input_quantize": "1/16 note"})" },
        { "Keys", "Off", R"(midi_input.set {"device": "Keys", "input_quantize": "off"})" },
        { "Keys", "-20 ms", R"(midi_input.set {"device": "Keys", "adjust_ms": -20})" },
        { "Keys", "0 ms", R"(midi_input.set {"device": "Keys", "adjust_ms": 0})" },
        { "Pads", "+20 ms", R"(midi_input.set {"device": "Pads", "adjust_ms": 20})" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.pick);
        openMenuOf (*panel, c.device);
        const int collects = rec.collects;
        ASSERT_TRUE (menus.pick (c.pick));
        EXPECT_EQ (rec.take(), c.sent);
        EXPECT_EQ (rec.collects, collects + 1) << "the page is built again from fresh data";
    }

    // The menu's items and ticks.
    openMenuOf (*panel, "Pads");
    EXPECT_EQ (menus.lines(), juce::StringArray ({ "# Pads", "Enabled*", "> Listen on channels", "> Channel", "> Note range",
                                                   "Fixed velocity (every note at full)", "> Recording lands as",
                                                   "> Input quantize", "> Timing trim", "---", "!MPE device*" }));
    juce::StringArray trims, ticked;
    for (juce::PopupMenu::MenuItemIterator it (menus.last().menu, true); it.next();)
    {
        const auto& i = it.getItem();
        if (i.itemID >= 700 && i.itemID <= 706)
            trims.add (i.text);
        if (i.isTicked && i.itemID != 0)
            ticked.add (juce::String (i.itemID) + " " + i.text);
    }
    EXPECT_EQ (trims, juce::StringArray ({ "-20 ms", "-10 ms", "-5 ms", "0 ms", "+5 ms", "+10 ms", "+20 ms" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "1 Enabled", "103 Channel 3", "200 Keep incoming channel", "300 All notes",
                                            "500 Merge into the existing clip (overdub)", "601 1/8 note", "701 -10 ms",
                                            "900 MPE device" }))
        << "the quantize choice is ticked ignoring case";

    openMenuOf (*panel, "Keys");
    EXPECT_TRUE (menus.lines().contains ("!Not an MPE device"));

    // A dismissed menu sends nothing and builds nothing; a pick once the panel is gone neither.
    const int collects = rec.collects;
    menus.last().handler (0);
    EXPECT_TRUE (rec.commands.isEmpty());
    EXPECT_EQ (rec.collects, collects);

    auto handler = menus.last().handler;
    panel.reset();
    handler (105);
    EXPECT_TRUE (rec.commands.isEmpty());
    EXPECT_EQ (rec.collects, collects);
}

TEST_F (DawPrefsPagesAudioMidi, APickShowsTheSettingsThatHoldAndAVanishedInputOpensNoMenu)
{
    dawprefs::PanelData data;
    data.midiInputs = { input ("Keys"), input ("Pads") };
    auto panel = make (data);

    // The engine answers with the keyboard range now held.
    rec.fresh = data;
    rec.fresh.midiInputs[0].noteLow = 36;
    rec.fresh.midiInputs[0].noteHigh = 96;
    openMenuOf (*panel, "Keys");
    ASSERT_TRUE (menus.pick ("Keyboard range  (C1 to C6)"));

    auto rows = rowsOf (panel->page (1));
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0]->hint, u8 ("all channels \xc2\xb7 notes C1\xe2\x80\x93" "C6 \xc2\xb7 record: merge"));

    // Rebuilt with as many rows as before, every row is laid out again.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i]->getBounds(), juce::Rectangle<int> (16, 16 + 26 + 28 * (int) i, panel->page (1).getWidth() - 32, 28)) << i;
        EXPECT_EQ (rows[i]->control->getBounds(), juce::Rectangle<int> (180, 2, 110, 24));
    }

    // The data no longer has the input the row was built for: no menu.
    panel->data.midiInputs.erase (panel->data.midiInputs.begin() + 1);
    const auto shown = menus.shown.size();
    panel->showMidiInputMenu ("Pads", *panel);
    panel->showMidiInputMenu ("keys", *panel);
    EXPECT_EQ (menus.shown.size(), shown) << "names match exactly";
}

TEST_F (DawPrefsPagesAudioMidi, TheSyncSwitchesSendOneFlagEachAndRebuildNothing)
{
    dawprefs::PanelData data;
    data.syncOutputs = { { "Sync Out", false, true, false }, { "Drum Machine", true, false, true } };
    auto panel = make (data);
    auto& midi = panel->page (1);

    EXPECT_EQ (notesOf (midi), juce::StringArray ({ "No MIDI inputs found. Connect a keyboard or controller; it is picked up while the app runs.",
                                                    "Send MIDI Clock, MTC or MMC to hardware and other software." }));

    struct Case { const char* output; int toggle; const char* sent; };
    const Case cases[] = {
        { "Sync Out", 0, R"(midi_sync.set {"device": "Sync Out", "clock": true})" },
        { "Sync Out", 1, R"(midi_sync.set {"device": "Sync Out", "timecode": false})" },
        { "Drum Machine", 2, R"(midi_sync.set {"device": "Drum Machine", "mmc": false})" },
        { "Drum Machine", 0, R"(midi_sync.set {"device": "Drum Machine", "clock": false})" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        auto* row = rowNamed (midi, c.output);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->controlWidth, 240);
        EXPECT_TRUE (row->hint.isEmpty());
        auto* toggle = dynamic_cast<juce::ToggleButton*> (row->control->getChildComponent (c.toggle));
        ASSERT_NE (toggle, nullptr);
        const bool was = toggle->getToggleState();
        toggle->triggerClick();
        qtest::pumpUntil ([&] { return ! rec.commands.isEmpty(); }, 5000);
        EXPECT_EQ (rec.take(), c.sent);
        EXPECT_NE (toggle->getToggleState(), was);
        EXPECT_EQ (rowNamed (midi, c.output), row) << "the page is not rebuilt";
    }
    EXPECT_EQ (rec.collects, 0);

    // The three switches, 76 wide each from the left.
    auto* triple = rowNamed (midi, "Sync Out")->control.get();
    juce::StringArray texts;
    for (auto* child : triple->getChildren())
        texts.add (dynamic_cast<juce::Button*> (child)->getButtonText());
    EXPECT_EQ (texts, juce::StringArray ({ "Clock", "MTC", "MMC" }));
    triple->setSize (228, 24);
    EXPECT_EQ (triple->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 76, 24));
    EXPECT_EQ (triple->getChildComponent (1)->getBounds(), juce::Rectangle<int> (76, 0, 76, 24));
    EXPECT_EQ (triple->getChildComponent (2)->getBounds(), juce::Rectangle<int> (152, 0, 76, 24));
    triple->setSize (100, 24);
    EXPECT_EQ (triple->getChildComponent (1)->getBounds(), juce::Rectangle<int> (76, 0, 24, 24));
    EXPECT_EQ (triple->getChildComponent (2)->getWidth(), 0);
}

TEST_F (DawPrefsPagesAudioMidi, WithoutDevicesTheNotesStandInForTheLists)
{
    auto panel = make ({});
    auto& midi = panel->page (1);
    juce::StringArray notes { "No MIDI inputs found. Connect a keyboard or controller; it is picked up while the app runs.",
                              "Send MIDI Clock, MTC or MMC to hardware and other software." };
    notes.add (windowtexts::noMidiOutputs());
    EXPECT_EQ (notesOf (midi), notes);
    EXPECT_EQ (windowtexts::noMidiOutputs(),
               u8 ("No MIDI outputs found. Connect a device \xe2\x80\x94 or for syncing other apps, load ALSA's virtual MIDI "
                   "ports (the snd-virmidi module; they are off by default)."));
    EXPECT_EQ (noteHeight (midi, windowtexts::noMidiOutputs()), 56);
    EXPECT_TRUE (rowsOf (midi).empty());
    EXPECT_EQ (midi.contentHeight(), 16 + 26 + 28 + 10 + 26 + 28 + 6 + 56 + 16);
}
