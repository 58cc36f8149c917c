// The session window's answers to its mixer strips (the selection a click makes is
// tests/core/CoreSelectionClicksTests.cpp; what the strips read of their channel and the
// co-edits a return strip lets through, tests/core/CoreStripAnswersTests.cpp): the meter rule,
// the device open, folding a bus, the VCA gain and the commands the strips' edits run by kind.
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/playback/TransportControl.h"
#include "tests/app/AppMixerAnswersFixture.h"

#include <set>

using namespace app_mixer_answers;

// Has no members of its own: it gives these tests their own suite name, and SetUp builds a fresh
// window for each of them.
class AppMixerAnswers : public MixerAnswersWindow {};

TEST_F (AppMixerAnswers, TouchingAControlKeepsAMultiSelectionAndOnlyMovesTheFocus)
{
    // Three are selected and the mark is raised, so the two touches below can differ: Snare is
    // among the selected, return:A is not.
    w->selectedTrackNames = { "Kick", "Snare", "Bass" };
    w->selectionAnchor = "Kick";
    w->trackSelectionMark = true;

    strip ("Snare").onTouched();
    EXPECT_EQ (joined (w->selectedTrackNames), "Kick,Snare,Bass");
    EXPECT_EQ (w->focusedNode, "Snare");
    EXPECT_FALSE (w->trackSelectionMark);

    // This node is outside the selection, so the touch replaces the three names with this one and
    // brings the anchor along.
    strip ("return:A").onTouched();
    EXPECT_EQ (joined (w->selectedTrackNames), "return:A");
    EXPECT_EQ (w->selectionAnchor, "return:A");
    EXPECT_EQ (w->focusedNode, "return:A");

    // A fader group drag touches its followers without selecting them.
    w->applyingStripGroupDrag = true;
    // The focus still stands on return:A from the step before, so a touch that wrongly counted
    // here would show as a focus on Kick.
    strip ("Kick").onTouched();
    w->applyingStripGroupDrag = false;
    EXPECT_EQ (w->focusedNode, "return:A");
}

TEST_F (AppMixerAnswers, ABodyClickTakesTheKeysFromATextFieldAndClearsTheArrangementSelection)
{
    // A component can take the keyboard focus only while it is showing, so the window needs a
    // place on the desktop before the text field can hold the keys.
    w->setBounds (0, 0, 1400, 900);
    w->addToDesktop (0);
    w->setVisible (true);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->isShowing(); }, 5000));
    ASSERT_NE (w->arrangeView, nullptr);

    // The editor lives on the test's stack and the window does not own it, which is why it is
    // taken out of the window again at the end.
    juce::TextEditor composer;
    w->addAndMakeVisible (composer);
    composer.setBounds (10, 10, 200, 24);
    // The display hands the window its focus when it gets to it (other windows may hold it).
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        // The grab is tried again on each poll until it holds, because a single request can come
        // before the display has made the window active.
        if (! composer.hasKeyboardFocus (false))
        {
            w->toFront (true);
            composer.grabKeyboardFocus();
        }
        return composer.hasKeyboardFocus (false);
    }, 10000));

    w->arrangeView->timeSelection.active = true;
    w->arrangeView->timeSelection.end = 2.0;
    strip ("Bass").onSelect();

    EXPECT_FALSE (composer.hasKeyboardFocus (false));
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // The cast gives null both for another kind of component and for no focused component at all,
    // so either outcome passes; only a text editor fails.
    EXPECT_EQ (dynamic_cast<juce::TextEditor*> (focused), nullptr) << "the keys are the window's again";
    EXPECT_FALSE (w->arrangeView->timeSelection.active);
    EXPECT_TRUE (w->trackSelectionMark);
    EXPECT_EQ (joined (w->selectedTrackNames), "Bass");
    EXPECT_EQ (w->focusedNode, "Bass");

    w->removeChildComponent (&composer);
    w->removeFromDesktop();
}

namespace mixer_answers_meter_clock
{
    // The time stands still at 5000 unless a test changes it, so a reading stamped with nowMs has
    // an age of zero however long the test takes.
    juce::uint32 nowMs = 5000;
    juce::uint32 clock()   { return nowMs; }

    /** Makes the chain's shared meter reading say whether audio was measured just now. */
    void setMeasured (te::DeviceChainPlugin& chain, bool active)
    {
        // The meters publish nothing more, so the copy stands as set.
        if (chain.feed.drain != nullptr)
            chain.feed.drain->remove (&chain.feed);

        // The reading is written whole: its flag, the faked time and the publish count of this
        // moment. With the feed out of the drain, a later publish does not replace what is set
        // here.
        chain.meterSnapshot.active = active;
        chain.meterSnapshotMs = nowMs;
        chain.meterSnapshotCount = chain.feed.meters.getPublishCount();
    }
}

TEST_F (AppMixerAnswers, MetersRunByTheTransportTheLauncherAndTheChainsMeasure)
{
    using namespace mixer_answers_meter_clock;
    auto* kick = chainOf ("Kick");
    auto* master = chainOf ("master");
    ASSERT_NE (kick, nullptr);
    ASSERT_NE (master, nullptr);
    // The clock is set through a static call and so outlives this test's window; the last line
    // puts nullptr back for the tests that follow.
    te::DeviceChainPlugin::setMeterClock (&clock);
    auto& transport = w->getEdit()->getTransport();

    // The first five flags are what the loop sets up, the last three what the strips must then
    // answer.
    struct Case
    {
        const char* what;
        bool playing, launcher, pending, kickMeasured, masterMeasured;
        bool kickLive, snareLive, masterLive;
    };

    // While stopped, a strip follows its own chain's measure. Plain playing lights all three
    // strips with nothing measured. Once the launcher has taken over, Kick stays dark although its
    // chain measures, and the master is live without a measure; while the launcher is still
    // pending, the rule for plain playing holds.
    const Case cases[] = {
        { "stopped, nothing measured", false, false, false, false, false, false, false, false },
        { "stopped, the kick's chain measures", false, false, false, true, false, true, false, false },
        { "stopped, the master's chain measures", false, false, false, false, true, false, false, true },
        { "playing", true, false, false, false, false, true, true, true },
        { "playing, the launcher took over", true, true, false, true, false, false, false, true },
        { "playing, the launcher still pending", true, true, true, false, false, true, true, true },
    };

    for (const auto& c : cases)
    {
        // The rows share one transport and run in order, so it is switched only where a row
        // differs from the one before: the fourth row starts it, and the fifth and sixth find it
        // already playing.
        if (c.playing != transport.isPlaying())
        {
            if (c.playing)
                transport.play (false);
            else
                transport.stop (false, false);

            ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.isPlaying() == c.playing; }, 5000)) << c.what;
        }

        w->launcherPlayback = c.launcher;
        w->launcherPlaybackPending = c.pending;
        setMeasured (*kick, c.kickMeasured);
        setMeasured (*master, c.masterMeasured);
        // Snare's chain is unmeasured in every row, so the second row, with Kick measured, shows
        // that one strip's reading does not light another.
        setMeasured (*chainOf ("Snare"), false);

        EXPECT_EQ (strip ("Kick").metersLive(), c.kickLive) << c.what;
        EXPECT_EQ (strip ("Snare").metersLive(), c.snareLive) << c.what << ": each strip asks its own chain";
        EXPECT_EQ (strip ("master").metersLive(), c.masterLive) << c.what;
    }

    transport.stop (false, false);
    w->launcherPlayback = w->launcherPlaybackPending = false;
    EXPECT_FALSE (strip ("vca:Lead").metersLive()) << "no chain, no meters";
    te::DeviceChainPlugin::setMeterClock (nullptr);
}

TEST_F (AppMixerAnswers, AnEmptyDeviceOpenShowsTheChainPanelAndSelectsTheStripAlone)
{
    // Snare is already one of two selected nodes. A touch would keep both names, while opening its
    // device must cut the selection down to Snare.
    w->selectedTrackNames = { "Kick", "Snare" };
    w->dockShown = false;

    strip ("Snare").onOpenDevice ({});
    EXPECT_TRUE (w->dockShown);
    EXPECT_EQ (joined (w->selectedTrackNames), "Snare");
    EXPECT_EQ (w->selectionAnchor, "Snare");
    EXPECT_EQ (w->focusedNode, "Snare");
}

TEST_F (AppMixerAnswers, FoldingABusRebuildsAfterTheClickWithTheBusDrawnFolded)
{
    // This reference holds only until the posted rebuild runs, so the strip is fetched again after
    // the wait below instead of being reused.
    auto& bus = strip ("bus:Drums");
    EXPECT_TRUE (bus.hasFoldButton);
    EXPECT_FALSE (bus.folded);
    EXPECT_EQ (bus.renameText, "Drums");

    bus.onFoldToggle();
    EXPECT_TRUE (w->foldedGroups.contains ("Drums"));
    // Eight is the six named tracks, the master and the VCA. A rebuild inside the click would
    // delete the strip whose handler is still running.
    EXPECT_EQ (w->strips.size(), 8) << "the strip lives until the click has returned";
    // Messages run in the order they were posted, so once this empty job has run, the rebuild
    // queued before it has run too.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the rebuild posted by the click has run";

    auto& again = addStrip ("bus:Drums");
    EXPECT_TRUE (again.folded);

    again.onFoldToggle();
    EXPECT_FALSE (w->foldedGroups.contains ("Drums"));
}

TEST_F (AppMixerAnswers, TheKindsRunTheirOwnCommands)
{
    // The expected text has the form lastCommand() builds: the command's key, a space, then the
    // arguments as JSON on one line.
    struct Case
    {
        const char* key;
        std::function<void (ChannelStrip&)> act;
        const char* expected;
    };

    // The rename commands take the bare name, so "bus:Drums" is sent as "Drums" and "return:A" as
    // "A", while the track commands take the whole key, as the freeze of "bus:Drums" shows. The
    // values -3.0 and 4.5 are exact in binary, so no rounding digits appear in the JSON.
    const Case cases[] = {
        { "bus:Drums", [] (ChannelStrip& s) { s.onRename ("Perc"); }, R"(bus.rename {"bus": "Drums", "new_name": "Perc"})" },
        { "return:A", [] (ChannelStrip& s) { s.onRename ("Verb"); }, R"(return.rename {"id": "A", "new_name": "Verb"})" },
        { "vca:Lead", [] (ChannelStrip& s) { s.onRename ("Top"); }, R"(vca.rename {"name": "Lead", "new_name": "Top"})" },
        { "vca:Lead", [] (ChannelStrip& s) { s.onVcaGain (-3.0f); }, R"(vca.set {"name": "Lead", "gain_db": -3.0})" },
        { "return:B", [] (ChannelStrip& s) { s.onReturnTap (true); }, R"(return.set_prefader {"id": "B", "pre_fader": true})" },
        { "Kick", [] (ChannelStrip& s) { s.onDelay (4.5); }, R"(track.set_delay {"track": "Kick", "delay_ms": 4.5})" },
        { "master", [] (ChannelStrip& s) { s.onKeepLatency (false); }, R"(track.keep_latency {"track": "master", "on": false})" },
        { "bus:Drums", [] (ChannelStrip& s) { s.onFreeze (true); }, R"(track.freeze {"track": "bus:Drums", "on": true})" },
    };

    for (const auto& c : cases)
    {
        // Without this, a handler that ran nothing would be judged by the command left over from
        // the row before.
        seen.clear();
        c.act (strip (c.key));
        EXPECT_EQ (lastCommand(), c.expected) << c.key;
    }
}

TEST_F (AppMixerAnswers, EachKindGetsOnlyItsOwnAnswers)
{
    // Each flag but vca says whether the strip's callback is set at all; an empty std::function
    // compares equal to nullptr.
    struct Case
    {
        const char* key;
        bool rename, sends, returnLevel, fold, freeze, delay, vca, coedit;
    };

    // A VCA strip can be renamed but has no sends, delay or co-edit. The master has a delay and
    // co-edits but no rename. A return differs from a track in having a return level and no
    // freeze.
    const Case cases[] = {
        { "Kick",      true,  true,  false, false, true,  true,  false, true },
        { "bus:Drums", true,  true,  false, true,  true,  true,  false, true },
        { "return:A",  true,  true,  true,  false, false, true,  false, true },
        { "vca:Lead",  true,  false, false, false, false, false, true,  false },
        { "master",    false, false, false, false, false, true,  false, true },
    };

    for (const auto& c : cases)
    {
        auto& s = strip (c.key);
        EXPECT_EQ (s.onRename != nullptr, c.rename) << c.key;
        EXPECT_EQ (s.onSendLevel != nullptr, c.sends) << c.key;
        EXPECT_EQ (s.onReturnLevel != nullptr, c.returnLevel) << c.key;
        EXPECT_EQ (s.onFoldToggle != nullptr, c.fold) << c.key;
        EXPECT_EQ (s.onFreeze != nullptr, c.freeze) << c.key;
        EXPECT_EQ (s.onDelay != nullptr, c.delay) << c.key;
        EXPECT_EQ (s.isVca, c.vca) << c.key;
        EXPECT_EQ (s.onCoedit != nullptr, c.coedit) << c.key;
    }

    EXPECT_EQ (strip ("return:A").letter, "A");
    EXPECT_EQ (strip ("return:B").letter, "B");
    EXPECT_TRUE (strip ("return:B").isReturn);
    EXPECT_EQ (strip ("return:B").renameText, "B");
    EXPECT_EQ (strip ("Kick").renameText, "Kick");
    EXPECT_TRUE (strip ("Kick").keepsLatency());
    EXPECT_TRUE (strip ("Kick").showsKeepLatency());
    EXPECT_FALSE (strip ("bus:Drums").showsKeepLatency());
    EXPECT_FALSE (strip ("master").showsKeepLatency());
    // Without a folder to read from, the gain comes back as exactly 0 dB, so the strip can still
    // be drawn.
    EXPECT_EQ (strip ("vca:Lead").vcaGain(), 0.0f) << "no VCA folder named Lead";
}

TEST_F (AppMixerAnswers, TheLevelHistorySwitchKeepsTheWindowsList)
{
    auto& kick = strip ("Kick");
    auto& snare = strip ("Snare");
    kick.setLevelHistoryShown (true);
    snare.setLevelHistoryShown (true);
    kick.setLevelHistoryShown (true);
    // Whatever its name suggests, this list holds the keys of the strips whose level history is
    // shown. Switching Kick on twice enters it once, and the keys keep the order in which they
    // were switched on.
    EXPECT_EQ (w->ioFoldedStrips, juce::StringArray ("Kick", "Snare"));
    kick.setLevelHistoryShown (false);
    EXPECT_EQ (w->ioFoldedStrips, juce::StringArray ("Snare"));

    // A strip built again for a key in the list starts with its history shown.
    auto& again = addStrip ("Snare");
    EXPECT_TRUE (again.levelHistoryShown);
    EXPECT_FALSE (addStrip ("Kick").levelHistoryShown);
}

TEST_F (AppMixerAnswers, TheRenameCommandOpensTheShownStripsNameField)
{
    auto& kick = strip ("Kick");
    w->mixerShown = true;
    w->setBounds (0, 0, 1400, 900);
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    w->resized();
    // These bounds are set after resized(), so that the window's own layout does not overwrite
    // them.
    w->mixerWall.setBounds (0, 0, 1400, 600);
    kick.setBounds (0, 0, ChannelStrip::stripWidth (1, false), 520);
    ASSERT_TRUE (kick.isShowing());

    dawsession::promptRenameTrack (*w, "Kick");
    EXPECT_TRUE (kick.isRenaming());
    EXPECT_EQ (kick.renameField().getText(), "Kick");
    EXPECT_EQ (kick.renameField().getBounds(), kick.headBarLayout()[4]);
    // The field is closed here so that the check at the end starts from a strip that is not being
    // renamed.
    kick.renameField().cancel();

    // A strip off screen leaves the rename to the header column.
    kick.setVisible (false);
    dawsession::promptRenameTrack (*w, "Kick");
    EXPECT_FALSE (kick.isRenaming());
    w->removeFromDesktop();
}

TEST_F (AppMixerAnswers, AnEmptySlotsMenuAddsThePickedTypeAndADismissalNothing)
{
    ASSERT_NE (w->deviceView, nullptr);
    const auto types = DeviceChainView::addableTypesFor ("Kick");
    ASSERT_FALSE (types.isEmpty());

    auto openMenu = [this]
    {
        // The menu opens as a desktop component of its own, with no handle given back, so it is
        // recognised as the visible one that was not there before.
        std::set<juce::Component*> before;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.insert (desktop.getComponent (i));

        strip ("Kick").onAddDeviceAt ({ 4, 200, 60, 16 });
        juce::Component* popup = nullptr;
        qtest::pumpUntil ([&]
        {
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); before.count (c) == 0 && c->isVisible())
                    popup = c;
            return popup != nullptr;
        }, 5000);
        // Null when the wait ran out; the callers assert on it.
        return popup;
    };

    auto* popup = openMenu();
    ASSERT_NE (popup, nullptr) << "the menu opens under the slot";
    takeCommands();
    // A dismissed menu may be deleted at any moment of the wait, so it is watched through a
    // pointer that turns null with it; hidden or gone both count as closed.
    const juce::Component::SafePointer<juce::Component> shown (popup);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (qtest::pumpUntil ([&shown] { return shown == nullptr || ! shown->isVisible(); }, 5000));
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the dismissal posted has run";
    EXPECT_TRUE (takeCommands().isEmpty()) << "a dismissal adds nothing";

    popup = openMenu();
    ASSERT_NE (popup, nullptr);
    // The keys go straight to the menu, so it needs no keyboard focus. Down highlights the first
    // entry and Return picks it, hence types[0] in the expected command.
    popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! seen.empty(); }, 5000));
    EXPECT_EQ (lastCommand(), R"(device.add {"track": "Kick", "type": ")" + types[0] + R"("})");
}
