// The window's frame of a command: lookup, the gates in their order with the window's state,
// the dispatch, and the replies that read the window (the generic checks, the call's own
// readers and refusals, the breadcrumb and the scratch folder a changing command makes a
// project are the core's: tests/core/CoreCommandFrameTests.cpp; the reference's reply:
// tests/core/CoreExportTests.cpp).
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/app/CrashReporter.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/core/SoundJobs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "daw/window/viewcommands/ViewCall.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GateTexts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ReplyChecks.h"
#include "tests/support/StatusLines.h"

namespace te = tracktion::engine;


class AppCommandFrame : public qtest::TempHomeTest
{
protected:

    static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    static juce::String errorOf (const juce::var& reply)   { return qtest::replies::errorOf (reply); }
    static int idOf (const char* key)                       { return qtest::replies::commandId (key); }

    inline static const juce::String frozenTail = u8 (" \xe2\x80\x94 it plays its freeze file, so an edit of its clips or devices would change "
                                        "what is exported and nothing you hear. Unfreeze it first - the freeze key on its header");

    /** The first catalogue key with this prefix (the catalogue is the source of keys). */
    static juce::String firstKeyStartingWith (const char* prefix)
    {
        for (auto& row : dawcmd::specs())
            if (juce::String (row.key).startsWith (prefix))
                return row.key;
        return {};
    }

    /** A project window (an empty folder is a project at once) with two named tracks. */
    std::unique_ptr<DawComponent> openProject()
    {
        auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
        auto& edit = *w->getEdit();
        edit.ensureNumberOfAudioTracks (2);
        te::getAudioTracks (edit)[0]->setName ("Audio 1");
        te::getAudioTracks (edit)[1]->setName ("Audio 2");
        return w;
    }

    /** What the checks and gates answer for a call; empty when it would reach its case. */
    static juce::String gates (DawComponent& w, const char* key, const char* args)
    {
        const auto id = idOf (key);
        return w.commandGateRefusal (id, juce::JSON::parse (args), dawcmd::specForId (id));
    }

    juce::var run (DawComponent& w, const char* key, const char* args = "{}")
    {
        return w.invokeCommand (idOf (key), juce::JSON::parse (args));
    }
};

TEST_F (AppCommandFrame, UnknownIdsAndTheRetiredLimiterCommand)
{
    auto w = openProject();
    crashreport::copyBounded (crashreport::g_breadcrumb, "(marker)");

    // A gap inside the table that no row holds besides the three named ones.
    int gap = 0;
    for (int id = 10752; id <= 11107 && gap == 0; ++id)
        if (dawcmd::specForId (id) == nullptr && id != 10820 && id != 10915 && id != 11056)
            gap = id;

    std::vector<int> unknown { 10751, 11108, 10820, 10915, 0, -5 };
    if (gap != 0)
        unknown.push_back (gap);

    for (int id : unknown)
    {
        const auto reply = w->invokeCommand (id, {});
        EXPECT_EQ (juce::JSON::toString (reply, true), "{\"ok\": false, \"error\": \"unknown command\"}") << id;
    }

    EXPECT_EQ (errorOf (w->invokeCommand (11056, {})),
               "master.limiter is gone - add a limiter to the master with device.add {track: \"master\", type: \"limiter\"}");
    EXPECT_STREQ (crashreport::g_breadcrumb, "(marker)") << "an id without a row leaves the breadcrumb";

    run (*w, "grid.toggle_snap");
    EXPECT_STREQ (crashreport::g_breadcrumb, "command: grid.toggle_snap");
}

TEST_F (AppCommandFrame, GatesRefuseInTheirOrder)
{
    auto w = openProject();
    auto& edit = *w->getEdit();
    auto* audio1 = te::getAudioTracks (edit)[0];
    auto* audio2 = te::getAudioTracks (edit)[1];

    auto rack = edit.getRackList().addNewRackType();
    rack->setName ("Drums");
    ASSERT_NE (audio2->pluginList.insertPlugin (te::RackInstance::create (*rack), 0), nullptr);

    const auto padKey = firstKeyStartingWith ("pad.");
    ASSERT_TRUE (padKey.isNotEmpty());

    const auto& playheadText = qtest::gatetexts::playhead;
    const auto& loopText = qtest::gatetexts::loop;
    const auto& renderText = qtest::gatetexts::render;
    const auto& timeText = qtest::gatetexts::timeEdit;
    const auto& exportText = qtest::gatetexts::exportPlays;

    struct State { bool take = false, deck = false, rendering = false, frozen1 = false, frozen2 = false, turn = false,
                   exporting = false; const char* focus = ""; };
    struct Case { State state; juce::String key; const char* args; juce::String error; bool status; };

    const std::vector<Case> cases {
        // Recording: the playhead and loop commands, after the generic checks.
        { { .take = true },                          "transport.seek", R"({"position_s":1})", playheadText, true },
        { { .take = true },                          "transport.seek", R"({"position_s":"x"})", "position_s must be a number, got \"x\"", false },
        { { .take = true },                          "arrange.loop_selection", "{}", loopText, true },
        { { .take = true },                          "arrange.playhead_left", "{}", playheadText, true },
        { { .take = true, .deck = true },            "arrange.playhead_left", "{}", "", false },
        { { .take = true, .deck = true },            "transport.seek", "{}", playheadText, true },
        { { .take = true, .rendering = true },       "transport.seek", "{}", playheadText, true },
        // A freeze render: only "View" commands pass.
        { { .rendering = true, .frozen1 = true },    "clip.move", R"({"track":"Audio 1"})", renderText, false },
        { { .rendering = true },                     "view.command_palette", "{}", "", false },
        // Frozen content, before the clip-index gate; names, racks and the focused track.
        { { .frozen1 = true },                       "clip.move", R"({"track":"Audio 1"})", "Audio 1 is frozen" + frozenTail, true },
        { { .frozen1 = true },                       "clip.copy", R"({"track":"Audio 1"})", "", false },
        { { .frozen1 = true },                       "clip.move", R"({"track":"Audio 2","clip":0})", "", false },
        { { .frozen2 = true },                       "device.set", R"({"track":"rack:Drums#2"})", "Audio 2 is frozen" + frozenTail, true },
        { { .frozen2 = true },                       "rack.rename", R"({"rack":"Drums"})", "Audio 2 is frozen" + frozenTail, true },
        { { .frozen2 = true, .focus = "Audio 2" },   padKey, "{}", "Audio 2 is frozen" + frozenTail, true },
        { { .frozen2 = true, .focus = "Audio 1" },   padKey, "{}", "", false },
        // Time edits with any frozen track; time.copy is never refused.
        { { .frozen1 = true },                       "time.cut", "{}", timeText + " - the freeze key on its header", true },
        { { .frozen1 = true, .turn = true },         "time.cut", "{}", timeText + " (track.freeze {track: \"Audio 1\", on: false})", true },
        { { .frozen1 = true },                       "time.copy", "{}", "", false },
        // An export: nothing may start playing.
        { { .exporting = true },                     "transport.play_pause", "{}", exportText, false },
        { { .exporting = true },                     "transport.stop", "{}", "", false },
        { { .take = true, .exporting = true },       "transport.seek", "{}", playheadText, true },
        { {},                                        "transport.play_pause", "{}", "", false },
    };

    for (auto& c : cases)
    {
        w->takeFlag = c.state.take;
        w->launcherShown = c.state.deck;
        ASSERT_NE (w->launcherPanel, nullptr);
        w->launcherPanel->keySelChannel = c.state.deck ? "Audio 1" : "";
        w->launcherPanel->keySelSlot = c.state.deck ? 0 : -1;
        // A render marks the session, as the window's render scope does.
        w->getSession().renderLabel() = c.state.rendering ? "a track freeze" : nullptr;
        w->focusedNode = c.state.focus;
        audio1->setFrozen (c.state.frozen1, te::FreezeType::individualFreeze);
        audio2->setFrozen (c.state.frozen2, te::FreezeType::individualFreeze);
        dawsession::agentTurnActiveFlag() = c.state.turn;
        std::unique_ptr<te::Edit::ScopedRenderStatus> exporting;
        if (c.state.exporting)
            exporting = std::make_unique<te::Edit::ScopedRenderStatus> (edit, false);

        w->statusText = "before";
        const auto error = gates (*w, c.key.toRawUTF8(), c.args);
        dawsession::agentTurnActiveFlag() = false;

        EXPECT_EQ (error, c.error) << c.key << " " << c.args;
        EXPECT_EQ (w->statusText, c.status ? c.error : juce::String ("before")) << c.key << " " << c.args;
    }
}

TEST_F (AppCommandFrame, EveryCommandIsASessionCaseOrAViewOperation)
{
    // Every command of the catalogue runs as the session's case, or, for the view's own keys,
    // as the window's view operation: none answers "is not available yet".
    const auto missing = dawwindow::idsWithoutCase();
    juce::StringArray keys;
    for (int id : missing)
        keys.add (dawcmd::keyForId (id));

    EXPECT_TRUE (missing.empty()) << keys.joinIntoString (", ");
    EXPECT_GT (dawcmd::specs().size(), 300u);
}

TEST_F (AppCommandFrame, ACommandThatChangedNothingDoesNotKeepTheEditChanged)
{
    auto w = openProject();

    // Opened just now, and opened long ago: refused commands change nothing, so the
    // keep-changed flag stays down.
    for (auto openedAt : { juce::Time::getMillisecondCounter(), juce::Time::getMillisecondCounter() - 5000u })
    {
        w->editOpenedAt = openedAt;
        w->keepEditChanged = false;
        w->keepChangedTicks = 7;

        for (auto* key : { "grid.toggle_snap", "clip.move" })
            run (*w, key, R"({"track":"Audio 1","path":"relative"})");
        run (*w, "time.cut", R"({"track":["x"]})");

        EXPECT_FALSE (w->keepEditChanged);
        EXPECT_EQ (w->keepChangedTicks, 7);
    }
}

TEST_F (AppCommandFrame, CheckedCallsShowFailuresInTheStatusLine)
{
    auto w = openProject();
    w->statusText = "before";
    qtest::StatusLines lines (*w);

    const auto reply = w->invokeChecked (10751, {});
    EXPECT_EQ (errorOf (reply), "unknown command") << "the reply comes back unchanged";
    EXPECT_EQ (w->statusText, "before") << "the status line is posted";
    EXPECT_TRUE (lines.waitFor ("unknown command")) << lines.all();

    // A gate refusal without a status line of its own is shown too.
    EXPECT_EQ (errorOf (w->invokeChecked (idOf ("clip.move"), juce::JSON::parse (R"({"track":"Audio 1"})"))),
               "clip.move needs clip: the clip's index on that track (tracks[].clips[] in the snapshot)");
    EXPECT_TRUE (lines.waitFor ([] (const juce::String& line) { return line.startsWith ("clip.move needs clip"); })) << lines.all();
}

TEST_F (AppCommandFrame, TheReferencesCardSaysWhetherTheMixWasMeasured)
{
    auto w = openProject();

    // The window's part of reference.listen's reply: its player's state, and whether the card's
    // match measured the mix (the reply itself: tests/core/CoreExportTests.cpp).
    struct Case { const char* match; bool measured; };
    const Case cases[] = {
        { R"({"ok": true, "lufs_delta_db": 4})", true },
        { R"({"ok": true, "lufs_i": -9, "lufs_delta_db": 4.25})", true },
        { R"({"ok": true, "name": "Ref"})", false },
        { R"({"ok": false, "lufs_delta_db": 2})", false },
    };

    ASSERT_NE (w->referenceCard, nullptr);
    w->referenceListening = true;
    w->referenceGainDb = -4.25;
    w->referenceFromS = 12.5;

    for (const auto& c : cases)
    {
        w->referenceCard->setMatch (juce::JSON::parse (c.match));
        const auto state = w->referenceListen();
        EXPECT_EQ (state.measured, c.measured) << c.match;
        EXPECT_TRUE (state.listening);
        EXPECT_DOUBLE_EQ (state.gainDb, -4.25);
        EXPECT_DOUBLE_EQ (state.fromS, 12.5);
    }
}

TEST_F (AppCommandFrame, SoundRendersFinishOnlyInTheWindowThatAskedForThem)
{
    // (The kind a sound's text names: tests/core/CoreSoundTicketsTests.cpp.)
    auto w = openProject();

    const auto rendered = home().getChildFile ("renders").getChildFile ("Bass C3.wav");
    ASSERT_TRUE (rendered.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (rendered, qtest::audio::sine (130.8, 0.5f, 1.5, 44100.0), 44100.0, 24));
    const auto one = juce::JSON::parse ("{\"ok\": true, \"rendered\": 1, \"sounds\": [{\"name\": \"Bass C3\", \"length_s\": 1.5, \"file\": "
                                        + juce::JSON::toString (rendered.getFullPathName()) + "}]}");

    // A user's own render: its ticket leaves the tables, the status says so, and it plays.
    w->soundJobs[4] = 11;
    w->soundRequests[90] = 4;
    w->soundRequests[91] = 5;
    w->soundRenderCompletion (4, true) (one);
    EXPECT_EQ (w->soundJobs.count (4), 0u);
    EXPECT_EQ (w->soundRequests.size(), 1u);
    EXPECT_EQ (w->statusText, "rendered Bass C3 (1.50 s)");
    ASSERT_NE (w->browser, nullptr);
    // It plays, or renders first when its length reads as a loop at another tempo.
    EXPECT_TRUE (w->browser->auditioningFile() == rendered || w->browser->auditionPending (rendered));
    EXPECT_EQ (w->playRenderedSound (rendered.getFullPathName()), "") << "a second play stops it";
    EXPECT_EQ (w->browser->auditioningFile(), juce::File());
    EXPECT_EQ (w->playRenderedSound ("gone.wav"), "that render is no longer kept - render the sound again");

    // An agent request waiting for the render gets the reply, and the status stays.
    juce::var answered;
    w->soundWaiters[5] = [&answered] (const juce::var& reply) { answered = reply; };
    w->soundRenderCompletion (5, false) (juce::JSON::parse (R"({"ok": true, "rendered": 2})"));
    EXPECT_EQ ((int) answered["rendered"], 2);
    EXPECT_TRUE (w->soundWaiters.empty());
    EXPECT_TRUE (w->soundRequests.empty());
    EXPECT_EQ (w->statusText, "rendered Bass C3 (1.50 s)");

    w->soundRenderCompletion (6, true) (juce::JSON::parse (R"({"ok": true, "rendered": 2, "sounds": []})"));
    EXPECT_EQ (w->statusText, "rendered 2 sounds");
    w->soundRenderCompletion (7, false) (juce::JSON::parse (R"({"ok": false})"));
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, u8 ("\xe2\x9a\xa0 the sound did not render")));

    // A window closed before the factory finished hears nothing of it.
    auto other = std::make_unique<DawComponent> (folderInHome ("Other"));
    const auto late = other->soundRenderCompletion (8, true);
    other.reset();
    late (one);
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, u8 ("\xe2\x9a\xa0 the sound did not render")));
}
