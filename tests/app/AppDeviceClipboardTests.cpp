// The device branch of the clipboard commands: built-in devices selected in the dock are
// copied or cut with what drives them and pasted onto the chain the dock shows, heard on
// rendered samples; the refusals, and a cut that copied nothing removing nothing.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceClipboard.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawTrackClipboard.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <cmath>
#include <stdexcept>

namespace
{
    namespace te = tracktion::engine;
    using DockKey = DeviceChainView::SelKey;

    // Fixture for driving the clipboard commands through a real window: two blank tracks, A and B,
    // hold the device chains, a selection is put into the dock, commands go in by key, and the
    // result is read back as short texts of devices and lanes or as levels from a render. A test
    // sets its chains first, then selects, then runs commands, since each command acts on whatever
    // the dock shows at that moment.
    class AppDeviceClipboard : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            // The clipboards are reached through statics and so outlive a window; without this,
            // something copied by one test could be pasted by the next.
            DeviceClipboard::instance().clear();
            ArrangeView::sharedClipClipboard().clear();
            TrackClipboard::instance().clear();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000)) << "the posted load settled";
            ASSERT_NE (w->deviceView, nullptr);
            auto& e = edit();

            // The track list is fetched anew on each pass because every delete changes it.
            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());

            w->pruneChainNodes();

            for (auto* name : { "A", "B" })
            {
                auto* t = dawsession::addBlankAudioTrack (e, name, nullptr);
                ASSERT_NE (t, nullptr);
                // With the fader at unity, a track that has no devices passes its clip at the
                // clip's own level, which the expected 0.25 on B relies on.
                render_graph_test::makeUnity (t->getVolumePlugin());
                w->registerTrackNode (t);
            }

            // Building the tracks is dropped from the history, so an undo in a test reaches only
            // what that test did.
            e.getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            // run() resets this flag itself, but an exception out of the command would skip that
            // and leave it on for the next test.
            dawsession::agentTurnActiveFlag() = false;
            DeviceClipboard::instance().clear();
            ArrangeView::sharedClipClipboard().clear();
            // The window goes before the base tears down the temporary home, because its song
            // folder lies inside that home.
            w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit()                        { return *w->getEdit(); }
        juce::UndoManager& um()                 { return edit().getUndoManager(); }
        te::DeviceChainPlugin& chain (const char* id)  { return *w->nodeForTrack (id); }
        DeviceChainView& dock()                 { return *w->deviceView; }

        // Returns a reference, so an unknown name throws instead of handing back something a
        // caller would have to check.
        te::AudioTrack& track (const juce::String& name)
        {
            for (auto* t : te::getAudioTracks (edit()))
                if (t->getName() == name)
                    return *t;

            throw std::runtime_error ("no such track");
        }

        // Sets the whole chain and then closes the transaction. Otherwise the next command could
        // join the same undo step, and undoing it would take the test's starting chain away too.
        void setChain (const char* id, const char* json)
        {
            chain (id).setChainStep (juce::JSON::parse (juce::String (json)));
            um().beginNewTransaction();
        }

        /** The dock shows the channel, with these boxes selected. */
        void showWithSelected (const juce::String& id, std::vector<DockKey> keys)
        {
            // A key is { type, occurrence, plug-in index }: { "comp", 0, -1 } is the chain's first
            // compressor and { "plugin", -1, 3 } the plug-in at index 3 of the track's list. The
            // selection is assigned after the switch, so nothing the switch does to it can matter.
            w->selectNode (id);
            dock().selection = std::move (keys);
        }

        // Runs a command as the user, or as the assistant when `agent` is true. The flag is
        // global, so it is raised only around the call and later commands count as the user's
        // again.
        juce::var run (const char* key, const juce::String& args = "{}", bool agent = false)
        {
            dawsession::agentTurnActiveFlag() = agent;
            auto reply = w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        // Prints the reply on one line, so a test can compare it whole; an extra key or a changed
        // count then fails as well.
        static juce::String text (const juce::var& v)  { return juce::JSON::toString (v, true); }

        /** The types of the chain's devices in order, the fader left out. */
        juce::String devicesOf (const char* id)
        {
            juce::StringArray types;

            // Kept in a local because getArray() returns a pointer into this value, which must
            // stay alive for the whole loop.
            const auto description = chain (id).getChainVar();

            if (auto* entries = description["entries"].getArray())
                for (auto& entry : *entries)
                    if (entry["type"].toString() != "gain")
                        types.add (entry["type"].toString() + (entry.hasProperty ("invert") ? "(inv)" : ""));

            return types.joinIntoString (" ");
        }

        /** The lanes of the chain as "param:first value" in order. */
        juce::String lanesOf (const char* id)
        {
            juce::StringArray texts;

            // Only the first point is read, which is enough for lanes that hold one value: points
            // of -40 at 0 s and 4 s give "comp.threshold_db:-40". A lane without points shows 0
            // rather than vanishing from the text.
            for (auto& lane : chain (id).getLanes())
                texts.add (lane.param + ":" + juce::String (lane.points.empty() ? 0.0f : lane.points.front().value));

            return texts.joinIntoString (" ");
        }

        /** The level heard in the middle of A's clip (0..1 s) and of B's (1..2 s). */
        std::pair<float, float> heard()
        {
            // Each reading is taken half a second into its clip, which leaves a compressor time to
            // settle. One sample is enough because the source is a constant level.
            const auto out = render_graph_test::render (edit(), (int) (2.0 * render_graph_test::rate), 480);
            return { out.getSample (0, (int) (0.5 * render_graph_test::rate)),
                     out.getSample (0, (int) (1.5 * render_graph_test::rate)) };
        }

        // The clips follow one another instead of overlapping, so each half of the mix carries one
        // track only and heard() can tell A from B.
        void placeLevels()
        {
            const auto source = render_graph_test::writeSource (home(), "level", render_graph_test::dc (0.25f, 48000));
            render_graph_test::addClip (track ("A"), source, 0.0, 1.0);
            render_graph_test::addClip (track ("B"), source, 1.0, 1.0);
        }

        static float db (float gainDb)          { return std::pow (10.0f, gainDb / 20.0f); }
    };
}

TEST_F (AppDeviceClipboard, ACutDeviceMovesWithItsLaneToAnotherTrackAndUndoRestoresBoth)
{
    placeLevels();
    // A: a hard compressor whose threshold its lane holds at -40 dB, then a second one held
    // at -20 dB by its own lane. B: nothing.
    setChain ("A", R"({"entries": [{"type": "comp", "threshold_db": 0, "ratio": 20}, {"type": "comp", "threshold_db": 0, "ratio": 20}]})");
    // A lane names its device by type and occurrence, with "comp" as the first and "comp#1" as the
    // second. Both entries have a threshold of 0 dB, which a 0.25 level (about -12 dB) does not
    // reach, so any reduction heard comes from the lanes.
    chain ("A").setLanes ({ { "comp.threshold_db", { { 0.0, -40.0f, 0.0f }, { 4.0, -40.0f, 0.0f } } },
                            { "comp#1.threshold_db", { { 0.0, -20.0f, 0.0f }, { 4.0, -20.0f, 0.0f } } } });
    setChain ("B", R"({"entries": []})");
    um().beginNewTransaction();

    const auto before = heard();
    // At -40 dB and ratio 20, the 28 dB above the threshold shrink to about 1.4 dB, giving roughly
    // -38.6 dB or 0.012. The second compressor's -20 dB threshold is then not reached.
    EXPECT_LT (before.first, 0.02f) << "A is pressed down hard";
    EXPECT_NEAR (before.second, 0.25f, 1.0e-4f);

    showWithSelected ("A", { { "comp", 0, -1 } });
    EXPECT_EQ (text (run ("clip.cut")), R"({"ok": true, "cut": "device", "count": 1})");
    EXPECT_EQ (w->statusText, "1 device cut");
    EXPECT_EQ (devicesOf ("A"), "comp");
    // With the first compressor gone, the second becomes occurrence 0 and its lane is renamed from
    // "comp#1" to "comp#0". That spelling means the same device as a bare "comp", but a text
    // comparison has to expect it.
    EXPECT_EQ (lanesOf ("A"), "comp#0.threshold_db:-20") << "the later compressor's lane moved down with it";

    w->selectNode ("B");
    EXPECT_EQ (text (run ("clip.paste")), R"({"ok": true, "pasted": "device", "count": 1})");
    EXPECT_EQ (w->statusText, "1 device pasted");
    EXPECT_EQ (devicesOf ("B"), "comp");
    EXPECT_EQ ((double) chain ("B").getChainVar()["entries"][0]["ratio"], 20.0) << "its parameters came along";
    // The value of -40 shows that the lane of the cut compressor travelled, not the -20 one that
    // stayed on A.
    EXPECT_EQ (lanesOf ("B"), "comp.threshold_db:-40");
    // Rendered now, while the device sits on B, and compared at the end once the reference levels
    // exist.
    const auto moved = heard();

    // Cut and paste are separate undo steps: the first undo empties B while A still lacks the
    // device, and the second gives A its compressor and both original lane names back.
    ASSERT_TRUE (um().undo());
    EXPECT_EQ (devicesOf ("B"), "");
    EXPECT_EQ (lanesOf ("B"), "");
    ASSERT_TRUE (um().undo());
    EXPECT_EQ (devicesOf ("A"), "comp comp");
    EXPECT_EQ (lanesOf ("A"), "comp.threshold_db:-40 comp#1.threshold_db:-20");

    const auto restored = heard();
    EXPECT_NEAR (restored.first, before.first, 1.0e-5f);
    EXPECT_NEAR (restored.second, before.second, 1.0e-5f);

    // Redo replays the steps in their original order, first the cut and then the paste.
    ASSERT_TRUE (um().redo());
    ASSERT_TRUE (um().redo());
    EXPECT_EQ (devicesOf ("A"), "comp");
    EXPECT_EQ (devicesOf ("B"), "comp");
    EXPECT_EQ (lanesOf ("B"), "comp.threshold_db:-40");
    um().beginNewTransaction();

    // What the moved compressor should sound like: the same settings held still, alone on a
    // chain; and what A keeps: its second compressor alone.
    chain ("A").setLanes ({});
    // The lanes were emptied first because one left at -20 dB would override the -40 written here.
    // Only A's level is used for the references, as B still holds the pasted compressor.
    setChain ("A", R"({"entries": [{"type": "comp", "threshold_db": -40, "ratio": 20}]})");
    const float pressedHard = heard().first;
    setChain ("A", R"({"entries": [{"type": "comp", "threshold_db": -20, "ratio": 20}]})");
    const float pressedLess = heard().first;
    // The two references must lie well apart, at about 0.012 and 0.105, or the comparisons below
    // could pass with the wrong compressor on either track.
    ASSERT_GT (pressedLess, pressedHard * 2.0f);

    EXPECT_NEAR (moved.second, pressedHard, 2.0e-4f) << "heard on B, driven by its lane";
    EXPECT_NEAR (moved.first, pressedLess, 2.0e-4f) << "no longer heard on A, whose second compressor plays on";
}

TEST_F (AppDeviceClipboard, ACopyLeavesItsSourceAndEachPasteAddsTheDeviceWithItsLane)
{
    placeLevels();
    setChain ("A", R"({"entries": [{"type": "comp", "threshold_db": 0, "ratio": 20}]})");
    chain ("A").setLanes ({ { "comp.threshold_db", { { 0.0, -40.0f, 0.0f }, { 4.0, -40.0f, 0.0f } } } });
    setChain ("B", R"({"entries": []})");

    showWithSelected ("A", { { "comp", 0, -1 } });
    EXPECT_EQ (text (run ("clip.copy")), R"({"ok": true, "copied": "device", "count": 1})");
    EXPECT_EQ (w->statusText, "1 device copied");

    w->selectNode ("B");
    EXPECT_EQ (text (run ("clip.paste")), R"({"ok": true, "pasted": "device", "count": 1})");
    const auto once = heard();
    EXPECT_LT (once.first, 0.02f) << "the source still sounds";
    // Equal levels prove that the lane was pasted too: the entry's own 0 dB threshold would have
    // left B at 0.25.
    EXPECT_NEAR (once.second, once.first, 2.0e-4f) << "the copy sounds as its source does";

    // Pasting does not use up the clipboard, so the same copy goes in again without another
    // clip.copy.
    EXPECT_EQ (text (run ("clip.paste")), R"({"ok": true, "pasted": "device", "count": 1})");
    EXPECT_EQ (devicesOf ("A"), "comp");
    EXPECT_EQ (devicesOf ("B"), "comp comp");
    // The second paste lands behind the first, so its lane is renamed to "comp#1" although it was
    // copied as "comp".
    EXPECT_EQ (lanesOf ("B"), "comp.threshold_db:-40 comp#1.threshold_db:-40");
    // The first compressor leaves only about 1.4 dB above the threshold, and the second squeezes
    // that to about 0.07 dB. The level drops from about 0.0117 to 0.0101, a factor of 0.86, which
    // is why the limit is as close as 0.9.
    EXPECT_LT (heard().second, once.second * 0.9f) << "a second copy presses further";
}

TEST_F (AppDeviceClipboard, ACutThatCopiedNothingRemovesNothing)
{
    setChain ("A", R"({"entries": [{"type": "comp"}]})");
    auto& list = track ("A").pluginList;
    ASSERT_NE (list.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::VolumeAndPanPlugin::xmlTypeName, nullptr),
                                  -1).get(), nullptr);
    const int plugins = list.size();
    // Index -1 appended the plug-in, so it is the last in the list; the dock's key needs this
    // index.
    const int hosted = plugins - 1;
    um().beginNewTransaction();

    // Only a hosted plug-in selected: its state is its own, so nothing is copied or cut.
    showWithSelected ("A", { { "plugin", -1, hosted } });
    // The user's cut still answers ok, and the count of 0 is what tells that nothing was taken.
    EXPECT_EQ (text (run ("clip.cut")), R"({"ok": true, "cut": "device", "count": 0})");
    // The text may come through the message loop, so it is awaited instead of being read straight
    // after the reply.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->statusText == "nothing copied: a hosted plug-in's state is its own"; }, 5000));
    EXPECT_EQ (list.size(), plugins) << "the plug-in stays on its track";
    EXPECT_EQ (devicesOf ("A"), "comp");
    EXPECT_EQ (w->statusText, "nothing copied: a hosted plug-in's state is its own");

    // With a device beside it, the cut takes the device and still leaves the plug-in.
    showWithSelected ("A", { { "plugin", -1, hosted }, { "comp", 0, -1 } });
    // Two boxes are selected but the count is 1, because only what was copied is counted and
    // removed.
    EXPECT_EQ (text (run ("clip.cut")), R"({"ok": true, "cut": "device", "count": 1})");
    EXPECT_TRUE (qtest::pumpUntil ([this] { return devicesOf ("A").isEmpty(); }, 5000));
    EXPECT_EQ (list.size(), plugins);
    EXPECT_EQ (devicesOf ("A"), "");

    // clip.copy of only a plug-in: the user gets a count of 0, the assistant a refusal.
    showWithSelected ("A", { { "plugin", -1, hosted } });
    EXPECT_EQ (text (run ("clip.copy")), R"({"ok": true, "copied": "device", "count": 0})");
    // Selected again so that this copy does not depend on what the one before left selected.
    showWithSelected ("A", { { "plugin", -1, hosted } });
    EXPECT_EQ (text (run ("clip.copy", "{}", true)),
               R"({"ok": false, "error": "clip.copy: nothing copied - a hosted plug-in's state is its own"})");
}

TEST_F (AppDeviceClipboard, PasteRefusals)
{
    setChain ("A", R"({"entries": [{"type": "duck"}, {"type": "width"}]})");
    setChain ("B", R"({"entries": [{"type": "width"}]})");
    const auto deviceText = juce::String ("clip.paste: paste it with no `track` or `at_s` - what was copied is a device, which "
                                          "pastes onto the chain the dock shows (device.move_to_track {copy: true} puts one on "
                                          "a named track)");

    showWithSelected ("A", { { "duck", 0, -1 } });
    run ("clip.copy");

    // An empty `status` means that the case does not check the status line.
    struct Case { const char* focus; const char* args; juce::String error; juce::String status; };
    const Case cases[] = {
        { "B", R"({"at_s": 3})", deviceText, {} },
        { "B", R"({"track": "B"})", deviceText, {} },
        { "master", "{}", "nothing pasted", juce::String::fromUTF8 ("0 pasted \xe2\x80\x94 Duck can't live here") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args);
        // The copy made above serves all the cases; only the chain shown and the arguments change.
        w->selectNode (c.focus);
        // Cleared first, so a text found afterwards was put there by this paste and not by an
        // earlier case.
        w->sayStatus ({});
        const auto reply = run ("clip.paste", c.args);
        EXPECT_FALSE ((bool) reply["ok"]);
        EXPECT_EQ (reply["error"].toString(), c.error);

        if (c.status.isNotEmpty())
            EXPECT_EQ (w->statusText, c.status);
    }

    // The note describes the latest paste that a chain refused, so this check needs the master
    // case to stay last in the table.
    EXPECT_EQ (dock().lastPasteNote, juce::String::fromUTF8 ("Duck can't live here"));

    // One per chain: B already has its strip width, and the copy is refused by capacity.
    showWithSelected ("A", { { "width", 0, -1 } });
    run ("clip.copy");
    w->selectNode ("B");
    // The reply only says that nothing was pasted; the reason has to be read from the dock's note
    // and the status line.
    EXPECT_EQ (run ("clip.paste")["error"].toString(), "nothing pasted");
    EXPECT_EQ (dock().lastPasteNote, juce::String::fromUTF8 ("B already has an Imager \xe2\x80\x94 one per chain"));
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("0 pasted \xe2\x80\x94 1 already here (one per chain)"));
    EXPECT_EQ (devicesOf ("B"), "width");
}

TEST_F (AppDeviceClipboard, WhileTheEngineerWorksDevicesAreNeitherPastedNorCut)
{
    setChain ("A", R"({"entries": [{"type": "comp"}]})");
    showWithSelected ("A", { { "comp", 0, -1 } });
    // Copied before the errand starts, so the refusal below comes from the running turn and not
    // from an empty clipboard.
    run ("clip.copy");
    w->selectNode ("B");

    // This action keeps the run thread busy until parkEvent is signalled, which holds the working
    // state for as long as the checks need it.
    ASSERT_TRUE (w->startAction ("console_park"));
    EXPECT_EQ (run ("clip.paste")["error"].toString(),
               "the copied device can't be pasted while the engineer is working - paste it when the turn has ended "
               "(the agent's own door is device.move_to_track {copy: true})");
    showWithSelected ("A", { { "comp", 0, -1 } });
    run ("clip.cut");
    EXPECT_EQ (devicesOf ("A"), "comp") << "the cut passes the devices by while an errand runs";

    // The thread must be released and seen to finish before the test returns, or the window would
    // be torn down around a running thread.
    w->parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 20000));
    // Checked after the errand has ended: the refused paste was not kept back to be carried out
    // later.
    EXPECT_EQ (devicesOf ("B"), "");
}

TEST_F (AppDeviceClipboard, TheLatestCopyOfAnyKindIsTheOneThatPastes)
{
    setChain ("A", R"({"entries": [{"type": "comp"}]})");
    auto* view = w->arrangeView.get();
    ASSERT_NE (view, nullptr);
    const auto source = render_graph_test::writeSource (home(), "level", render_graph_test::dc (0.25f, 48000));
    render_graph_test::addClip (track ("A"), source, 0.0, 1.0);
    // The clip was added straight to the edit, so the view has to rebuild before a command can
    // address it as clip 0.
    view->rebuildClips();

    showWithSelected ("A", { { "comp", 0, -1 } });
    run ("clip.copy");
    EXPECT_FALSE (DeviceClipboard::instance().isEmpty());

    // Naming a track and a clip makes this a clip copy, even though a device was selected in the
    // dock just before.
    EXPECT_TRUE ((bool) run ("clip.copy", R"({"track": "A", "clip": 0})")["ok"]);
    EXPECT_TRUE (DeviceClipboard::instance().isEmpty()) << "a clip copy empties the device clipboard";
    // The same `at_s` is refused when a device was copied, so its acceptance also shows which kind
    // the clipboard now holds.
    EXPECT_EQ (run ("clip.paste", R"({"at_s": 5})")["pasted"].toString(), "clip");

    showWithSelected ("A", { { "comp", 0, -1 } });
    run ("clip.copy");
    EXPECT_TRUE (ArrangeView::sharedClipClipboard().empty()) << "a device copy empties the clip clipboard";
    w->selectNode ("B");
    EXPECT_EQ (run ("clip.paste")["pasted"].toString(), "device");
    EXPECT_EQ (devicesOf ("B"), "comp");
}

TEST_F (AppDeviceClipboard, ACutTakesItsControllerMappingAlongAndACopyLeavesIt)
{
    setChain ("A", R"({"entries": [{"type": "comp", "ratio": 20}]})");
    setChain ("B", R"({"entries": []})");
    auto threshold = chain ("A").scalarParamFor ("comp.threshold_db");
    ASSERT_NE (threshold, nullptr);
    // 65536 + 20 is 65556, the controller number that appears in the texts below.
    dawsession::mapMidiControllerId (edit(), *threshold, 65536 + 20, 1);

    // Lists each mapping as owner, parameter and controller. The owner is found by comparing
    // plug-in addresses, so "?:" would reveal a mapping left on something other than the two
    // chains; rows without a parameter are skipped.
    auto mapped = [this]
    {
        juce::StringArray out;
        auto& mappings = edit().getParameterControlMappings();

        for (int i = 0; i < mappings.getNumMappings(); ++i)
            if (const auto& m = mappings.getMapping (i); m.parameter != nullptr)
                out.add (juce::String (m.parameter->getPlugin() == &chain ("A") ? "A:" : m.parameter->getPlugin() == &chain ("B") ? "B:" : "?:")
                         + m.parameter->paramID + "/" + juce::String (m.controllerID));

        return out.joinIntoString (" ");
    };

    ASSERT_EQ (mapped(), "A:comp.threshold_db/65556");

    showWithSelected ("A", { { "comp", 0, -1 } });
    run ("clip.copy");
    w->selectNode ("B");
    run ("clip.paste");
    EXPECT_EQ (mapped(), "A:comp.threshold_db/65556") << "a controller drives one parameter: a copy leaves it";

    showWithSelected ("A", { { "comp", 0, -1 } });
    run ("clip.cut");
    // Between cut and paste the mapping belongs to neither chain; the paste below puts it back.
    EXPECT_EQ (mapped(), "");
    w->selectNode ("B");
    run ("clip.paste");
    // B already holds the earlier copy as occurrence 0, so the cut device arrives as occurrence 1
    // and its mapping is renamed from "comp" to "comp#1".
    EXPECT_EQ (mapped(), "B:comp#1.threshold_db/65556") << "it went with the cut device, behind the copy";
    run ("clip.paste");
    EXPECT_EQ (mapped(), "B:comp#1.threshold_db/65556") << "and stays there when the cut is pasted again";
    EXPECT_EQ (devicesOf ("B"), "comp comp comp");
}

TEST_F (AppDeviceClipboard, ARefusedChainKeepsItsDevicesAndTakesNone)
{
    setChain ("A", R"({"entries": [{"type": "comp"}]})");
    setChain ("B", R"({"entries": []})");
    showWithSelected ("A", { { "comp", 0, -1 } });
    run ("clip.copy");

    // A non-empty text from this hook makes the dock refuse. It is set after the copy, so the
    // later paste has something to refuse.
    dock().addRefusal = [] { return juce::String ("frozen here"); };
    showWithSelected ("A", { { "comp", 0, -1 } });
    // The hook stops removals as well as additions, and the cut then answers with an error instead
    // of a count of 0.
    EXPECT_EQ (text (run ("clip.cut")), R"({"ok": false, "error": "device not removed"})");
    EXPECT_EQ (w->statusText, "frozen here");
    EXPECT_EQ (devicesOf ("A"), "comp");

    // The hook sits on the dock and not on a track, so it still applies once B is shown.
    w->selectNode ("B");
    EXPECT_EQ (text (run ("clip.paste")), R"({"ok": false, "error": "nothing pasted"})");
    EXPECT_EQ (devicesOf ("B"), "");
}
