// The chain views wired into the session window: every callback set on the dock's view and
// on a zoom view (the grid's bars and beats reaching the window's edit; how they count is
// tests/core/CoreBarBeatTests.cpp), the two track rules, the posted callbacks that outlive their
// view or window, the faces' view switches a new view starts with, and the zoom view following
// the focus (or closing when pinned to another node).
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceViewWiring.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/FeedListing.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

#include <cmath>

namespace te = tracktion::engine;

namespace chain_view_wiring_test
{
    using View = DeviceChainView;

    /** Whether each of the 41 wired members is set, by name. */
    std::vector<std::pair<const char*, bool>> wiredMembers (const View& v)
    {
        // The conversion to bool tells whether a callback holds a target, and nothing is called. A
        // newly wired member needs a row here and a new count in the test that uses this table,
        // because a member without a row goes unchecked.
        return {
            { "onPluginPower", (bool) v.onPluginPower }, { "onBeginUndo", (bool) v.onBeginUndo },
            { "onSelectDevice", (bool) v.onSelectDevice }, { "onAddPlugin", (bool) v.onAddPlugin },
            { "isAudioTrackChain", (bool) v.isAudioTrackChain }, { "onAddInstrument", (bool) v.onAddInstrument },
            { "onGroupSelected", (bool) v.onGroupSelected }, { "onMidiLearn", (bool) v.onMidiLearn },
            { "onMidiUnmap", (bool) v.onMidiUnmap }, { "onParamTouched", (bool) v.onParamTouched },
            { "transportPlaying", (bool) v.transportPlaying }, { "onCompScope", (bool) v.onCompScope },
            { "onGateTape", (bool) v.onGateTape }, { "onMbTapes", (bool) v.onMbTapes },
            { "onSatCards", (bool) v.onSatCards }, { "onOttTapes", (bool) v.onOttTapes },
            { "onClipScope", (bool) v.onClipScope }, { "onOdScope", (bool) v.onOdScope },
            { "onSatTape", (bool) v.onSatTape }, { "onDelayTape", (bool) v.onDelayTape },
            { "onRevTape", (bool) v.onRevTape }, { "onIrPrint", (bool) v.onIrPrint },
            { "onWidthScope", (bool) v.onWidthScope }, { "onSpectrogramView", (bool) v.onSpectrogramView },
            { "currentBpm", (bool) v.currentBpm }, { "playheadTime", (bool) v.playheadTime },
            { "barBeatOf", (bool) v.barBeatOf }, { "onAddModifier", (bool) v.onAddModifier },
            { "onClearModifier", (bool) v.onClearModifier }, { "onDeviceRemoved", (bool) v.onDeviceRemoved },
            { "hostTrackId", (bool) v.hostTrackId }, { "onUndoAgent", (bool) v.onUndoAgent },
            { "onPushModifier", (bool) v.onPushModifier }, { "chainModifiers", (bool) v.chainModifiers },
            { "onStatus", (bool) v.onStatus }, { "addRefusal", (bool) v.addRefusal },
            { "trackColour", (bool) v.trackColour }, { "keySourceNames", (bool) v.keySourceNames },
            { "onDuckKey", (bool) v.onDuckKey }, { "onFilterKey", (bool) v.onFilterKey },
            { "onAskAgent", (bool) v.onAskAgent },
        };
    }

    // Tests open a real session window, let its views' callbacks fire, and compare the commands
    // the window asks for with expected text. The commands are answered by the fixture, so what is
    // tested is which track and arguments a callback picks, not what a command does.
    class AppChainViewWiring : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        /** Every command asked for, as "key {args}", none of them run. */
        juce::StringArray asked;

        // May be called again within a test. The track names serve as the node ids that
        // `selectNode` and the pins use.
        void open (const juce::StringArray& names = { "Vox", "Bass", "Kick", "Keys" })
        {
            w = session_window_test::openWithTracks (folderInHome ("Song"), names);
            w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
            {
                // The arguments are written on one line in the order they were set, so the
                // expected strings depend on that order as well as on the values.
                asked.add (key + " " + juce::JSON::toString (args, true));
            };
            // Giving an answer keeps the command from running. The answer says ok, so the calling
            // code goes on as it would after a success.
            w->onCommandAnswer = [] (const juce::String&, const juce::var&) -> std::optional<juce::var>
            {
                auto* ok = new juce::DynamicObject();
                ok->setProperty ("ok", true);
                return juce::var (ok);
            };
        }

        /** Opens a zoom view on the zoom host, wired as the window wires one; pinned to the
            channel when one is given. */
        View& openZoom (const juce::String& pinned)
        {
            // The returned reference stays good after the move, since moving the pointer leaves
            // the view where it is. It dies with the overlay: when the zoom is closed, when
            // another is opened over it, or with the window.
            auto view = std::make_unique<View> (w->zoomHost);
            auto& ref = *view;
            ref.expandedType = "comp";
            dawsession::wireDeviceViewCallbacks (*w, ref);
            w->dockOverlay = std::move (view);
            // The pin lives in the window, not in the view, and the wired callbacks look it up
            // when they are called. An empty pin means that the view follows the focus.
            w->dockOverlayNode = pinned;
            return ref;
        }

        // Null when no overlay is open, and also when the overlay is some other component.
        View* zoomView() const   { return dynamic_cast<View*> (w->dockOverlay.get()); }

        void TearDown() override
        {
            // The window's session folder lies in the temporary home, so the window closes before
            // the home is torn down.
            w.reset();
            qtest::TempHomeTest::TearDown();
        }
    };
}

using chain_view_wiring_test::AppChainViewWiring;
using chain_view_wiring_test::View;

TEST_F (AppChainViewWiring, EveryMemberIsSetOnTheDockAndOnAZoomView)
{
    open();
    ASSERT_NE (w->deviceView, nullptr);
    auto& zoom = openZoom ({});

    for (auto* view : { w->deviceView.get(), &zoom })
    {
        const auto members = chain_view_wiring_test::wiredMembers (*view);
        ASSERT_EQ (members.size(), 41u);

        for (const auto& [name, set] : members)
            EXPECT_TRUE (set) << name << (view == &zoom ? " on the zoom view" : " on the dock");
    }

    // The grid's bars and beats are the window's edit's (counted by dawcore::barbeat).
    w->getEdit()->state.setProperty ("pelvaronGridOriginS", 2.0, nullptr);

    for (auto* view : { w->deviceView.get(), &zoom })
        EXPECT_EQ (view->barBeatOf (5.0), dawcore::barbeat::of (w->getEdit(), 5.0));

    // A fixed number as well, because the comparison above would hold for any result the shared
    // count gave.
    EXPECT_EQ (w->deviceView->barBeatOf (5.0).first, 2);
}

TEST_F (AppChainViewWiring, TheTwoTrackRulesPickTheViewsTrack)
{
    open();
    // The focus is on Vox and the pin on Bass, so the track named in a command shows which of the
    // two rules picked it.
    w->selectNode ("Vox");
    auto& dock = *w->deviceView;
    auto& zoom = openZoom ("Bass");

    struct Case { const char* name; View* view; std::function<void (View&)> act; const char* expected; };
    // Plug-ins and instruments need a focused track and ask for nothing from a pinned view, while
    // modulators and MIDI mappings go to the pinned channel. `onAddModifier` takes the centre
    // before the depth: 0.25 and 0.5 come out as center 0.25, depth 0.5. The `same_gesture`
    // argument is written only when it is true, which the two power cases on the dock show.
    const Case cases[] = {
        { "pinned zoom: no plug-in power", &zoom, [] (View& v) { v.onPluginPower (0, true, false); }, "" },
        { "pinned zoom: no instrument", &zoom, [] (View& v) { v.onAddInstrument ("synth"); }, "" },
        { "pinned zoom: no plug-in add", &zoom, [] (View& v) { v.onAddPlugin ("QTestGain"); }, "" },
        { "pinned zoom: modulator on its channel", &zoom, [] (View& v) { v.onAddModifier ("comp.threshold_db", 0.25, 0.5); },
          R"(modifier.add {"track": "Bass", "target": "comp.threshold_db", "shape": "sine", "rate_hz": 1.0, "depth": 0.5, "center": 0.25})" },
        { "pinned zoom: MIDI learn on its channel", &zoom, [] (View& v) { v.onMidiLearn ("comp.ratio"); },
          R"(midi_learn.listen {"track": "Bass", "param": "comp.ratio"})" },
        { "pinned zoom: unmap on its channel", &zoom, [] (View& v) { v.onMidiUnmap ("comp.ratio"); },
          R"(midi_learn.unmap {"track": "Bass", "param": "comp.ratio"})" },
        { "dock: plug-in power on the focus", &dock, [] (View& v) { v.onPluginPower (2, false, true); },
          R"(plugin.enable {"track": "Vox", "plugin": 2, "on": false, "same_gesture": true})" },
        { "dock: a lone switch", &dock, [] (View& v) { v.onPluginPower (1, true, false); },
          R"(plugin.enable {"track": "Vox", "plugin": 1, "on": true})" },
        { "dock: plug-in add on the focus", &dock, [] (View& v) { v.onAddPlugin ("QTestGain"); },
          R"(plugin.add {"track": "Vox", "name": "QTestGain"})" },
        // The synth opens no editor: a drum kit's panel would take the band from the zoom panel.
        { "dock: instrument on the focus", &dock, [] (View& v) { v.onAddInstrument ("synth"); },
          R"(track.set_instrument {"track": "Vox", "instrument": "synth"})" },
        { "dock: clearing one target", &dock, [] (View& v) { v.onClearModifier ("comp.ratio"); },
          R"(modifier.clear {"track": "Vox", "target": "comp.ratio"})" },
        { "dock: pushed settings keep theirs", &dock, [] (View& v) { v.onPushModifier ("comp.ratio", juce::JSON::parse (R"({"shape": "square"})")); },
          R"(modifier.add {"shape": "square", "track": "Vox", "target": "comp.ratio"})" },
        { "dock: the agent's undo", &dock, [] (View& v) { v.onUndoAgent(); }, R"(edit.undo {"expect_agent": true})" },
        { "dock: a duck's key", &dock, [] (View& v) { v.onDuckKey ("Vox", "Kick"); }, R"(duck.set_key {"stem": "Vox", "key": "Kick"})" },
        { "dock: a filter's key", &dock, [] (View& v) { v.onFilterKey ("Vox", "none"); }, R"(auto_filter.set_key {"track": "Vox", "key": "none"})" },
    };

    for (const auto& c : cases)
    {
        asked.clear();
        w->sayStatus ("idle");
        c.act (*c.view);
        // Some callbacks post their work instead of doing it at once. Messages run in order, so
        // when this one has run, those posted before it have too. Without it, a case that expects
        // no command would pass at once, before a wrong one had the chance to arrive.
        ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the callbacks posted ahead of this one ran";
        qtest::pumpUntil ([&] { return asked.joinIntoString ("|") == c.expected; }, 5000);
        EXPECT_EQ (asked.joinIntoString ("|"), c.expected) << c.name;
    }

    EXPECT_EQ (zoom.hostTrackId(), "Bass");
    EXPECT_EQ (dock.hostTrackId(), "Vox");
    EXPECT_FALSE (zoom.isAudioTrackChain()) << "a pinned zoom view has no track";
    EXPECT_TRUE (dock.isAudioTrackChain());

    asked.clear();
    zoom.onAddPlugin ("QTestGain");
    // The refusal is told in the status line, and no command is asked for.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText == "Select a track to host the plug-in on"; }, 10000)) << w->statusText;
    EXPECT_TRUE (asked.isEmpty());

    // An unpinned zoom view takes the focused channel like the dock.
    w->dockOverlayNode.clear();
    EXPECT_EQ (zoom.hostTrackId(), "Vox");
    EXPECT_TRUE (zoom.isAudioTrackChain());
}

TEST_F (AppChainViewWiring, WithNothingFocusedTheMasterHostsAndMidiLearnWaits)
{
    open();
    auto& dock = *w->deviceView;
    // Set directly, since no node stands for "nothing focused" in a call to `selectNode`.
    w->focusedNode.clear();

    struct Case { const char* name; std::function<void()> act; const char* expected; };
    // Modulators fall back to the master, but MIDI learn, instruments and plug-in power have no
    // such fallback and ask for nothing. An empty target is left out of the arguments, which
    // clears the whole track. Settings that are not an object are dropped, so the command carries
    // just the track and the target.
    const Case cases[] = {
        { "modulator", [&] { dock.onAddModifier ("comp.ratio", 1.0, 0.1); },
          R"(modifier.add {"track": "master", "target": "comp.ratio", "shape": "sine", "rate_hz": 1.0, "depth": 0.1, "center": 1.0})" },
        { "clear all", [&] { dock.onClearModifier ({}); }, R"(modifier.clear {"track": "master"})" },
        { "settings not an object", [&] { dock.onPushModifier ("comp.ratio", juce::var (5)); },
          R"(modifier.add {"track": "master", "target": "comp.ratio"})" },
        { "learn", [&] { dock.onMidiLearn ("comp.ratio"); }, "" },
        { "unmap", [&] { dock.onMidiUnmap ("comp.ratio"); }, "" },
        { "instrument", [&] { dock.onAddInstrument ("synth"); }, "" },
        { "power", [&] { dock.onPluginPower (0, true, false); }, "" },
    };

    for (const auto& c : cases)
    {
        asked.clear();
        c.act();
        ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the callbacks posted ahead of this one ran";
        qtest::pumpUntil ([&] { return asked.joinIntoString ("|") == c.expected; }, 5000);
        EXPECT_EQ (asked.joinIntoString ("|"), c.expected) << c.name;
    }

    EXPECT_EQ (dock.hostTrackId(), "master");
    EXPECT_FALSE (dock.isAudioTrackChain());
}

TEST_F (AppChainViewWiring, PostedCallbacksDoNothingOnceTheirViewOrWindowIsGone)
{
    // These four leave their work to a later message, so their view or window can be gone by the
    // time it runs. The same list is used three times below: with the view gone, with the window
    // gone, and with both alive.
    const std::function<void (View&)> posted[] = {
        [] (View& v) { v.onPluginPower (0, true, false); },
        [] (View& v) { v.onAddPlugin ("QTestGain"); },
        [] (View& v) { v.onAddInstrument ("synth"); },
        [] (View& v) { v.onGroupSelected(); },
    };

    // The calling view goes first: nothing is asked and the status line stays.
    open();
    w->selectNode ("Vox");

    for (const auto& call : posted)
    {
        asked.clear();
        auto& zoom = openZoom ({});
        call (zoom);
        // Closed in the same turn of the message loop as the call, so the posted work is still
        // waiting when the view goes.
        w->closeDeviceZoom();
        ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the calls posted ahead of this one ran";
        EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString ("|");
    }

    // The window goes first: the posted calls find it gone and touch nothing of it.
    int seen = 0;
    // Each round below opens its own window on the same folder, so the old one must be closed
    // first. Assigning over it would build the new window while the old one still had the session
    // open.
    w.reset();

    for (const auto& call : posted)
    {
        open();
        w->selectNode ("Vox");
        // Counts in a local that outlives the window, in place of the recorder, so a late command
        // would still be seen after the window has gone.
        w->onCommandSeen = [&seen] (const juce::String&, const juce::var&) { ++seen; };
        call (*w->deviceView);
        w.reset();
        ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the calls posted ahead of this one ran";
    }

    EXPECT_EQ (seen, 0);

    // While both live, the same calls do reach the window (grouping with nothing selected
    // says how to select).
    open();
    w->selectNode ("Vox");
    qtest::StatusLines lines (*w);

    for (const auto& call : posted)
        call (*w->deviceView);

    // Waited for among the lines shown: a brain start after the instrument may say its own later.
    ASSERT_TRUE (lines.waitFor ([] (const juce::String& line) { return line.startsWith ("Select the devices to group"); }, 10000))
        << lines.settled().joinIntoString ("|");
    // Power, plug-in and instrument ask for one command each. Grouping with nothing selected ends
    // in the status line and asks for none.
    EXPECT_EQ (asked.size(), 3) << asked.joinIntoString ("|");
}

TEST_F (AppChainViewWiring, RefusalsKeySourcesTheBriefAndTheUserEdit)
{
    // The bus, return and sink names are mixed in between the tracks to show that the key sources
    // leave them out and keep the order of the rest. The asking track is left out of its own list
    // as well.
    open ({ "Vox", "Bass", "bus:Drums", "Kick", "return:A", "sink:null", "Keys" });

    // The focus is written directly, so the refusal is worked out from the name and needs no such
    // node in the session.
    w->focusedNode = "vca:Lead";
    EXPECT_EQ (w->deviceView->addRefusal(), juce::String::fromUTF8 ("a VCA has no devices \xe2\x80\x94 it moves its members' faders. Select a track or a group."));
    w->focusedNode = "Vox";
    EXPECT_EQ (w->deviceView->addRefusal(), "");
    // The view's text must be the window's own frozen refusal for that track, so the wording is
    // compared with `frozenRefusalFor` and not repeated here.
    w->trackById ("Vox")->setFrozen (true, te::FreezeType::individualFreeze);
    EXPECT_TRUE (w->deviceView->addRefusal().contains ("a change to its devices")) << w->deviceView->addRefusal();
    EXPECT_EQ (w->deviceView->addRefusal(), w->frozenRefusalFor ("Vox", "a change to its devices"));

    EXPECT_EQ (w->deviceView->keySourceNames ("Vox").joinIntoString ("|"), "Bass|Kick|Keys");
    EXPECT_EQ (w->deviceView->keySourceNames ("Keys").joinIntoString ("|"), "Vox|Bass|Kick");

    asked.clear();
    w->deviceView->onAskAgent ("check the side-chain of Vox");
    EXPECT_EQ (w->lastChatMessage, "check the side-chain of Vox");
    // The command carries no text. The message travels in `lastChatMessage`, which is why both are
    // checked.
    EXPECT_EQ (asked.joinIntoString ("|"), "agent.run {}");

    ASSERT_NE (w->engineerPanel, nullptr);
    EXPECT_TRUE (qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n").contains (juce::String::fromUTF8 ("sidechain scan\xe2\x80\xa6")))
        << qtest::feedTexts (*w->engineerPanel).joinIntoString ("|");

    // A gesture's user edit: counted, and a transaction of its own outside an agent turn.
    auto& undo = w->getEdit()->getUndoManager();
    const int before = dawsession::userEditCount().load();
    w->deviceView->onBeginUndo ("edit Compressor");
    // A new transaction shows up in the undo list only once an action lands in it, so each
    // `onBeginUndo` here is followed by a property change made through the undo manager.
    w->getEdit()->state.setProperty ("qtestWiringMark", 1, &undo);
    EXPECT_EQ (dawsession::userEditCount().load(), before + 1);
    EXPECT_EQ (undo.getUndoDescription(), "edit Compressor");
    const int steps = undo.getUndoDescriptions().size();

    // During an agent turn the edit is still counted, but no new transaction opens: the second
    // change joins "edit Compressor", and the number of steps stays the same. The flag does not
    // belong to the window, so it is lowered again before the checks.
    dawsession::agentTurnActiveFlag() = true;
    w->deviceView->onBeginUndo ("edit EQ");
    w->getEdit()->state.setProperty ("qtestWiringMark", 2, &undo);
    dawsession::agentTurnActiveFlag() = false;
    EXPECT_EQ (dawsession::userEditCount().load(), before + 2);
    EXPECT_EQ (undo.getUndoDescriptions().size(), steps) << "the agent's turn keeps its transaction";
    EXPECT_EQ (undo.getUndoDescription(), "edit Compressor");

    // Raised by hand first, so that the callback has something to clear.
    w->trackFocusFlag = true;
    w->deviceView->onSelectDevice();
    EXPECT_FALSE (w->trackFocusFlag);
}

TEST_F (AppChainViewWiring, FaceViewSwitchesSeedTheNextViewAndReachTheSnapshot)
{
    open();
    auto& zoom = openZoom ({});
    // Opening the window may already have asked for a snapshot, so the flag is lowered to show
    // that the switches raise it.
    w->freshSnapshotOwed = false;

    zoom.onMbTapes (true);
    zoom.onWidthScope (2);
    EXPECT_TRUE (w->faceViews.multibandTapes);
    EXPECT_EQ (w->faceViews.widthScope, 2);
    EXPECT_TRUE (w->freshSnapshotOwed.load());

    auto snapshot = w->buildEditSnapshot (true);
    EXPECT_TRUE ((bool) snapshot["mb_tapes_view"]) << juce::JSON::toString (snapshot).substring (0, 400);
    // The view and the window hold the scope as a number, the snapshot as a word: 2 is written as
    // "lissa".
    EXPECT_EQ (snapshot["width_scope_view"].toString(), "lissa");
    EXPECT_FALSE (snapshot.hasProperty ("comp_scope_view")) << "a flag that is off is left out";

    // A view built afterwards starts with the faces as the user left them.
    View next (w->zoomHost);
    dawsession::wireDeviceViewCallbacks (*w, next);
    EXPECT_TRUE (next.mbTapes);
    EXPECT_FALSE (next.compScope);
    EXPECT_EQ (next.widthScope, 2);

    // The spectrogram's picture changes alone, and both views get all three values again.
    w->spectrogramUnder = 2;
    zoom.spectrogramUnder = 0;
    w->deviceView->spectrogramFull = true;
    zoom.onSpectrogramView ("picture", 1);
    EXPECT_EQ (w->spectrogramPicture, 1);
    EXPECT_EQ (w->spectrogramUnder, 2);
    EXPECT_FALSE (w->spectrogramFull);

    for (auto* v : { w->deviceView.get(), &zoom })
    {
        EXPECT_EQ (v->spectrogramPicture, 1);
        EXPECT_EQ (v->spectrogramUnder, 2);
        EXPECT_FALSE (v->spectrogramFull);
    }

    // Full is a switch, so 3 counts as on, like any number other than 0 would in a plain
    // conversion to bool.
    zoom.onSpectrogramView ("full", 3);
    EXPECT_TRUE (w->spectrogramFull);
    EXPECT_TRUE (w->deviceView->spectrogramFull);
}

TEST_F (AppChainViewWiring, AZoomViewFollowsTheFocusUnlessPinned)
{
    open();
    w->selectNode ("Vox");
    auto& dock = *w->deviceView;
    // A selection names devices of the old channel, so it must not survive the change of focus.
    dock.selection.push_back ({ "comp", 0 });

    // The node and the selection change within the call, but the rebuild comes later, so the
    // counter is noted first and then waited for.
    const int before = dock.rebuilds;
    w->selectNode ("Bass");
    EXPECT_EQ (dock.nodeId, "Bass");
    EXPECT_TRUE (dock.selection.empty());
    ASSERT_TRUE (qtest::pumpUntil ([&] { return dock.rebuilds > before; }, 5000));

    // Following: the zoom view and its host move with the focus.
    auto& following = openZoom ({});
    // `openZoom` does not set the node, so the view is put on the current focus by hand before the
    // focus moves.
    following.nodeId = "Bass";
    w->selectNode ("Kick");
    EXPECT_EQ (following.nodeId, "Kick");
    EXPECT_EQ (w->zoomHost.stem, "Kick");
    EXPECT_EQ (following.hostTrackId(), "Kick");
    // A wrong close would be posted rather than done at once. Letting the waiting messages run
    // first makes the check below able to see it.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "a close posted by the focus ran ahead of this";
    EXPECT_EQ (zoomView(), &following) << "a zoom view that follows stays open";
    w->closeDeviceZoom();

    // Pinned to Vox: focusing Vox again keeps it, another node closes it after the call.
    w->selectNode ("Vox");
    openZoom ("Vox");
    w->selectNode ("Vox");
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "a close posted by the focus ran ahead of this";
    EXPECT_NE (zoomView(), nullptr);
    w->selectNode ("Bass");
    // The view must survive the call that moves the focus, so right after `selectNode` it is still
    // there and goes only when the message loop runs. Code that keeps a pointer to a pinned view
    // must not use it beyond that.
    EXPECT_NE (zoomView(), nullptr) << "the close is posted";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return zoomView() == nullptr; }, 10000));
    EXPECT_TRUE (w->dockOverlayNode.isEmpty());
}

TEST_F (AppChainViewWiring, ARemovalMovesTheFoldsOfTheViewsOwnChannel)
{
    open();
    w->selectNode ("Vox");
    auto& zoom = openZoom ("Bass");

    struct Case { const char* name; View* view; const char* folded; int removed; const char* after; };
    // A fold is kept as channel, type and occurrence. Removing occurrence 1 drops its own fold and
    // moves the later ones down: #0 stays, #2 becomes #1. Removing occurrence 0 turns #1 and #2
    // into #0 and #1. The other channel's fold keeps its number in both cases, although it has the
    // same type.
    const Case cases[] = {
        { "pinned zoom: the zoom channel's folds", &zoom, "Bass|comp#0 Bass|comp#1 Bass|comp#2 Vox|comp#1", 1,
          "Bass|comp#0 Bass|comp#1 Vox|comp#1" },
        { "dock: the focused channel's folds", w->deviceView.get(), "Vox|comp#0 Vox|comp#1 Vox|comp#2 Bass|comp#1", 0,
          "Bass|comp#1 Vox|comp#0 Vox|comp#1" },
    };

    for (const auto& c : cases)
    {
        c.view->foldedDevices = juce::StringArray::fromTokens (c.folded, " ", "");
        c.view->onDeviceRemoved ("comp", c.removed);
        auto after = c.view->foldedDevices;
        // Sorted because the order of the folds carries no meaning and the renumbering may change
        // it.
        after.sort (false);
        EXPECT_EQ (after.joinIntoString (" "), c.after) << c.name;
    }
}
