// A live audio take in the arrangement, recorded through the fake audio device: drawn from
// its punch-in to the playhead, and with punch in/out on, from the loop start, no further
// than the loop end.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "engine/devices/DeviceManager.h"
#include "engine/io/RecordingThumbnailManager.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/SteadyInput.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/Clip.h"

class AppArrangeLiveAudioTake : public AppArrangeViewFixture
{
protected:
    static constexpr double rate = 48000.0;
    qtest::FakeAudioIODevice* fake = nullptr;

    void SetUp() override
    {
        AppArrangeViewFixture::SetUp();
        fake = qtest::openFakeStereoInputDevice (w->getEngine().getDeviceManager().deviceManager, rate);
        ASSERT_NE (fake, nullptr);
        qtest::pumpFor (20);   // lets the opened device's posted change messages run; nothing is asserted on them
        edit().getTransport().ensureContextAllocated (true);
        w->inputsOpened = true;
    }

    void TearDown() override
    {
        if (w != nullptr && w->getEdit() != nullptr)
            edit().getTransport().stop (true, false);
        AppArrangeViewFixture::TearDown();
    }

    juce::var run (const char* key, const juce::String& args = "{}")
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
    }

    /** Runs the device for a while with the inputs at a steady level. */
    void feed (double seconds)
    {
        qtest::runWithSteadyInput (*fake, seconds, rate);
    }

    /** The columns of lane 0's take band that show the take's fill, as times (the first
        and last such column), or an empty range when none does. */
    std::pair<double, double> drawnSpan (ArrangeView& v)
    {
        const double length = std::max (v.viewLen, 1.0);
        auto image = render (v);
        const auto base = v.clipLaneColour (0);
        const auto fill = base.withSaturation (base.getSaturation() * 0.78f).withBrightness (base.getBrightness() * 0.84f);
        const int y = v.laneTop (0) + v.laneH (0) - 2;     // below the waveform band, inside the take
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), fill, 3))
            {
                if (first < 0)
                    first = x;
                last = x;
            }

        if (first < 0)
            return { 0.0, 0.0 };

        auto timeAt = [&] (int x)
        {
            for (int k = 0; k < 4000; ++k)
                if (v.timeToX (k * 0.005, length) >= x)
                    return k * 0.005;
            return -1.0;
        };
        return { timeAt (first), timeAt (last + 1) };
    }
};

TEST_F (AppArrangeLiveAudioTake, ATakeRunsFromItsPunchInToNowAndAPunchedOneOnlyOverTheLoop)
{
    auto& transport = edit().getTransport();
    ASSERT_TRUE ((bool) run ("record.arm", R"({"track":"Audio 1"})")["armed"]);
    transport.setLoopRange ({ te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (4.0) });

    auto& v = makeView (1000, 400);
    v.ensureViewLen (8.0, false);

    struct Case { bool punch; double stopAt; double from, to; };
    const Case cases[] = {
        { false, 3.0, 1.0, 3.0 },     // from the punch-in to now
        { true,  3.0, 2.0, 3.0 },     // from the loop start, not from the punch-in before it
        { true,  5.0, 2.0, 4.0 },     // no further than the loop end
    };

    for (const auto& c : cases)
    {
        edit().setPunchEnabled (c.punch);
        transport.setPosition (te::TimePosition::fromSeconds (1.0));
        ASSERT_TRUE ((bool) run ("transport.record")["recording"]);
        feed (c.stopAt - 1.0);
        v.setFrozenPlayhead (c.stopAt);

        const auto span = drawnSpan (v);
        const double length = std::max (v.viewLen, 1.0);
        const double step = 1.5 / (v.timeToXf (1.0, length) - v.timeToXf (0.0, length));     // a pixel column and a half
        EXPECT_NEAR (span.first, c.from, step) << "punch " << c.punch << ", now " << c.stopAt;
        EXPECT_NEAR (span.second, c.to, step) << "punch " << c.punch << ", now " << c.stopAt;

        v.setFrozenPlayhead (std::nullopt);
        transport.stop (false, false);
        qtest::pumpUntil ([this] { return ! te::getAudioTracks (edit())[0]->getClips().isEmpty(); }, 5000);

        // The take became a clip, drawn in the same colours: it goes before the next take.
        auto* track = te::getAudioTracks (edit())[0];
        ASSERT_FALSE (track->getClips().isEmpty()) << "the take was kept";
        while (! track->getClips().isEmpty())
            track->getClips().getFirst()->removeFromParent();
    }
}
