// The window's routing answers to the strips: a track's output list and current output, the
// picks' commands, the sends and their levels, the input rows and the ghost strip's posted
// click (the groups a bus may go into are read headless: tests/core/CoreChannelReadsTests.cpp).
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

TEST_F (AppMixerRouting, TheCurrentOutputComesFromTheStoredTargetThenTheGroupThenMaster)
{
    struct Case { const char* track; const char* stored; const char* label; const char* value; };

    const Case cases[] = {
        { "Kick", "", "Drums", "Drums" },
        { "Bass", "", "Master", "master" },
        { "Bass", "sends_only", "Sends Only", "sends_only" },
        { "Bass", "track:Kick", "Kick", "track:Kick" },
        { "Bass", "device:gone-7", "gone-7", "ext:gone-7" },
        { "Snare", "sends_only", "Sends Only", "sends_only" },
    };

    for (const auto& c : cases)
    {
        w->trackByExactName (c.track)->state.setProperty (storedids::outputTarget, c.stored, nullptr);
        EXPECT_EQ (strip (c.track).currentOutput(), c.label) << c.track << " " << c.stored;
        EXPECT_EQ (strip (c.track).currentOutputValue(), c.value) << c.track << " " << c.stored;
    }

    EXPECT_EQ (strip ("bus:Drums").currentOutput(), "Master");
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (te::getAudioTracks (edit).size() + 1);
    te::getAudioTracks (edit).getLast()->setName ("bus:Perc");
    w->trackByExactName ("bus:Drums")->getOutput().setOutputToTrack (w->trackByExactName ("bus:Perc"));
    EXPECT_EQ (strip ("bus:Drums").currentOutput(), "Perc") << "read from the edit";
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

TEST_F (AppMixerRouting, SendsGoToTheReturnsAfterThemselvesWithTheSendsLevel)
{
    struct Case { const char* key; const char* targets; const char* labels; };

    const Case cases[] = {
        { "Kick", "A,B", "A,B" },
        { "bus:Drums", "A,B", "A,B" },
        { "return:A", "B", "B" },
        { "return:B", "", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (joined (strip (c.key).sendTargets), c.targets) << c.key;
        EXPECT_EQ (joined (strip (c.key).sendLabels), c.labels) << c.key;
    }

    EXPECT_NEAR (strip ("Kick").sendLevelOf ("A"), -12.0f, 0.05f);
    EXPECT_EQ (strip ("Kick").sendLevelOf ("B"), -60.0f);
    EXPECT_EQ (strip ("Snare").sendLevelOf ("A"), -60.0f);
    EXPECT_EQ (strip ("master").sendLevelOf, nullptr);
}

TEST_F (AppMixerRouting, TheInputRowsFollowTheTracksKind)
{
    auto& kick = strip ("Kick");
    auto& bass = strip ("Bass");
    EXPECT_FALSE (kick.ioIsMidi);
    EXPECT_TRUE (bass.ioIsMidi);

    EXPECT_EQ (joined (kick.inputSources()), "Ext. In,No Input");
    EXPECT_EQ (kick.currentInputSource(), "No Input");

    const auto bassSources = bass.inputSources();
    EXPECT_EQ (bassSources[0], "All Ins");
    EXPECT_EQ (bassSources[bassSources.size() - 1], "No Input");

    const auto channels = bass.inputChannels();
    ASSERT_EQ (channels.size(), 17);
    EXPECT_EQ (channels[0], "All Channels");
    EXPECT_EQ (channels[7], "Ch. 7");
    EXPECT_EQ (channels[16], "Ch. 16");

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
    qtest::pumpFor (30);
    EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), before + 1);

    w->ghostStripClicked();
    w.reset();
    qtest::pumpFor (30);   // the posted call finds no window and does nothing
    SUCCEED();
}
