// The window's answers to a strip's arm key across the selection (buses, returns, VCAs and the
// master have none), the group drags of the strips' faders, the fader's ride hold, the lane
// reveal in the arrangement and the dimming of the strips outside a focused group. (A mute
// across the selection, the exclusive and added solo and whether a fader is automated are held
// headless: tests/core/CoreChannelReadsTests.cpp, tests/core/CoreStripAnswersTests.cpp.)
#include "engine/model/automation/AutomationCurve.h"
#include "daw/timeline/ArrangeView.h"
#include "tests/app/AppMixerAnswersFixture.h"

using namespace app_mixer_answers;

// Calls the strips' callbacks as a key press or fader drag would and reads the effect back from
// the window: the commands gathered in `seen`, the other strips' faders, the arrangement and each
// strip's alpha. The arm, fader and reveal tests set `selectedTrackNames` first, because the
// answers depend on which tracks are selected when the callback runs. A fader drag needs its
// start, its moves and its end in that order, since the group and the open ride last from start to
// end.
class AppMixerSolo : public MixerAnswersWindow
{
protected:
    bool muted (const char* name)    { return w->trackByExactName (name)->isMuted (false); }
    bool soloed (const char* name)   { return w->trackByExactName (name)->isSolo (false); }

    juce::String mutedSet()
    {
        juce::StringArray on;
        for (const auto* n : { "Kick", "Snare", "Bass", "bus:Drums", "return:A" })
            if (muted (n))
                on.add (n);
        return joined (on);
    }

    void unmuteAll()
    {
        for (auto* t : te::getAudioTracks (*w->getEdit()))
        {
            t->setMute (false);
            t->setSolo (false);
        }
    }
};

TEST_F (AppMixerSolo, ArmingRunsRecordArmOnTheSelectedTracksOnly)
{
    // The selection mixes every kind of strip; only Kick and Snare can be armed, and the result
    // keeps the selection's order.
    w->selectedTrackNames = { "Kick", "bus:Drums", "return:A", "vca:Lead", "master", "Snare" };
    seen.clear();
    strip ("Kick").onArm();

    juce::StringArray armed;
    // Only the record.arm commands are counted, so anything else sent along with the arm does not
    // disturb the check.
    for (const auto& c : seen)
        if (c.key == "record.arm")
            armed.add (juce::JSON::parse (c.args)["track"].toString());

    EXPECT_EQ (joined (armed), "Kick,Snare") << "buses, returns, VCAs and the master are never armed";
    // A null callback is how a strip says it has no arm answer, so callers must test it before
    // calling.
    EXPECT_EQ (strip ("bus:Drums").onArm, nullptr);
    EXPECT_EQ (strip ("master").isArmed, nullptr);

    // The track armed only because it is selected: its arm is made explicit, not undone.
    w->implicitArmTrackName = "Bass";
    // A plain toggle would take Bass as armed already and send "on": false; the command has to
    // carry true.
    w->selectedTrackNames = { "Bass" };
    seen.clear();
    strip ("Bass").onArm();
    ASSERT_FALSE (seen.empty());
    EXPECT_TRUE ((bool) juce::JSON::parse (seen.back().args)["on"]);
}

TEST_F (AppMixerSolo, ASelectedFaderMovesTheOtherSelectedFadersByTheSameAmountClamped)
{
    auto& kick = strip ("Kick");
    auto& snare = strip ("Snare");
    auto& bass = strip ("Bass");
    // The start values are set silently, so no follower moves and no co-edit is counted before the
    // drag.
    kick.fader.setValue (-10.0, juce::dontSendNotification);
    snare.fader.setValue (3.0, juce::dontSendNotification);
    bass.fader.setValue (-20.0, juce::dontSendNotification);
    strip ("master").fader.setValue (0.0, juce::dontSendNotification);

    w->selectedTrackNames = { "Kick", "Snare", "master", "vca:Lead" };
    kick.onDragStart (false);
    EXPECT_TRUE (w->ridingTracks.contains ("Kick")) << "the held fader keeps its ride open";

    // The counter is a running total, so only the difference counts: one edit for Kick and one for
    // Snare.
    const int before = dawsession::userEditCount().load();
    // Kick goes from -10 to -4, which is +6 dB; Snare would land on 3 + 6 = 9 and stops at 6.
    kick.fader.setValue (-4.0, juce::sendNotificationSync);

    EXPECT_DOUBLE_EQ (snare.fader.getValue(), 6.0) << "3 dB + 6 dB is clamped at +6 dB";
    EXPECT_DOUBLE_EQ (bass.fader.getValue(), -20.0) << "not selected";
    EXPECT_DOUBLE_EQ (strip ("master").fader.getValue(), 0.0) << "the master never follows";
    EXPECT_GE (dawsession::userEditCount().load() - before, 2) << "the follower reports its own co-edit";

    kick.onDragEnd (false);
    EXPECT_FALSE (w->ridingTracks.contains ("Kick"));
    EXPECT_TRUE (w->stripGroupDrag.empty());

    // Outside a multi-selection the fader moves only itself.
    w->selectedTrackNames = { "Snare" };
    bass.onDragStart (false);
    bass.fader.setValue (-15.0, juce::sendNotificationSync);
    bass.onDragEnd (false);
    EXPECT_DOUBLE_EQ (snare.fader.getValue(), 6.0);
}

TEST_F (AppMixerSolo, ALaneRevealShowsTheStripsLaneInTheArrangementAndSelectsItAlone)
{
    ASSERT_NE (w->arrangeView, nullptr);
    w->selectedTrackNames = { "Snare", "Bass" };

    for (const auto* param : { "pan", "volume" })
    {
        ASSERT_TRUE (strip ("Kick").onRevealLane != nullptr);
        // Switched off again on each pass, so the second parameter also has to turn automation
        // editing on itself.
        w->arrangeView->automationEdit = false;
        strip ("Kick").onRevealLane (param);
        EXPECT_EQ (w->arrangeView->activeTargets["Kick"], juce::String (param));
        EXPECT_TRUE (w->arrangeView->automationEdit);
        EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Kick")) << param;
    }

    // count() is used because operator[] would insert an entry for Snare.
    EXPECT_EQ (w->arrangeView->activeTargets.count ("Snare"), 0u) << "other rows keep what they show";
}

TEST_F (AppMixerSolo, AFocusedGroupDimsEveryStripOutsideIt)
{
    // Membership is set by hand: Kick and Snare belong to Drums, Bass to no group.
    strip ("Kick").groupTrack = w->trackByExactName ("bus:Drums");
    strip ("Snare").groupTrack = w->trackByExactName ("bus:Drums");

    struct Case { const char* group; const char* key; bool processing; float alpha; };

    // The two dimmings multiply: a switched-off strip has 0.55, one outside the group 0.62, and
    // Bass with both 0.55 x 0.62 = 0.341. An empty group name dims nothing.
    const Case cases[] = {
        { "Drums", "bus:Drums", true, 1.0f },
        { "Drums", "Kick", true, 1.0f },
        { "Drums", "Snare", true, 1.0f },
        { "Drums", "Bass", true, 0.62f },
        { "Drums", "Bass", false, 0.341f },
        { "Drums", "Kick", false, 0.55f },
        { "", "Bass", true, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto& s = strip (c.key);
        s.setDisplayActive (c.processing);
        w->applyGroupFocusDim (c.group);
        EXPECT_NEAR (s.getAlpha(), c.alpha, 0.001f) << c.group << " " << c.key;
        EXPECT_NEAR (s.powerLamp.stripAlpha, c.alpha, 0.001f) << c.group << " " << c.key;
        // The strips are reused by later cases, so each is put back to active.
        s.setDisplayActive (true);
    }

    // An alpha the dimming would not produce, so any write to the master shows.
    strip ("master").setAlpha (0.9f);
    w->applyGroupFocusDim ("Drums");
    EXPECT_NEAR (strip ("master").getAlpha(), 0.9f, 0.01f) << "the master is left alone";
}
