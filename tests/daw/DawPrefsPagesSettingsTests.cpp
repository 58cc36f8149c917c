// The Recording, Editing, Appearance, Agent, Files & Updates and About pages of the
// preferences panel, built from hand-made data with recording callbacks: what each control
// shows, what it writes into the record and which command or callback it runs.
#include "tests/support/PrefsPagesKit.h"

#include "daw/app/LookFiles.h"
#include "daw/app/Prefs.h"
#include "daw/prefs/PanelData.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/prefs/PrefsWidgets.h"
#include "daw/window/KeyMappings.h"
#include "daw/window/WindowTexts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace app_prefs_pages_settings
{
    using namespace app_prefs_pages_kit;
    using dawprefs::PrefsPanel;
    namespace pd = dawprefs::detail;


    int headerCountBetween (pd::Page& page, const juce::String& first, const juce::String& next, int& rows)
    {
        bool inside = false;
        rows = 0;
        for (auto& e : page.entries)
        {
            if (auto* h = dynamic_cast<pd::SectionHeader*> (e.component))
            {
                if (inside && h->title == next)
                    return rows;
                inside = h->title == first;
                continue;
            }
            if (inside && dynamic_cast<pd::Row*> (e.component) != nullptr)
                ++rows;
        }
        return rows;
    }
}

using namespace app_prefs_pages_settings;
using namespace app_prefs_pages_kit;

/** A panel of hand-made data whose callbacks record every call. */
class DawPrefsPagesFixture : public qtest::TempHomeTest
{
protected:
    dawprefs::Prefs prefs;
    dawprefs::PanelData data;
    juce::StringArray commands, calls;
    int changes = 0;
    std::unique_ptr<PrefsPanel> panel;

    dawprefs::Callbacks recording()
    {
        dawprefs::Callbacks c;
        c.runCommand = [this] (const juce::String& key, const juce::var& args)
        {
            commands.add (key + " " + juce::JSON::toString (args, true));
        };
        c.prefsChanged = [this] { ++changes; };
        c.collectData = [this] { return data; };
        c.setSkin = [this] (int i) { calls.add ("setSkin " + juce::String (i)); };
        c.setMeterStyle = [this] (const juce::String& id) { calls.add ("setMeterStyle " + id); };
        c.setInterfaceSize = [this] (float f) { calls.add ("setInterfaceSize " + juce::String (f, 2)); };
        c.setTextSize = [this] (float f) { calls.add ("setTextSize " + juce::String (f, 2)); };
        c.setAutoWarp = [this] (bool on) { calls.add (juce::String ("setAutoWarp ") + (on ? "true" : "false")); };
        c.openPluginManager = [this] { calls.add ("openPluginManager"); };
        c.checkForUpdates = [this] { calls.add ("checkForUpdates"); };
        c.revealLogs = [this] { calls.add ("revealLogs"); };
        c.showNotices = [this] { calls.add ("showNotices"); };
        c.chooseProjectFolder = [this] { calls.add ("chooseProjectFolder"); };
        c.submitApiKey = [this] (const juce::String& key) { calls.add ("submitApiKey " + key); };
        c.clearApiKey = [this] { calls.add ("clearApiKey"); };
        return c;
    }

    PrefsPanel& build (dawprefs::Callbacks callbacks)
    {
        panel = std::make_unique<PrefsPanel> (prefs, data, std::move (callbacks), nullptr);
        return *panel;
    }

    PrefsPanel& build()  { return build (recording()); }

    void TearDown() override
    {
        panel.reset();
        TempHomeTest::TearDown();
    }
};

//==============================================================================
class DawPrefsPagesRecording : public DawPrefsPagesFixture {};

TEST_F (DawPrefsPagesRecording, TheTransportRowsRunTheirCommandsWithTheirArguments)
{
    data.metronomeSound = "wood";
    data.metronomeRhythm = "1/8";
    auto& page = build().page (3);

    auto* metronome = controlOf<juce::ToggleButton> (page, "Metronome");
    auto* recordOnly = controlOf<juce::ToggleButton> (page, "Only while recording");
    auto* punch = controlOf<juce::ToggleButton> (page, "Punch in/out");
    ASSERT_TRUE (metronome != nullptr && recordOnly != nullptr && punch != nullptr);

    click (*metronome);
    click (*recordOnly);
    click (*recordOnly);
    click (*punch);
    choose (*controlOf<juce::ComboBox> (page, "Count-in"), "2 bars");
    choose (*controlOf<juce::ComboBox> (page, "Sound"), "Click");
    choose (*controlOf<juce::ComboBox> (page, "Rhythm"), "1 Bar");

    EXPECT_EQ (commands, juce::StringArray ({ "metronome.set {\"on\": true}", "metronome.set_record_only {\"on\": true}",
                                              "metronome.set_record_only {\"on\": false}", "record.punch {\"on\": true}",
                                              "record.count_in {\"bars\": 2}", "metronome.set_sound {\"sound\": \"click\"}",
                                              "metronome.set_rhythm {\"rhythm\": \"bar\"}" }));
    EXPECT_TRUE (panel->data.metronomeOn);
    EXPECT_TRUE (panel->data.punchOn);
    EXPECT_EQ (panel->data.countInBars, 2);
    EXPECT_EQ (panel->data.metronomeSound, "wood") << "the sound is left to the edit";
    EXPECT_EQ (changes, 0) << "transport settings never touch the record";
}

TEST_F (DawPrefsPagesRecording, SoundAndRhythmRowsFollowTheirLists)
{
    struct Case { juce::StringArray sounds, soundLabels, rhythms; juce::String sound; bool soundRow, rhythmRow; juce::StringArray items; int selected; };
    const Case cases[] = {
        { {}, {}, { "auto", "bar" }, "", false, true, {}, 0 },
        { {}, {}, {}, "", false, false, {}, 0 },
        { { "classic", "click", "wood" }, { "Classic", "Click" }, {}, "click", true, false, { "classic", "click", "wood" }, 1 },
        { { "classic", "click", "wood" }, { "Classic", "Click", "Wood" }, {}, "bell", true, false, { "Classic", "Click", "Wood" }, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.sounds.joinIntoString (",") + " / " + c.rhythms.joinIntoString (","));
        data.metronomeSounds = c.sounds;
        data.metronomeSoundLabels = c.soundLabels;
        data.metronomeRhythms = c.rhythms;
        data.metronomeRhythmLabels = c.rhythms;
        data.metronomeSound = c.sound;
        commands.clear();
        auto& page = build().page (3);

        EXPECT_EQ (rowOf (page, "Sound") != nullptr, c.soundRow);
        EXPECT_EQ (rowOf (page, "Rhythm") != nullptr, c.rhythmRow);
        int rows = 0;
        headerCountBetween (page, "Metronome", "Recording", rows);
        EXPECT_EQ (rows, 2 + (c.soundRow ? 1 : 0) + (c.rhythmRow ? 1 : 0));

        if (auto* sound = controlOf<juce::ComboBox> (page, "Sound"))
        {
            EXPECT_EQ (itemsOf (*sound), c.items);
            EXPECT_EQ (sound->getSelectedItemIndex(), c.selected);
        }
        EXPECT_TRUE (commands.isEmpty()) << "nothing runs until the user chooses";
    }
}

TEST_F (DawPrefsPagesRecording, RecordingPreferencesShowTheirBandsAndStoreTheChoice)
{
    struct Case { int buffer; const char* bufferShown; int depth; const char* depthShown; };
    const Case cases[] = { { 45, "30 s", 20, "24-bit" }, { 0, "Off", 16, "16-bit" }, { 120, "2 min", 32, "32-bit float" },
                           { 60, "1 min", 24, "24-bit" }, { 11, "30 s", 0, "24-bit" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.buffer);
        prefs.retrospectiveSeconds = c.buffer;
        prefs.recordBitDepth = c.depth;
        auto& page = build().page (3);
        EXPECT_EQ (controlOf<juce::ComboBox> (page, "Retrospective buffer")->getText(), c.bufferShown);
        EXPECT_EQ (controlOf<juce::ComboBox> (page, "Bit depth")->getText(), c.depthShown);
    }

    prefs.retrospectiveSeconds = 45;
    prefs.automationRecordMode = "scribble";
    prefs.recordFormat = "mp3";
    changes = 0;
    auto& page = build().page (3);
    EXPECT_EQ (controlOf<juce::ComboBox> (page, "Automation record")->getText(), "Touch");
    EXPECT_EQ (controlOf<juce::ComboBox> (page, "Format")->getText(), "WAV");

    // 45 shows "30 s"; picking it (a combo announces only a new item) stores 30.
    choose (*controlOf<juce::ComboBox> (page, "Retrospective buffer"), "2 min");
    EXPECT_EQ (prefs.retrospectiveSeconds, 120);
    choose (*controlOf<juce::ComboBox> (page, "Retrospective buffer"), "30 s");
    EXPECT_EQ (prefs.retrospectiveSeconds, 30);
    choose (*controlOf<juce::ComboBox> (page, "Automation record"), "Write");
    EXPECT_EQ (prefs.automationRecordMode, "write");
    choose (*controlOf<juce::ComboBox> (page, "Format"), "FLAC");
    EXPECT_EQ (prefs.recordFormat, "flac");
    choose (*controlOf<juce::ComboBox> (page, "Bit depth"), "32-bit float");
    EXPECT_EQ (prefs.recordBitDepth, 32);
    choose (*controlOf<juce::ComboBox> (page, "Input monitoring"), "Always on");
    EXPECT_EQ (prefs.inputMonitorMode, 2);
    EXPECT_EQ (changes, 6);
    EXPECT_TRUE (commands.isEmpty());

    // The hint names the recovering key press as this system writes it.
    EXPECT_EQ (rowOf (page, "Retrospective buffer")->hint,
               "what " + dawui::keyPressText (juce::KeyPress ('R', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0))
                   + " recovers");
    EXPECT_EQ (rowOf (page, "Retrospective buffer")->hint, "what Ctrl+Alt+R recovers");
}

TEST_F (DawPrefsPagesRecording, TheLatencyFieldFiltersStoresAndIsClampedByTheChangedCallback)
{
    auto callbacks = recording();
    double atTheCall = 0.0;
    callbacks.prefsChanged = [this, &atTheCall]
    {
        ++changes;
        atTheCall = prefs.recordAdjustmentMs;
        prefs = dawprefs::clamped (prefs);
    };
    auto& page = build (callbacks).page (3);
    auto* field = controlOf<juce::TextEditor> (page, "Latency offset");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "0.0");

    field->setText ({}, juce::dontSendNotification);
    field->insertTextAtCaret ("-2x5a0");
    EXPECT_EQ (field->getText(), "-250") << "letters cannot be typed";
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return changes == 1; }, 5000));
    EXPECT_DOUBLE_EQ (atTheCall, -250.0);
    EXPECT_DOUBLE_EQ (prefs.recordAdjustmentMs, -200.0);

    field->setText ({}, juce::dontSendNotification);
    field->insertTextAtCaret ("12.3456789");
    EXPECT_EQ (field->getText(), "12.3456") << "an eighth character is refused";

    struct Case { const char* summary; juce::String hint; };
    const Case cases[] = {
        { "", u8 ("ms, \xc2\xb1" "200 \xe2\x80\x94 only what is left over") },
        { "in 2.9 ms / out 5.8 ms (round-trip 8.7 ms)",
          u8 ("ms, \xc2\xb1" "200 \xe2\x80\x94 only what is left over (already compensated: in 2.9 ms / out 5.8 ms (round-trip 8.7 ms))") },
    };

    for (auto& c : cases)
    {
        data.roundTripSummary = c.summary;
        prefs.recordAdjustmentMs = 3.27;
        auto& again = build().page (3);
        EXPECT_EQ (rowOf (again, "Latency offset")->hint, c.hint);
        EXPECT_EQ (controlOf<juce::TextEditor> (again, "Latency offset")->getText(), "3.3");
    }
}

//==============================================================================
class DawPrefsPagesEditing : public DawPrefsPagesFixture {};

TEST_F (DawPrefsPagesEditing, UndoLengthBandsAndTheChoiceSurvivesARebuild)
{
    struct Case { int stored; const char* shown; };
    const Case cases[] = { { 0, "Unlimited" }, { 250, "100 edits" }, { 99, "30 edits" }, { 499, "100 edits" },
                           { 500, "500 edits" }, { 10000, "500 edits" }, { -3, "30 edits" }, { 1, "30 edits" }, { 100, "100 edits" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        prefs.undoTransactions = c.stored;
        EXPECT_EQ (controlOf<juce::ComboBox> (build().page (4), "Undo history")->getText(), c.shown);
    }

    prefs.undoTransactions = 0;
    changes = 0;
    build();
    choose (*controlOf<juce::ComboBox> (panel->page (4), "Undo history"), "30 edits");
    EXPECT_EQ (prefs.undoTransactions, 30);
    EXPECT_EQ (changes, 1);
    panel->refreshAll();
    EXPECT_EQ (controlOf<juce::ComboBox> (panel->page (4), "Undo history")->getText(), "30 edits");
}

TEST_F (DawPrefsPagesEditing, GridRowsWriteTheRecordAndTheShortcutsButtonRunsItsCommand)
{
    prefs.fixedIndex = 14;
    auto& page = build().page (4);
    EXPECT_EQ (controlOf<juce::ComboBox> (page, "Fixed grid")->getText(), "1/32") << "past the list: the last step";

    click (*controlOf<juce::TextButton> (page, "Shortcuts"));
    EXPECT_EQ (commands, juce::StringArray ({ "view.shortcuts null" }));
    EXPECT_EQ (controlOf<juce::TextButton> (page, "Shortcuts")->getButtonText(), u8 ("Keyboard shortcuts\xe2\x80\xa6"));

    choose (*controlOf<juce::ComboBox> (page, "Grid mode"), "Fixed");
    choose (*controlOf<juce::ComboBox> (page, "Adaptive width"), "Widest");
    choose (*controlOf<juce::ComboBox> (page, "Fixed grid"), "1/8");
    const bool snap = prefs.snapOn, triplet = prefs.tripletGrid, follow = prefs.followEnabled, fades = prefs.clipEdgeFades;
    click (*controlOf<juce::ToggleButton> (page, "Snap to grid"));
    click (*controlOf<juce::ToggleButton> (page, "Triplet grid"));
    click (*controlOf<juce::ToggleButton> (page, "Follow playhead"));
    click (*controlOf<juce::ToggleButton> (page, "Clip edge fades"));

    EXPECT_EQ (prefs.gridMode, 1);
    EXPECT_EQ (prefs.adaptiveLevel, 0);
    EXPECT_EQ (prefs.fixedIndex, 6);
    EXPECT_EQ (prefs.snapOn, ! snap);
    EXPECT_EQ (prefs.tripletGrid, ! triplet);
    EXPECT_EQ (prefs.followEnabled, ! follow);
    EXPECT_EQ (prefs.clipEdgeFades, ! fades);
    EXPECT_EQ (changes, 7);
    EXPECT_TRUE (calls.isEmpty());

    // Without runCommand the button does nothing.
    panel->callbacks.runCommand = nullptr;
    click (*controlOf<juce::TextButton> (page, "Shortcuts"));
    EXPECT_EQ (commands.size(), 1);
}

TEST_F (DawPrefsPagesEditing, AutoWarpGoesOnlyThroughItsOwnCallbacks)
{
    // No autoWarp callback: shown on.
    auto& page = build().page (4);
    auto* warp = controlOf<juce::ToggleButton> (page, "Auto-warp imports");
    ASSERT_NE (warp, nullptr);
    EXPECT_TRUE (warp->getToggleState());
    EXPECT_EQ (rowOf (page, "Auto-warp imports")->hint, "warp dropped loops that carry a BPM tag");

    const auto before = prefs;
    click (*warp);
    EXPECT_EQ (calls, juce::StringArray ({ "setAutoWarp false" }));
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (dawprefs::toJson (prefs), dawprefs::toJson (before)) << "the record is left alone";

    auto callbacks = recording();
    callbacks.autoWarp = [] { return false; };
    EXPECT_FALSE (controlOf<juce::ToggleButton> (build (callbacks).page (4), "Auto-warp imports")->getToggleState());
}

//==============================================================================
class DawPrefsPagesAppearance : public DawPrefsPagesFixture {};

TEST_F (DawPrefsPagesAppearance, ZoomIndexOfFactors)
{
    struct Case { float factor; int index; };
    const Case cases[] = { { 1.0f, 2 }, { 0.5f, 0 }, { 3.0f, 7 }, { 1.4f, 4 }, { 0.775f, 1 }, { 0.925f, 1 }, { 12.0f, 2 },
                           { 0.7f, 0 }, { 2.0f, 7 }, { 1.15f, 3 }, { 1.6f, 5 } };

    for (auto& c : cases)
        EXPECT_EQ (PrefsPanel::zoomIndex (c.factor), c.index) << c.factor;

    EXPECT_EQ (lookfiles::zoomSteps(), juce::Array<int> ({ 70, 85, 100, 115, 130, 150, 175, 200 }));
}

TEST_F (DawPrefsPagesAppearance, SizesSelectTheirStepsAndMeterLabelsFallBackToTheIds)
{
    struct Case { float interfaceSize, textSize; const char* zoomShown; const char* textShown; };
    const Case cases[] = { { 1.0f, 1.2f, "100%", "100%" }, { 1.4f, 1.15f, "130%", "115%" }, { 2.0f, 1.75f, "200%", "175%" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.textSize);
        data.interfaceSize = c.interfaceSize;
        data.textSize = c.textSize;
        auto& page = build().page (5);
        EXPECT_EQ (controlOf<juce::ComboBox> (page, "Interface size")->getText(), c.zoomShown);
        EXPECT_EQ (controlOf<juce::ComboBox> (page, "Text size")->getText(), c.textShown);
    }

    auto& page = build().page (5);
    EXPECT_EQ (itemsOf (*controlOf<juce::ComboBox> (page, "Meters")),
               juce::StringArray ({ "Phosphor Ladder", "Solid Gradient", "Chunky Blocks", "Dot Matrix", "Scanline Screen", "Mono Ink" }));
    data.meterStyleLabels.remove (5);
    data.meterStyle = "blocks";
    auto& ids = build().page (5);
    EXPECT_EQ (itemsOf (*controlOf<juce::ComboBox> (ids, "Meters")), data.meterStyleIds);
    EXPECT_EQ (controlOf<juce::ComboBox> (ids, "Meters")->getText(), "blocks");
}

TEST_F (DawPrefsPagesAppearance, ChoicesGoToTheirCallbacksAtOnce)
{
    auto& page = build().page (5);
    auto* skin = controlOf<juce::ComboBox> (page, "Skin");
    EXPECT_EQ (itemsOf (*skin), juce::StringArray ({ "Jade", "Lime", "Cobalt", "Crimson", "Violet", "Copper", "Steel" }));

    choose (*skin, "Crimson");
    EXPECT_EQ (skin->getText(), "Crimson") << "the combo keeps the choice";
    EXPECT_EQ (panel->data.skinIndex, 3);
    choose (*controlOf<juce::ComboBox> (page, "Meters"), "Dot Matrix");
    EXPECT_EQ (panel->data.meterStyle, "dots");
    choose (*controlOf<juce::ComboBox> (page, "Interface size"), "85%");
    choose (*controlOf<juce::ComboBox> (page, "Text size"), "130%");
    EXPECT_EQ (calls, juce::StringArray ({ "setSkin 3", "setMeterStyle dots", "setInterfaceSize 0.85", "setTextSize 1.30" }));
    EXPECT_EQ (changes, 0) << "the look settings bypass the record";

    const bool tips = prefs.tooltips;
    click (*controlOf<juce::ToggleButton> (page, "Tooltips"));
    EXPECT_EQ (prefs.tooltips, ! tips);
    EXPECT_EQ (changes, 1);

    // Without callbacks the controls change only the panel's copy.
    build (dawprefs::Callbacks());
    choose (*controlOf<juce::ComboBox> (panel->page (5), "Skin"), "Steel");
    EXPECT_EQ (panel->data.skinIndex, 6);
}

//==============================================================================
class DawPrefsPagesAgent : public DawPrefsPagesFixture {};

TEST_F (DawPrefsPagesAgent, ModelEffortAndModeChoices)
{
    prefs.agentModel = "claude-unknown-1";
    prefs.agentEffort = "max";
    auto& page = build().page (6);
    auto* model = controlOf<juce::ComboBox> (page, "Model");
    auto* effort = controlOf<juce::ComboBox> (page, "Reasoning effort");
    auto* mode = controlOf<juce::ComboBox> (page, "Default mode");
    ASSERT_TRUE (model != nullptr && effort != nullptr && mode != nullptr);

    EXPECT_EQ (itemsOf (*model), juce::StringArray ({ "Opus 5.5", "Sonnet 5.5", "Haiku 5.5" }));
    EXPECT_EQ (model->getText(), "Opus 5.5");
    EXPECT_EQ (prefs.agentModel, "claude-unknown-1") << "kept until the user chooses";
    EXPECT_EQ (itemsOf (*effort), juce::StringArray ({ "Low", "Medium", "High", "X-High", "Max" }));
    EXPECT_EQ (effort->getText(), "Max");

    choose (*model, "Haiku 5.5");
    EXPECT_EQ (prefs.agentModel, "claude-haiku-5-5");
    choose (*effort, "X-High");
    EXPECT_EQ (prefs.agentEffort, "xhigh");
    choose (*mode, "Ask (approve each change)");
    EXPECT_FALSE (prefs.agentMode);
    choose (*mode, "Agent (applies changes)");
    EXPECT_TRUE (prefs.agentMode);
    click (*controlOf<juce::ToggleButton> (page, "Fast output"));
    EXPECT_TRUE (prefs.agentFast);
    EXPECT_EQ (changes, 5);
}

TEST_F (DawPrefsPagesAgent, TheKeyFieldMasksTrimsSubmitsAndEmpties)
{
    data.apiKeyStatus = u8 ("Not set \xe2\x80\x94 the engineer needs one to think");
    auto& page = build().page (6);
    auto* field = controlOf<juce::TextEditor> (page, "API key");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getPasswordCharacter(), (juce::juce_wchar) 0x2022);
    EXPECT_EQ (field->getTooltip(), windowtexts::apiKeyFieldTip());
    EXPECT_TRUE (field->getTooltip().contains ("only you can read"));
    EXPECT_EQ (controlOf<pd::Note> (page, "Status")->text, data.apiKeyStatus);

    // What the field paints: bullets only, never the key.
    field->setBounds (0, 0, 304, 24);
    field->setText ("sk-secret", juce::dontSendNotification);
    juce::TextEditor plain;
    plain.setBounds (0, 0, 304, 24);
    plain.setJustification (juce::Justification::centredLeft);
    plain.setText (juce::String::repeatedString (u8 ("\xe2\x80\xa2"), 9), juce::dontSendNotification);
    auto picture = [] (juce::Component& c)
    {
        juce::Image image (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    };
    const auto masked = picture (*field), bullets = picture (plain);
    int differing = 0;
    for (int y = 0; y < masked.getHeight(); ++y)
        for (int x = 0; x < masked.getWidth(); ++x)
            differing += masked.getPixelAt (x, y) != bullets.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "every character is drawn as a bullet";

    field->setText ({}, juce::dontSendNotification);
    field->insertTextAtCaret ("  sk-ant-abc123  \n");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return ! calls.isEmpty(); }, 5000));
    EXPECT_EQ (calls, juce::StringArray ({ "submitApiKey sk-ant-abc123" }));
    EXPECT_TRUE (field->getText().isEmpty());

    // Leaving the field submits nothing; "Save key" with an empty field does nothing.
    field->insertTextAtCaret ("sk-two");
    field->focusLost (juce::Component::focusChangedDirectly);
    // The field tells of the lost focus by a message of its own: one posted after it has run.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
    EXPECT_EQ (calls.size(), 1);
    click (*buttonOf (page, "Save key"));
    EXPECT_EQ (calls, juce::StringArray ({ "submitApiKey sk-ant-abc123", "submitApiKey sk-two" }));
    EXPECT_TRUE (field->getText().isEmpty());
    field->insertTextAtCaret ("   ");
    click (*buttonOf (page, "Save key"));
    EXPECT_EQ (calls.size(), 2) << "a blank key is ignored";
}

TEST_F (DawPrefsPagesAgent, TheKeyCannotBeCopiedOrUndoneBackAfterItLeft)
{
    auto& page = build().page (6);
    auto* field = controlOf<juce::TextEditor> (page, "API key");
    ASSERT_NE (field, nullptr);
    juce::SystemClipboard::copyTextToClipboard ("before");
    field->insertTextAtCaret ("sk-ant-secret-42");
    field->selectAll();
    field->copy();
    EXPECT_FALSE (juce::SystemClipboard::getTextFromClipboard().contains ("secret")) << "a masked field copies nothing";

    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! calls.isEmpty(); }, 5000));
    EXPECT_EQ (calls, juce::StringArray ({ "submitApiKey sk-ant-secret-42" }));
    field->undo();
    EXPECT_TRUE (field->getText().isEmpty()) << "undo does not bring the key back";
}

TEST_F (DawPrefsPagesAgent, RemoveKeyIsEnabledOnlyWithAStoredKey)
{
    for (bool set : { false, true })
    {
        SCOPED_TRACE (set);
        data.apiKeySet = set;
        calls.clear();
        auto& page = build().page (6);
        auto* remove = buttonOf (page, "Remove key");
        ASSERT_NE (remove, nullptr);
        EXPECT_EQ (remove->isEnabled(), set);
        EXPECT_EQ (remove->getBounds(), juce::Rectangle<int> (108, 0, 110, 24));
        EXPECT_EQ (buttonOf (page, "Save key")->getBounds(), juce::Rectangle<int> (0, 0, 100, 24));
        EXPECT_EQ (remove->getTooltip(), windowtexts::removeKeyTip());

        if (set)
        {
            click (*remove);
            EXPECT_EQ (calls, juce::StringArray ({ "clearApiKey" }));
        }
    }
}

//==============================================================================
class DawPrefsPagesFiles : public DawPrefsPagesFixture {};

TEST_F (DawPrefsPagesFiles, AutoSaveAndExportDepthBands)
{
    struct Case { int seconds; const char* shown; };
    const Case cases[] = { { 0, "Off" }, { -4, "Off" }, { 5, "Every 10 s" }, { 10, "Every 10 s" }, { 20, "Every 20 s" },
                           { 30, "Every 30 s" }, { 45, "Every minute" }, { 60, "Every minute" }, { 61, "Every 5 minutes" },
                           { 3600, "Every 5 minutes" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        prefs.autosaveSeconds = c.seconds;
        EXPECT_EQ (controlOf<juce::ComboBox> (build().page (7), "Auto-save")->getText(), c.shown);
    }

    prefs.exportBitDepth = 20;
    changes = 0;
    auto& page = build().page (7);
    auto* depth = controlOf<juce::ComboBox> (page, "Bit depth");
    EXPECT_EQ (depth->getText(), "24-bit");
    choose (*depth, "16-bit");
    choose (*depth, "24-bit");
    EXPECT_EQ (prefs.exportBitDepth, 24);
    choose (*controlOf<juce::ComboBox> (page, "Auto-save"), "Every minute");
    EXPECT_EQ (prefs.autosaveSeconds, 60);
    click (*controlOf<juce::ToggleButton> (page, "Dither"));
    click (*controlOf<juce::ToggleButton> (page, "Dock pictures"));
    click (*controlOf<juce::ToggleButton> (page, "Check on launch"));
    EXPECT_TRUE (prefs.exportDither);
    EXPECT_FALSE (prefs.plugin_previews);
    EXPECT_FALSE (prefs.autoCheckUpdates);
    EXPECT_EQ (changes, 6);

    EXPECT_EQ (rowOf (page, "Auto-save")->hint,
               u8 ("crash-recovery snapshot \xe2\x80\x94 Off means a crash or forced quit loses everything since your last ")
                   + dawui::keyPressText (juce::KeyPress ('S', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (rowOf (page, "Auto-save")->hint.endsWith ("since your last Ctrl+S"));
}

TEST_F (DawPrefsPagesFiles, ButtonsCallTheirCallbacksOrNothing)
{
    data.projectRootText = "/home/someone/Music/Quorvel";
    data.versionLine = "Quorvel Beta 0.19.7";
    data.noticesLine = u8 ("Uses JUCE and SoundTouch (LGPL) \xc2\xb7 third-party notices ship with the app");
    build();
    auto& files = panel->page (7);
    auto& about = panel->page (8);

    struct Case { pd::Page* page; juce::String text; const char* call; };
    const Case cases[] = { { &files, u8 ("Choose\xe2\x80\xa6"), "chooseProjectFolder" },
                           { &files, u8 ("Scan / manage plug-ins\xe2\x80\xa6"), "openPluginManager" },
                           { &files, u8 ("Check now\xe2\x80\xa6"), "checkForUpdates" },
                           { &files, "Reveal settings & logs", "revealLogs" },
                           { &about, "Third-party notices", "showNotices" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        auto* b = buttonOf (*c.page, c.text);
        ASSERT_NE (b, nullptr);
        calls.clear();
        click (*b);
        EXPECT_EQ (calls, juce::StringArray ({ c.call }));
    }

    EXPECT_EQ (buttonOf (files, u8 ("Scan / manage plug-ins\xe2\x80\xa6"))->getTooltip(), windowtexts::pluginManagerTip());
    EXPECT_TRUE (windowtexts::pluginManagerTip().contains ("VST3 and LV2"));
    EXPECT_TRUE (buttonOf (files, "Reveal settings & logs")->getTooltip().contains ("in the file manager"));
    EXPECT_EQ (controlOf<pd::Note> (files, "New projects in")->text, data.projectRootText);

    // The About page: the version line and the notices line.
    juce::StringArray notes;
    for (auto& e : about.entries)
        if (auto* n = dynamic_cast<pd::Note*> (e.component))
            notes.add (n->text + " " + juce::String (e.height));
    juce::StringArray expected;
    expected.add ("Quorvel Beta 0.19.7 28");
    expected.add (data.noticesLine + " 56");
    EXPECT_EQ (notes, expected);

    // Without callbacks each button does nothing.
    build (dawprefs::Callbacks());
    calls.clear();
    for (auto& c : cases)
        click (*buttonOf (c.page == &files ? panel->page (7) : panel->page (8), c.text));
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (DawPrefsPagesFiles, EveryPageIsLaidOutAndPaintsItsRows)
{
    data.versionLine = "Quorvel Beta 0.19.7";
    auto& p = build();
    p.setSize (760, 560);

    for (int category = 3; category < PrefsPanel::numCategories; ++category)
    {
        SCOPED_TRACE (category);
        p.showCategory (category);
        auto& page = p.page (category);
        EXPECT_GT (page.entries.size(), 3u);
        int y = 16;
        for (auto& e : page.entries)
        {
            if (e.component != nullptr)
                EXPECT_EQ (e.component->getBounds(), juce::Rectangle<int> (16, y, page.getWidth() - 32, page.heightOf (e)));
            y += page.heightOf (e);
        }

        juce::Image image (juce::Image::RGB, p.getWidth(), p.getHeight(), true);
        juce::Graphics g (image);
        p.paintEntireComponent (g, false);
        juce::Colour first = image.getPixelAt (200, 60);
        bool varied = false;
        for (int yy = 40; yy < 300 && ! varied; ++yy)
            for (int xx = 160; xx < 700 && ! varied; ++xx)
                varied = image.getPixelAt (xx, yy) != first;
        EXPECT_TRUE (varied) << "the page's area is not one colour";
    }
}

//==============================================================================
class DawPrefsPagesTexts : public DawPrefsPagesFixture {};

TEST_F (DawPrefsPagesTexts, EveryRowsHintReadsWholeAndNoRowsOverlap)
{
    auto& p = build();
    int hints = 0;

    for (int category = 0; category < PrefsPanel::numCategories; ++category)
    {
        p.showCategory (category);
        auto& page = p.page (category);
        SCOPED_TRACE (category);

        for (size_t i = 0; i < page.entries.size(); ++i)
        {
            auto* row = dynamic_cast<dawprefs::detail::Row*> (page.entries[i].component);

            if (row == nullptr || row->hint.isEmpty())
                continue;

            // Laid out at the row's own hint width, every line of the hint is inside the row.
            ++hints;
            const auto area = row->hintArea (row->getWidth(), row->getHeight());
            const auto layout = row->hintLayout (area.getWidth());
            EXPECT_LE (layout.getHeight(), (float) row->getHeight()) << row->hint;
            EXPECT_LE (layout.getWidth(), (float) area.getWidth() + 0.5f) << row->hint;

            if (i + 1 < page.entries.size())
                if (auto* next = page.entries[i + 1].component)
                    EXPECT_LE (row->getBottom(), next->getY()) << row->hint;
        }

        EXPECT_GE (page.getHeight(), page.contentHeight());
    }

    EXPECT_GT (hints, 5);

    // The two that were cut: each row is taller than one line now, the rest stay one line.
    p.showCategory (7);
    EXPECT_GT (rowOf (p.page (7), "Auto-save")->getHeight(), 28);
}
