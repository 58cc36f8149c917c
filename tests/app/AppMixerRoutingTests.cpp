// The window's routing answers wired into the strips: a track's output list, the picks'
// commands, the send rows, the input rows by the track's kind and the ghost strip's posted
// click. (What the rows read and offer, the current output and the groups a bus may go into
// are held headless: tests/core/CoreStripReadsTests.cpp, tests/core/CoreChannelReadsTests.cpp.)
#include "tests/app/AppMixerAnswersFixture.h"
#include "tests/support/StatusLines.h"

using namespace app_mixer_answers;

class AppMixerRouting : public MixerAnswersWindow {};

namespace
{
    juce::String targetsText (const std::vector<ChannelStrip::OutputTarget>& list)
    {
        juce::StringArray parts;
        for (const auto& t : list)
            parts.add ((t.separatorBefore ? "| " : "") + t.value + "=" + t.label);
        return parts.joinIntoString (", ");
    }
}

TEST_F (AppMixerRouting, ATrackListsMasterGroupsOtherTracksSendsOnlyAndDevices)
{
    // Bass already feeds into Snare, so Snare may not go into Bass.
    w->trackByExactName ("Bass")->getOutput().setOutputToTrack (w->trackByExactName ("Snare"));

    const auto list = strip ("Snare").outputTargets();
    const auto text = targetsText (list);
    const juce::String expectedStart = "master=Master, | Drums=DRUMS, | track:Kick=Kick, | sends_only=Sends Only";
    EXPECT_TRUE (text.startsWith (expectedStart)) << text;

    for (size_t i = 4; i < list.size(); ++i)
    {
        EXPECT_TRUE (list[i].value.startsWith ("ext:")) << text;
        EXPECT_EQ (list[i].separatorBefore, i == 4) << text;
    }

    EXPECT_TRUE (targetsText (strip ("Kick").outputTargets()).contains ("| track:Snare=Snare, track:Bass=Bass, | sends_only"));
}

TEST_F (AppMixerRouting, PicksRunTheirCommands)
{
    strip ("Snare").onOutput ("sends_only");
    strip ("bus:Drums").onOutput ("Perc");
    strip ("Kick").onMonitor ("in");

    const auto commands = takeCommands();
    ASSERT_GE (commands.size(), 3);
    EXPECT_EQ (commands[0], R"(track.set_output {"track": "Snare", "output": "sends_only"})");
    EXPECT_TRUE (commands.contains (R"(bus.route {"bus": "Drums", "target": "Perc"})")) << commands.joinIntoString ("\n");
    EXPECT_TRUE (commands.contains (R"(track.set_monitor {"track": "Kick", "monitor": "in"})")) << commands.joinIntoString ("\n");
}

TEST_F (AppMixerRouting, TheSendRowsShowTheSessionsTargetsLettersAndLevels)
{
    EXPECT_EQ (joined (strip ("Kick").sendTargets), "A,B");
    EXPECT_EQ (joined (strip ("return:A").sendLabels), "B");
    EXPECT_NEAR (strip ("Kick").sendLevelOf ("A"), -12.0f, 0.05f);
    EXPECT_EQ (strip ("Snare").sendLevelOf ("A"), -60.0f);
    EXPECT_EQ (strip ("master").sendLevelOf, nullptr) << "the master sends nowhere";
}

TEST_F (AppMixerRouting, TheInputRowsFollowTheTracksKind)
{
    auto& kick = strip ("Kick");
    auto& bass = strip ("Bass");
    EXPECT_FALSE (kick.ioIsMidi);
    EXPECT_TRUE (bass.ioIsMidi);

    EXPECT_EQ (joined (kick.inputSources()), "Ext. In,No Input");
    EXPECT_EQ (kick.currentInputSource(), "No Input");

    EXPECT_EQ (bass.inputSources()[0], "All Ins");
    EXPECT_EQ (bass.inputChannels().size(), 17);

    seen.clear();
    bass.onInputChannel ("Ch. 7");
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, "Pick a MIDI input first"));
    EXPECT_TRUE (seen.empty());

    bass.onInputSource ("All Ins");
    EXPECT_EQ (lastCommand(), R"(track.set_midi_input {"track": "Bass", "input": "all"})");
    bass.onInputSource ("No Input");
    EXPECT_EQ (lastCommand(), R"(track.set_midi_input {"track": "Bass", "input": "none"})");

    EXPECT_EQ (strip ("bus:Drums").inputSources, nullptr) << "buses have no input rows";
}

TEST_F (AppMixerRouting, TheGhostStripAddsATrackAfterTheClickUnlessTheWindowIsGone)
{
    const auto before = te::getAudioTracks (*w->getEdit()).size();
    w->ghostStripClicked();
    EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), before) << "nothing inside the click";
    EXPECT_TRUE (qtest::pumpUntil ([this, before] { return te::getAudioTracks (*w->getEdit()).size() == before + 1; }, 5000));

    // The posted call runs before one posted after it, finds no window and does nothing.
    w->ghostStripClicked();
    w.reset();
    EXPECT_TRUE (qtest::runOnMessageThread ([] {}));
}
