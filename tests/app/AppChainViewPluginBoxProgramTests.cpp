// The plug-in boxes in the session window's dock, with the window's hosted plug-in list and
// box callbacks: a MIDI track with the stock drum kit, a MIDI track with the sampler and the
// arpeggiator, and an audio track with the test effect and a rack of two chains. Focusing each
// shows its boxes in the strip's order; a pad's "Clear pad" and the test effect's power switch
// run their commands and the boxes show the result. In the built program, each track's dock
// is saved as a picture for a person to look at.
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/chainview/PluginBox.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include "engine/plugins/ExternalPlugin.h"

#include <csignal>

namespace chainview_plugin_box_program_test
{
    namespace te = tracktion::engine;
    using PluginBox = DeviceChainView::PluginBox;

    /** Fills the window's edit with the three tracks: "Kit" (the stock drum kit), "Lead" (the
        sampler playing a sample, after the arpeggiator) and "Bass" (the test effect, then a
        rack of two chains). */
    void buildTracks (DawComponent& w, const juce::File& sample, std::function<juce::var (const char*, const juce::String&)> run)
    {
        auto& e = *w.getEdit();
        auto* bass = w.trackById ("Bass");
        ASSERT_NE (bass, nullptr);
        dawsession::appendNamedTrack (e, "Kit", "midi");
        dawsession::appendNamedTrack (e, "Lead", "midi");
        ASSERT_NE (plugin_guard_tests::hostTestPlugin (e, *bass, "QTestGain"), nullptr);

        for (auto [key, args] : std::initializer_list<std::pair<const char*, juce::String>> {
                 { "track.set_instrument", R"({"track":"Kit","instrument":"drums","kit":"gm"})" },
                 { "instrument.load_sample", R"({"track":"Lead","path":")" + sample.getFullPathName() + "\"}" },
                 { "track.set_arp", R"({"track":"Lead","on":true})" },
                 { "rack.create", R"({"track":"Bass","name":"Bus Rack","plugins":["QTestGain","QTestGain"],"parallel":true})" } })
        {
            const auto reply = run (key, args);
            ASSERT_TRUE ((bool) reply["ok"]) << key << ": " << juce::JSON::toString (reply);
        }
    }

    class AppChainViewPluginBoxProgram : public hosted_plugins_window::HostedPluginsWindowTest
    {
    protected:
        std::vector<juce::String> sent;

        void SetUp() override
        {
            HostedPluginsWindowTest::SetUp();
            const auto sample = home().getChildFile ("lead.wav");
            ASSERT_TRUE (qtest::audio::write (sample, qtest::audio::sine (330.0, 0.5f, 1.0, 48000.0, 2), 48000.0, 24));
            buildTracks (*w, sample, [this] (const char* key, const juce::String& args) { return run (key, args); });
            w->setSize (1800, 1000);
            w->buildTrackUI();
            w->onCommandSeen = [this] (const juce::String& key, const juce::var&) { sent.push_back (key); };
        }

        DeviceChainView& dock()
        {
            EXPECT_NE (w->deviceView, nullptr);
            return *w->deviceView;
        }

        /** Focuses the track and lets the dock rebuild its strip for it. */
        void focus (const juce::String& track)
        {
            w->focusNode (track);
            dock().scheduleRebuild();
            qtest::pumpUntil ([&] { return dock().nodeId == track && ! dock().pluginBoxes.isEmpty(); }, 5000);
            dock().syncFromChain();
        }

        PluginBox* boxNamed (const juce::String& kind, const juce::String& name = {})
        {
            for (auto* b : dock().pluginBoxes)
                if (b->kind == kind && (name.isEmpty() || b->name == name))
                    return b;
            return nullptr;
        }

        /** The strip's boxes from left to right, as "kind:name" (chain devices as "device:type"). */
        juce::StringArray stripOrder()
        {
            std::vector<std::pair<int, juce::String>> at;
            for (auto* b : dock().pluginBoxes)
                at.push_back ({ b->getX(), (b->isInstrumentSlot() ? juce::String ("instrument") : b->kind) + ":" + b->name });
            for (auto* d : dock().deviceBoxes)
                at.push_back ({ d->getX(), "device:" + d->type });
            std::sort (at.begin(), at.end());
            juce::StringArray out;
            for (auto& [x, text] : at)
                out.add (text);
            return out;
        }
    };
}

using namespace chainview_plugin_box_program_test;

TEST_F (AppChainViewPluginBoxProgram, FocusedTracksShowTheirBoxesAndRunTheirCommands)
{
    // The arpeggiator leads, then the instrument; hosted effects come after the chain devices.
    focus ("Lead");
    auto order = stripOrder();
    ASSERT_GE (order.size(), 2) << order.joinIntoString (", ");
    EXPECT_TRUE (order[0].startsWith ("arp:")) << order.joinIntoString (", ");
    EXPECT_TRUE (order[1].startsWith ("instrument:")) << order.joinIntoString (", ");

    focus ("Bass");
    order = stripOrder();
    const int effect = order.indexOf ("external:QTestGain"), rack = order.indexOf ("rack:Bus Rack");
    ASSERT_GE (effect, 0) << order.joinIntoString (", ");
    ASSERT_GT (rack, effect) << order.joinIntoString (", ");
    for (int i = 0; i < order.size(); ++i)
        if (order[i].startsWith ("device:"))
            EXPECT_LT (i, effect) << order.joinIntoString (", ");

    // The test effect switched off through its box: the command, then the box bypassed.
    auto* gain = boxNamed ("external", "QTestGain");
    ASSERT_NE (gain, nullptr);
    gain->powerButton.setToggleState (false, juce::dontSendNotification);
    gain->powerButton.onClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return std::find (sent.begin(), sent.end(), "plugin.enable") != sent.end(); }, 5000));
    dock().syncFromChain();
    gain = boxNamed ("external", "QTestGain");
    ASSERT_NE (gain, nullptr);
    EXPECT_FALSE (gain->enabled);
    EXPECT_FALSE (gain->headerLit());

    // A pad of the stock kit cleared through its menu: one pad less after the rebuild.
    focus ("Kit");
    auto* kit = boxNamed ("instrument");
    ASSERT_NE (kit, nullptr);
    ASSERT_TRUE (kit->hasDrumKit);
    const int pads = kit->drumPads.size();
    ASSERT_GT (pads, 0);
    const int note = (int) kit->drumPads.getFirst()["note"];
    sent.clear();
    kit->padMenuChosen (note, 3);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return std::find (sent.begin(), sent.end(), "sampler.remove_sound") != sent.end(); }, 5000));
    dock().syncFromChain();
    kit = boxNamed ("instrument");
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->drumPads.size(), pads - 1);
}

namespace chainview_plugin_box_program_test
{
    class AppChainViewPluginBoxProgramShots : public qtest::DisplayHomeTest {};
}

TEST_F (AppChainViewPluginBoxProgramShots, ScreenshotsOfEachTracksDock)
{
    const auto project = folderInHome ("Boxes");
    {
        auto w = plugin_guard_tests::openWindow (project);
        auto& e = *w->getEdit();
        auto& bass = plugin_guard_tests::trackOf (e, 0, "Bass");
        w->registerTrackNode (&bass);
        auto& known = w->getEngine().getPluginManager().knownPluginList;
        for (auto* name : { "QTestGain", "QTestSynth" })
            if (auto d = hosted_test::describeTestPlugin (w->getEngine(), name))
                known.addType (*d);
        const auto sample = home().getChildFile ("lead.wav");
        ASSERT_TRUE (qtest::audio::write (sample, qtest::audio::sine (330.0, 0.5f, 1.0, 48000.0, 2), 48000.0, 24));
        buildTracks (*w, sample, [&w] (const char* key, const juce::String& args)
                     { return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args)); });
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (w->saveSession());
    }

    const juce::StringArray tracks { "Kit", "Lead", "Bass" };
    juce::String steps;
    for (int i = 0; i < tracks.size(); ++i)
        steps << (i > 0 ? "," : "") << R"({"daw_request":"track.select","args":{"track":")" << tracks[i] << R"("}},)"
              << R"({"wait_file":")" << home().getChildFile ("shot-" + tracks[i]).getFullPathName() << R"("})";

    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[)" + steps + "]}}}"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    const auto window = qtest::x11::waitForWindow (project.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    for (int i = 0; i < tracks.size(); ++i)
    {
        ASSERT_TRUE (qtest::sleepUntil ([&]
        {
            const auto lines = qtest::standInReceived (record);
            return qtest::standInReplyLine (lines, i + 1) >= 0;
        }, 60000)) << tracks[i] << "\n" << app.outputSoFar();

        // The dock settles below the arrangement before the picture.
        qtest::sleepUntil ([&]
        {
            const auto shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
            return shot.isValid() && qtest::x11::holdsMoreThanOneColour (shot, shot.getBounds().withTrimmedTop (shot.getHeight() / 2));
        }, 10000);
        const auto file = qtest::buildDir().getChildFile ("screenshots").getChildFile ("chain-view-program-" + tracks[i].toLowerCase() + ".png");
        EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, file, display->getName()));
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        ASSERT_TRUE (home().getChildFile ("shot-" + tracks[i]).create());
    }

    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
