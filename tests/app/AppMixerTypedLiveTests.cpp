// Values typed into a strip's send, fader and pan while the song plays: each goes through
// the control's own path, is heard from the next block on as the offline render of the same
// edit plays it, and still holds (heard and shown) five seconds of playing later, with the
// window's session timer and the strip's refresh running all along. What a musician types
// is read as meant, and drags place a level to half a dB.

#include "tests/app/AppMixerLiveFixture.h"

#include "daw/look/PelPalette.h"

class AppMixerTypedLive : public AppMixerLive
{
protected:
    /** How many pixels of the send's label, as the strip paints it, are in the colour of
        what a hand move holds. */
    int heldLabelPixels (ChannelStrip& strip, const juce::String& target)
    {
        auto& content = strip.sendContent;
        juce::Image shot (juce::Image::ARGB, juce::jmax (1, content.getWidth()), juce::jmax (1, content.getHeight()), true);
        {
            juce::Graphics g (shot);
            content.paintEntireComponent (g, false);
        }

        const int j = strip.sendTargets.indexOf (target);
        if (j < 0 || j >= strip.sendKnobs.size())
            return -1;

        const auto k = strip.sendKnobs[j]->getBounds();
        const auto label = j % 2 == 1 ? juce::Rectangle<int> (0, k.getY(), k.getX(), k.getHeight())
                                      : juce::Rectangle<int> (k.getRight(), k.getY(), content.getWidth() - k.getRight(), k.getHeight());
        const auto held = ChannelStrip::heldByHandColour;
        int found = 0;

        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = label.getX(); x < label.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                found += c.getAlpha() > 40 && std::abs (c.getRed() - held.getRed()) < 16
                         && std::abs (c.getGreen() - held.getGreen()) < 16 && std::abs (c.getBlue() - held.getBlue()) < 16 ? 1 : 0;
            }

        return found;
    }
};

//==============================================================================
TEST_F (AppMixerTypedLive, FadersAndPansReadWhatAMusicianTypes)
{
    addAudioTrack ("A");
    showWindow();
    auto& a = stripOf ("A");
    ASSERT_TRUE (qtest::pumpUntil ([this] { clock->tick (*w); return ! w->trackHeads->rows.isEmpty(); }, 10000));
    auto& row = *w->trackHeads->rows[0];

    struct Case { juce::String typed; double db, pan; };
    const Case cases[] = {
        { juce::String::fromUTF8 ("\xe2\x88\x92" "6"), -6.0, -0.12 },
        { "-6", -6.0, -0.12 },
        { "+1.5", 1.5, 0.03 },
        { "-4.5 dB", -4.5, -0.09 },
        { "20L", 20.0, -0.4 },
        { "30R", 30.0, 0.6 },
        { "C", 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_NEAR (a.pan.getValueFromText (c.typed), c.pan, 1.0e-6) << "the strip's pan";
        EXPECT_NEAR (row.pan.getValueFromText (c.typed), c.pan, 1.0e-6) << "the header's pan";

        if (! c.typed.containsAnyOf ("LRC"))
        {
            EXPECT_NEAR (a.fader.getValueFromText (c.typed), c.db, 1.0e-6) << "the strip's fader";
            EXPECT_NEAR (row.gain.getValueFromText (c.typed), c.db, 1.0e-6) << "the header's level";
        }
    }

    // The fader shows what it holds as it is typed back.
    typeInto (a.fader, "-4.5");
    EXPECT_EQ (a.fader.getTextFromValue (a.fader.getValue()), "-4.5 dB");
    EXPECT_NEAR (row.gain.getValueFromText (row.gain.getTextFromValue (-4.5)), -4.5, 1.0e-6);

    // A drag places the fader to a quarter dB a pixel, the pan to half a step, and Shift
    // is five times finer: half a dB is within two pixels' reach.
    w->setMixerShown (true, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { clock->tick (*w); return stripOf ("A").fader.isShowing()
                                                              && stripOf ("A").fader.getHeight() > 40; }, 10000));
    auto& shown = stripOf ("A");
    shown.fader.setValue (0.0, juce::sendNotificationSync);
    qtest::PeerMouse mouse (*w);
    const auto centre = shown.fader.getLocalBounds().getCentre();
    mouse.dragFromTo (shown.fader, centre, centre + juce::Point<int> (0, 20));
    EXPECT_NEAR (shown.fader.getValue(), -5.0, 0.11) << "20 px down";
    mouse.dragFromTo (shown.fader, centre, centre + juce::Point<int> (0, -10), 4, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (shown.fader.getValue(), -4.5, 0.11) << "10 px up with Shift";

    const auto panCentre = shown.pan.getLocalBounds().getCentre();
    shown.pan.setValue (0.0, juce::sendNotificationSync);
    mouse.dragFromTo (shown.pan, panCentre, panCentre + juce::Point<int> (25, 0));
    EXPECT_NEAR (std::abs (shown.pan.getValue()), 0.25, 0.02) << "25 px moves the pan a quarter of its way, not to the side";
}

class AppMixerTypedLiveModes : public AppMixerTypedLive, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (AppMixerTypedLiveModes, ASendAFaderAndAPanTypedWhilePlayingHoldAndAreHeard)
{
    addTwoPlayingTracks();
    runOk ("automation.record", juce::String (R"({"track": "A", "mode": ")") + GetParam() + "\"}");
    runOk ("track.set_mute", R"({"track": "B", "muted": true})");
    showWindow();

    addBlankReturn();

    playFrom (0.0);
    playOn (0.5);

    // The window may make its strips again (a new send is a new device on the track): each
    // control is looked up afresh whenever it is used.
    ASSERT_NE (sendKnobOf (stripOf ("A"), "fx"), nullptr);

    struct Case
    {
        const char* what;
        std::function<juce::Slider*()> control;
        juce::String typed;
        double shown;
        std::function<double()> stored;
    };

    const Case cases[] = {
        { "a send", [this] { return sendKnobOf (stripOf ("A"), "fx"); }, juce::String::fromUTF8 ("\xe2\x88\x92" "6"), -6.0,
          [this] { return (double) sendDbOf ("A"); } },
        { "a fader", [this] { return &stripOf ("A").fader; }, "-4.5", -4.5, [this] { return stripOf ("A").faderSource(); } },
        { "a pan", [this] { return &stripOf ("A").pan; }, "20L", -0.4,
          [this] { return (double) w->trackByExactName ("A")->getVolumePlugin()->getPan(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* control = c.control();
        ASSERT_NE (control, nullptr);
        typeInto (*control, c.typed);
        EXPECT_NEAR (c.stored(), c.shown, 0.01) << "the typed value is the edit's at once";
        expectHeardAsRendered (juce::String (c.what) + " typed");

        playOn (5.0);
        EXPECT_NEAR (c.stored(), c.shown, 0.01) << "the typed value holds while playing";
        EXPECT_NEAR (c.control()->getValue(), c.shown, 0.01) << "the control shows the typed value";
        expectHeardAsRendered (juce::String (c.what) + " typed, five seconds later");
    }
}

INSTANTIATE_TEST_SUITE_P (AppMixerAutomationModes, AppMixerTypedLiveModes, ::testing::Values ("read", "touch", "latch", "write"));

TEST_F (AppMixerTypedLive, ASendTypedWhilePlayingOverItsAutomationHoldsAsAHandOverride)
{
    addTwoPlayingTracks();
    runOk ("track.set_mute", R"({"track": "B", "muted": true})");
    showWindow();
    addBlankReturn();
    runOk ("send.set", R"({"source": "A", "return": "fx", "gain_db": -20})");
    ASSERT_TRUE (qtest::pumpUntil ([this] { clock->tick (*w); return ! w->runThread.isThreadRunning() && sendDbOf ("A") > -21.0f; }, 60000));
    runOk ("automation.write", R"({"track": "A", "target": "send:fx", "points": [{"t_s": 0, "value": -20}, {"t_s": 30, "value": -20}]})");

    playFrom (0.0);
    playOn (0.5);
    EXPECT_NEAR (sendDbOf ("A"), -20.0, 0.05) << "the lane plays";

    auto* knob = sendKnobOf (stripOf ("A"), "fx");
    ASSERT_NE (knob, nullptr);
    typeInto (*knob, "-6");
    EXPECT_NEAR (sendDbOf ("A"), -6.0, 0.05) << "the typed value is the edit's at once";
    expectHeardAsRendered ("the send typed over its lane");

    playOn (5.0);
    EXPECT_NEAR (sendDbOf ("A"), -6.0, 0.05) << "the typed value holds over the lane while playing";
    EXPECT_NEAR (sendKnobOf (stripOf ("A"), "fx")->getValue(), -6.0, 0.05) << "the knob shows the typed value";
    expectHeardAsRendered ("the send typed over its lane, five seconds later");

    // The strip shows the send held by hand: its label in the held colour, and its knob says why.
    const auto fxColour = PelPalette::trackColour (juce::String ("fx").hashCode());
    ASSERT_GT (std::abs (fxColour.getRed() - ChannelStrip::heldByHandColour.getRed())
                   + std::abs (fxColour.getGreen() - ChannelStrip::heldByHandColour.getGreen()), 48) << "the label's own colour is another";
    ASSERT_TRUE (qtest::pumpUntil ([this] { clock->tick (*w); return stripOf ("A").heldSends.contains ("fx"); }, 10000));
    EXPECT_GT (heldLabelPixels (stripOf ("A"), "fx"), 12);
    EXPECT_TRUE (sendKnobOf (stripOf ("A"), "fx")->getTooltip().contains ("Held by hand")) << sendKnobOf (stripOf ("A"), "fx")->getTooltip();

    // The pan over its own lane holds alike.
    runOk ("automation.write", R"({"track": "A", "param": "pan", "points": [{"t_s": 0, "value": 0.5}, {"t_s": 30, "value": 0.5}]})");
    playOn (0.5);
    auto& pan = stripOf ("A").pan;
    typeInto (pan, "20L");
    playOn (5.0);
    EXPECT_NEAR (w->trackByExactName ("A")->getVolumePlugin()->getPan(), -0.4, 0.01) << "the typed pan holds over its lane";
    expectHeardAsRendered ("the pan typed over its lane, five seconds later");

    // The track lists both as held by hand (the snapshot's "automation_overridden"), and
    // automation.reenable hands both back to their lanes.
    ASSERT_NE (w->nodeForTrack ("A"), nullptr);
    const auto overridden = w->nodeForTrack ("A")->overriddenTargets();
    EXPECT_TRUE (overridden.contains ("send:fx") && overridden.contains ("pan")) << overridden.joinIntoString (", ");
    runOk ("automation.reenable", R"({"track": "A"})");
    playOn (1.0);
    EXPECT_NEAR (sendDbOf ("A"), -20.0, 0.05) << "the send plays its lane again";
    EXPECT_NEAR (w->trackByExactName ("A")->getVolumePlugin()->getPan(), 0.5, 0.01) << "the pan plays its lane again";
    expectHeardAsRendered ("the lanes handed back");
    ASSERT_TRUE (qtest::pumpUntil ([this] { clock->tick (*w); return stripOf ("A").heldSends.isEmpty(); }, 10000));
    EXPECT_EQ (heldLabelPixels (stripOf ("A"), "fx"), 0) << "the label is its own colour again";
    EXPECT_FALSE (sendKnobOf (stripOf ("A"), "fx")->getTooltip().contains ("Held by hand"));
}
