// The callbacks only the dock's chain view gets: the commands they send for the focused
// track (racks, pads, side-chains, the arpeggiator, removals, trust), a failed ungroup, the
// sampler's and arpeggiator's knobs with and without their command, the answers about
// programs, side-chains and rack names, nothing without an edit, the zoom panel after an
// added device, and posted handlers once the window is gone.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/snapshot/SnapshotHosted.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/app/AppPluginGuardSupport.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

namespace dock_callbacks_test
{
    namespace te = tracktion::engine;
    using View = DeviceChainView;

    // Opens a real window but catches its commands: a test calls a callback of the dock's view,
    // lets posted work run and then compares the command text. Tests that need a command's real
    // effect take the catching hooks off again.
    class AppDockCallbacks : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        /** Every command asked for, as "key {args}"; none of them runs. */
        juce::StringArray asked;
        /** The reply every command answers. */
        juce::var reply;
        /** Where the rack made on "Vox" stands in its plug-in list, and its name. */
        int rackIndex = -1;
        juce::String rackName;

        // This is not part of SetUp() because one test opens a new window for every callback it
        // tries. The rack must be made before the hooks below are set, since from then on commands
        // are answered without being run.
        void open()
        {
            // The bus, the null sink and the return are here so that the side-chain test has
            // tracks that must be left out of the list of sources.
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox", "Bass", "bus:Drums", "Kick", "sink:null", "return:A" });
            auto& edit = *w->getEdit();

            // A rack on "Vox" (made by the real command) and the stock kit on "Kick".
            const auto made = w->invokeCommand (dawcmd::idForKey ("rack.create"), juce::JSON::parse (R"({"track": "Vox", "plugins": []})"));
            ASSERT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);

            auto& vox = *w->trackById ("Vox");

            for (int i = 0; i < vox.pluginList.size(); ++i)
                if (auto* instance = dynamic_cast<te::RackInstance*> (vox.pluginList[i]))
                {
                    rackIndex = i;
                    // rack.create was given no name, so the name the rack received is read back
                    // here; the expected command texts are built from it.
                    rackName = instance->getRackType()->getName();
                }

            ASSERT_GE (rackIndex, 0);
            ASSERT_TRUE (rackName.isNotEmpty());
            ASSERT_NE (dawsession::setTrackInstrument (edit, *w->trackById ("Kick"), "drums", true), nullptr);
            // padAndFreeNote() takes the first pad of this kit, so a kit without pads has to stop
            // the test here.
            ASSERT_FALSE (dawsession::drumPads (*w->trackById ("Kick")).isEmpty());

            reply = juce::JSON::parse (R"({"ok": true})");
            w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
            {
                // Written on one line with properties in the order they were added, so a test can
                // compare the whole command as text.
                asked.add (key + " " + juce::JSON::toString (args, true));
            };
            // Returning a value answers the command in place of running it. The reply is read at
            // the moment of the call, so a test can change it between two gestures.
            w->onCommandAnswer = [this] (const juce::String&, const juce::var&) -> std::optional<juce::var> { return reply; };
            w->focusedNode = "Vox";
        }

        // The reference is good only while the window lives. After w.reset() or another open() it
        // has to be fetched again.
        View& dock()   { return *w->deviceView; }

        /** Lets every handler posted so far run: the marker posted after them runs last. */
        static void drainPosted()
        {
            // The flag is shared with the posted lambda: if the wait timed out, the lambda could
            // still run after this function had returned.
            auto ran = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([ran] { *ran = true; });
            ASSERT_TRUE (qtest::pumpUntil ([ran] { return *ran; }, 5000));
        }

        /** A note the kit on "Kick" has a pad on, and one it has none on. */
        std::pair<int, int> padAndFreeNote()
        {
            const auto pads = dawsession::drumPads (*w->trackById ("Kick"));
            juce::Array<int> notes;

            for (const auto& pad : pads)
                notes.add ((int) pad["note"]);

            // Searches down from the highest MIDI note for one without a pad. With pads on 127 and
            // 126 it would stop at 125.
            int free = 127;

            while (notes.contains (free))
                --free;

            return { notes.getFirst(), free };
        }

        void TearDown() override
        {
            // The window goes before the base class cleans up, as its session lives in the test's
            // temporary home folder.
            w.reset();
            qtest::TempHomeTest::TearDown();
        }
    };
}

using dock_callbacks_test::AppDockCallbacks;
using dock_callbacks_test::View;
namespace te = tracktion::engine;

TEST_F (AppDockCallbacks, TheDockAloneGetsThem)
{
    open();
    // The zoom panel is a view of the same class, so a callback wired for both views by mistake
    // can only be found by comparing the two.
    w->openDeviceZoom ("comp", 0, {});
    auto* zoom = dynamic_cast<View*> (w->dockOverlay.get());
    ASSERT_NE (zoom, nullptr);

    // One list of names serves both views, so a callback can't be checked on the dock and
    // forgotten on the zoom panel. A new dock-only callback has to be added here.
    const auto members = [] (const View& v) -> std::vector<std::pair<const char*, bool>>
    {
        return {
            { "onOpenZoom", (bool) v.onOpenZoom }, { "onDeviceAdded", (bool) v.onDeviceAdded },
            { "onOpenPluginEditor", (bool) v.onOpenPluginEditor }, { "onRackCommand", (bool) v.onRackCommand },
            { "onArmRackMacro", (bool) v.onArmRackMacro }, { "onDropRack", (bool) v.onDropRack },
            { "onOpenRackDevice", (bool) v.onOpenRackDevice }, { "onOpenRackPlugin", (bool) v.onOpenRackPlugin },
            { "pluginPreview", (bool) v.pluginPreview }, { "onRequestPreview", (bool) v.onRequestPreview },
            { "onRefreshPreview", (bool) v.onRefreshPreview }, { "onSamplerParam", (bool) v.onSamplerParam },
            { "onArpParam", (bool) v.onArpParam }, { "onLoadInstrumentSample", (bool) v.onLoadInstrumentSample },
            { "onChooseSample", (bool) v.onChooseSample }, { "onPadSample", (bool) v.onPadSample },
            { "onRemovePad", (bool) v.onRemovePad }, { "onAuditionNote", (bool) v.onAuditionNote },
            { "onAddArp", (bool) v.onAddArp }, { "onRemovePlugin", (bool) v.onRemovePlugin },
            { "onWrapInRack", (bool) v.onWrapInRack }, { "onUngroupRack", (bool) v.onUngroupRack },
            { "onTrustPlugin", (bool) v.onTrustPlugin }, { "onQuarantinePlugin", (bool) v.onQuarantinePlugin },
            { "pluginPrograms", (bool) v.pluginPrograms }, { "onSetPluginProgram", (bool) v.onSetPluginProgram },
            { "pluginSidechain", (bool) v.pluginSidechain }, { "onSetPluginSidechain", (bool) v.onSetPluginSidechain },
        };
    };

    for (const auto& [name, set] : members (dock()))
        EXPECT_TRUE (set) << name << " on the dock";

    for (const auto& [name, set] : members (*zoom))
        EXPECT_FALSE (set) << name << " on the zoom view";
}

TEST_F (AppDockCallbacks, EachGestureSendsItsCommandForTheFocusedTrack)
{
    open();
    // Both notes come from the kit itself, so the pad cases don't depend on which notes the stock
    // kit happens to use.
    const auto [padNote, freeNote] = padAndFreeNote();
    const auto noteText = [] (int n) { return juce::String (n); };

    // The expected text is everything that was sent, joined with "|". Empty text therefore means
    // nothing was sent, and a command sent twice fails as well.
    struct Case { juce::String focus; std::function<void (View&)> act; juce::String expected; };
    // The rack is added after the caller's own arguments, so it stands last in the expected text.
    // JSON objects keep the order in which their properties were set.
    const Case cases[] = {
        // A rack surface's command: the caller's rack kept, the slot's rack filled in, a key
        // not in the catalogue sends nothing, an index without a rack fills in nothing.
        { "Vox", [&] (View& v) { v.onRackCommand (rackIndex, "rack.macro_set", juce::JSON::parse (R"({"macro": 0, "value": 0.5})")); },
          R"(rack.macro_set {"macro": 0, "value": 0.5, "rack": ")" + rackName + "\"}" },
        { "Vox", [&] (View& v) { v.onRackCommand (rackIndex, "rack.macro_set", juce::JSON::parse (R"({"rack": "Other", "macro": 1})")); },
          R"(rack.macro_set {"rack": "Other", "macro": 1})" },
        { "Vox", [&] (View& v) { v.onRackCommand (rackIndex, "rack.no_such_verb", juce::JSON::parse (R"({"macro": 1})")); }, "" },
        { "Vox", [&] (View& v) { v.onRackCommand (rackIndex + 40, "rack.rename", juce::JSON::parse (R"({"name": "B"})")); },
          R"(rack.rename {"name": "B", "rack": ""})" },
        { "Vox", [&] (View& v) { v.onUngroupRack (rackIndex); }, R"(rack.ungroup {"rack": ")" + rackName + "\"}" },
        { "Vox", [] (View& v) { v.onDropRack ("Bus Glue"); }, R"(rack.preset_load {"track": "Vox", "name": "Bus Glue"})" },
        { "Vox", [] (View& v) { v.onDropRack (""); }, R"(rack.create {"track": "Vox", "plugins": []})" },
        // Pads: a note with a pad gets its sound replaced, a free note a new pad.
        { "Kick", [&] (View& v) { v.onPadSample (padNote, "/s/clap.wav"); },
          R"(sampler.replace_sound {"track": "Kick", "note": )" + noteText (padNote) + R"(, "path": "/s/clap.wav"})" },
        { "Kick", [&] (View& v) { v.onPadSample (freeNote, "/s/clap.wav"); },
          R"(sampler.add_sound {"track": "Kick", "note": )" + noteText (freeNote) + R"(, "path": "/s/clap.wav"})" },
        { "Kick", [&] (View& v) { v.onRemovePad (padNote); }, R"(sampler.remove_sound {"track": "Kick", "note": )" + noteText (padNote) + "}" },
        { "Kick", [] (View& v) { v.onAuditionNote (38); }, R"(note.audition {"track": "Kick", "note": 38})" },
        { "Nobody", [] (View& v) { v.onAuditionNote (38); }, "" },
        // Side-chains: an empty source takes the key off.
        { "Vox", [] (View& v) { v.onSetPluginSidechain (1, ""); }, R"(plugin.set_sidechain {"track": "Vox", "plugin": 1, "source": "none"})" },
        { "Vox", [] (View& v) { v.onSetPluginSidechain (1, "Bass"); }, R"(plugin.set_sidechain {"track": "Vox", "plugin": 1, "source": "Bass"})" },
        { "Vox", [] (View& v) { v.onSetPluginProgram (2, 3); }, R"(plugin.set_program {"track": "Vox", "plugin": 2, "program": 3})" },
        // The arpeggiator is the one MIDI device the dock adds.
        { "Vox", [] (View& v) { v.onAddArp ("arp"); }, R"(track.set_arp {"track": "Vox", "on": true})" },
        { "Vox", [] (View& v) { v.onAddArp ("chord"); }, "" },
        { "Vox", [] (View& v) { v.onRemovePlugin (2, "QTestGain"); }, R"(plugin.remove {"track": "Vox", "plugin": 2, "name": "QTestGain"})" },
        { "Vox", [] (View& v) { v.onRemovePlugin (2, ""); }, R"(plugin.remove {"track": "Vox", "plugin": 2})" },
        { "Vox", [] (View& v) { v.onWrapInRack (true); }, R"(rack.wrap {"track": "Vox", "parallel": true})" },
        { "Vox", [] (View& v) { v.onTrustPlugin ("QTestGain"); }, R"(plugin.trust {"name": "QTestGain"})" },
        { "Vox", [] (View& v) { v.onQuarantinePlugin ("QTestGain"); }, R"(plugin.quarantine {"name": "QTestGain"})" },
        // Nothing focused: the commands that name the focused track send nothing.
        { "", [] (View& v) { v.onRemovePlugin (2, "QTestGain"); }, "" },
        { "", [] (View& v) { v.onWrapInRack (false); }, "" },
        { "", [] (View& v) { v.onSetPluginSidechain (1, ""); }, "" },
        { "", [] (View& v) { v.onSetPluginProgram (1, 1); }, "" },
        { "", [] (View& v) { v.onPadSample (36, "/s/clap.wav"); }, "" },
    };

    for (const auto& c : cases)
    {
        asked.clear();
        w->focusedNode = c.focus;
        c.act (dock());
        // Many of these callbacks post their command, so the list is complete only after the queue
        // has run. It also keeps a late command out of the next case.
        drainPosted();
        EXPECT_EQ (asked.joinIntoString ("|"), c.expected) << c.focus << ": " << c.expected;
    }

    // The focus is taken when a pad gesture is made, not when its command goes.
    asked.clear();
    w->focusedNode = "Kick";
    dock().onPadSample (freeNote, "/s/tom.wav");
    // The focus moves to another track between the gesture and the posted command. A handler that
    // read the focus when it ran would send the sample to Vox.
    w->focusedNode = "Vox";
    drainPosted();
    // Indexing an empty StringArray gives an empty string, so a command that was not sent fails
    // this check without a bad read.
    EXPECT_TRUE (asked[0].startsWith (R"(sampler.add_sound {"track": "Kick")")) << asked.joinIntoString ("|");

    // The caller's argument object stays as the view made it.
    const auto args = juce::JSON::parse (R"({"macro": 2})");
    // A juce::var shares its object instead of copying it. Writing the rack into the argument
    // would change the view's own object, so the handler has to fill in a copy.
    dock().onRackCommand (rackIndex, "rack.macro_set", args);
    drainPosted();
    EXPECT_FALSE (args.hasProperty ("rack"));
}

TEST_F (AppDockCallbacks, AFailedUngroupSaysWhy)
{
    open();

    // A missing error and an empty one both fall back to the general text. The last row is a
    // success and must leave the status line as it was.
    struct Case { const char* reply; const char* status; };
    const Case cases[] = {
        { R"({"ok": false, "error": "that rack is frozen"})", "that rack is frozen" },
        { R"({"ok": false})", "could not ungroup" },
        { R"({"ok": false, "error": ""})", "could not ungroup" },
        { R"({"ok": true})", "idle" },
    };

    for (const auto& c : cases)
    {
        reply = juce::JSON::parse (c.reply);
        // A known text is set first, so a message left by the row before can't pass for this
        // one's.
        w->sayStatus ("idle");
        dock().onUngroupRack (rackIndex);
        drainPosted();
        EXPECT_EQ (w->statusText, c.status) << c.reply;
    }
}

TEST_F (AppDockCallbacks, TheArpeggiatorRemovalsAndTrustRebuildTheDock)
{
    open();

    // The commands are only answered, not run, so the chain doesn't change. A rebuild can
    // therefore come only from the callback itself and not from a change in the track.
    struct Case { const char* name; std::function<void (View&)> act; bool rebuilds; };
    const Case cases[] = {
        { "arpeggiator", [] (View& v) { v.onAddArp ("arp"); }, true },
        { "another MIDI device", [] (View& v) { v.onAddArp ("chord"); }, false },
        { "removal", [] (View& v) { v.onRemovePlugin (1, ""); }, true },
        { "trust", [] (View& v) { v.onTrustPlugin ("X"); }, true },
        { "quarantine", [] (View& v) { v.onQuarantinePlugin ("X"); }, true },
        { "wrap", [] (View& v) { v.onWrapInRack (false); }, true },
    };

    for (const auto& c : cases)
    {
        // Drained twice, because a handler that runs in the first drain may post another. A
        // rebuild left over from the previous case would otherwise be counted for this one.
        drainPosted();
        drainPosted();
        const int before = dock().rebuilds;
        c.act (dock());

        if (c.rebuilds)
        {
            // The rebuild comes on a later message, so the test waits until the counter passes its
            // old value. How many rebuilds happen is left open.
            EXPECT_TRUE (qtest::pumpUntil ([&] { return dock().rebuilds > before; }, 5000)) << c.name;
        }
        else
        {
            // That nothing happens can't be waited for, so the queue is emptied twice, as before
            // the gesture, and the counter must not have moved.
            drainPosted();
            drainPosted();
            EXPECT_EQ (dock().rebuilds, before) << c.name;
        }
    }
}

TEST_F (AppDockCallbacks, TheSamplersAndArpeggiatorsKnobsFollowTheDragAndSendTheirCommandOnRelease)
{
    open();
    auto& edit = *w->getEdit();
    auto& vox = *w->trackById ("Vox");
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::setTrackInstrument (edit, vox, "sampler", false));
    ASSERT_NE (sampler, nullptr);

    // The arpeggiator is really switched on.
    w->onCommandAnswer = nullptr;
    // With the answering hook off, the command really runs and puts an arpeggiator on the track.
    // Answering it would leave nothing for the knob below to turn.
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("track.set_arp"), juce::JSON::parse (R"({"track": "Vox", "on": true})"))["ok"]);
    auto* arp = vox.pluginList.findFirstPluginOfType<te::ArpPlugin>();
    ASSERT_NE (arp, nullptr);
    w->onCommandAnswer = [] (const juce::String&, const juce::var&) -> std::optional<juce::var> { return juce::JSON::parse (R"({"ok": true})"); };

    auto& undo = edit.getUndoManager();
    // Setting up the instrument and the arpeggiator may have left undo steps. They are cleared so
    // that canUndo() below speaks only for the knob.
    undo.clearUndoHistory();
    // The hook that lists commands stayed on while track.set_arp ran, so its entry is taken out
    // again.
    asked.clear();

    // While dragging: the plug-in follows, with no command and nothing to undo.
    dock().onSamplerParam ("gain_db", -6.0, false);
    // The last argument says whether the knob was let go. While it is false the value goes
    // straight to the plug-in, so a long drag makes neither a stream of commands nor a pile of
    // undo steps.
    EXPECT_NEAR ((double) sampler->getSamplerVar()["gain_db"], -6.0, 1e-6) << juce::JSON::toString (sampler->getSamplerVar());
    EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString ("|");
    EXPECT_FALSE (undo.canUndo()) << undo.getUndoDescription();

    dock().onArpParam ("gate", 0.5, false);
    EXPECT_NEAR ((double) arp->getArpVar()["gate"], 0.5, 1e-6) << juce::JSON::toString (arp->getArpVar());
    EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString ("|");

    // Let go: one command each.
    dock().onSamplerParam ("gain_db", -7.5, true);
    dock().onArpParam ("gate", 0.25, true);
    // One command for each release, carrying the final value. The values -7.5 and 0.25 have exact
    // binary forms, so their printed text can be compared safely.
    EXPECT_EQ (asked.joinIntoString ("|"), R"(sampler.set {"track": "Vox", "param": "gain_db", "value": -7.5}|track.set_arp {"track": "Vox", "gate": 0.25})");

    // A track without a sampler or an arpeggiator sends nothing.
    asked.clear();
    // Bass has neither plug-in, so even a release must send nothing: the handler has to look at
    // the focused track and not only at whether the knob was let go.
    w->focusedNode = "Bass";
    dock().onSamplerParam ("gain_db", -3.0, true);
    dock().onArpParam ("gate", 0.3, true);
    EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString ("|");

    // The arpeggiator's editor opens for the focused track's plug-in at that index.
    w->focusedNode = "Vox";
    const auto before = w->editorWindows.size();
    // The index is a place in the track's whole plug-in list, not a count of arpeggiators, so it
    // is looked up there.
    dock().onOpenPluginEditor (vox.pluginList.indexOf (arp));
    ASSERT_EQ (w->editorWindows.size(), before + 1);
    ASSERT_NE (w->editorWindows.back()->window, nullptr);
    EXPECT_EQ (w->editorWindows.back()->window->getName(), juce::String::fromUTF8 ("ARPEGGIATOR \xc2\xb7 MIDI FX"));
    // An index past the end of the list finds no plug-in, and no window may be added for it.
    dock().onOpenPluginEditor (vox.pluginList.size() + 3);
    EXPECT_EQ (w->editorWindows.size(), before + 1);
}

TEST_F (AppDockCallbacks, SamplesAndKnobsWaitForAnEdit)
{
    open();
    auto& vox = *w->trackById ("Vox");
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::setTrackInstrument (*w->getEdit(), vox, "sampler", false));
    ASSERT_NE (sampler, nullptr);
    int choosers = 0;
    // Takes the place of the file dialog and only counts the requests. It never calls back with a
    // file, so choosing a sample sends no command in this test.
    w->chooserSeam = [&choosers] (const DawComponent::FileChooserRequest&, std::function<void (const juce::File&)>) { ++choosers; };
    // The value before the calls. Two of them try to set -9 dB, which would show as a difference
    // at the end.
    const double gain = (double) sampler->getSamplerVar()["gain_db"];

    const std::function<void (View&)> calls[] = {
        [] (View& v) { v.onSamplerParam ("gain_db", -9.0, false); },
        [] (View& v) { v.onSamplerParam ("gain_db", -9.0, true); },
        [] (View& v) { v.onArpParam ("gate", 0.5, true); },
        [] (View& v) { v.onLoadInstrumentSample ("/s/pad.wav"); },
        [] (View& v) { v.onChooseSample(); },
        [] (View& v) { v.onPadSample (36, "/s/pad.wav"); },
    };

    // Without the edit nothing is asked, chosen or changed.
    auto held = w->exchangeEditForTest (nullptr);

    // The edit is held by the test and not destroyed, so the sampler pointer stays good and its
    // gain can be read afterwards.
    for (const auto& call : calls)
        call (dock());

    // The posted handlers have to run while the edit is still away. Putting it back first would
    // let them find it and send their commands.
    drainPosted();
    w->exchangeEditForTest (std::move (held));
    EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString ("|");
    EXPECT_EQ (choosers, 0);
    EXPECT_NEAR ((double) sampler->getSamplerVar()["gain_db"], gain, 1e-9);

    // With it, the sample commands and the chooser go to the focused track.
    dock().onLoadInstrumentSample ("/s/pad.wav");
    dock().onChooseSample();
    // Loading names a path and sends its command. Choosing only opens the dialog, so the second
    // call shows in the count and not in this text.
    EXPECT_EQ (asked.joinIntoString ("|"), R"(instrument.load_sample {"track": "Vox", "path": "/s/pad.wav"})");
    EXPECT_EQ (choosers, 1);
}

TEST_F (AppDockCallbacks, ProgramsSideChainsAndRackNamesAnswerForTheSlot)
{
    open();
    auto& vox = *w->trackById ("Vox");
    auto* gain = plugin_guard_tests::hostTestPlugin (*w->getEdit(), vox, "QTestGain");
    ASSERT_NE (gain, nullptr);
    // Indexes below are places in Vox's plug-in list, which holds racks, built-in devices and
    // hosted plug-ins together.
    const int hosted = vox.pluginList.indexOf (gain);
    int rack = -1;

    // The rack is looked up again, because adding the hosted plug-in may have moved it from the
    // place open() noted.
    for (int i = 0; i < vox.pluginList.size(); ++i)
        if (dynamic_cast<te::RackInstance*> (vox.pluginList[i]) != nullptr)
            rack = i;

    ASSERT_GE (rack, 0);

    // The answers for an unsuitable slot have the same fields as real ones, only empty, so the
    // view can read them without first testing whether a plug-in is there.
    const auto noPrograms = R"({"programs": [], "current": -1})";
    const auto noSidechain = R"({"can": false, "current": "", "sources": []})";

    // Slots that hold no hosted plug-in, or no rack.
    for (int index : { -1, vox.pluginList.size(), vox.pluginList.size() + 5, rack })
    {
        EXPECT_EQ (juce::JSON::toString (dock().pluginPrograms (index), true), noPrograms) << index;
        EXPECT_EQ (juce::JSON::toString (dock().pluginSidechain (index), true), noSidechain) << index;
    }

    // The mirror of the loop above: here the slot with the hosted plug-in is the one in range that
    // must not give a name.
    for (int index : { -1, hosted, vox.pluginList.size() })
        EXPECT_EQ (w->rackNameAt (index), "") << index;

    EXPECT_EQ (w->rackNameAt (rack), rackName);

    // The hosted plug-in: its programs, and the tracks that may key it (no bus, return or
    // null sink, and not its own).
    auto programs = dock().pluginPrograms (hosted);
    juce::StringArray expected;

    // The expected names come from the same 128-program limit. A callback that listed more or
    // fewer, or in another order, would differ.
    for (const auto& name : dawsession::hostedPrograms (*gain, 128))
        expected.add (name);

    juce::StringArray listed;

    for (const auto& name : *programs["programs"].getArray())
        listed.add (name.toString());

    EXPECT_EQ (listed, expected);
    EXPECT_EQ ((int) programs["current"], gain->getCurrentProgram());

    auto side = dock().pluginSidechain (hosted);
    EXPECT_EQ ((bool) side["can"], gain->canSidechain());
    EXPECT_EQ (side["current"].toString(), "");
    // Of the six tracks, Vox is the plug-in's own, and the bus, the null sink and the return are
    // left out. That leaves these two, in track order.
    EXPECT_EQ (juce::JSON::toString (side["sources"], true), R"(["Bass", "Kick"])");

    // The source is stored as the track's item ID, while the answer must give the name the dock
    // shows.
    gain->setSidechainSourceID (w->trackById ("Bass")->itemID);
    EXPECT_EQ (dock().pluginSidechain (hosted)["current"].toString(), "Bass");

    // The same index now means a place on Bass, since the callbacks look at whichever track is
    // focused when they are asked.
    w->focusedNode = "Bass";
    EXPECT_EQ (juce::JSON::toString (dock().pluginSidechain (hosted), true), noSidechain) << "Bass has no plug-in there";
}

TEST_F (AppDockCallbacks, AnAddedDeviceOpensTheZoomUnlessItShowsAlready)
{
    open();
    juce::StringArray zooms;

    // The hook is taken off while the panel is really opened and put on afterwards. Only the
    // requests made by the code under test are then listed.
    const auto openZoomOn = [&] (const juce::String& type, int occurrence, const juce::String& pinned)
    {
        w->deviceZoomAskedForTest = nullptr;
        w->closeDeviceZoom();
        w->openDeviceZoom (type, occurrence, pinned);
        ASSERT_NE (w->dockOverlay, nullptr);
        w->deviceZoomAskedForTest = [&zooms] (const juce::String& t, int o, const juce::String& node)
        {
            zooms.add (t + "#" + juce::String (o) + "@" + node);
        };
    };

    // The first three fields say what the panel shows before the device is added, the next two
    // what was added, and the last whether the zoom must be asked for. A null shownType means no
    // panel is open.
    struct Case { const char* shownType; int shownOccurrence; const char* pinned; const char* added; int index; bool opens; };
    const Case cases[] = {
        { "comp", 0, "", "comp", 0, false },    // the same device shown: only the layout
        { "comp", 0, "", "comp", -1, false },   // no index: the device shown counts
        { "comp", 0, "", "comp", 1, true },     // another of its type
        { "comp", 0, "", "eq", 0, true },       // another type
        { "comp", 0, "Bass", "comp", 0, true }, // the zoom shows another channel's
        { nullptr, 0, "", "comp", 0, true },    // no zoom open
    };

    for (const auto& c : cases)
    {
        if (c.shownType != nullptr)
            openZoomOn (c.shownType, c.shownOccurrence, c.pinned);
        else
        {
            w->deviceZoomAskedForTest = nullptr;
            w->closeDeviceZoom();
            w->deviceZoomAskedForTest = [&zooms] (const juce::String& t, int o, const juce::String& node) { zooms.add (t + "#" + juce::String (o) + "@" + node); };
        }

        zooms.clear();
        // The dock is hidden first, so the check below shows that an added device brings it up
        // even when the zoom needs no change.
        w->dockShown = false;
        w->showAddedDevice (c.added, c.index);
        EXPECT_TRUE (w->dockShown) << c.added << " " << c.index;
        // A request reads as type#occurrence@channel. For the third row that is "comp#1@", with no
        // channel because an added device belongs to the focused one. Asking again for a device
        // already shown would toggle it shut.
        EXPECT_EQ (zooms.joinIntoString ("|"), c.opens ? juce::String (c.added) + "#" + juce::String (c.index) + "@" : juce::String())
            << c.shownType << " " << c.pinned << " / " << c.added << " " << c.index;

        if (! c.opens)
            EXPECT_NE (w->dockOverlay, nullptr) << "the zoom stays open";
    }

    // The view's added device is answered on a later turn; zooming and a rack's device at once.
    zooms.clear();
    dock().onDeviceAdded ("eq", 2);
    // Still empty here: the view reports from inside its own work, and the request must come only
    // after that has returned.
    EXPECT_TRUE (zooms.isEmpty());
    drainPosted();
    EXPECT_EQ (zooms.joinIntoString ("|"), "eq#2@");

    zooms.clear();
    dock().onOpenZoom ("limiter", 1);
    auto& rack = *w->rackAt (rackIndex);
    dock().onOpenRackDevice (rackIndex, 0, "comp", 0);
    dock().onOpenRackDevice (rackIndex + 30, 0, "comp", 0);
    // Four calls lead to two entries in order: the limiter on the focused channel, and the rack's
    // compressor on the node of the rack's first chain. The index 30 places further holds no rack
    // and asks for nothing.
    EXPECT_EQ (zooms.joinIntoString ("|"), "limiter#1@|comp#0@" + dawrack::chainNodeId (rack, 0));
}

TEST_F (AppDockCallbacks, PostedHandlersDoNothingOnceTheWindowIsGone)
{
    // The lambdas take the view as an argument and capture nothing, so the same list can be used
    // on one window after another.
    const std::function<void (View&)> posted[] = {
        [] (View& v) { v.onDeviceAdded ("comp", 0); },
        [] (View& v) { v.onRackCommand (0, "rack.rename", juce::JSON::parse (R"({"name": "B"})")); },
        [] (View& v) { v.onDropRack (""); },
        [] (View& v) { v.onPadSample (36, "/s/a.wav"); },
        [] (View& v) { v.onRemovePad (36); },
        [] (View& v) { v.onAddArp ("arp"); },
        [] (View& v) { v.onRemovePlugin (1, "X"); },
        [] (View& v) { v.onWrapInRack (true); },
        [] (View& v) { v.onUngroupRack (0); },
        [] (View& v) { v.onTrustPlugin ("X"); },
        [] (View& v) { v.onQuarantinePlugin ("X"); },
        [] (View& v) { v.onSetPluginProgram (1, 1); },
        [] (View& v) { v.onSetPluginSidechain (1, ""); },
    };

    // While the window lives, each reaches it: a command, or the zoom asked for.
    open();
    int zooms = 0;
    w->deviceZoomAskedForTest = [&zooms] (const juce::String&, int, const juce::String&) { ++zooms; };
    // Kick carries the drum kit, which gives the two pad calls a track they can act on.
    w->focusedNode = "Kick";

    for (const auto& call : posted)
        call (dock());

    drainPosted();
    // Twelve of the calls send one command and onDeviceAdded asks for the zoom, 13 in all. Without
    // this count, a callback that did nothing even in a living window would pass the second half.
    EXPECT_EQ (asked.size() + zooms, (int) std::size (posted)) << asked.joinIntoString ("|");
    w.reset();

    // The window goes before the posted calls run: they find it gone and touch nothing.
    int seen = 0;

    for (const auto& call : posted)
    {
        // A new window for each callback, so that a failure comes from that one alone and not from
        // work another left in the queue.
        open();
        w->focusedNode = "Kick";
        // The hooks write to a local that outlives the window, so a handler that still got through
        // can be counted after the window has gone.
        w->onCommandSeen = [&seen] (const juce::String&, const juce::var&) { ++seen; };
        w->deviceZoomAskedForTest = [&seen] (const juce::String&, int, const juce::String&) { ++seen; };
        // Status messages count too: a handler that sent no command but still reported something
        // would have touched the destroyed window.
        w->statusShownForTest = [&seen] (const juce::String&) { ++seen; };
        call (dock());
        // Nothing pumps messages between the call and this line, so the handler is still waiting
        // when the window goes. Draining afterwards makes it run against the missing window.
        w.reset();
        drainPosted();
    }

    EXPECT_EQ (seen, 0);
}

TEST_F (AppDockCallbacks, TheAddedDeviceShowsZoomedInTheLowerBand)
{
    open();
    // With both hooks off, commands run for real and nothing about the zoom is faked, so this goes
    // the whole way from the dock to the picture.
    w->onCommandSeen = nullptr;
    w->onCommandAnswer = nullptr;
    w->setSize (1600, 1000);
    w->selectNode ("Vox");
    w->dockShown = false;
    w->updateView();

    // A compressor added in the dock: the view reports it, and the window shows it zoomed.
    dock().addDevice ("comp");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->dockOverlay != nullptr; }, 5000)) << "no zoom for the added device";
    auto* zoom = dynamic_cast<View*> (w->dockOverlay.get());
    ASSERT_NE (zoom, nullptr);
    EXPECT_TRUE (w->dockShown);
    EXPECT_EQ (zoom->expandedType, "comp");
    // No channel is pinned, so the panel follows the focused track, just as the table of added
    // devices expects.
    EXPECT_TRUE (w->dockOverlayNode.isEmpty());
    EXPECT_TRUE (zoom->isVisible());
    // The panel may exist before its boxes are built and its place is set. Its bounds and picture
    // are used below, so both have to be ready.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return zoom->rebuilds > 0 && ! zoom->getBounds().isEmpty(); }, 5000));

    // Added again (the view reports it once more): the zoom stays and shows the same device.
    w->showAddedDevice ("comp", -1);
    // No index was given, so the device already on show counts as the added one. Opening it again
    // would have toggled the panel shut.
    EXPECT_EQ (w->dockOverlay.get(), zoom);

    const auto band = zoom->getBounds();
    // Only the lower edge is compared, so the test doesn't fix how tall the band is: in a window
    // 1000 pixels high the panel must end below row 500.
    EXPECT_GT (band.getBottom(), w->getHeight() / 2) << "in the lower band";
    const auto whole = w->createComponentSnapshot (w->getLocalBounds());
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (whole, band));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (whole, "dock-added-device-zoom.png"));
}

TEST_F (AppDockCallbacks, ARacksSlotArmsItsMacrosAndOpensItsHostedPlugins)
{
    open();
    w->onCommandSeen = nullptr;
    w->onCommandAnswer = nullptr;

    // A second rack on "Vox" holding the test gain plug-in.
    auto& known = w->getEngine().getPluginManager().knownPluginList;
    auto described = hosted_test::describeTestPlugin (w->getEngine(), "QTestGain");
    ASSERT_TRUE (described.has_value());
    // rack.create finds plug-ins by name, so the test plug-in has to be in the known list before
    // the command runs.
    known.addType (*described);
    const auto made = w->invokeCommand (dawcmd::idForKey ("rack.create"), juce::JSON::parse (R"({"track": "Vox", "name": "Held", "plugins": ["QTestGain"]})"));
    ASSERT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);

    auto& vox = *w->trackById ("Vox");
    // Vox now has two racks: the unnamed one from open() and "Held". The loop keeps the index of
    // "Held" and, for the refusals, that of some slot without a rack.
    int held = -1, plain = -1;

    for (int i = 0; i < vox.pluginList.size(); ++i)
    {
        if (auto* instance = dynamic_cast<te::RackInstance*> (vox.pluginList[i]))
            held = instance->getRackType()->getName() == "Held" ? i : held;
        else
            plain = i;
    }

    ASSERT_GE (held, 0);
    ASSERT_GE (plain, 0);
    EXPECT_EQ (w->rackNameAt (held), "Held");
    EXPECT_EQ (w->rackNameAt (plain), "");

    // Arming a macro: only a rack's slot arms one.
    dock().onArmRackMacro (plain, 0);
    // The refusal is awaited before the next arming, so its text can't arrive later and overwrite
    // the one expected there.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText == "No rack there to map"; }, 5000)) << w->statusText;
    dock().onArmRackMacro (held, 0);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText == "Touch a control in the plug-in's editor to map it"; }, 5000)) << w->statusText;
    dock().onArmRackMacro (held, -1);

    // A hosted plug-in in a chain opens its window; places outside the chains open nothing.
    const auto before = w->editorWindows.size();

    // The rack's one plug-in stands in chain 0 at position 0. The pairs step just outside that: a
    // position too far, a chain too far, and a negative value for either.
    for (auto [chain, position] : { std::pair { 0, 1 }, std::pair { 1, 0 }, std::pair { -1, 0 }, std::pair { 0, -1 } })
        dock().onOpenRackPlugin (held, chain, position);

    // A slot that holds no rack is refused as well, even though chain 0 and position 0 would be
    // right for "Held".
    dock().onOpenRackPlugin (plain, 0, 0);
    EXPECT_EQ (w->editorWindows.size(), before);

    dock().onOpenRackPlugin (held, 0, 0);
    // The valid place adds exactly one window, which shows that the count above stayed the same
    // because the places were refused and not because windows can't open here.
    ASSERT_EQ (w->editorWindows.size(), before + 1);
    EXPECT_EQ (w->editorWindows.back()->name, "QTestGain");
}
