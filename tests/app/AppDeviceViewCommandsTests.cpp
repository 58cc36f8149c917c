// The device-face and meter view commands on a window built in-process: the face switches
// (their replies, the window's flags in the snapshot and both chain views), the width scope,
// the spectrogram's switches with their refusals, folding a dock box (reported, saved with
// the edit and folded again when the folder is opened again), the expanded device view, the
// meter look and a strip's meter history. None of them opens an undo step.
#include "daw/app/LookFiles.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/MeterLook.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/Edit.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace device_view_commands_test
{
    class AppDeviceViewCommands : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        meterlook::Style styleWas = meterlook::current();

        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Bass" });
            w->buildTrackUI();
            showOnMaster (R"({"entries": [{"type": "gain"}, {"type": "comp"}, {"type": "gate"}]})");
        }

        void TearDown() override
        {
            w.reset();
            meterlook::current() = styleWas;
            qtest::TempHomeTest::TearDown();
        }

        /** Gives the master that chain and shows it on the dock at once. */
        void showOnMaster (const char* chain)
        {
            auto* master = w->nodeForTrack ("master");
            ASSERT_NE (master, nullptr);
            master->setChainStep (juce::JSON::parse (chain));
            w->selectNode ("master");
            w->deviceView->lastSignature = {};
            w->deviceView->syncFromChain();
        }

        /** Opens a zoom view in the lower band, as the expanded device view stands there. */
        DeviceChainView& openZoomView()
        {
            auto zoom = std::make_unique<DeviceChainView> (w->dockHost);
            zoom->expandedType = "comp";
            auto& ref = *zoom;
            w->dockOverlay = std::move (zoom);
            return ref;
        }

        juce::var run (const char* key, const char* args = "{}")
        {
            const auto id = dawcmd::idForKey (key);
            EXPECT_GT (id, 0) << key;
            return w->invokeCommand (id, juce::JSON::parse (args));
        }

        static juce::String text (const juce::var& v)  { return juce::JSON::toString (v, true); }

        juce::var snapshot()                            { return w->buildEditSnapshot (false); }

        DeviceChainView::DeviceBox* dockBox (const juce::String& type, int occurrence) const
        {
            for (auto* b : w->deviceView->deviceBoxes)
                if (b->type == type && b->occurrence == occurrence)
                    return b;

            return nullptr;
        }
    };
}

using namespace device_view_commands_test;

TEST_F (AppDeviceViewCommands, FaceSwitchesStoreTheFlagReachBothViewsAndReply)
{
    const juce::String note = "a view flag only: this device's face is one picture, so nothing on screen changes";
    auto& zoom = openZoomView();

    struct Case
    {
        const char* key;
        const char* arg;
        const char* snapshotKey;
        bool DeviceChainView::* member;
        const char* flagReply;   // the face-flag reply's name; null: {"ok": true}
    };
    const Case cases[] = {
        { "view.comp_scope", "scope", "comp_scope_view", &DeviceChainView::compScope, nullptr },
        { "view.gate_tape", "tape", "gate_tape_view", &DeviceChainView::gateTape, "tape" },
        { "view.mb_tapes", "tapes", "mb_tapes_view", &DeviceChainView::mbTapes, nullptr },
        { "view.sat_cards", "cards", "sat_cards_view", &DeviceChainView::satCards, nullptr },
        { "view.ott_tapes", "tapes", "ott_tapes_view", &DeviceChainView::ottTapes, nullptr },
        { "view.clip_scope", "scope", "clip_scope_view", &DeviceChainView::clipScope, "scope" },
        { "view.od_scope", "scope", "od_scope_view", &DeviceChainView::odScope, "scope" },
        { "view.sat_tape", "tape", "sat_tape_view", &DeviceChainView::satTape, "tape" },
        { "view.delay_tape", "tape", "delay_tape_view", &DeviceChainView::delayTape, "tape" },
        { "view.rev_tape", "tape", "rev_tape_view", &DeviceChainView::revTape, "tape" },
        { "view.ir_print", "print", "ir_print_view", &DeviceChainView::irPrint, nullptr },
    };

    auto replyFor = [&note] (const Case& c, bool on)
    {
        return c.flagReply == nullptr ? juce::String (R"({"ok": true})")
                                      : "{\"ok\": true, \"" + juce::String (c.flagReply) + "\": " + (on ? "true" : "false")
                                            + ", \"note\": \"" + note + "\"}";
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const auto args = "{\"" + juce::String (c.arg) + "\": true}";

        // With the argument: on, in the snapshot and in both views.
        EXPECT_EQ (text (run (c.key, args.toRawUTF8())), replyFor (c, true));
        EXPECT_TRUE ((bool) snapshot()[c.snapshotKey]);
        EXPECT_TRUE (w->deviceView.get()->*c.member);
        EXPECT_TRUE (zoom.*c.member);

        // Without it the flag switches, twice back to where it was.
        EXPECT_EQ (text (run (c.key)), replyFor (c, false));
        EXPECT_FALSE (snapshot().hasProperty (c.snapshotKey));
        EXPECT_FALSE (w->deviceView.get()->*c.member);
        EXPECT_FALSE (zoom.*c.member);
        EXPECT_EQ (text (run (c.key)), replyFor (c, true));
        EXPECT_TRUE (zoom.*c.member);

        // A false argument is read as false.
        run (c.key, ("{\"" + juce::String (c.arg) + "\": false}").toRawUTF8());
        EXPECT_FALSE (w->deviceView.get()->*c.member);
    }

    // The reply of view.gate_tape exactly, as the brain receives it.
    EXPECT_EQ (text (run ("view.gate_tape", R"({"tape": true})")),
               R"({"ok": true, "tape": true, "note": "a view flag only: this device's face is one picture, so nothing on screen changes"})");
    EXPECT_TRUE ((bool) snapshot()["gate_tape_view"]);
}

TEST_F (AppDeviceViewCommands, TheWidthScopeByNameOrTheNextAndItsRefusal)
{
    auto& zoom = openZoomView();
    EXPECT_FALSE (snapshot().hasProperty ("width_scope_view"));

    struct Case { const char* args; const char* reply; int stored; const char* reported; };
    const Case cases[] = {
        { R"({"scope": "lissa"})", R"({"ok": true, "scope": "lissa"})", 2, "lissa" },
        { "{}", R"({"ok": true, "scope": "polar"})", 0, nullptr },
        { "{}", R"({"ok": true, "scope": "level"})", 1, "level" },
        { R"({"scope": "wide"})", R"x({"ok": false, "error": "scope is one of polar, level, lissa (got \"wide\")"})x", 1, "level" },
        { R"({"scope": "polar"})", R"({"ok": true, "scope": "polar"})", 0, nullptr },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (text (run ("view.width_field", c.args)), juce::String (c.reply)) << c.args;
        EXPECT_EQ (w->deviceView->widthScope, c.stored) << c.args;
        EXPECT_EQ (zoom.widthScope, c.stored) << c.args;

        if (c.reported != nullptr)
            EXPECT_EQ (snapshot()["width_scope_view"].toString(), juce::String (c.reported)) << c.args;
        else
            EXPECT_FALSE (snapshot().hasProperty ("width_scope_view")) << c.args;
    }
}

TEST_F (AppDeviceViewCommands, TheSpectrogramSwitchesTheirRefusalsAndTheFreshStart)
{
    auto fresh = snapshot();
    EXPECT_EQ (fresh["spectrogram_under"].toString(), "bands") << "a fresh window shows the bands under the picture";
    EXPECT_EQ (fresh["spectrogram_picture"].toString(), "tape");
    EXPECT_EQ (w->deviceView->spectrogramUnder, 1);

    auto& zoom = openZoomView();
    struct Case { const char* args; const char* error; int picture, under; bool full; int viewPicture, viewUnder; bool viewFull; };
    const Case cases[] = {
        { R"({"picture": "blob"})", R"(picture must be "tape" or "ridge")", 0, 1, false, 0, 1, false },
        // A good picture with a bad under: the picture stays stored, nothing reaches the views.
        { R"({"picture": "ridge", "under": "x"})", R"(under must be "off", "bands" or "notes")", 1, 1, false, 0, 1, false },
        { R"({"picture": " Ridge ", "under": "notes", "full": true})", nullptr, 1, 2, true, 1, 2, true },
        { R"({"full": false})", nullptr, 1, 2, false, 1, 2, false },
        { R"({"full": true})", nullptr, 1, 2, true, 1, 2, true },
        { "{}", nullptr, 0, 2, true, 0, 2, true },
        { R"({"under": "OFF"})", nullptr, 0, 0, true, 0, 0, true },
    };

    for (const auto& c : cases)
    {
        const auto reply = run ("view.spectrogram_view", c.args);

        if (c.error != nullptr)
            EXPECT_EQ (text (reply), R"({"ok": false, "error": )" + juce::JSON::toString (juce::String (c.error)) + "}") << c.args;
        else
            EXPECT_EQ (text (reply), R"({"ok": true})") << c.args;

        EXPECT_EQ (w->spectrogramPicture, c.picture) << c.args;
        EXPECT_EQ (w->spectrogramUnder, c.under) << c.args;
        EXPECT_EQ (w->spectrogramFull, c.full) << c.args;

        for (auto* view : { w->deviceView.get(), &zoom })
        {
            EXPECT_EQ (view->spectrogramPicture, c.viewPicture) << c.args;
            EXPECT_EQ (view->spectrogramUnder, c.viewUnder) << c.args;
            EXPECT_EQ (view->spectrogramFull, c.viewFull) << c.args;
        }
    }

    run ("view.spectrogram_view", R"({"picture": "ridge", "under": "notes", "full": true})");
    const auto s = snapshot();
    EXPECT_EQ (s["spectrogram_picture"].toString(), "ridge");
    EXPECT_EQ (s["spectrogram_under"].toString(), "notes");
    EXPECT_TRUE ((bool) s["spectrogram_full"]);
}

TEST_F (AppDeviceViewCommands, FoldingADockBoxIsReportedSavedAndFoldedAgainOnOpening)
{
    EXPECT_EQ (text (run ("view.device_fold")),
               R"({"ok": false, "error": "view.device_fold needs a device: comp | comp#1 | eq | dynamic_eq | plugin:<index>"})");
    EXPECT_EQ (text (run ("view.device_fold", R"({"device": "comp"})")), R"({"ok": true, "device": "comp", "folded": true})");
    ASSERT_NE (dockBox ("comp", 0), nullptr);
    EXPECT_TRUE (dockBox ("comp", 0)->folded);
    EXPECT_EQ (text (snapshot()["folded_devices"]), R"({"master": ["comp"]})");

    EXPECT_EQ (text (run ("view.device_fold", R"({"device": "plugin:7"})")),
               R"x({"ok": false, "error": "no plugin:7 box on the device dock (it shows master)"})x");
    EXPECT_EQ (text (run ("view.device_fold", R"({"device": "comp#1"})")),
               R"x({"ok": false, "error": "no comp#1 box on the device dock (it shows master)"})x");
    EXPECT_EQ (text (run ("view.device_fold", R"({"device": "gate", "folded": true})")), R"({"ok": true, "device": "gate", "folded": true})");
    EXPECT_EQ (text (run ("view.device_fold", R"({"device": "gate"})")), R"({"ok": true, "device": "gate", "folded": false})");
    EXPECT_EQ (text (run ("view.device_fold", R"({"device": "gate", "folded": false})")), R"({"ok": true, "device": "gate", "folded": false})");
    EXPECT_EQ (text (snapshot()["folded_devices"]), R"({"master": ["comp"]})");

    // Saved with the edit, and folded again when the folder is opened again.
    EXPECT_TRUE ((bool) run ("session.save")["ok"]);
    const auto folder = w->getProjectFolder();
    w.reset();
    const auto saved = juce::parseXML (folder.getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    const auto view = juce::JSON::parse (saved->getStringAttribute ("pelvaronView"));
    EXPECT_EQ (text (view["folded_devices"]), R"(["master|comp#0"])") << saved->getStringAttribute ("pelvaronView");

    w = std::make_unique<DawComponent> (folder);
    ASSERT_NE (w->deviceView, nullptr);
    w->selectNode ("master");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return dockBox ("comp", 0) != nullptr; }, 10000));
    EXPECT_TRUE (dockBox ("comp", 0)->folded);
    EXPECT_FALSE (dockBox ("gate", 0)->folded);
    EXPECT_EQ (text (snapshot()["folded_devices"]), R"({"master": ["comp"]})");

    // Without a dock there is nothing to fold.
    w->deviceView.reset();
    EXPECT_EQ (text (run ("view.device_fold", R"({"device": "comp"})")), R"({"ok": false, "error": "no device dock"})");
}

TEST_F (AppDeviceViewCommands, TheExpandedDeviceViewClosesOpensAndFindsItsDevice)
{
    juce::StringArray asked;
    w->deviceZoomAskedForTest = [&asked] (const juce::String& type, int occurrence, const juce::String& track)
    {
        asked.add (type + " " + juce::String (occurrence) + " [" + track + "]");
    };

    // Open and no type: it closes, and nothing is opened.
    openZoomView();
    EXPECT_EQ (text (run ("view.device_zoom")), R"({"ok": true})");
    EXPECT_EQ (w->dockOverlay, nullptr);
    EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString ("|");

    // A type is handed on, any occurrence, the dock's track.
    EXPECT_EQ (text (run ("view.device_zoom", R"({"type": "reverb"})")), R"({"ok": true})");
    // No type while closed: the first device of the chain that has an expanded view.
    EXPECT_EQ (text (run ("view.device_zoom")), R"({"ok": true})");
    showOnMaster (R"({"entries": [{"type": "gain"}, {"type": "send_return"}, {"type": "dynamic_eq"}, {"type": "comp"}]})");
    run ("view.device_zoom");
    EXPECT_EQ (asked.joinIntoString ("|"), "reverb -1 []|comp -1 []|dynamic_eq -1 []");

    showOnMaster (R"({"entries": [{"type": "gain"}]})");
    EXPECT_EQ (text (run ("view.device_zoom")), R"({"ok": false, "error": "no device to expand on the focused track"})");
    EXPECT_EQ (asked.size(), 3);
}

TEST_F (AppDeviceViewCommands, TheMeterLookAndAStripsMeterHistory)
{
    EXPECT_EQ (text (run ("view.meter_style", R"({"style": "dots"})")), R"({"ok": true})");
    EXPECT_EQ (meterlook::current(), meterlook::Style::dots);
    EXPECT_EQ (snapshot()["meter_style"].toString(), "dots");
    EXPECT_EQ (text (run ("view.meter_style", R"({"style": "glow"})")),
               R"({"ok": false, "error": "style must be one of phosphor|solid|blocks|dots|scan|mono"})");
    EXPECT_EQ (meterlook::current(), meterlook::Style::dots) << "a refusal keeps the look";

    EXPECT_EQ (text (run ("view.meter_history", R"({"track": "Nope"})")), R"({"ok": false, "error": "no mixer strip named 'Nope'"})");

    ChannelStrip* bass = nullptr;
    for (auto* s : w->strips)
        if (s->key == "Bass")
            bass = s;

    ASSERT_NE (bass, nullptr);
    ASSERT_NE (bass->onLevelHistoryChanged, nullptr) << "the window keeps the strips' history list";
    juce::StringArray told;
    auto windowsOwn = bass->onLevelHistoryChanged;
    bass->onLevelHistoryChanged = [&told, windowsOwn] (bool shown)
    {
        told.add (shown ? "on" : "off");
        windowsOwn (shown);
    };

    struct Case { const char* args; const char* reply; bool shown; const char* told; };
    const Case cases[] = {
        { R"({"track": "Bass", "history": true})", R"({"ok": true, "track": "Bass", "history": true})", true, "on" },
        { R"({"track": "Bass"})", R"({"ok": true, "track": "Bass", "history": false})", false, "on,off" },
        // Unchanged: the answer and the callback all the same.
        { R"({"track": "Bass", "history": false})", R"({"ok": true, "track": "Bass", "history": false})", false, "on,off,off" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (text (run ("view.meter_history", c.args)), juce::String (c.reply)) << c.args;
        EXPECT_EQ (bass->levelHistoryShown, c.shown) << c.args;
        EXPECT_EQ (told.joinIntoString (","), juce::String (c.told)) << c.args;
    }

    // Without a track: the focused one.
    w->selectNode ("Bass");
    EXPECT_EQ (text (run ("view.meter_history")), R"({"ok": true, "track": "Bass", "history": true})");
    EXPECT_TRUE (w->ioFoldedStrips.contains ("Bass")) << "the window's own callback ran";
}

TEST_F (AppDeviceViewCommands, TheMeterLookIsStoredAndTheSnapshotListsTheStripsShowingHistory)
{
    const auto file = lookfiles::meterStyleFile();
    EXPECT_EQ (text (run ("view.meter_style", R"({"style": "mono"})")), R"({"ok": true})");
    EXPECT_EQ (snapshot()["meter_style"].toString(), "mono");
    EXPECT_EQ (file.loadFileAsString(), "5") << "the look is kept for the next start";

    EXPECT_EQ (text (run ("view.meter_style", R"({"style": "Phosphor"})")),
               R"({"ok": false, "error": "style must be one of phosphor|solid|blocks|dots|scan|mono"})");
    EXPECT_EQ (file.loadFileAsString(), "5") << "a refused name leaves the file as it was";
    EXPECT_EQ (meterlook::current(), meterlook::Style::mono);

    EXPECT_FALSE (snapshot().hasProperty ("meter_history")) << "only while a strip shows its history";
    EXPECT_EQ (text (run ("view.meter_history", R"({"track": "Bass", "history": true})")),
               R"({"ok": true, "track": "Bass", "history": true})");
    EXPECT_EQ (text (snapshot()["meter_history"]), R"(["Bass"])");
    run ("view.meter_history", R"({"track": "Bass", "history": false})");
    EXPECT_FALSE (snapshot().hasProperty ("meter_history"));
}

TEST_F (AppDeviceViewCommands, NoneOfTheSeventeenOpensAnUndoStep)
{
    auto& undo = w->getEdit()->getUndoManager();
    undo.beginNewTransaction ("before");
    const int edits = dawsession::userEditCount().load();
    const auto descriptions = undo.getUndoDescriptions().size();
    const auto name = undo.getCurrentTransactionName();
    openZoomView();

    const std::pair<const char*, const char*> calls[] = {
        { "view.comp_scope", "{}" },  { "view.gate_tape", "{}" },  { "view.mb_tapes", "{}" },   { "view.sat_cards", "{}" },
        { "view.ott_tapes", "{}" },   { "view.clip_scope", "{}" }, { "view.od_scope", "{}" },   { "view.sat_tape", "{}" },
        { "view.delay_tape", "{}" },  { "view.rev_tape", "{}" },   { "view.ir_print", "{}" },   { "view.width_field", "{}" },
        { "view.spectrogram_view", "{}" }, { "view.device_fold", R"({"device": "comp"})" },
        { "view.meter_style", R"({"style": "mono"})" }, { "view.meter_history", R"({"track": "Bass"})" },
        { "view.device_zoom", "{}" },
    };

    for (const auto& [key, args] : calls)
    {
        EXPECT_TRUE ((bool) run (key, args)["ok"]) << key;
        EXPECT_EQ (dawsession::userEditCount().load(), edits) << key;
        EXPECT_EQ (undo.getUndoDescriptions().size(), descriptions) << key;
        EXPECT_EQ (undo.getCurrentTransactionName(), name) << key;
    }
}
