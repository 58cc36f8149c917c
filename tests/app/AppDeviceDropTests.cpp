// Drops on a mixer strip: what each kind of drop runs on the target track, always after the
// drop call has returned (the drag's reading itself is tests/core/CoreDeviceDropTests.cpp).
#include "tests/app/AppMixerAnswersFixture.h"

using namespace app_mixer_answers;

// Feeds drag descriptions to the mixer window and judges the outcome by the commands recorded in
// `seen` and by the status text. The work lands on a later turn of the message loop, so a test
// drops, pumps the loop until the expected sign appears or a timeout passes, and then checks. Both
// readings carry over between drops within a test, which is why several drops follow a clear or a
// marker status: an old value could otherwise pass for a new one.
class AppDeviceDrop : public MixerAnswersWindow {};

TEST_F (AppDeviceDrop, EachDropRunsItsCommandAfterTheDropHasReturned)
{
    struct Case { const char* description; const char* target; bool alt; const char* command; };

    // A device description holds the type and occurrence, then the source track after the bar:
    // `peldevice:comp:1|Drums` with alt true gives occ 1, from Drums and copy true, while without
    // the bar `from` is left out. An empty command marks a drop that must be ignored, such as one
    // with no device type.
    const Case cases[] = {
        { "peldevice:comp:1|Drums", "Bass", true, R"(device.move_to_track {"type": "comp", "occ": 1, "from": "Drums", "to": "Bass", "copy": true})" },
        { "peldevice:comp:1", "Bass", false, R"(device.move_to_track {"type": "comp", "occ": 1, "to": "Bass"})" },
        { "pelbrowser:plugin:QTestGain", "Kick", false, R"(plugin.add {"track": "Kick", "name": "QTestGain"})" },
        { "pelbrowser:instrument:drums", "Bass", false, R"(track.set_instrument {"track": "Bass", "instrument": "drums", "kit": "gm"})" },
        { "peldevice::2", "Bass", false, "" },
        { "somethingelse:comp", "Bass", false, "" },
    };

    for (const auto& c : cases)
    {
        seen.clear();
        w->setStatus ("before");
        w->handleDeviceDrop (c.description, c.target, c.alt);
        EXPECT_TRUE (seen.empty()) << "nothing inside the drop call: " << c.description;

        // A drop that runs a command runs it on a later turn of the loop; one that is ignored
        // has nothing to wait for but a few turns in which nothing may happen.
        if (juce::String (c.command).isNotEmpty())
            qtest::pumpUntil ([this] { return ! seen.empty(); }, 5000);
        else
            qtest::pumpFor (20);

        // The arguments are compared as JSON text, so property order counts too. A wait that timed
        // out leaves `seen` empty and fails here.
        EXPECT_EQ (seen.empty() ? juce::String() : seen.front().key + " " + seen.front().args, c.command) << c.description;

        if (juce::String (c.command).isEmpty())
            EXPECT_EQ (w->statusText, "before") << "ignored silently: " << c.description;
    }
}

TEST_F (AppDeviceDrop, AFailedMoveSaysWhyAndAnEmptyTargetOnlyAsksForATrack)
{
    w->setStatus ("before");
    w->handleDeviceDrop ("peldevice:comp:1|Drums", "Bass", false);
    qtest::pumpUntil ([this] { return ! seen.empty() && w->statusText != "before"; }, 5000);
    EXPECT_TRUE (w->statusText.isNotEmpty());
    EXPECT_NE (w->statusText, "before");

    // The refused move is still recorded and would break the empty check at the end.
    seen.clear();
    w->handleDeviceDrop ("pelbrowser:plugin:QTestGain", "", false);
    qtest::pumpUntil ([this] { return w->statusText == "Drop the device onto a track"; }, 5000);
    EXPECT_EQ (w->statusText, "Drop the device onto a track");
    EXPECT_TRUE (seen.empty());
}

TEST_F (AppDeviceDrop, ABrowserDeviceSelectsAndFocusesTheTargetFirst)
{
    w->selectedTrackNames = { "Kick", "Snare" };
    strip ("Bass").onDeviceDrop ("pelbrowser:device:comp", false);
    // Without a dock the wait ends at the focus change, and the command goes unchecked below.
    qtest::pumpUntil ([this] { return w->focusedNode == "Bass" && (w->deviceView == nullptr || ! seen.empty()); }, 5000);

    EXPECT_EQ (joined (w->selectedTrackNames), "Bass");
    EXPECT_EQ (w->focusedNode, "Bass");

    if (w->deviceView != nullptr)
        EXPECT_EQ (lastCommand(), R"(device.add {"track": "Bass", "type": "comp"})");
}

TEST_F (AppDeviceDrop, ADroppedInstrumentIsSwappedInAndNamed)
{
    struct Case { const char* kind; const char* said; };
    const Case cases[] = {
        { "drums", "Bass: Drum Kit" },
        { "sampler", "Bass: Sampler \xe2\x80\x94 drop a sample onto it" },
        { "synth", "Bass: Synth (4OSC)" },
    };

    for (const auto& c : cases)
    {
        w->handleDeviceDrop (juce::String ("pelbrowser:instrument:") + c.kind, "Bass", false);
        qtest::pumpUntil ([this, &c] { return w->statusText == juce::String::fromUTF8 (c.said); }, 5000);
        EXPECT_EQ (w->statusText, juce::String::fromUTF8 (c.said)) << c.kind;
    }

    // A refused swap says the command's own reason, not a name.
    w->setStatus ("before");
    // The marker must be showing before the drop, or the wait for a change could end at once on
    // the Synth text left by the last case.
    qtest::pumpUntil ([this] { return w->statusText == "before"; }, 5000);
    w->handleDeviceDrop ("pelbrowser:instrument:kazoo", "Bass", false);
    qtest::pumpUntil ([this] { return w->statusText != "before"; }, 5000);
    EXPECT_FALSE (w->statusText.startsWith ("Bass: ")) << w->statusText;
}
