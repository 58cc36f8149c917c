// The channel strip: what each kind is built with, what its controls write into the
// track and report to the brain, its menus and its small widgets.
#include "tests/support/MixerStripFixture.h"

#include "daw/session/DawFreezeRefusal.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"

using namespace app_mixer_strip;

namespace
{
    // Builds single strips over a small edit, works their controls and looks at where the effect
    // lands: in the track's plug-ins, in `coedits` (the co-edit texts) and in `calls` (the strip's
    // callbacks in the order they ran). A test calls record() on a strip to have its callbacks
    // logged. Slider values sent with sendNotificationSync have taken effect on the next line,
    // while triggerClick() is delivered later, so those tests pump messages until the result
    // shows. The delay unit lives in the shared preferences and not in a strip, so tests that
    // depend on it set or check it themselves.
    class AppMixerStrip : public StripTest {};


    // The controls are members of ChannelStrip whatever its kind, so only the parent tells whether
    // a control was really added to this strip.
    bool isChild (ChannelStrip& s, juce::Component& c)   { return c.getParentComponent() == &s; }
}

//==============================================================================
TEST_F (AppMixerStrip, EachKindIsBuiltWithItsControls)
{
    auto track = leadStrip();
    auto master = masterStrip();
    // The VCA strip works on this variable by reference, so it is declared first and outlives the
    // strip.
    float vcaGain = -7.5f;
    auto vca = vcaStrip (vcaGain);

    struct Case { const char* kind; ChannelStrip* strip; const char* visible; const char* hidden; const char* absent; };

    // Letters: f fader, p pan, l power lamp, m mute, s solo, z freeze, a arm, o output button.
    for (auto c : { Case { "track", track.get(), "fplmsz", "ao", "" },
                    Case { "master", master.get(), "fp", "msazo", "l" },
                    Case { "vca", vca.get(), "f", "p", "lmszao" } })
    {
        auto& s = *c.strip;
        const std::pair<char, juce::Component*> parts[] { { 'f', &s.fader }, { 'p', &s.pan }, { 'l', &s.powerLamp }, { 'm', &s.muteKey },
                                                          { 's', &s.soloKey }, { 'z', &s.freezeKey }, { 'a', &s.armKey }, { 'o', &s.outputButton } };
        // Each letter is looked up in the visible list, then the hidden one; a letter in neither
        // must not be a child at all. For the master, l falls through to that last branch, while m
        // is a child that stays hidden.
        for (auto [letter, part] : parts)
        {
            const auto where = juce::String (c.kind) + " " + juce::String::charToString (letter);

            if (juce::String (c.visible).containsChar (letter))
                EXPECT_TRUE (isChild (s, *part) && part->isVisible()) << where;
            else if (juce::String (c.hidden).containsChar (letter))
                EXPECT_TRUE (isChild (s, *part) && ! part->isVisible()) << where;
            else
                EXPECT_FALSE (isChild (s, *part)) << where;
        }
    }

    // The track strip's texts and the output well.
    EXPECT_EQ (track->outputButton.getButtonText(), "Master");
    // A property that was never set reads as false, so these checks fail if the button was built
    // without them.
    EXPECT_TRUE ((bool) track->outputButton.getProperties()["well"]);
    EXPECT_TRUE ((bool) track->outputButton.getProperties()["dropdown"]);

    // The keys, the lamp and the button have different classes; the tooltip base class lets one
    // table hold them.
    const std::pair<juce::SettableTooltipClient*, juce::String> tips[] {
        { &track->muteKey, "Mute" }, { &track->soloKey, "Solo" }, { &track->powerLamp, "Track on / off" },
        { &track->outputButton, "Output routing" }, { &track->armKey, "Arm for recording" } };
    for (auto& [client, text] : tips)
        EXPECT_EQ (client->getTooltip(), text);

    // With a device chain the fader is the track gain, the stage before the devices.
    EXPECT_TRUE (track->faderIsTrackGain());
    // The literal is broken after \x92 because a hex escape takes in every hex digit that follows;
    // joined to 60 it would be read as one oversized character. The same break is needed wherever
    // a digit follows such an escape.
    EXPECT_EQ (track->fader.getTooltip(), u8 ("Track gain\nThe gain before this channel's devices, \xe2\x88\x92" "60 to +6 dB: a compressor or "
                                              "limiter after it hears the change, so the channel's output can move by less. Shift-drag for "
                                              "fine moves, double-click or right-click to type a value, Alt+double-click for unity. While automation is armed, moves record as rides."));

    // The master's keys are there but dead, its output reads the hardware pair.
    for (auto* k : { &master->muteKey, &master->soloKey, &master->armKey, &master->freezeKey })
        EXPECT_FALSE (k->isEnabled());
    // Broken before the 2 for the same reason: \xb7 would otherwise swallow it.
    EXPECT_EQ (master->outputButton.getButtonText(), u8 ("OUT 1\xc2\xb7" "2"));
    EXPECT_FALSE (master->outputButton.isEnabled());

    // The VCA fader shows its VCA's gain over the fader's range.
    EXPECT_DOUBLE_EQ (vca->fader.getValue(), -7.5);
    // The range is the same -60 to +6 dB that the track fader's tooltip names, so -7.5 is shown
    // unclamped.
    EXPECT_DOUBLE_EQ (vca->fader.getMinimum(), -60.0);
    EXPECT_DOUBLE_EQ (vca->fader.getMaximum(), 6.0);
    EXPECT_EQ (vca->fader.getTooltip(), "VCA fader\nTrims every member of this group together without moving their own faders. Double-click to type a value, Alt+double-click for unity.");
}

TEST_F (AppMixerStrip, AVcaFaderTrimsItsVcaAndNothingElse)
{
    float gain = 0.0f;
    auto vca = vcaStrip (gain);
    record (*vca);
    // Assigned after record(), so this handler is the one in place when the fader moves; the empty
    // list at the end then proves that a VCA move sends no co-edit.
    vca->onCoedit = [this] (const juce::String& c) { coedits.add (c); };

    vca->fader.setValue (-4.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (gain, -4.0f);
    // A track fader also logs a ride, a co-edit and a group move; here the touch is the only call.
    EXPECT_EQ (calls.joinIntoString ("|"), "touched");
    EXPECT_TRUE (coedits.isEmpty());
}

TEST_F (AppMixerStrip, AReturnStripsTapKeyFlipsAndTellsTheWindow)
{
    auto s = trackStrip (ret, retChain, "A");
    record (*s);
    // The second argument starts the tap as pre-fader, which is why the key first reads PRE in the
    // accent colour.
    s->setReturnControls ("A", true);

    EXPECT_DOUBLE_EQ (s->delayCell.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (s->delayCell.getMaximum(), 200.0);
    EXPECT_EQ (s->tapButton.getButtonText(), "PRE");
    EXPECT_EQ (s->tapButton.findColour (juce::TextButton::textColourOffId), PelPalette::accent);
    EXPECT_EQ (s->tapButton.getTooltip(), "Send tap: Pre (dry, pre-fader) / Post (post-fader)");
    EXPECT_TRUE (isChild (*s, s->tapButton) && s->tapButton.isVisible());

    s->tapButton.triggerClick();
    // Waits for both the new text and the callback, since the checks below need the two of them
    // and the click arrives later.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return s->tapButton.getButtonText() == "POST" && ! calls.isEmpty(); }, 5000));

    EXPECT_EQ (s->tapButton.getButtonText(), "POST");
    EXPECT_EQ (calls.joinIntoString ("|"), "tap post");

    // Told what the return holds, the key shows that instead.
    s->returnIsPreFader = [] { return true; };
    s->tapButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return s->tapButton.getButtonText() == "PRE"; }, 5000));
    EXPECT_EQ (s->tapButton.getButtonText(), "PRE");
}

TEST_F (AppMixerStrip, TheSettersChangeWordingSendsAndLight)
{
    auto s = leadStrip();
    s->setIoInput (true);
    // The same button serves audio and MIDI inputs; setIoInput() rewrites its tooltip, and
    // switching back must restore the audio wording.
    EXPECT_TRUE (s->inputChannelButton.getTooltip().startsWith (u8 ("MIDI channel \xe2\x80\x94 which channel of that device this track hears.")));
    s->setIoInput (false);
    EXPECT_TRUE (s->inputChannelButton.getTooltip().startsWith (u8 ("Input channel \xe2\x80\x94")));

    // Given before the targets, because the knobs take their levels from it: B shows -12, the
    // others sit at the floor of -60.
    s->sendLevelOf = [] (const juce::String& t) { return t == "B" ? -12.0f : -60.0f; };
    // Three targets but only two labels: C has no label of its own, so its tooltip uses the target
    // name twice, "Send C — C".
    s->setSendTargets ({ "A", "B", "C" }, { "Verb", "Delay" });
    ASSERT_EQ (s->sendKnobs.size(), 3);
    EXPECT_EQ (s->sendKnobs[0]->getTooltip(), u8 ("Send Verb \xe2\x80\x94 A (\xe2\x88\x92" "60 dB = off)"));
    EXPECT_EQ (s->sendKnobs[2]->getTooltip(), u8 ("Send C \xe2\x80\x94 C (\xe2\x88\x92" "60 dB = off)"));
    EXPECT_DOUBLE_EQ (s->sendKnobs[1]->getValue(), -12.0);
    EXPECT_EQ (s->sendKnobs[0]->getTitle(), "Send to A, Lead Vox");

    // Fewer sends: the knob of a send that stays is kept (its label follows), the others go.
    juce::Component::SafePointer<juce::Component> first (s->sendKnobs[0]), second (s->sendKnobs[1]);
    // With the labels gone, A's knob stays the same object but its tooltip falls back from "Verb"
    // to "A".
    s->setSendTargets ({ "A" }, {});
    EXPECT_EQ (first.getComponent(), s->sendKnobs[0]);
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_EQ (s->sendKnobs.size(), 1);
    // The knobs sit in sendContent, not directly in the strip; the count shows that removed knobs
    // leave nothing behind there.
    EXPECT_EQ (s->sendContent.getNumChildComponents(), 1);
    EXPECT_EQ (s->sendKnobs[0]->getTooltip(), u8 ("Send A \xe2\x80\x94 A (\xe2\x88\x92" "60 dB = off)"));

    // A send before it: a new knob in front, the kept one after it.
    s->setSendTargets ({ "Z", "A" }, { "Y", "Verb" });
    // Must hold before the second knob is used, or the lines below would dereference a null
    // pointer.
    ASSERT_EQ (s->sendKnobs.size(), 2);
    // Knobs are matched by target, not by position: A's knob moves from index 0 to index 1 when Z
    // comes in front.
    EXPECT_EQ (s->sendKnobs[1], first.getComponent());
    EXPECT_EQ (s->sendKnobs[1]->getTooltip(), u8 ("Send Verb \xe2\x80\x94 A (\xe2\x88\x92" "60 dB = off)"));
    EXPECT_EQ (s->sendContent.getNumChildComponents(), 2);
    s->setSendTargets ({ "A" }, {});

    s->setDisplayActive (false);
    EXPECT_NEAR (s->getAlpha(), 0.55f, 0.005f);
    EXPECT_FALSE (s->powerLamp.getToggleState());
    // A value that setDisplayActive() would not choose itself, so a repeated write of 0.55 would
    // show.
    s->setAlpha (0.9f);
    s->setDisplayActive (false);
    EXPECT_NEAR (s->getAlpha(), 0.9f, 0.005f) << "a second call with the same state changes nothing";
}

TEST_F (AppMixerStrip, AStripWhoseChainIsGoneFollowsTheVolumePlugin)
{
    auto s = leadStrip();
    // Set silently, so only the slider holds 1.5; the last check shows that a fader move without a
    // chain leaves it alone.
    s->widthSlider.setValue (1.5, juce::dontSendNotification);
    leadChain->removeFromParent();
    // Waits until the plug-in list itself no longer finds the chain, because the steps below rely
    // on it being out of the track.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return lead->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>() == nullptr; }, 5000));
    // The undo history and the plug-in cache can each keep the removed chain alive. Both are
    // emptied, or liveChain() could still find it.
    edit->getUndoManager().clearUndoHistory();
    edit->getPluginCache().purgeUnused();

    ASSERT_EQ (s->liveChain(), nullptr);
    // Without a chain the fader is the volume after the devices, and says so.
    EXPECT_FALSE (s->faderIsTrackGain());
    EXPECT_EQ (s->fader.getTooltip(), u8 ("Volume\nThis channel's level after its devices, \xe2\x88\x92" "60 to +6 dB. Shift-drag for fine "
                                          "moves, double-click or right-click to type a value, Alt+double-click for unity. While automation is armed, moves record as rides."));
    lead->getVolumePlugin()->setVolumeDb (-12.0f);
    // faderSource() now reads the volume plug-in, where with a chain the fader stands for the
    // chain's stem gain.
    EXPECT_NEAR (s->faderSource(), -12.0, 0.01);

    s->fader.setValue (-6.0, juce::sendNotificationSync);
    // The write takes the same turn as the read and lands in the volume plug-in.
    EXPECT_NEAR (lead->getVolumePlugin()->getVolumeDb(), -6.0, 0.05);
    EXPECT_DOUBLE_EQ (s->widthSlider.getValue(), 1.5);
}

//==============================================================================
TEST_F (AppMixerStrip, LevelPanAndWidthWriteThePluginsAndReportCoedits)
{
    auto s = leadStrip();
    record (*s);

    s->fader.setValue (-3.5, juce::sendNotificationSync);
    // With a chain present the level goes into the chain's stem gain and not into the volume
    // plug-in.
    EXPECT_FLOAT_EQ (leadChain->getStemGainDb(), -3.5f);
    ASSERT_FALSE (coedits.isEmpty());
    // The newest co-edit is the last one. The stem name is URL-escaped, so the space in "Lead Vox"
    // becomes %20, and the gain is written with two decimals.
    EXPECT_EQ (coedits.getReference (coedits.size() - 1), "/api/set_stem?stem=Lead%20Vox&gain_db=-3.50");
    // The order matters to the window: the touch comes before anything else, then the ride and the
    // co-edit, and the group's other faders follow last.
    EXPECT_EQ (calls.joinIntoString ("|"), "touched|ride Lead Vox -3.5|coedit|group fader");

    s->pan.setValue (-0.25, juce::sendNotificationSync);
    EXPECT_TRUE (coedits.getReference (coedits.size() - 1).endsWith ("&pan=-0.250"));
    // Pan text counts 50 steps to each side: 0.25 x 50 = 12.5, rounded to 13, with L for the
    // negative side.
    EXPECT_EQ (ChannelStrip::panText (s->pan.getValue()), "13L");
    EXPECT_NEAR (lead->getVolumePlugin()->getPan(), -0.25, 1.0e-6);

    // A finer knob shows the dead zone round the centre: exactly 0 in the plug-in, the
    // move itself in the co-edit.
    s->pan.setRange (-1.0, 1.0, 0.001);
    s->pan.setValue (0.004, juce::sendNotificationSync);
    EXPECT_EQ (lead->getVolumePlugin()->getPan(), 0.0f);
    EXPECT_TRUE (coedits.getReference (coedits.size() - 1).endsWith ("&pan=0.004"));

    s->widthSlider.setValue (0.5, juce::sendNotificationSync);
    // Width is kept by the device chain, while pan above went to the volume plug-in.
    EXPECT_NEAR (leadChain->getStemWidth(), 0.5, 1.0e-6);
    EXPECT_TRUE (coedits.getReference (coedits.size() - 1).endsWith ("&width=0.500"));
}

TEST_F (AppMixerStrip, ValueTextsReadAndParse)
{
    struct PanCase { const char* typed; double value; };
    // The number is divided by 50, so 13 gives 0.26. An L on either end or a minus sign means
    // left, "c" is the centre, and 80 / 50 = 1.6 is limited to 1.
    for (auto c : { PanCase { "13L", -0.26 }, PanCase { "-13", -0.26 }, PanCase { "l13", -0.26 }, PanCase { "c", 0.0 },
                    PanCase { "13R", 0.26 }, PanCase { "80", 1.0 } })
        EXPECT_NEAR (ChannelStrip::parsePan (c.typed), c.value, 1.0e-9) << c.typed;

    EXPECT_EQ (ChannelStrip::panText (0.0), "C");
    EXPECT_EQ (ChannelStrip::panText (0.5), "25R");
    EXPECT_EQ (ChannelStrip::widthText (0.0), "mono");
    EXPECT_EQ (ChannelStrip::widthText (1.25), "125%");
    EXPECT_DOUBLE_EQ (ChannelStrip::parseWidth ("mono"), 0.0);
    // Width is typed in percent: 250 means 2.5 and is limited to 2, and the percent sign may be
    // left out.
    EXPECT_DOUBLE_EQ (ChannelStrip::parseWidth ("250"), 2.0);
    EXPECT_DOUBLE_EQ (ChannelStrip::parseWidth ("80%"), 0.8);
    // Already half a decibel above the floor the text reads as minus infinity; a level such as
    // -12.26 is rounded to one decimal.
    EXPECT_EQ (ChannelStrip::sendText (-59.5), u8 ("\xe2\x88\x92\xe2\x88\x9e dB"));
    EXPECT_EQ (ChannelStrip::sendText (-12.26), "-12.3 dB");

    auto s = leadStrip();
    // Samples and milliseconds can only be converted with a rate, which the strip asks for through
    // this callback.
    s->sampleRate = [] { return 48000.0; };
    dawprefs::live().trackDelayInSamples = true;
    // 10 ms at 48000 samples a second is 48000 x 0.010 = 480 samples.
    EXPECT_EQ (s->delayText (10.0), "480 smp");

    struct DelayCase { const char* typed; double ms; };
    // A typed unit wins over the preference; a bare number takes the preferred unit. So "480" is
    // 480 / 48000 s = 10 ms here, and "96 samples" is 2 ms.
    for (auto c : { DelayCase { "480 smp", 10.0 }, DelayCase { "5 ms", 5.0 }, DelayCase { "480", 10.0 }, DelayCase { "96 samples", 2.0 } })
        EXPECT_NEAR (s->parseDelay (c.typed), c.ms, 1.0e-9) << c.typed;

    // The same strip follows the changed preference at once. A bare 480 now means milliseconds,
    // and parseDelay() returns it whole, without limiting it to the 200 at which a return's delay
    // cell ends.
    dawprefs::live().trackDelayInSamples = false;
    EXPECT_EQ (s->delayText (10.0), "10.00 ms");
    EXPECT_NEAR (s->parseDelay ("480"), 480.0, 1.0e-9);
    EXPECT_NEAR (s->parseDelay ("480 smp"), 10.0, 1.0e-9);
}

TEST_F (AppMixerStrip, TheMasterReturnAndMuteTakeTheirOwnPaths)
{
    auto master = masterStrip();
    record (*master);
    // Pan is moved before the fader, so a pan co-edit would stand first in the list that is
    // compared as a whole.
    master->pan.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (edit->getMasterVolumePlugin()->getPan(), 0.5, 1.0e-6);
    master->fader.setValue (-2.0, juce::sendNotificationSync);
    EXPECT_EQ (coedits.joinIntoString ("|"), "/api/set_stem?stem=master&gain_db=-2.00") << "no pan co-edit for the master";

    // Both lists are shared by the strips of this test, so they are emptied before the return
    // takes its turn.
    coedits.clear();
    calls.clear();
    auto r = returnStrip();
    record (*r);
    r->fader.setValue (-9.0, juce::sendNotificationSync);
    // A return's level is handed to the window through its own callback, and no gain co-edit goes
    // out beside it.
    EXPECT_TRUE (calls.contains ("return level -9.0"));
    EXPECT_FALSE (coedits.joinIntoString ("|").contains ("gain_db="));

    coedits.clear();
    auto s = leadStrip();
    // Only the co-edit handler is set here. record() would also install a mute handler, and the
    // strip would then leave the muting to it.
    s->onCoedit = [this] (const juce::String& c) { coedits.add (c); };
    s->muteKey.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return lead->isMuted (false) && ! coedits.isEmpty(); }, 5000));
    EXPECT_TRUE (lead->isMuted (false));
    EXPECT_EQ (coedits.joinIntoString ("|"), "/api/set_stem?stem=Lead%20Vox&muted=true");

    // With the window's handler the strip leaves the track alone.
    bool told = false;
    // `told` becomes true only when the handler is asked for mute off, which is what a second
    // click on a muted track must send.
    s->onMute = [&told] (bool m) { told = ! m; };
    s->muteKey.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&told] { return told; }, 5000));
    EXPECT_TRUE (told);
    // The handler changed nothing, so a track that is still muted proves that the strip did not
    // write to it as well.
    EXPECT_TRUE (lead->isMuted (false));
}

TEST_F (AppMixerStrip, AFrozenGroupLocksTheFaderAndWidth)
{
    // Lead is not frozen itself in this test; the lock reaches it through the track it plays into.
    lead->getOutput().setOutputToTrack (drums);
    auto s = leadStrip();
    record (*s);
    // Moves the slider away silently first, because a slider sends nothing when it is set to the
    // value it already has.
    s->fader.setValue (-10.0, juce::dontSendNotification);
    s->fader.setValue (-4.0, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (leadChain->getStemGainDb(), -4.0f);

    drums->setFrozen (true, te::FreezeType::groupFreeze);
    // The answer is the name of the frozen track that causes the lock, not a yes or no; an empty
    // string means unlocked.
    EXPECT_EQ (s->lockedByFreeze(), "bus:Drums");
    coedits.clear();

    s->fader.setValue (-20.0, juce::sendNotificationSync);
    EXPECT_NEAR (s->fader.getValue(), -4.0, 1.0e-6) << "springs back to the plug-in's level";
    EXPECT_FLOAT_EQ (leadChain->getStemGainDb(), -4.0f);
    // The width is refused in the same way as the level and returns to the chain's value of 1.
    s->widthSlider.setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (s->widthSlider.getValue(), 1.0, 1.0e-6);
    // A refused move must not be reported either, or the co-edit would claim a change that never
    // reached the track.
    EXPECT_TRUE (coedits.isEmpty());

    // The fader's tooltip goes by `frozenBy`, so the result of the search is stored there before
    // the text is read.
    s->frozenBy = s->lockedByFreeze();
    const auto tail = u8 (" plays its freeze file, and a change here would be exported without being heard. Unfreeze it "
                          "(the snowflake key) to change it.");
    EXPECT_EQ (s->fader.getTooltip(), u8 ("Frozen \xe2\x80\x94 the fader is locked\nThis track's group is frozen: it") + tail);
    // The wording depends on who holds the lock: "bus:Drums" is described as the track's group,
    // "Kick" as the track itself.
    EXPECT_EQ (dawsession::frozenTip ("Kick", "the width"), u8 ("Frozen \xe2\x80\x94 the width is locked\nThis track is frozen: it") + tail);

    // A return or VCA is never locked; a track frozen itself is.
    auto r = returnStrip();
    // Frozen in the same way as Kick below, so only the kind of strip can explain the different
    // answers.
    ret->setFrozen (true, te::FreezeType::individualFreeze);
    EXPECT_EQ (r->lockedByFreeze(), "");
    kick->setFrozen (true, te::FreezeType::individualFreeze);
    EXPECT_EQ (trackStrip (kick, kickChain)->lockedByFreeze(), "Kick");
}

TEST_F (AppMixerStrip, TheLockSearchStopsAfterSixtyFourOutputs)
{
    // 66 tracks each playing into the next; only the last one is group-frozen.
    juce::Array<te::AudioTrack*> lanes;
    for (int i = 0; i < 66; ++i)
        lanes.add (dawsession::addBlankAudioTrack (*edit, "bus:L" + juce::String (i), nullptr));
    // The loop stops one short because the last track has no next one to play into.
    for (int i = 0; i + 1 < lanes.size(); ++i)
        lanes[i]->getOutput().setOutputToTrack (lanes[i + 1]);
    lanes.getLast()->setFrozen (true, te::FreezeType::groupFreeze);

    struct Case { int from; const char* locker; };
    // From track 1 the frozen track is 64 outputs away and is just found; from track 0 it is 65
    // away, past the limit, so the strip counts as unlocked. From 40 it takes 25 steps.
    for (auto c : { Case { 0, "" }, Case { 1, "bus:L65" }, Case { 40, "bus:L65" } })
    {
        // Built directly with no device chain (the last argument), since the search only needs the
        // track and its outputs.
        ChannelStrip s (lanes[c.from], lanes[c.from]->getName(), "L", lanes[c.from]->getVolumePlugin(), true, PelPalette::accent, nullptr);
        EXPECT_EQ (s.lockedByFreeze(), c.locker) << c.from;
    }
}

TEST_F (AppMixerStrip, TheDelayCellsUnitIsOneSettingForEveryStrip)
{
    auto a = leadStrip();
    auto b = trackStrip (kick, kickChain);
    a->sampleRate = b->sampleRate = [] { return 48000.0; };

    auto unit = a->delayUnitMenu();
    // Each item is written as its id and text, with a star when ticked, so one comparison covers
    // order, ids and tick.
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (unit.menu); it.next();)
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isTicked ? " *" : ""));
    EXPECT_EQ (items.joinIntoString ("|"), "1 Milliseconds *|2 Samples");

    unit.pick (2);
    EXPECT_TRUE (dawprefs::live().trackDelayInSamples);
    // Strip b was not told of the pick; it reads the shared preference when it formats the text.
    EXPECT_EQ (b->delayText (10.0), "480 smp");
    // A popup menu reports 0 when it is closed without a choice.
    unit.pick (0);
    EXPECT_TRUE (dawprefs::live().trackDelayInSamples) << "a dismissed menu changes nothing";

    // The menu is made while b exists and used after b is deleted, as when a strip is rebuilt
    // under an open menu. Id 1 would switch to milliseconds, so a setting that stays on samples
    // shows that the pick was dropped.
    auto later = b->delayUnitMenu();
    b.reset();
    later.pick (1);
    EXPECT_TRUE (dawprefs::live().trackDelayInSamples) << "a pick after the strip is gone does nothing";
}

TEST_F (AppMixerStrip, EveryControlTouchesFirstAndArmedAutomationRevealsItsLane)
{
    auto s = leadStrip();
    record (*s);
    s->setSendTargets ({ "A" }, {});
    // Reports the setting as off, so the click on the key below has to ask for "keep on".
    s->keepsLatency = [] { return false; };
    bool armed = false;
    // Captured by reference, so the test can arm automation later on the same strip.
    s->automationArmed = [&armed] { return armed; };

    // `then` is the start of the call expected right after "touched"; it is empty where the touch
    // is the only call.
    struct Case { const char* control; std::function<void()> act; const char* then; };
    // The cases share one strip and run in this order, so what one control changes is still in
    // force for the next; the lamp's effect on the track is checked after the loop.
    const Case cases[] {
        { "fader", [&] { s->fader.setValue (-1.0, juce::sendNotificationSync); }, "ride" },
        { "pan", [&] { s->pan.setValue (0.3, juce::sendNotificationSync); }, "coedit" },
        { "width", [&] { s->widthSlider.setValue (0.7, juce::sendNotificationSync); }, "coedit" },
        { "power", [&] { s->powerLamp.triggerClick(); }, "" },
        { "mute", [&] { s->muteKey.triggerClick(); }, "mute on" },
        { "solo", [&] { s->soloKey.triggerClick(); }, "solo on" },
        { "freeze", [&] { s->freezeKey.triggerClick(); }, "freeze on" },
        { "arm", [&] { s->armKey.triggerClick(); }, "arm" },
        { "monitor", [&] { s->monitorAutoKey.triggerClick(); }, "monitor auto" },
        { "delay", [&] { s->delayCell.setValue (3.0, juce::sendNotificationSync); }, "delay 3.00" },
        { "keep latency", [&] { s->keepLatencyButton.triggerClick(); }, "keep on" },
        { "send", [&] { s->sendKnobs[0]->setValue (-20.0, juce::sendNotificationSync); }, "send A -20.0" } };

    for (auto& c : cases)
    {
        calls.clear();
        c.act();
        // The keys answer later, so the wait needs the number of calls to expect: two as a rule,
        // one for the power lamp.
        const int wanted = juce::String (c.then).isNotEmpty() ? 2 : 1;
        qtest::pumpUntil ([&] { return calls.size() >= wanted; }, 5000);
        ASSERT_FALSE (calls.isEmpty()) << c.control;
        // The touch has to come first, so that the window knows which strip is meant before the
        // change itself arrives.
        EXPECT_EQ (calls[0], "touched") << c.control;

        if (juce::String (c.then).isNotEmpty())
            EXPECT_TRUE (calls[1].startsWith (c.then)) << c.control << ": " << calls.joinIntoString ("|");
    }

    // The lamp has no second call because the strip switches the track's processing itself and
    // dims to 0.55.
    EXPECT_FALSE (lead->isProcessing (false)) << "the lamp turned the track off";
    EXPECT_NEAR (s->getAlpha(), 0.55f, 0.005f);

    armed = true;
    calls.clear();
    s->fader.setValue (-2.0, juce::sendNotificationSync);
    s->pan.setValue (-0.3, juce::sendNotificationSync);
    EXPECT_TRUE (calls.contains ("reveal volume"));
    EXPECT_TRUE (calls.contains ("reveal pan"));
    // Index 1 places the reveal right after the touch and before the ride, so the lane is shown
    // before the move is passed on.
    EXPECT_EQ (calls.indexOf ("reveal volume"), 1);
}

TEST_F (AppMixerStrip, TheFadersDragStartAndEndDoNotTouch)
{
    auto s = leadStrip();
    record (*s);
    s->fader.setBounds (0, 0, 20, 200);
    // With snapping on, the press alone would move the thumb to the mouse and count as a change of
    // value.
    s->fader.setSliderSnapsToMousePosition (false);

    // Press and release at one point: the drag opens and closes without the value moving, so
    // neither "touched" nor a co-edit may appear.
    s->fader.mouseDown (mouse (s->fader, { 10.0f, 100.0f }, juce::ModifierKeys::leftButtonModifier, { 10.0f, 100.0f }));
    s->fader.mouseUp (mouse (s->fader, { 10.0f, 100.0f }, {}, { 10.0f, 100.0f }));

    EXPECT_EQ (calls.joinIntoString ("|"), "drag start fader|drag end fader");
}

//==============================================================================
TEST_F (AppMixerStrip, TheOutputAndInputMenusListTickAndPick)
{
    auto s = leadStrip();
    record (*s);

    // Turns a menu into one line of ids, texts and ticks, with "--" for a separator, so that a
    // whole menu is compared at once.
    auto texts = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator ? juce::String ("--") : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }
        return items.joinIntoString ("|");
    };

    // Without targets: Master alone.
    auto plain = s->outputMenu();
    // With no current output given, Master is taken as the output and ticked.
    EXPECT_EQ (texts (plain.menu), "1 Master *");
    plain.pick (1);
    EXPECT_EQ (calls.joinIntoString ("|"), "output master");

    // Route targets in upper case, picked by their own name.
    calls.clear();
    // The label is upper-cased for display only; the pick reports "Drums" as the list spelled it.
    s->routeTargets = [] { return juce::StringArray { "Drums" }; };
    s->currentOutput = [] { return juce::String ("Drums"); };
    auto routed = s->outputMenu();
    EXPECT_EQ (texts (routed.menu), "1 Master|2 DRUMS *");
    routed.pick (2);
    // 0 is a dismissed menu and 3 lies past the two items; neither may call the window.
    routed.pick (0);
    routed.pick (3);
    EXPECT_EQ (calls.joinIntoString ("|"), "output Drums");

    // The window's targets, with separators, ticked by value.
    calls.clear();
    // This list takes the place of routeTargets, which is still set on the strip.
    s->outputTargets = [] { return std::vector<ChannelStrip::OutputTarget> { { "master", "Master", false },
                                                                            { "bus:Drums", "Drums", true },
                                                                            { "sends_only", "Sends only", true } }; };
    s->currentOutputValue = [] { return juce::String ("bus:Drums"); };
    auto listed = s->outputMenu();
    // Separators take no id: "Sends only" is 3 although two separators stand before it, so an id
    // still leads straight to its place in the list.
    EXPECT_EQ (texts (listed.menu), "1 Master|--|2 Drums *|--|3 Sends only");
    listed.pick (3);
    listed.pick (4);
    EXPECT_EQ (calls.joinIntoString ("|"), "output sends_only");

    // Inputs: "Configure…" last when the window can configure.
    calls.clear();
    s->currentInputSource = [] { return juce::String ("In 2"); };
    s->onConfigureInputs = [this] { calls.add ("configure"); };
    // "Configure…" has the fixed id 9000, far from the ids counted up from 1 for the inputs, so
    // the two do not meet in a list of ordinary length.
    auto inputs = s->inputMenu (s->inputSources, s->currentInputSource, s->onInputSource);
    EXPECT_EQ (texts (inputs.menu), u8 ("1 In 1|2 In 2 *|--|9000 Configure\xe2\x80\xa6"));
    inputs.pick (1);
    inputs.pick (9000);
    // Neither an input in the list nor the configure item, so it is ignored.
    inputs.pick (7);
    EXPECT_EQ (calls.joinIntoString ("|"), "source In 1|configure");
    // The null pick lets the caller see that there is nothing to open.
    EXPECT_EQ (s->inputMenu ({}, {}, s->onInputSource).pick, nullptr) << "no list, no menu";

    // Picks after the strip is gone do nothing.
    calls.clear();
    // Both menus are made before the strip is deleted, and their picks must notice that it is gone
    // before using it.
    auto late = s->outputMenu();
    auto lateInput = s->inputMenu (s->inputSources, s->currentInputSource, s->onInputSource);
    s.reset();
    late.pick (1);
    lateInput.pick (1);
    EXPECT_TRUE (calls.isEmpty());
}

//==============================================================================
TEST_F (AppMixerStrip, FineSliderDragsAtAFifthWithShift)
{
    auto make = []
    {
        auto s = std::make_unique<FineSlider>();
        s->setSliderStyle (juce::Slider::LinearVertical);
        // An interval of 0 turns off stepping, so small differences between the drags are not
        // rounded away.
        s->setRange (0.0, 1000.0, 0.0);
        s->setSliderSnapsToMousePosition (false);
        s->setBounds (0, 0, 20, 600);
        s->setValue (500.0, juce::dontSendNotification);
        return s;
    };

    const juce::Point<float> press { 10.0f, 300.0f };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // Three equal sliders, so that the end values can be compared directly without knowing how
    // many pixels make up the range.
    auto fine = make(), plain = make(), switched = make();
    fine->mouseDown (mouse (*fine, press, left, press));
    // 100 pixels with Shift count as 100 / 5 = 20, the distance the plain slider is dragged.
    fine->mouseDrag (mouse (*fine, press.translated (0, 100), shift, press, 1, true));
    plain->mouseDown (mouse (*plain, press, left, press));
    plain->mouseDrag (mouse (*plain, press.translated (0, 20), left, press, 1, true));

    // Dragging down lowers the value; without this check two sliders that never moved would also
    // agree.
    EXPECT_LT (plain->getValue(), 500.0);
    EXPECT_NEAR (fine->getValue(), plain->getValue(), 1.0e-6);

    // Shift pressed halfway through a plain drag: the thumb goes to the fine position.
    switched->mouseDown (mouse (*switched, press, left, press));
    switched->mouseDrag (mouse (*switched, press.translated (0, 50), left, press, 1, true));
    // The fine position is measured from the press, not from where Shift went down: 100 / 5 = 20
    // pixels, not 50 + 50 / 5 = 60.
    switched->mouseDrag (mouse (*switched, press.translated (0, 100), shift, press, 1, true));
    EXPECT_NEAR (switched->getValue(), plain->getValue(), 1.0e-6);

    // Without a hit-test function every point of the bounds takes the mouse.
    for (auto p : { juce::Point<int> { 0, 0 }, { 19, 599 }, { 10, 300 } })
        EXPECT_TRUE (fine->hitTest (p.x, p.y));
    // Once set, the function alone decides: y 5 is inside its strip of 10 pixels, y 50 is not.
    fine->hitTestFunction = [] (juce::Point<int> p) { return p.y < 10; };
    EXPECT_TRUE (fine->hitTest (5, 5));
    EXPECT_FALSE (fine->hitTest (5, 50));
}

TEST_F (AppMixerStrip, KeysAreSpokenByNameAndTakeNoFocus)
{
    struct Case { const char* glyph; bool record; const char* spoken; };
    // The record flag decides before the glyph does, so the same "M" is spoken as "Record arm" or
    // "Mute". A text with no spoken name of its own, such as "1/2", is passed through.
    for (auto c : { Case { "M", true, "Record arm" }, Case { "\xe2\x8f\xbb", false, "Power" }, Case { "\xe2\x9d\x84", false, "Freeze" },
                    Case { "M", false, "Mute" }, Case { "S", false, "Solo" }, Case { "Auto", false, "Monitor Auto" },
                    Case { "In", false, "Monitor In" }, Case { "1/2", false, "1/2" } })
        EXPECT_EQ (spokenKeyName (u8 (c.glyph), c.record), u8 (c.spoken)) << c.glyph;

    auto s = leadStrip();
    // The casts give the list one element type; the keys' own classes differ.
    for (juce::Component* k : { (juce::Component*) &s->muteKey, (juce::Component*) &s->soloKey, (juce::Component*) &s->freezeKey,
                                (juce::Component*) &s->armKey, (juce::Component*) &s->powerLamp, (juce::Component*) &s->monitorInKey })
        EXPECT_FALSE (k->getMouseClickGrabsKeyboardFocus());

    // The track's name follows the key's, so that a screen reader can tell equal keys on different
    // strips apart.
    EXPECT_EQ (s->armKey.getTitle(), "Record arm, Lead Vox");
    EXPECT_EQ (s->fader.getTitle(), "Volume, Lead Vox");
}

TEST_F (AppMixerStrip, ARightClickOnTheDelayCellOpensItsUnitMenuAndStartsNoDrag)
{
    juce::Component holder;
    holder.setBounds (0, 0, 200, 500);
    // Puts the strip in a real window, giving the popup menu a place on the screen to open from.
    holder.addToDesktop (0);
    auto s = leadStrip();
    holder.addAndMakeVisible (*s);
    s->setBounds (0, 0, 100, 500);
    // Set after the strip's own bounds, because resizing the strip lays out its children and could
    // move the cell again.
    s->delayCell.setBounds (10, 10, 80, 24);
    s->delayCell.setVisible (true);

    // Closes menus left open earlier, so that the one found below can only come from this click.
    juce::PopupMenu::dismissAllActiveMenus();
    s->delayCell.mouseDown (mouse (s->delayCell, { 20.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier, { 20.0f, 10.0f }));
    EXPECT_FALSE (s->delayCell.isDragging());
    // The call reports whether a menu was open and closes it in the same step, so it is both the
    // check and the clean-up.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the unit menu is open";
    // Closing a menu takes a few messages; the left click must not start while the old menu still
    // counts as open.
    ASSERT_TRUE (qtest::pumpUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }, 5000));

    // The same point with the left button: now the drag starts and no menu opens, so the button
    // alone makes the difference.
    s->delayCell.mouseDown (mouse (s->delayCell, { 20.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, { 20.0f, 10.0f }));
    EXPECT_TRUE (s->delayCell.isDragging());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    // Ends the drag before the strip is taken out of its window.
    s->delayCell.mouseUp (mouse (s->delayCell, { 20.0f, 10.0f }));
    holder.removeChildComponent (s.get());
}
