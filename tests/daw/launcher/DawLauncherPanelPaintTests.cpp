// The Rizu Vuva panel painted into an image: the title, the empty deck and its pulse, the
// pads in their states, the selection ring, the meters, the snapshot keys and the queued
// badge; and the small functions the painting reads.
#include "tests/support/LauncherPanelFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/TransportControl.h"

namespace launcher_panel_paint_tests
{
    using namespace launcher_panel_fixture;

    class DawLauncherPanelPaint : public PanelTest
    {
    protected:
        /** Whether some pixel of the box has the colour (within the tolerance). */
        static bool boxHolds (const juce::Image& image, juce::Rectangle<int> box, juce::Colour colour, int tolerance = 2)
        {
            for (int y = box.getY(); y < box.getBottom(); ++y)
                for (int x = box.getX(); x < box.getRight(); ++x)
                    if (sameColour (image.getPixelAt (x, y), colour, tolerance))
                        return true;

            return false;
        }

        static void expectColour (const juce::Image& image, juce::Point<int> at, juce::Colour want, int tolerance = 2)
        {
            const auto got = image.getPixelAt (at.x, at.y);
            EXPECT_TRUE (sameColour (got, want, tolerance)) << at.toString() << ": " << describe (got) << " instead of " << describe (want);
        }

        juce::Rectangle<int> padOf (const juce::String& name)
        {
            return { 8, panel->chanRowRect (name).getY() + 6, panel->padWidth(), 88 };
        }
    };

    juce::uint32 fixedMeterClock()   { return 50000u; }
}

using namespace launcher_panel_paint_tests;

TEST_F (DawLauncherPanelPaint, TheTitleShowsFrom396AndTurnsRedWhileCapturing)
{
    const juce::Rectangle<int> title (10, 0, 82, 30);
    make (396);
    EXPECT_TRUE (boxHolds (render(), title, PelPalette::text));
    bool capturing = true;
    panel->isCapturing = [&capturing] { return capturing; };
    const auto red = render();
    EXPECT_TRUE (boxHolds (red, title, juce::Colour (0xffd24b4b)));
    EXPECT_FALSE (boxHolds (red, title, PelPalette::text, 0));

    make (395);
    const auto image = render();
    EXPECT_FALSE (boxHolds (image, title, PelPalette::text, 0)) << "no title at 395";
    // The stop-all key's square stands there in the LCD text colour.
    expectColour (image, { 8 + 15 + 33, 15 }, PelPalette::lcd.overlaidWith (PelPalette::lcdText.withAlpha (0.7f)));
}

TEST_F (DawLauncherPanelPaint, TheEmptyDeckInvitesAndItsRingPulses)
{
    make (400, 600);
    expectColour (render(), { 14, 74 }, PelPalette::deck.darker (0.35f));
    saveSnapshots (R"([{"name": "A", "on": []}])");
    expectColour (render(), { 14, 106 }, PelPalette::deck.darker (0.35f));
    expectColour (render(), { 14, 74 }, PelPalette::bg);     // the box starts 32 px lower

    // The ring's left edge at the pulse's peak, its middle and its trough.
    const int c = (juce::jmax (16, 400 - 20) - 16) / 2 - 1;
    const juce::Point<int> onRing (c, 76 + 16 + 19);
    const auto greenAt = [&] (juce::uint32 ms)
    {
        clockMs = ms;
        return render().getPixelAt (onRing.x, onRing.y).getGreen();
    };
    const int peak = greenAt (2200 * 3 + 550), middle = greenAt (2200 * 3), trough = greenAt (2200 * 3 + 1650);
    EXPECT_GT (peak, middle + 10);
    EXPECT_GT (middle, trough + 10);
    EXPECT_EQ (greenAt (550), peak) << "the period is 2.2 s";
}

TEST_F (DawLauncherPanelPaint, PadsShowTheirStateInTheChannelsColour)
{
    channel ("Drums");
    auto& keys = channel ("Keys", true);
    auto& clip = midiPad (keys, 0);
    make (520);

    // A pad without a clip names itself in the faint text (its thin strokes come within a few
    // levels of the colour; the pad around it is near black).
    auto image = render();
    EXPECT_TRUE (boxHolds (image, padOf ("Drums").reduced (0, 30), PelPalette::textFaint, 6));

    // An idle MIDI pad in its body colour, a playing one brighter.
    const auto dc = panel->displayColour (&keys);
    const auto body = dc.withMultipliedSaturation (0.78f).withMultipliedBrightness (0.84f);
    const auto pad = padOf ("Keys");
    expectColour (image, pad.getTopLeft().translated (20, 50), body);
    playPad (clip, 0.0, 4.0);     // a whole loop played: the progress is back at the start
    image = render();
    expectColour (image, pad.getTopLeft().translated (20, 50), body.withMultipliedBrightness (1.12f));

    // The keyboard selection's ring on the pad's top edge.
    const auto top = pad.getTopLeft().translated (pad.getWidth() / 2, 0);
    const auto under = image.getPixelAt (top.x, top.y);
    panel->selectSlot ("Keys", 0);
    expectColour (render(), top, under.overlaidWith (PelPalette::accent.withAlpha (0.9f)), 3);
}

TEST_F (DawLauncherPanelPaint, TheMeterLightsSixSegmentsAtMinus30)
{
    dawsession::registerNativeNodes (*engine);
    te::DeviceChainPlugin* chain = nullptr;
    auto* bass = dawsession::addBlankAudioTrack (*edit, "Bass", &chain);
    ASSERT_NE (chain, nullptr);
    audioPad (*bass, 0);
    make (520);
    panel->nodeForTrack = [chain] (const juce::String& name) { return name == "Bass" ? chain : nullptr; };
    bool active = true;
    panel->metersActive = [&active] { return active; };

    te::DeviceChainPlugin::setMeterClock (fixedMeterClock);
    const int y = panel->chanRowRect ("Bass").getY();
    const auto segment = [&] (int k) { return juce::Point<int> (520 - 24 + 5, y + 81 - 6 * k + 2); };

    edit->getTransport().play (false);
    ASSERT_TRUE (edit->getTransport().isPlaying());

    // The readings are the test's (set once playing has prepared the chain): the meters
    // publish nothing more, and the copy stands.
    chain->feed.drain->remove (&chain->feed);
    chain->meterSnapshot.peakDbL = -30.0f;
    chain->meterSnapshot.peakDbR = -45.0f;
    chain->meterSnapshotMs = fixedMeterClock();
    chain->meterSnapshotCount = chain->feed.meters.getPublishCount();
    auto image = render();

    for (int k = 0; k < 6; ++k)
        expectColour (image, segment (k), PelPalette::accent);

    expectColour (image, segment (6), juce::Colour (0xff20262a));
    expectColour (image, segment (11), juce::Colour (0xff20262a));

    // Without the deck owning playback the meter stays dark.
    active = false;
    expectColour (render(), segment (0), juce::Colour (0xff20262a));
    edit->getTransport().stop (false, false);
    te::DeviceChainPlugin::setMeterClock (nullptr);
}

TEST_F (DawLauncherPanelPaint, AMatchingSnapshotAndAQueuedLaunchShowTheirColours)
{
    auto& bass = channel ("Bass");
    auto& clip = audioPad (bass, 0);
    auto& keys = channel ("Keys", true);
    auto& queued = midiPad (keys, 0);
    make (520);
    saveSnapshots (R"([{"name": "A", "on": [{"track": "Bass", "scene": 0}, {"track": "Keys", "scene": 0}]}, {"name": "B", "on": []}])");
    playPad (clip);
    edit->getTransport().play (false);
    queued.getLaunchHandle()->play (te::MonotonicBeat { te::BeatPosition::fromBeats (64.0) });

    const auto image = render();
    const juce::Colour green (0xff7be0a0), orange (0xffe8913a);
    expectColour (image, { 8 + 12, 46 }, green);
    EXPECT_FALSE (sameColour (image.getPixelAt (panel->snapKeyX (1) + 12, 46), green, 2)) << "B lists nothing";

    const auto pad = padOf ("Keys");
    EXPECT_TRUE (boxHolds (image, { panel->padWidth() - 40, pad.getY() + 4, 44, 14 }, orange));
    edit->getTransport().stop (false, false);
}

TEST_F (DawLauncherPanelPaint, TheSmallFunctionsThePaintingReads)
{
    auto& bass = channel ("Bass");
    auto& loop = midiPad (bass, 0, 4.0);
    make (520);

    // The loop chip's label.
    ASSERT_TRUE (loop.isLooping());
    EXPECT_EQ (panel->channelLoopLabel (loop), juce::String::fromUTF8 ("GRID \xc2\xb7 1 BAR"));
    loop.state.setProperty (storedids::loopLenBeats, 4.0, nullptr);
    EXPECT_EQ (panel->channelLoopLabel (loop), "1 BAR");

    // Launch progress: none without a played range, a quarter after one beat of four.
    EXPECT_EQ (panel->launchProgress (loop), -1.0f);
    playPad (loop, 0.0, 1.0);
    EXPECT_FLOAT_EQ (panel->launchProgress (loop), 0.25f);
    EXPECT_EQ (panel->liveSlotCount(), 1);

    auto& tiny = midiPad (bass, 1, 1.0);
    tiny.setLoopRangeBeats ({ te::BeatPosition(), te::BeatDuration::fromBeats (0.001) });
    tiny.setLength (te::TimeDuration(), false);
    playPad (tiny, 0.0, 1.0);
    EXPECT_EQ (panel->launchProgress (tiny), -1.0f) << "a loop of 0.001 beats and no length";

    // The display colour through a bus with an empty name, and greyed when not processing.
    auto& member = channel ("Member");
    auto& bus = channel ("Drums");
    bus.setName ("bus:");
    member.setColour (juce::Colours::transparentBlack);
    bus.setColour (juce::Colours::transparentBlack);
    member.getOutput().setOutputToTrack (&bus);
    EXPECT_EQ (panel->displayColour (&member), PelPalette::trackColour (1).darker (0.15f));

    bass.setColour (juce::Colour (0xff3080c0));
    bass.setProcessing (false);
    const auto grey = panel->displayColour (&bass);
    const auto own = juce::Colour (0xff3080c0);
    EXPECT_NEAR (grey.getSaturation(), own.getSaturation() * 0.1f, 0.01f);
    EXPECT_NEAR (grey.getBrightness(), own.getBrightness() * 0.42f, 0.01f);
}

TEST_F (DawLauncherPanelPaint, ASnapshotMatchesOnlyWhatPlaysNow)
{
    auto& bass = channel ("Bass");
    auto& clip = audioPad (bass, 2);
    channel ("Keys", true);
    make (520);
    saveSnapshots (R"([{"name": "none", "on": []}, {"name": "bass", "on": [{"track": "Bass", "scene": 2}]},
                       {"name": "other", "on": [{"track": "Bass", "scene": 1}]}, {"name": "no list"},
                       {"name": "keys off", "on": [{"track": "Bass", "scene": 2}, {"track": "Keys", "scene": -1}]}])");
    EXPECT_FALSE (panel->snapMatchesLive (1)) << "nothing plays";
    playPad (clip);

    struct Case { int snap; bool lit; };
    for (const auto c : { Case { 0, false }, Case { 1, true }, Case { 2, false }, Case { 3, false }, Case { 4, true }, Case { 9, false } })
        EXPECT_EQ (panel->snapMatchesLive (c.snap), c.lit) << c.snap;
}

TEST_F (DawLauncherPanelPaint, TheThumbnailCacheIsEmptiedAt257)
{
    auto* clip = dynamic_cast<te::AudioClipBase*> (&audioPad (channel ("Bass"), 0));
    ASSERT_NE (clip, nullptr);
    make (520);

    for (juce::uint64 i = 1; i <= 256; ++i)
        panel->thumbnails[te::EditItemID::fromRawID (1000000 + i)] = nullptr;

    panel->thumbFor (*clip);
    EXPECT_EQ (panel->thumbnails.size(), 257u) << "256 and the new one";
    auto* kept = &panel->thumbFor (*clip);
    EXPECT_EQ (panel->thumbnails.size(), 1u) << "at 257 all are dropped first";
    EXPECT_EQ (&panel->thumbFor (*clip), kept) << "then the clip's thumbnail is kept";
}
