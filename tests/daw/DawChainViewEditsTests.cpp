// The chain view's edits on a recording host: drags and their one undo step, the reports of
// committed edits (and the unchanged ones that are not reported), refusals, the Q changes
// that wait for their step, power switches, channels and removal.
#include "daw/devices/ChainParams.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "tests/support/ChainViewRecordingHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using chainview_test::RecordingHost;

    // Each test gets a new recording host and a view wired to it. The view's callbacks append to
    // the string arrays, so a test drives the view and then reads what the host recorded
    // (host.calls, or ops and posts as filtered text) and what the callbacks collected. Setting a
    // new chain with setChainJson also starts a new recording, but touched, undoNames and status
    // keep growing until a test clears them.
    class DawChainViewEdits : public ::testing::Test
    {
    protected:
        RecordingHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::StringArray touched, undoNames, status;
        // Time moves only when a test assigns this. It is unsigned 32 bit, so values near
        // 0xffffffff wrap to small ones, which the Q tests rely on.
        juce::uint32 clock = 0;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            view->nodeId = "Vox";
            view->onParamTouched = [this] (const juce::String& stem, const juce::String& path) { touched.add (stem + " " + path); };
            view->onBeginUndo = [this] (const juce::String& name) { undoNames.add (name); };
            view->onStatus = [this] (const juce::String& text) { status.add (text); };
            view->millisecondCounter = [this] { return clock; };
        }

        // The view goes first, while the host it refers to and the arrays its callbacks write to
        // still exist. Left to member order, the arrays would be destroyed before the view,
        // because they are declared after it.
        void TearDown() override { view.reset(); }

        // The index is a place in the chain, not an occurrence among the compressors, so it fits
        // chains whose comp stands at that place. A missing key would read as 0.
        double compThreshold (int index = 0) const   { return (double) host.entry (index)["threshold_db"]; }
    };
}

// The last argument of editParam tells a drag that is still moving (false) from its end (true).
// Moving edits go live and keep one gesture open; the end commits and then reports.
TEST_F (DawChainViewEdits, ADragIsLiveCommitsClosedByOneStepAndOneReport)
{
    host.setChainJson (R"({"entries": [{"type": "comp", "threshold_db": -18}, {"type": "comp", "ratio": 2}]})");

    view->openUserEdit (DeviceChainView::userEditName ("comp"));
    EXPECT_EQ (undoNames.joinIntoString ("|"), "edit Compressor");
    EXPECT_TRUE (host.calls.empty()) << "the user edit opens ahead of the first commit";

    for (double v : { -20.0, -22.5, -25.0 })
        view->editParam ("comp", 0, "threshold_db", v, false);

    EXPECT_EQ (host.ops ("commit live post").joinIntoString (" "), "live live live");
    // Three moving edits of one parameter share one gesture. Its key is built from type,
    // occurrence and parameter, so another knob or another occurrence would have a key of its own.
    ASSERT_EQ (view->openGestures.size(), 1u);
    EXPECT_EQ (view->openGestures[0].key, "p:comp#0.threshold_db");
    EXPECT_EQ (compThreshold(), -25.0);

    // The closing edit repeats the last live value, -25, yet it is reported: what counts is the
    // value at the start of the gesture, -18, not the last one written live.
    view->editParam ("comp", 0, "threshold_db", -25.0, true);
    EXPECT_EQ (host.ops ("commit live post").joinIntoString (" "), "live live live commit post");
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_param?device_type=comp&occurrence=0&param=threshold_db&value=-25.0000");
    EXPECT_TRUE (view->openGestures.empty());
    // Three live edits and one commit, each handed on once.
    EXPECT_EQ (host.count ("hand"), 4);
    EXPECT_EQ (host.calls.back().op, "post");

    view->editParam ("comp", 1, "ratio", 3, true);
    EXPECT_EQ (touched[0], "Vox comp.threshold_db");
    // The first occurrence is named by its type alone; later ones carry their number, as in
    // comp#1.
    EXPECT_EQ (touched[touched.size() - 1], "Vox comp#1.ratio");
    EXPECT_EQ (undoNames.size(), 1) << "edits themselves open no user edit";

    EXPECT_EQ (DeviceChainView::userEditName ("eq"), "edit EQ");
    EXPECT_EQ (DeviceChainView::userEditName ("plugin"), "edit plug-in");
    EXPECT_EQ (DeviceChainView::userEditName (""), "edit devices");
}

// A report depends on a change between the start of an edit and its end. The commit and the
// hand-on happen even without one, so an empty list of posts does not mean that the edit was
// skipped.
TEST_F (DawChainViewEdits, AnUnchangedValueOrAMissingDeviceIsNotReported)
{
    host.setChainJson (R"({"entries": [{"type": "comp", "threshold_db": -18}, {"type": "eq", "q": 1}, {"type": "eq", "q": 1}]})");

    // A single click with the value the entry holds: committed and handed on, not reported.
    view->editParam ("comp", 0, "threshold_db", -18, true);
    EXPECT_EQ (host.ops().joinIntoString (" "), "commit hand");

    // A drag that comes back to where it started.
    host.calls.clear();
    // The live edits do move the entry, to -20 and -25, and the last one brings it back to -18.
    // The closing edit then finds the starting value again, so it commits once and posts nothing.
    for (double v : { -20.0, -25.0, -18.0 })
        view->editParam ("comp", 0, "threshold_db", v, false);
    view->editParam ("comp", 0, "threshold_db", -18, true);
    EXPECT_EQ (host.count ("commit"), 1);
    EXPECT_EQ (host.count ("post"), 0);

    // A Q completion with the Q the band already had.
    host.calls.clear();
    view->eqSetQ (1, 1.0, false);
    // The Q change was made at 0 and is due after 250 ms, so at 300 it is completed without a
    // further edit.
    clock = 300;
    view->completeDueQEdits();
    EXPECT_EQ (host.ops ("commit live post").joinIntoString (" "), "live commit");

    // A knob of a device that is not there: committed unchanged and handed on, never reported.
    host.calls.clear();
    view->editParam ("comp", 3, "ratio", 4, true);
    view->editParam ("return_delay", 0, "mix", 0.5, true);
    EXPECT_EQ (host.ops().joinIntoString (" "), "commit hand commit hand");

    // A value that is not finite is not written at all.
    host.calls.clear();
    // Both the closing and the moving form are tried, since a NaN or an infinity must not reach
    // the entry by either path.
    view->editParam ("comp", 0, "threshold_db", std::numeric_limits<double>::quiet_NaN(), true);
    view->editParam ("comp", 0, "threshold_db", std::numeric_limits<double>::infinity(), false);
    EXPECT_TRUE (host.calls.empty());
    EXPECT_EQ (compThreshold(), -18.0);
}

TEST_F (DawChainViewEdits, ReportsOfCommittedEditsByStemAndParameter)
{
    // `report` is the full text of the one post expected, and `written` is the value the entry
    // holds afterwards. They can differ from `value` through limiting or rounding.
    struct Case { const char* stem; const char* type; const char* key; double value; const char* report; double written; };
    // The kind of node and the device together choose the route: gain goes to three different
    // addresses for master, a track and a return, while comp uses the general parameter route.
    // Values are fitted before they are written, so ratio 150 becomes 10 and mode 1.6 becomes 2,
    // but a key without a known range, such as no_row, passes unchanged. Halves round to the even
    // number for stereoize_ms: 7.5 gives 8 and 6.5 gives 6.
    const Case cases[] = {
        { "master", "gain", "gain_db", -3.5, "/api/chain_param?device_type=gain&occurrence=0&value=-3.5000", -3.5 },
        { "Bass", "gain", "gain_db", -3.5, "/api/set_stem?gain_db=-3.50", -3.5 },
        { "return:Verb", "gain", "gain_db", -3.5, "/api/set_return_level?return=Verb&gain_db=-3.50", -3.5 },
        { "Bass", "width", "stereoize_ms", 7.5, "/api/set_stem?stereoize_ms=8", 8 },
        { "Bass", "width", "stereoize_ms", 6.5, "/api/set_stem?stereoize_ms=6", 6 },
        { "Bass", "width", "width", 1.5, "/api/set_stem?width=1.5000", 1.5 },
        { "Bass", "width", "stereoize", 1, "/api/set_stem?stereoize=true", 1 },
        { "master", "width", "width", 1.5, "/api/device_param?device_type=width&occurrence=0&param=width&value=1.5000", 1.5 },
        { "rack:Drums", "width", "width", 0.5, "/api/set_stem?width=0.5000", 0.5 },
        { "Bass", "comp", "ratio", 150, "/api/device_param?device_type=comp&occurrence=0&param=ratio&value=10.0000", 10 },
        { "Bass", "chorus", "mode", 1.6, "/api/device_param?device_type=chorus&occurrence=0&param=mode&value=2.0000", 2 },
        { "Bass", "comp", "no_row", 150, "/api/device_param?device_type=comp&occurrence=0&param=no_row&value=150.0000", 150 },
        { "Bass", "comp", "threshold_db", -20, "/api/device_param?device_type=comp&occurrence=0&param=threshold_db&value=-20.0000", -20 },
    };

    for (const auto& c : cases)
    {
        // The chain is set anew for each case. Otherwise the second gain edit to -3.5 would find
        // that value already there and would not be reported, and posts of earlier cases would
        // remain in the list.
        host.setChainJson (juce::String (R"({"entries": [{"type": "gain"}, {"type": "width"}, {"type": "comp"}, {"type": "chorus"}]})"));
        view->nodeId = c.stem;
        view->editParam (c.type, 0, c.key, c.value, true);
        EXPECT_EQ (host.posts().joinIntoString ("|"), c.report) << c.stem << " " << c.type << "." << c.key;

        const auto entry = findChainEntry (host.chain, c.type, 0);
        EXPECT_EQ ((double) entry[juce::Identifier (c.key)], c.written) << c.type << "." << c.key;
    }

    // No port, no report; the edit itself still happens.
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    host.port = 0;
    view->editParam ("comp", 0, "ratio", 3, true);
    EXPECT_EQ (host.ops().joinIntoString (" "), "commit hand");
}

// A refusal stops new edits but does not strand one that is already open: the drag begun before it
// can still be committed and reported.
TEST_F (DawChainViewEdits, RefusalsAndClosingGestures)
{
    host.setChainJson (R"({"entries": [{"type": "comp", "threshold_db": -18}, {"type": "deess"}]})");
    // The text holds an em dash as raw UTF-8 bytes, which need fromUTF8 to be read as one
    // character.
    const auto vca = juce::String::fromUTF8 ("a VCA has no devices \xe2\x80\x94 it moves its members' faders. Select a track or a group.");

    view->editParam ("comp", 0, "threshold_db", -20, false);   // opened before the refusal
    // A non-empty text from this callback refuses the edit and is shown as the status, once for
    // each refused call, whether moving or closing.
    view->addRefusal = [vca] { return vca; };

    view->editParam ("comp", 0, "ratio", 3, false);
    view->editParam ("comp", 0, "ratio", 3, true);
    EXPECT_EQ (host.ops().joinIntoString (" "), "live hand") << "only the drag before the refusal wrote";
    EXPECT_EQ (status.size(), 2);
    EXPECT_EQ (status[0], vca);

    host.calls.clear();
    // The refusal is still in force here. The open gesture went from -18 to -20, so flushing
    // commits it and reports the change.
    view->flushPendingCoedits();
    EXPECT_EQ (host.ops ("commit live post").joinIntoString (" "), "commit post");
    EXPECT_EQ (compThreshold(), -20.0);
    EXPECT_TRUE (undoNames.isEmpty()) << "flushing opens no user edit";
}

// The listen key is a momentary state that lives in the sound's copy of the chain. An ordinary
// edit made while it is held must commit without the key, and must not switch it off in the sound
// either.
TEST_F (DawChainViewEdits, AHeldListenReachesTheSoundOnlyAndIsNeverStoredOrReported)
{
    host.setChainJson (R"({"entries": [{"type": "comp", "threshold_db": -18}, {"type": "deess"}]})");

    // The first argument is the occurrence among the de-essers, while the chain index of that
    // device is 1.
    view->setDeessListen (0, true);
    EXPECT_EQ (host.ops().joinIntoString (" "), "monitor");
    EXPECT_TRUE ((bool) host.entry (1)["listen"]);

    view->editParam ("comp", 0, "threshold_db", -22, false);
    view->flushPendingCoedits();
    EXPECT_EQ (host.count ("commit"), 1);
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_param?device_type=comp&occurrence=0&param=threshold_db&value=-22.0000");

    // Each recorded call is checked, not just the last, so a live write, commit, hand-on or post
    // that carried the key would fail here.
    for (const auto& call : host.calls)
        if (call.op != "monitor")
            EXPECT_FALSE (call.text.contains ("listen")) << call.op << " " << call.text;
        else
            EXPECT_TRUE (call.text.contains ("\"listen\": true")) << "the sound keeps the held key";

    host.calls.clear();
    view->setDeessListen (0, false);
    EXPECT_EQ (host.ops().joinIntoString (" "), "monitor");
    // Releasing takes the key out rather than storing false, so the entry is as it was before the
    // hold.
    EXPECT_FALSE (host.entry (1).hasProperty ("listen"));
    EXPECT_TRUE (undoNames.isEmpty());
}

// Each Q change goes live at once and sets a deadline 250 ms ahead. The commit and report come
// when a tick reaches the deadline, when another band changes or on a flush.
TEST_F (DawChainViewEdits, QChangesWaitForTheirStepAndTheCounterWrapIsSafe)
{
    host.setChainJson (R"({"entries": [{"type": "eq", "q": 1}, {"type": "eq", "q": 1}, {"type": "eq", "q": 1}, {"type": "eq", "q": 1}]})");

    // The values are 1.5, 2.5 and 3.5. Each change moves the deadline, so the last one at 200 puts
    // it at 450: a tick at 449 does nothing and 450 commits 3.5 once.
    for (juce::uint32 t : { 0u, 100u, 200u })
    {
        clock = t;
        view->eqSetQ (2, 1.5 + t / 100.0, false);
    }

    EXPECT_EQ (host.ops ("commit live post").joinIntoString (" "), "live live live");
    view->completeDueQEdits (449);
    EXPECT_EQ (host.count ("commit"), 0);
    view->completeDueQEdits (450);
    EXPECT_EQ (host.ops ("commit live post").joinIntoString (" "), "live live live commit post");
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_param?device_type=eq&occurrence=2&param=q&value=3.5000");
    EXPECT_TRUE (undoNames.isEmpty());

    // Another band's change completes the waiting one at once.
    host.calls.clear();
    // Band 2 would be due at 1250, but the change of band 3 at 1100 completes it early, since only
    // one waiting change is held. Band 3 then waits in its place.
    clock = 1000;
    view->eqSetQ (2, 2.0, false);
    clock = 1100;
    view->eqSetQ (3, 4.0, false);
    EXPECT_EQ (host.ops ("commit live post").joinIntoString (" "), "live live commit post") << "band 3 goes live, then band 2 completes";
    EXPECT_EQ (view->pendingEqQ.band, 3);

    // Near the wrap: 100 ms before it, the change completes 250 ms later, not at once.
    view->flushPendingCoedits();
    host.calls.clear();
    // This is 100 ms before the wrap, so the deadline lands at 150. A plain "now >= deadline"
    // would be true 10 ms later, because the huge counter value exceeds 150; the comparison has to
    // use the wrapped difference.
    clock = 0xffffffffu - 99u;
    view->eqSetQ (0, 2.0, false);
    view->completeDueQEdits (clock + 10u);
    EXPECT_EQ (host.count ("commit"), 0) << "a deadline past the wrap has not come";
    view->completeDueQEdits (clock + 249u);
    EXPECT_EQ (host.count ("commit"), 0);
    view->completeDueQEdits (clock + 250u);
    EXPECT_EQ (host.count ("commit"), 1);

    // A deadline 5 ms before the wrap, stepped over by the ticks, completes after the wrap.
    host.calls.clear();
    // Here the deadline stays just below the wrap. The tick at 20 comes 25 ms after it, though as
    // a plain number 20 is far smaller and would look too early.
    clock = 0xffffffffu - 254u;
    view->eqSetQ (1, 3.5, false);
    view->completeDueQEdits (0xffffffffu - 30u);
    EXPECT_EQ (host.count ("commit"), 0);
    view->completeDueQEdits (20u);
    EXPECT_EQ (host.count ("commit"), 1) << "the first tick after the wrap completes it";

    // The dynamic EQ's Q waits the same way, and is written through the parameter edit.
    host.setChainJson (R"({"entries": [{"type": "dynamic_eq", "q": 1}, {"type": "dynamic_eq", "q": 1}]})");
    clock = 5000;
    view->dynEqSetQ (1, 2.0, false);
    view->completeDueQEdits (5250);
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_param?device_type=dynamic_eq&occurrence=1&param=q&value=2.0000");
    EXPECT_EQ ((double) host.entry (1)["q"], 2.0);
}

// Switching a bank off remembers each band's state, and switching it on restores that pattern. The
// memory is kept by node and device type, and is dropped once used or once a band is switched on
// by itself.
TEST_F (DawChainViewEdits, BankSwitchesRememberWhichBandsWereOn)
{
    view->nodeId = "Bass";
    host.setChainJson (R"({"entries": [{"type": "eq"}, {"type": "eq", "enabled": false}, {"type": "eq", "enabled": true}]})");

    auto enabled = [this]
    {
        juce::String s;

        // A band without the key counts as on, so the first entry reads as 1 before any switch.
        for (int i = 0; i < 3; ++i)
            s << ((bool) host.entry (i).getProperty ("enabled", true) ? "1" : "0");

        return s;
    };

    view->setBankEnabled ("eq", false);
    EXPECT_EQ (enabled(), "000");
    ASSERT_EQ (view->bankEnabled.count ("Bass|eq"), 1u);
    EXPECT_EQ (view->bankEnabled["Bass|eq"], (juce::Array<bool> { true, false, true }));

    view->setBankEnabled ("eq", true);
    EXPECT_EQ (enabled(), "101");
    EXPECT_TRUE (view->bankEnabled.empty());

    // The bank goes from 101 to 000 and remembers 101. Band 1 switched on by itself gives 010 and
    // makes that memory void, so the next bank switch turns on the three bands instead of
    // restoring 101.
    view->setBankEnabled ("eq", false);
    view->setEnabled ("eq", 1, true);
    view->setBankEnabled ("eq", true);
    EXPECT_EQ (enabled(), "111") << "a band switched on by itself in between brings the whole bank";
    EXPECT_TRUE (view->bankEnabled.empty());
}

TEST_F (DawChainViewEdits, GroupSwitchesAndTheWidthOfATrack)
{
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "eq"}, {"type": "eq"}, {"type": "gate"}]})");
    juce::StringArray plugins;
    view->onPluginPower = [&plugins] (int index, bool on, bool group)
    {
        plugins.add (juce::String (index) + (on ? " on" : " off") + (group ? " group" : ""));
    };

    // A selected box is a type, an occurrence and a plug-in index, with -1 for what does not
    // apply. For eq the occurrence -1 covers both bands, which is why two eq reports follow from
    // one box.
    view->selection = { { "comp", 0, -1 }, { "eq", -1, -1 }, { "plugin", -1, 4 } };
    const int syncs = view->chainSyncs;
    // The box switched is part of the selection, so the whole selection follows under one undo
    // step and one chain sync. The plug-in is passed to its own callback, marked as part of a
    // group.
    view->powerFromBox ("comp", 0, -1, false);
    EXPECT_EQ (undoNames.joinIntoString ("|"), "devices off");
    EXPECT_EQ (plugins.joinIntoString ("|"), "4 off group");
    EXPECT_EQ (view->chainSyncs, syncs + 1);
    EXPECT_EQ (host.posts().joinIntoString ("|"),
               "/api/device_enabled?device_type=comp&occurrence=0&enabled=false|"
               "/api/device_enabled?device_type=eq&occurrence=0&enabled=false|"
               "/api/device_enabled?device_type=eq&occurrence=1&enabled=false");
    EXPECT_TRUE ((bool) host.entry (3).getProperty ("enabled", true)) << "the gate was not selected";

    // An unselected box while two others are selected switches only itself.
    host.calls.clear();
    undoNames.clear();
    view->selection = { { "comp", 0, -1 }, { "eq", -1, -1 } };
    view->powerFromBox ("gate", 0, -1, false);
    EXPECT_TRUE (undoNames.isEmpty());
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_enabled?device_type=gate&occurrence=0&enabled=false");

    // A plug-in box by itself.
    plugins.clear();
    view->selection = {};
    view->powerFromBox ("plugin", -1, 7, true);
    EXPECT_EQ (plugins.joinIntoString ("|"), "7 on");

    // The entry the sound plays, a return inside a send-return included.
    host.monitor.applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_delay", "mix": 0.25}]}]})"), false);
    // The lookup uses the chain given to the monitor and also descends into return_entries. A
    // second return_delay does not exist, so asking for occurrence 1 yields a void value rather
    // than the first one.
    EXPECT_EQ ((double) view->findEntry ("return_delay", 0)["mix"], 0.25);
    EXPECT_TRUE (view->findEntry ("return_delay", 1).isVoid());

    // The width device of a track is its strip width.
    host.setChainJson (R"({"entries": [{"type": "width"}]})");
    view->nodeId = "Drums";
    view->setEnabled ("width", 0, false);
    view->nodeId = "master";
    view->setEnabled ("width", 0, false);
    EXPECT_EQ (host.posts().joinIntoString ("|"),
               "/api/set_stem?width_on=0|/api/device_enabled?device_type=width&occurrence=0&enabled=false");

    // Switching a device that is not there is not reported.
    host.calls.clear();
    view->setEnabled ("comp", 2, true);
    EXPECT_EQ (host.ops().joinIntoString (" "), "commit");
}

// A completed removal is reported in two posts, the removal itself and then the order of the
// devices that are left. In the order, "-" marks a device with no "after" value.
TEST_F (DawChainViewEdits, RemovalAndChannels)
{
    juce::StringArray removed;
    view->onDeviceRemoved = [&removed] (const juce::String& type, int occurrence) { removed.add (type + "#" + juce::String (occurrence)); };

    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "width"}]})");
    view->nodeId = "Bass";
    // A track's width belongs to its strip, so removing it is reported as neutral values (width 1,
    // stereoize off) instead of a device removal.
    view->removeDevice ("width", 0, true);
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/set_stem?width=1.0000&stereoize=0|/api/device_order?order=comp#0&after=-");

    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "eq"}, {"type": "comp", "after": "Synth"}]})");
    // Occurrence 1 is the third entry, since the eq between the two compressors is not counted.
    view->removeDevice ("comp", 1, true);
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/remove_device?device_type=comp&occurrence=1|/api/device_order?order=comp#0,eq#0&after=-,-");
    EXPECT_EQ (removed.joinIntoString ("|"), "width#0|comp#1");
    EXPECT_TRUE (view->removalPending);
    EXPECT_EQ (view->removedType + "#" + juce::String (view->removedOccurrence), "comp#1");
    EXPECT_EQ (host.calls.back().op, "post") << "the order report comes last";

    // A device that is not there: the chain stays, only the order of the chain as it is goes.
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "comp"}]})");
    // Cleared by hand, because the removal before left it set; the check below then shows that a
    // missing device does not set it again.
    view->removalPending = false;
    view->removeDevice ("comp", 2, true);
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_order?order=comp#0,comp#1&after=-,-");
    EXPECT_EQ (host.chain["entries"].size(), 2);
    EXPECT_EQ (removed.size(), 2);
    EXPECT_FALSE (view->removalPending);

    // A removal in the middle of a gesture commits live and leaves the order for its end.
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "comp"}]})");
    view->removeDevice ("comp", 1, false);
    EXPECT_EQ (host.ops().joinIntoString (" "), "live post");

    // Channels.
    host.setChainJson (R"({"entries": [{"type": "comp", "threshold_db": -30, "ratio": 4}]})");
    // The first split seeds both halves: the chosen side takes the device's own values, ratio 4,
    // and the mid gets ratio 1, which does not compress. The report says so with seed=1.
    view->setDeviceChannel ("comp", 0, "side");
    EXPECT_EQ ((double) host.entry (0)["mid"]["ratio"], 1.0) << "mid silent";
    EXPECT_EQ ((double) host.entry (0)["side"]["ratio"], 4.0);
    EXPECT_EQ (host.entry (0)["channel"].toString(), "side");
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_channel?device_type=comp&occurrence=0&channel=side&seed=1");

    host.calls.clear();
    // Both halves exist by now, so changing the channel only selects one; nothing is seeded and
    // the report has no seed.
    view->setDeviceChannel ("comp", 0, "mid");
    EXPECT_EQ (host.entry (0)["channel"].toString(), "mid");
    EXPECT_EQ ((double) host.entry (0)["mid"]["ratio"], 1.0) << "the halves stay as they were";
    EXPECT_EQ (host.posts().joinIntoString ("|"), "/api/device_channel?device_type=comp&occurrence=0&channel=mid");

    host.calls.clear();
    // Going back to stereo writes the word into the entry instead of removing the key.
    view->setDeviceChannel ("comp", 0, "stereo");
    EXPECT_TRUE (host.entry (0)["channel"].isString());
    EXPECT_EQ (host.entry (0)["channel"].toString(), "stereo");
    EXPECT_EQ (host.ops().joinIntoString (" "), "commit post");

    // A refused removal changes nothing.
    host.calls.clear();
    view->addRefusal = [] { return juce::String ("frozen"); };
    view->removeDevice ("comp", 0, true);
    EXPECT_TRUE (host.calls.empty());
    EXPECT_EQ (status.joinIntoString ("|"), "frozen");
}
