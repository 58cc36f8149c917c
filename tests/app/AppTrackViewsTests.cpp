// The session window's track views built by one rebuild: the strips and header rows the
// edit gives (order, colours, folds, letters, send targets), what a rebuild carries over
// (span, scroll, a launcher drag, the selection, the level-history list), the focus on the
// views, the layout of the launcher and the mixer, the edit switch and a screenshot of the
// whole window.
#include "tests/app/AppTrackViewsFixture.h"

#include "daw/look/PelPalette.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/session/DawOpening.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "tests/support/AudioGen.h"
#include "tests/support/X11.h"

#include "engine/model/FolderTrack.h"
#include "engine/model/projects/Project.h"
#include "engine/model/clips/MidiClip.h"

namespace
{
    using app_track_views::TrackViewsWindow;
    namespace te = tracktion::engine;

    // Adds only the suite's name to the fixture. The command recorder is attached at the end of
    // the set-up, so `seen` starts without the `vca.create` that built the project.
    class AppTrackViews : public TrackViewsWindow {};

    // Gives the header column's rows as ids in display order, the counterpart of `stripKeys()` for
    // the mixer. It reads `trackHeads` unchecked, so the views must have been built first.
    juce::StringArray trackViewsRowIds (DawComponent& w)
    {
        juce::StringArray ids;

        for (const auto& spec : w.trackHeads->specs)
            ids.add (spec.id);

        return ids;
    }
}

TEST_F (AppTrackViews, TheStripsAndRowsFollowTheEditsTracksInRowOrder)
{
    // The project was made as Kick, Snare, Bass, bus, returns. The build moves the group's strip
    // ahead of its members, puts the VCA between the tracks and the returns, and ends with the
    // master.
    EXPECT_EQ (stripKeys().joinIntoString (","), "bus:Drums,Kick,Snare,Bass,vca:Lead,return:A,return:B,master");
    // The separator is written as UTF-8 bytes, so the literal has to go through `fromUTF8`; a
    // plain `juce::String` constructor expects ASCII.
    EXPECT_EQ (strip ("Bass").displayName, juce::String::fromUTF8 ("Bass \xc2\xb7 Lead")) << "a VCA member names its VCA";
    EXPECT_EQ (strip ("Bass").groupTrack, nullptr);
    // These are ASSERTs because the checks below dereference `trackHeads`; a null pointer must end
    // the test here and not crash it further down.
    ASSERT_NE (w->trackHeads, nullptr);
    ASSERT_NE (w->arrangeView, nullptr);
    ASSERT_NE (w->launcherPanel, nullptr);

    // One strip each, with the kind's container.
    EXPECT_EQ (strip ("master").getParentComponent(), w.get());
    EXPECT_EQ (strip ("return:A").getParentComponent(), &w->returnsHolder);
    EXPECT_EQ (strip ("Kick").getParentComponent(), &w->mixerWall);
    EXPECT_EQ (w->ghostStrip.getParentComponent(), &w->mixerWall);
    EXPECT_EQ (w->mixerWall.getIndexOfChildComponent (&w->ghostStrip), w->mixerWall.getNumChildComponents() - 1)
        << "the ghost strip sits after the last strip";

    // Members take the group strip's colour darkened, whatever their own ordinal.
    const auto group = strip ("bus:Drums").headColour;
    // The expected colour is worked out from the group strip's own colour and not from a palette
    // index, so it holds whichever colour the group was given.
    EXPECT_EQ (strip ("Kick").headColour, group.darker (0.15f));
    EXPECT_EQ (strip ("Snare").headColour, group.darker (0.15f));
    EXPECT_EQ (strip ("Kick").groupTrack, w->trackByExactName ("bus:Drums"));
    EXPECT_TRUE (strip ("bus:Drums").hasFoldButton);
    EXPECT_EQ (strip ("vca:Lead").headColour, PelPalette::trackColour (5));
    EXPECT_EQ (strip ("return:A").letter, "A");
    EXPECT_EQ (strip ("return:B").letter, "B");

    // Send targets: a return offers only the returns after it; the last none.
    EXPECT_EQ (strip ("Kick").sendTargets.joinIntoString (","), "A,B");
    // Offering only later returns means sends can run forward only, A into B and never B into A,
    // so two returns cannot feed each other in a loop.
    EXPECT_EQ (strip ("return:A").sendTargets.joinIntoString (","), "B");
    EXPECT_TRUE (strip ("return:B").sendTargets.isEmpty());
    EXPECT_TRUE (strip ("vca:Lead").sendTargets.isEmpty());

    // Header rows: the group head counts its members, the returns carry their letters.
    EXPECT_EQ (trackViewsRowIds (*w).joinIntoString (","), "bus:Drums,Kick,Snare,Bass,return:A,return:B");
    EXPECT_EQ (w->trackHeads->specs[0].childCount, 2);
    EXPECT_EQ (w->trackHeads->specs[0].colour, PelPalette::trackColour (1));
    EXPECT_EQ (w->trackHeads->specs[4].letter, "A");

    // Folded: the bus strip and head row stay, the members go, the head still counts them.
    w->foldedGroups = { "Drums" };
    // The rebuild is what applies the fold. The group is listed by its bare name, "Drums",
    // although its strip and row carry the key "bus:Drums".
    w->buildTrackUI();
    EXPECT_EQ (stripKeys().joinIntoString (","), "bus:Drums,Bass,vca:Lead,return:A,return:B,master");
    EXPECT_TRUE (strip ("bus:Drums").folded);
    EXPECT_EQ (trackViewsRowIds (*w).joinIntoString (","), "bus:Drums,Bass,return:A,return:B");
    EXPECT_EQ (w->trackHeads->specs[0].childCount, 2);
}

TEST_F (AppTrackViews, BrainReportedReturnsAndManyReturnsGiveSendTargetsAndWrappingLetters)
{
    // The sends offered are the edit's returns (a return the brain once reported is no target of its own).
    w->noteBrainRouting ({ { "send_returns", juce::JSON::parse (R"({"returns": [{"id": "A"}, {"id": "Z9"}]})") } });
    // The reported list holds "A", which the edit has, and "Z9", which it does not. After the
    // rebuild Kick still offers A and B, so B is not lost for being unreported and Z9 is not
    // added.
    w->buildTrackUI();
    EXPECT_EQ (strip ("Kick").sendTargets.joinIntoString (","), "A,B");
    EXPECT_EQ (strip ("return:A").sendTargets.joinIntoString (","), "B");
    EXPECT_EQ (strip ("return:B").sendTargets.joinIntoString (","), "");
    EXPECT_EQ (w->trackHeads->rows[1]->sendIds.joinIntoString (","), "A,B") << "the header rows offer them too";

    // 28 returns: the 27th is "A" again.
    auto& edit = *w->getEdit();
    // New tracks are appended at the end, which the renaming below relies on. The track list is
    // fetched again afterwards because an array taken earlier would not hold them.
    edit.ensureNumberOfAudioTracks (te::getAudioTracks (edit).size() + 26);
    auto tracks = te::getAudioTracks (edit);

    // With n tracks in all, `n - 26 + i` runs over exactly the 26 added ones, from R0 to R25.
    // Together with return:A and return:B that makes 28.
    for (int i = 0; i < 26; ++i)
        tracks[tracks.size() - 26 + i]->setName ("return:R" + juce::String (i));

    w->buildTrackUI();
    juce::StringArray letters;

    for (auto* s : w->strips)
        if (s->key.startsWith ("return:"))
            letters.add (s->letter);

    // Must be an ASSERT, as the indices below reach 27. Letters repeat every 26 returns: index 25
    // is "Z", and index 26 is 26 % 26 = 0, "A" again. A letter alone therefore does not identify a
    // return; the strip's key does.
    ASSERT_EQ (letters.size(), 28);
    EXPECT_EQ (letters[25], "Z");
    EXPECT_EQ (letters[26], "A");
    EXPECT_EQ (letters[27], "B");
}

TEST_F (AppTrackViews, AnEditWithOnlyTheMasterGivesOneStripAndNoRows)
{
    auto& edit = *w->getEdit();

    // Only audio and folder tracks are deleted. Whatever other kinds of track the edit holds stay
    // in it, so the empty row list below also shows that those get no row and no strip.
    for (auto* track : te::getAllTracks (edit))
        if (dynamic_cast<te::AudioTrack*> (track) != nullptr || dynamic_cast<te::FolderTrack*> (track) != nullptr)
            edit.deleteTrack (track);

    // This map goes from a track's name to its chain plug-in and would still name the deleted
    // tracks, so it is emptied before the rebuild.
    w->trackedNodes.clear();
    w->buildTrackUI();

    EXPECT_EQ (stripKeys().joinIntoString (","), "master");
    EXPECT_EQ (w->trackHeads->specs.size(), 0);
    EXPECT_TRUE (w->stripSendTargets ({}).isEmpty());

    // Without device outputs the master's output members stay empty.
    if (dawsession::listAudioOutputs (w->getEngine()).empty())
    {
        // Checked only where the engine lists no audio outputs. On a machine that has some, the
        // master's output members are left out of the test.
        EXPECT_EQ (strip ("master").currentOutput, nullptr);
        EXPECT_EQ (strip ("master").outputTargets, nullptr);
        EXPECT_EQ (strip ("master").onOutput, nullptr);
    }
}

TEST_F (AppTrackViews, TheArrangementCarriesItsSpanAndScrollWithinTheNewViewsBounds)
{
    auto& view = *w->arrangeView;
    // Copied out now because the rebuilds below replace the view that `view` refers to. The floor
    // of 1.0 keeps the divisions from working with a zero length.
    const double length = std::max (view.viewLen, 1.0);

    // One carried-over view position: the span and scroll stored for the next build, with `what`
    // naming the case in a failure message.
    struct Case
    {
        const char* what;
        bool pending;
        double span, scroll;
    };

    // A span of 0 keeps the new view's own zoom; a span far too wide takes the lower bound.
    const Case cases[] = {
        { "span 0, scroll far out", true, 0.0, 1.0e6 },
        { "span far wider than allowed", true, 1.0e7, 0.0 },
        { "a span that fits", true, length / 2.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        // A throwaway view on the same edit, names and lanes shows which zoom a new view picks by
        // itself, the value expected when no span is carried.
        const double ownZoom = ArrangeView (*w->getEdit(), w->trackNames, w->laneLayout).zoom;
        w->pendingViewCarry = c.pending;
        w->pendingViewSpan = c.span;
        w->pendingViewScroll = c.scroll;
        w->buildTrackUI();
        auto& next = *w->arrangeView;
        const double l = std::max (next.viewLen, 1.0);
        // Zoom is length over visible span, so the lowest zoom is the widest span: the larger of
        // 1.5 times the length and 300. A length of 60 gives 60 / 300 = 0.2, a length of 400 gives
        // 400 / 600, about 0.67. As `l` is at least 1, the result never drops below 1 / 300.
        const double lower = juce::jlimit (0.003, 1.0, l / std::max (1.5 * l, 300.0));

        // Three outcomes. For a length of 60 the widest span is 60 / 0.2 = 300: a span of 0 leaves
        // the view's own zoom, 1.0e7 exceeds 300 and gives 0.2, and a span of 30 fits and gives 60
        // / 30 = 2.
        if (c.span <= 0.0)
            EXPECT_DOUBLE_EQ (next.zoom, ownZoom) << c.what;
        else if (c.span > l / lower)
            EXPECT_DOUBLE_EQ (next.zoom, lower) << c.what;
        else
            EXPECT_NEAR (next.zoom, l / c.span, 1.0e-9) << c.what;

        EXPECT_GE (next.zoom, 0.003) << c.what;
        const double visible = l / std::max (next.zoom, 0.0001);
        // The last permitted start is the scrollable extent less what is visible. With length 60,
        // zoom 1 and a small `scrollExtent` that is 98 - 60 = 38, so a stored scroll of 1.0e6 has
        // to be pulled back. Having `visible` inside the max keeps the bound from going negative
        // when the view shows more than the extent.
        EXPECT_LE (next.viewStart, std::max ({ 1.5 * l + 8.0, visible, next.scrollExtent }) - visible + 1.0e-9) << c.what;
        // The build consumes the stored carry. If the flag or the span stayed set, later rebuilds
        // would put the user back at an old position.
        EXPECT_FALSE (w->pendingViewCarry) << c.what;
        EXPECT_EQ (w->pendingViewSpan, 0.0) << c.what;
    }

    // The stored span is used once: the next rebuild carries the view's own span.
    w->pendingViewCarry = true;
    w->pendingViewSpan = length / 4.0;
    w->pendingViewScroll = 0.0;
    w->buildTrackUI();
    const double zoomAfterPending = w->arrangeView->zoom;
    // The zoom is changed by hand so that the two sources differ. A stored span of a quarter of
    // the length gives zoom 4, and this makes it 6; a rebuild that reused the stored span would
    // fall back to 4.
    w->arrangeView->zoom = zoomAfterPending * 1.5;
    w->buildTrackUI();
    EXPECT_NEAR (w->arrangeView->zoom, zoomAfterPending * 1.5, 1.0e-9) << "the old view's span, not the stored one";
}

TEST_F (AppTrackViews, ALauncherKnobDragInProgressLandsOnceAfterTheRebuild)
{
    // A pad on Kick's first slot, its gain knob held in a drag.
    const auto wav = folderInHome ("Loops").getChildFile ("Pad.wav");
    wav.getParentDirectory().createDirectory();
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));
    auto args = juce::JSON::parse (R"({"track": "Kick", "scene": 0})");
    // The path is set as a property and not pasted into the JSON text, so no character in it needs
    // escaping.
    args.getDynamicObject()->setProperty ("source", wav.getFullPathName());
    const auto loaded = w->invokeCommand (dawcmd::idForKey ("slot.set_clip"), args);
    ASSERT_TRUE ((bool) loaded["ok"]) << juce::JSON::toString (loaded);
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the load posted ran before the queue is emptied";
    // Drops the recorded `slot.set_clip`, so that whatever is seen from here on comes from the
    // rebuild.
    takeCommands();

    auto& panel = *w->launcherPanel;
    // Setting the fields puts the panel in mid-drag without a mouse. Kind 1 ends as `clip.gain`;
    // channel, slot and value become its track, scene and gain_db, while the start value does not
    // appear in the command.
    panel.knobKind = 1;
    panel.knobChannel = "Kick";
    panel.knobSlot = 0;
    panel.knobStart = 0.0;
    panel.knobValue = -3.0;

    w->buildTrackUI();
    EXPECT_TRUE (takeCommands().isEmpty()) << "nothing lands during the rebuild";
    // Read through the window again, because `panel` still refers to the panel from before the
    // rebuild and must not be used any more.
    EXPECT_EQ (w->launcherPanel->knobKind, -1) << "the new panel holds no drag";
    // The old drag's command is posted and not run inside the build, so the message loop has to be
    // pumped before it arrives.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! seen.isEmpty(); }, 5000));

    const auto sent = takeCommands();
    ASSERT_EQ (sent.size(), 1);
    // Compared as text in the recorder's format, key, space, one-line JSON, so the order of the
    // properties and the "-3.0" are part of what is checked.
    EXPECT_EQ (sent[0], "clip.gain {\"track\": \"Kick\", \"scene\": 0, \"gain_db\": -3.0}");
    w->buildTrackUI();
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "a second landing the rebuild posted would have run ahead of this";
    EXPECT_TRUE (takeCommands().isEmpty()) << "it lands once";
}

TEST_F (AppTrackViews, TheSelectionNarrowsToTheRowsThatAreLeft)
{
    w->selectedTrackNames = { "Gone", "Also gone" };
    w->selectionAnchor = "Gone";
    w->focusedNode = "Kick";
    w->buildTrackUI();
    // Neither selected name has a row, so both are dropped. The selection would then be empty, and
    // it falls back to the focused track, as does the anchor.
    EXPECT_EQ (w->selectedTrackNames.joinIntoString (","), "Kick");
    EXPECT_EQ (w->selectionAnchor, "Kick");
    EXPECT_EQ (w->focusedNode, "Kick");
    EXPECT_TRUE (strip ("Kick").focused);
    EXPECT_TRUE (strip ("Kick").selected);
    EXPECT_EQ (w->trackHeads->focusId, "Kick");
}

TEST_F (AppTrackViews, TheLevelHistoryListIsTheStoredListAndTheStripsFollowIt)
{
    // Despite its name, this list holds the strips whose level history is shown. The build reads
    // it to set the strips, and a strip that is switched writes back to it, so the choice survives
    // a rebuild.
    w->ioFoldedStrips = { "Snare" };
    w->buildTrackUI();
    EXPECT_TRUE (strip ("Snare").levelHistoryShown);
    EXPECT_FALSE (strip ("Kick").levelHistoryShown);

    strip ("Kick").setLevelHistoryShown (true);
    strip ("Kick").setLevelHistoryShown (true);
    EXPECT_EQ (w->ioFoldedStrips.joinIntoString (","), "Snare,Kick") << "joins once";
    strip ("Snare").setLevelHistoryShown (false);
    EXPECT_EQ (w->ioFoldedStrips.joinIntoString (","), "Kick");

    dawui::UiState stored;
    // The list is stored per project, as one string under the project folder's full path. Snare
    // was switched off above, so only Kick remains in it.
    w->captureLayoutInto (stored);
    const auto found = stored.mixerHistByProject.find (w->getProjectFolder().getFullPathName());
    ASSERT_NE (found, stored.mixerHistByProject.end());
    EXPECT_EQ (found->second, "Kick");
}

TEST_F (AppTrackViews, FocusLightsTheStripsAndHandsTheSelectionToEveryView)
{
    w->selectedTrackNames = { "Kick", "Snare" };
    w->selectionAnchor = "Kick";
    // Snare is already part of the selection, so focusing it moves only the focus and Kick stays
    // selected. No rebuild follows: the existing views are updated in place.
    w->focusNode ("Snare");

    EXPECT_TRUE (strip ("Snare").focused);
    EXPECT_TRUE (strip ("Snare").selected);
    EXPECT_TRUE (strip ("Kick").selected);
    EXPECT_FALSE (strip ("Kick").focused);
    EXPECT_FALSE (strip ("Bass").selected);
    EXPECT_EQ (w->trackHeads->selectedIds.joinIntoString (","), "Kick,Snare");
    EXPECT_EQ (w->trackHeads->focusId, "Snare");
    EXPECT_EQ (w->launcherPanel->selectedTracks.joinIntoString (","), "Kick,Snare");
    EXPECT_EQ (w->launcherPanel->focusedTrack, "Snare");

    // Another channel's focus clears the launcher's slot selection; the same channel keeps it.
    w->launcherPanel->keySelChannel = "Snare";
    w->launcherPanel->keySelSlot = 2;
    w->focusNode ("Snare");
    EXPECT_EQ (w->launcherPanel->keySelSlot, 2);
    w->focusNode ("Kick");
    // A negative slot means that none is selected.
    EXPECT_LT (w->launcherPanel->keySelSlot, 0);
}

TEST_F (AppTrackViews, TheLayoutPlacesTheLauncherTheTogglesAndTheMixer)
{
    // A wide window with chat and browser closed leaves room for the launcher, which is otherwise
    // hidden when space runs short.
    w->setSize (1900, 1000);
    w->launcherShown = true;
    w->chatShown = false;
    w->browserShown = false;
    w->updateView();

    // The docked launcher at the main area's left edge, its splitter after it.
    auto& panel = *w->launcherPanel;
    ASSERT_TRUE (panel.isVisible());
    EXPECT_FALSE (w->launcherHiddenForSpace);
    EXPECT_TRUE (w->launcherSplitter->isVisible());
    EXPECT_EQ (w->launcherSplitter->getX(), panel.getRight());
    EXPECT_GT (w->arrangeView->getX(), w->launcherSplitter->getRight());
    EXPECT_EQ (w->mixerToggle.getY(), w->trackHeads->getY() + 4);
    EXPECT_EQ (w->followToggle.getY(), w->trackHeads->getY() + 30);

    // Strip slots by width mode; a VCA 56 wide in a 60 slot; the ghost strip after the last.
    for (const auto& [mode, slot] : std::vector<std::pair<int, int>> { { 0, 60 }, { 1, 104 }, { 2, 150 } })
    {
        // The window's size does not change, so the layout has to be run by hand for the new mode
        // to take effect.
        w->mixerWidthMode = mode;
        w->resized();
        EXPECT_EQ (strip ("bus:Drums").getX(), 0) << mode;
        EXPECT_EQ (strip ("Kick").getX(), slot) << mode;
        EXPECT_EQ (strip ("Kick").getWidth(), slot - 4) << mode;
        EXPECT_EQ (strip ("Kick").widthMode, mode) << mode;
        // Four track strips, Drums, Kick, Snare and Bass, come before the VCA. In mode 1 they
        // start at 0, 104, 208 and 312, the VCA at 416 and the ghost strip at 416 + 60 = 476. The
        // VCA keeps its 60 slot in all three modes.
        EXPECT_EQ (strip ("vca:Lead").getX(), 4 * slot) << mode;
        EXPECT_EQ (strip ("vca:Lead").getWidth(), 56) << mode;
        EXPECT_EQ (w->ghostStrip.getX(), 4 * slot + 60) << mode;
        EXPECT_EQ (w->ghostStrip.getWidth(), 26) << mode;
        EXPECT_EQ (strip ("master").getWidth(), 100) << mode;
        // The master is a direct child of the window, so its position can be compared with
        // `bottomArea`; the other strips' positions are relative to their scrolled holders.
        EXPECT_EQ (strip ("master").getRight(), w->bottomArea.getRight() - 4) << mode;
        EXPECT_EQ (w->mixerDividerX, w->returnsViewport.getX() - 8) << mode;
        EXPECT_TRUE (w->returnsViewport.isVisible()) << mode;
    }

    // Squeezed: the launcher goes and the notice names it.
    w->setSize (700, 1000);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (w->launcherHiddenForSpace);
    EXPECT_TRUE (w->hiddenNotice.contains ("Rizu Vuva")) << w->hiddenNotice;
    // Widened again so that what disappears next is due to the editor panel and not to the narrow
    // window.
    w->setSize (1900, 1000);

    // An editor panel hides the strips, both viewports and the divider.
    auto& edit = *w->getEdit();
    auto* kick = w->trackByExactName ("Kick");
    auto clip = kick->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    ASSERT_NE (clip, nullptr);
    juce::ignoreUnused (edit);
    w->openPianoRoll (*clip);
    EXPECT_FALSE (strip ("Kick").isVisible());
    EXPECT_FALSE (strip ("master").isVisible());
    EXPECT_FALSE (w->mixerViewport.isVisible());
    EXPECT_FALSE (w->returnsViewport.isVisible());
    // -1 stands for no divider.
    EXPECT_EQ (w->mixerDividerX, -1);
    w->closePianoRoll();
    EXPECT_TRUE (strip ("Kick").isVisible());
}

TEST_F (AppTrackViews, ShortTimeSelectionsReachTheEngineerPanelAsNoSelection)
{
    ASSERT_NE (w->engineerPanel, nullptr);
    auto& selection = w->arrangeView->timeSelection;

    // `active` stays true throughout, so the length alone decides. In doubles 1.0 + 0.001 - 1.0
    // comes out a hair under 0.001, which puts the first length just on the short side.
    for (const auto& [length, has] : std::vector<std::pair<double, bool>> { { 0.001, false }, { 0.0005, false }, { 0.5, true } })
    {
        selection.active = true;
        selection.start = 1.0;
        selection.end = 1.0 + length;
        w->mirrorEngineerBusyAndContext();
        EXPECT_EQ (w->engineerPanel->selectionMirror.has, has) << length;
    }
}

TEST_F (AppTrackViews, AnEditSwitchGivesNewViewsBoundToTheNewEdit)
{
    const auto* oldStrip = w->strips.getFirst();
    auto* oldPanel = w->launcherPanel.get();
    juce::ignoreUnused (oldStrip);

    // A SafePointer turns null when its component is deleted, so these show that the old views are
    // really destroyed. The plain `oldPanel` would dangle by then and is only compared with null,
    // never dereferenced.
    const juce::Component::SafePointer<ArrangeView> oldArrange (w->arrangeView.get());
    const juce::Component::SafePointer<TrackHeadColumn> oldHeads (w->trackHeads.get());
    const juce::Component::SafePointer<LauncherPanel> oldLauncher (oldPanel);

    const auto made = w->invokeCommand (dawcmd::idForKey ("edit.new"), juce::JSON::parse (R"({"name": "Second"})"));
    ASSERT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
    ASSERT_NE (w->library, nullptr);
    // The command's reply carries the new edit's project item id, through which the library finds
    // the item to open.
    auto item = w->library->getProjectItemForID (te::ProjectItemID (made["id"].toString()));
    ASSERT_NE (item, nullptr);
    const auto reply = w->openEditItem (item);
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_TRUE (oldPanel == nullptr || oldLauncher.getComponent() == nullptr);

    EXPECT_EQ (oldArrange.getComponent(), nullptr);
    EXPECT_EQ (oldHeads.getComponent(), nullptr);
    EXPECT_EQ (oldLauncher.getComponent(), nullptr);
    ASSERT_NE (w->arrangeView, nullptr);
    ASSERT_NE (w->launcherPanel, nullptr);
    // Comparing addresses shows that the view refers to the window's current edit and not to the
    // closed one.
    EXPECT_EQ (&w->arrangeView->edit, w->getEdit());
    EXPECT_EQ (&w->launcherPanel->edit, w->getEdit());
    // Asked through `stripFor` because the fixture's `strip()` records a failure when a key has no
    // strip, which is the expected result here.
    EXPECT_EQ (w->stripFor ("Kick"), nullptr) << "the old edit's tracks have no strips";
    EXPECT_NE (w->stripFor ("master"), nullptr);
}

TEST_F (AppTrackViews, TheWholeWindowAsTheProgramShowsIt)
{
    w->setSize (1800, 1000);
    w->launcherShown = true;
    w->updateView();
    w->addToDesktop (0);
    w->setVisible (true);
    // The window must really be on the display before the picture is taken, so this test needs
    // one.
    qtest::x11::waitUntilShown (*w);
    // The component paints itself into the image; the screen is not read. At scale 1 the picture's
    // pixels match the window's coordinates, so `bottomArea` can be used on it unchanged.
    const auto picture = w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
    qtest::x11::saveScreenshotImage (picture, "track-views-window.png");

    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (picture, w->bottomArea)) << "the mixer's area shows something";
    w->removeFromDesktop();
}

TEST_F (AppTrackViews, EveryStripCarriesTheMembersOfItsKindsOneInstallation)
{
    // What the rebuild's strips hold is what one installation of the window's answers gives.
    using Probe = std::pair<const char*, std::function<bool (ChannelStrip&)>>;
    // Two `std::function` members cannot be compared with each other, only with null, so each
    // probe reports whether its member is set.
    const std::vector<Probe> members = {
        { "onSendLevel", [] (ChannelStrip& s) { return s.onSendLevel != nullptr; } },
        { "onDelay", [] (ChannelStrip& s) { return s.onDelay != nullptr; } },
        { "onKeepLatency", [] (ChannelStrip& s) { return s.onKeepLatency != nullptr; } },
        { "onCoedit", [] (ChannelStrip& s) { return s.onCoedit != nullptr; } },
        { "onDeviceDrop", [] (ChannelStrip& s) { return s.onDeviceDrop != nullptr; } },
        { "onOutput", [] (ChannelStrip& s) { return s.onOutput != nullptr; } },
        { "onRename", [] (ChannelStrip& s) { return s.onRename != nullptr; } },
        { "onFreeze", [] (ChannelStrip& s) { return s.onFreeze != nullptr; } },
        { "onArm", [] (ChannelStrip& s) { return s.onArm != nullptr; } },
        { "onReturnLevel", [] (ChannelStrip& s) { return s.onReturnLevel != nullptr; } },
        { "onSelect", [] (ChannelStrip& s) { return s.onSelect != nullptr; } },
        { "onLevelHistoryChanged", [] (ChannelStrip& s) { return s.onLevelHistoryChanged != nullptr; } },
    };

    for (auto* built : w->strips)
    {
        ChannelStrip fresh (built->track, built->key, built->displayName, built->volumePlugin, built->hasTrackControls,
                            built->headColour, built->liveChain());
        // The fresh strip has the same constructor arguments as the built one and gets its answers
        // from this one call. A callback that the rebuild sets or leaves out by another route
        // would show up as a difference.
        w->installStripAnswers (fresh);

        for (const auto& [name, has] : members)
            EXPECT_EQ (has (*built), has (fresh)) << built->key << " " << name;

        EXPECT_EQ (built->renameText, fresh.renameText) << built->key;
        EXPECT_EQ (built->letter, fresh.letter) << built->key;
        EXPECT_EQ (built->sendTargets, fresh.sendTargets) << built->key;
    }

    // A VCA strip has none of the chain's members.
    auto& vca = strip ("vca:Lead");
    EXPECT_EQ (vca.onSendLevel, nullptr);
    EXPECT_EQ (vca.onDelay, nullptr);
    EXPECT_EQ (vca.onKeepLatency, nullptr);
    EXPECT_EQ (vca.onCoedit, nullptr);
    EXPECT_EQ (vca.onDeviceDrop, nullptr);
    EXPECT_TRUE (vca.isVca);
}

TEST_F (AppTrackViews, ANewTrackGetsAStripOnItsChainAndAnUndoTakesItAway)
{
    const auto name = w->addBlankTrack ("Solo", false);
    ASSERT_EQ (name, "Solo");
    // The strip may arrive through posted work, so the loop is pumped until it is there. The
    // result is ignored because the ASSERT on `made` reports a timeout.
    qtest::pumpUntil ([&] { return w->stripFor ("Solo") != nullptr; }, 5000);
    auto* made = w->stripFor ("Solo");
    ASSERT_NE (made, nullptr);
    const auto found = w->trackedNodes.find ("Solo");
    ASSERT_NE (found, w->trackedNodes.end());
    // `trackedNodes` and the strip must hold the same plug-in, or the strip's controls would act
    // on another chain than the one the window tracks.
    EXPECT_EQ (made->liveChain(), found->second) << "bound to its chain plug-in";
    EXPECT_TRUE (trackViewsRowIds (*w).contains ("Solo"));

    // The undo removes the track, and its strip goes with it, so `made` must not be used after
    // this.
    w->invokeCommand (dawcmd::idForKey ("edit.undo"), juce::var());
    qtest::pumpUntil ([&] { return w->stripFor ("Solo") == nullptr; }, 5000);
    EXPECT_EQ (w->stripFor ("Solo"), nullptr);
    EXPECT_FALSE (trackViewsRowIds (*w).contains ("Solo"));
    EXPECT_EQ (w->trackByExactName ("Solo"), nullptr);
}

TEST_F (AppTrackViews, TheTimersSwitchesTakeTheArrangementsModes)
{
    auto& view = *w->arrangeView;

    // Both states are run, off and then on, so a switch stuck in either position fails one round.
    for (const bool on : { false, true })
    {
        view.followPlayhead = on;
        view.tempoLaneShown = on;
        view.automationEdit = on;
        view.drawMode = on;
        // Calls the timer's step directly instead of waiting for it. The modes flow from the
        // arrangement to the switches here, not the other way.
        w->tickViewToggles();
        EXPECT_EQ (w->followToggle.getToggleState(), on);
        EXPECT_EQ (w->tempoLaneToggle.getToggleState(), on);
        EXPECT_EQ (w->automationModeToggle.getToggleState(), on);
        EXPECT_EQ (w->drawModeToggle.getToggleState(), on);
        EXPECT_EQ (w->trackHeads->automationMode, on) << "the header rows follow the automation mode";
    }

    // The last round left automation editing on, so this also shows that the mode by itself does
    // not bring the button up.
    EXPECT_FALSE (w->reenableAutomationButton.isVisible()) << "no automation overridden by hand";
}
