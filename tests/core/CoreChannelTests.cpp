// A channel's level, pan, width, mute, solo, delay and latency on a headless session: the
// replies, the refusals, the co-edits the host hears for the brain and the rendered audio, the
// focused channel as a command's default, the restarts a return's solo makes, the returns' solo
// safety kept past the undo history, no undo step for a solo or mute switched off that was
// off, the clock's pass keeping the delays and the return solo in step; and a channel's
// spectrum read from the history its chain's meters keep.
#include "daw/core/ChannelOps.h"
#include "daw/core/RenderMark.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/SessionClock.h"
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/core/CoreChannelFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/LiveMeterFeed.h"
#include "tests/support/ProgramEngine.h"

namespace core_channel_tests
{
    namespace te = tracktion::engine;
    using core_channel::errorOf;
    using core_channel::expectOk;
    using core_channel::text;

    class CoreChannelCommands : public core_channel::ChannelSessionTest
    {
    protected:
        /** Mutes every channel but the named ones. */
        void hearOnly (std::initializer_list<te::AudioTrack*> heard)
        {
            // The return is muted as well unless it is named, so hearOnly ({ vox }) hears Vox
            // without the share that its send adds.
            for (auto* t : { vox, kick, ret, bus })
                t->setMute (std::find (heard.begin(), heard.end(), t) == heard.end());
        }

        // The whole string must match, down to the number of decimals: a pan of -0.5 is found as
        // "-0.500" only.
        bool queued (const juce::String& coedit)   { return host.coedits.contains (coedit); }

        // Looks at the left channel only and gives the first sample louder than 0.01, about -40
        // dB.
        static int onset (const juce::AudioBuffer<float>& b)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (std::abs (b.getSample (0, i)) > 0.01f)
                    return i;
            // No sample can have this index, so silence cannot be taken for a sound that starts at
            // 0.
            return -1;
        }
    };
}

using namespace core_channel_tests;

TEST_F (CoreChannelCommands, PanAnswersTheHeadersReadoutAddsNoUndoStepAndMovesTheSound)
{
    // The history is emptied first, so that canUndo after the command speaks of the pan alone and
    // not of the steps that built the session.
    edit().getUndoManager().clearUndoHistory();
    auto reply = run ("track.set_pan", R"({"track": "Vox", "pan": -0.5})");
    // The reply is compared as text, so the order of its properties and the form of its numbers
    // are part of what is fixed here.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "pan": -0.5, "shown": "25L"})");
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_NEAR (vox->getVolumePlugin()->getPan(), -0.5f, 1.0e-6f);
    EXPECT_TRUE (queued ("/api/set_stem?stem=Vox&pan=-0.500"));

    // A pan this close to the middle reads as centre, not as a small number to the right.
    EXPECT_EQ (run ("track.set_pan", R"({"track": "Vox", "pan": 0.004})")["shown"].toString(), "C");
    EXPECT_EQ (errorOf (run ("track.set_pan", R"({"track": "Vox", "pan": 2})")),
               "track.set_pan: pan 2 is outside -1..1 (-1 = hard left, 1 = hard right)");

    // Hard left leaves the right side silent.
    hearOnly ({ vox });
    expectOk (run ("track.set_pan", R"({"track": "Vox", "pan": -1})"));
    const auto rendered = render();
    // A sine with a peak of 0.25 has an rms of about 0.177, so 0.1 shows that the left side still
    // plays and that the silence on the right is due to the pan.
    EXPECT_GT (qtest::audio::rms (rendered, 0), 0.1f);
    EXPECT_LT (qtest::audio::rms (rendered, 1), 1.0e-4f);
}

TEST_F (CoreChannelCommands, GainChecksItsRangeAndLowersTheTrackInARender)
{
    const auto range = text ("level out of range \xe2\x80\x94 gain_db must be between -60 and 6 dB");
    struct Case { const char* args; juce::String error; };
    // An empty error means the command must succeed. The limits are part of the range: 6 is
    // accepted and 6.01 refused. A missing value, a missing track, an unknown track and a rack
    // chain each have a message of their own.
    const Case cases[] = {
        { R"({"track": "Vox", "gain_db": 6})", {} },
        { R"({"track": "Vox", "gain_db": 6.01})", range },
        { R"({"track": "Vox", "gain_db": -60.5})", range },
        { R"({"track": "Vox"})", "track.set_gain needs gain_db (-60..+6)" },
        { R"({"track": "rack:R", "gain_db": 0})", "track.set_gain is a channel's gain before its devices - a rack chain's level is rack.chain_set {rack, chain, volume_db}" },
        { R"({"gain_db": 0})", "needs a track" },
        { R"({"track": "Nope", "gain_db": 0})", "no track Nope" },
    };

    for (auto& c : cases)
    {
        const auto reply = run ("track.set_gain", c.args);
        EXPECT_EQ ((bool) reply["ok"], c.error.isEmpty()) << c.args;
        EXPECT_EQ (reply["error"].toString(), c.error) << c.args;
    }

    // Only the first case was accepted, so the chain still holding 6 dB shows that the refusals
    // changed nothing.
    EXPECT_FLOAT_EQ (chainOf ("Vox").getStemGainDb(), 6.0f);

    hearOnly ({ vox });
    // The table left Vox at +6 dB, so it goes back to 0 before the reference render. Without this
    // the ratio below would span 12 dB and come out near 0.25.
    expectOk (run ("track.set_gain", R"({"track": "Vox", "gain_db": 0})"));
    const auto before = qtest::audio::rms (render());
    const auto reply = run ("track.set_gain", R"({"track": "Vox", "gain_db": -6})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "gain_db": -6.0})");
    const auto after = qtest::audio::rms (render());
    // A step of -6 dB is a factor of 10^(-6/20), about 0.501.
    EXPECT_NEAR (after / before, std::pow (10.0, -6.0 / 20.0), 0.002);
    EXPECT_TRUE (queued ("/api/set_stem?stem=Vox&gain_db=-6.00"));

    // The co-edit's form follows the kind of channel. A track goes out as a stem, a return under
    // its name without the "return:" prefix, and the master as the gain device on its chain.
    expectOk (run ("track.set_gain", R"({"track": "return:A", "gain_db": -6})"));
    EXPECT_TRUE (queued ("/api/set_return_level?return=A&gain_db=-6.00"));
    expectOk (run ("track.set_gain", R"({"track": "master", "gain_db": -1.5})"));
    EXPECT_TRUE (queued ("/api/chain_param?stem=master&device_type=gain&occurrence=0&value=-1.5000"));
}

TEST_F (CoreChannelCommands, GainOnAFaderLaneWithPointsOverridesTheLane)
{
    auto& chain = chainOf ("Kick");
    // Two points on the fader's lane: -3 at 0 s, rising to 0 at 1 s.
    chain.setLanes ({ { "gain.gain_db", { { 0.0, -3.0f, 0.0f }, { 1.0, 0.0f, 0.0f } } } });

    // The new level equals the lane's first point and the lane is overridden all the same: the
    // command does not compare the two values first.
    const auto reply = run ("track.set_gain", R"({"track": "Kick", "gain_db": -3})");
    EXPECT_EQ (reply["volume_automation"].toString(), "overridden");
    EXPECT_EQ (reply["note"].toString(), "this track has volume automation: the level set here holds and the lane is overridden until "
                                         "automation.reenable (or edit the lane with automation.write / automation.clear)");
    EXPECT_TRUE (chain.overriddenTargets().contains ("gain.gain_db"));
}

TEST_F (CoreChannelCommands, WidthRefusesTheMasterAndReturnsAndAcceptsAGroup)
{
    struct Case { const char* args; juce::String error; };
    // The master and the return are refused for what they are, as 1.5 is a width that the group
    // bus accepts. The 2.5 on Vox is refused for its range.
    const Case cases[] = {
        { R"({"track": "master", "width": 1.5})", text ("the master has no channel width \xe2\x80\x94 put a Width device on the master chain, or use track.set_width on a track or bus") },
        { R"({"track": "return:A", "width": 1.5})", text ("a return has no channel width \xe2\x80\x94 set the width on the tracks feeding it, or on the return's own device chain") },
        { R"({"track": "bus:Drums", "width": 1.5})", {} },
        { R"({"track": "Vox", "width": 2.5})", text ("width out of range \xe2\x80\x94 width must be between 0.0 (mono) and 2.0 (2x); 1.0 = unchanged") },
        { R"({"track": "Vox"})", "needs width" },
        { R"({"track": "rack:R", "width": 1})", "track.set_width is a channel's width - a rack chain has none (put a Width device on the chain: rack.device_add)" },
    };

    for (auto& c : cases)
    {
        const auto reply = run ("track.set_width", c.args);
        EXPECT_EQ ((bool) reply["ok"], c.error.isEmpty()) << c.args;
        EXPECT_EQ (reply["error"].toString(), c.error) << c.args;
    }

    EXPECT_FLOAT_EQ (chainOf ("bus:Drums").getStemWidth(), 1.5f);
    // The colon in the bus's name is percent-encoded as %3A, because the name travels as a query
    // value.
    EXPECT_TRUE (queued ("/api/set_stem?stem=bus%3ADrums&width=1.5000"));

    // A switched-off width device is switched on, and a width lane is overridden.
    auto& chain = chainOf ("Kick");
    chain.setChain (juce::JSON::parse (R"({"entries": [{"type": "width", "width": 1.0, "enabled": false}]})"));
    // A single point is enough for the width to count as automated, so the one command below has
    // both a switched-off device and a lane to deal with.
    chain.setLanes ({ { "width.width", { { 0.0, 0.5f, 0.0f } } } });
    const auto reply = run ("track.set_width", R"({"track": "Kick", "width": 0})");
    // The two side effects are reported apart: switched_on for the device and overrode_lane for
    // the automation.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "width": 0.0, "switched_on": true, "overrode_lane": "width.width", )"
                                                   R"("note": "the width has automation: the value set here holds and the lane is overridden until automation.reenable"})");

    // Width 0 on a stereo source leaves both sides equal.
    hearOnly ({ kick });
    auto leftOnly = qtest::audio::sine (300.0, 0.3f, core_channel::clipSeconds, core_channel::rate, 2);
    // The right side is emptied so that the source really differs between its sides. With the same
    // sine on both, the difference would be zero even if the width did nothing.
    leftOnly.clear (1, 0, leftOnly.getNumSamples());
    const auto wide = source (home(), "wide", leftOnly);

    // The kick's own clip has to go, or it would play along with the new one. The loop asks for
    // the first clip afresh each time, because a removal changes the list.
    while (! kick->getClips().isEmpty())
        kick->getClips().getFirst()->removeFromParent();

    ASSERT_NE (clip (*kick, wide), nullptr);
    const auto rendered = render (0.4);
    juce::AudioBuffer<float> difference (rendered);
    // Adding the right side at -1 turns the copy's left channel into left minus right, which is
    // silent when the two are equal. The level check on the render itself rules out a pass by
    // plain silence.
    difference.addFrom (0, 0, rendered, 1, 0, rendered.getNumSamples(), -1.0f);
    EXPECT_GT (qtest::audio::rms (rendered, 0), 0.01f);
    EXPECT_LT (qtest::audio::rms (difference, 0), 1.0e-5f);
}

TEST_F (CoreChannelCommands, MuteSilencesTheTrackAndTellsTheBrain)
{
    hearOnly ({ vox, kick });
    expectOk (run ("track.set_mute", R"({"track": "Vox", "muted": true})"));
    EXPECT_TRUE (queued ("/api/set_stem?stem=Vox&muted=true"));
    const auto kickOnly = render();

    // The mutes are swapped to render Vox alone, which proves that it can be heard at all, and
    // then swapped back. The toggle further down relies on Vox being muted again at that point.
    vox->setMute (false);
    kick->setMute (true);
    const auto voxOnly = render();
    kick->setMute (false);
    vox->setMute (true);
    EXPECT_GT (qtest::audio::rms (kickOnly), 0.05f);
    EXPECT_GT (qtest::audio::rms (voxOnly), 0.05f);
    // Measured against a reference of zero, the largest error is simply the peak. Both clips start
    // at their 0.25 peak, so with Vox leaking through, the first sample would be near 0.5, well
    // over the 0.26 allowed.
    EXPECT_LT (render_graph_test::maxError (kickOnly, 0, 0, kickOnly.getNumSamples(), [] (int) { return 0.0; }), 0.26f)
        << "only the kick's 0.25 sine is heard";

    EXPECT_EQ (errorOf (run ("track.set_mute", R"({"track": "Vox"})")), "track.set_mute needs muted: true | false (track.mute_toggle is the toggle)");

    const auto toggled = run ("track.mute_toggle", R"({"track": "Vox"})");
    EXPECT_EQ (juce::JSON::toString (toggled, true), R"({"ok": true, "track": "Vox", "muted": false})");
    EXPECT_FALSE (vox->isMuted (false));
    // With neither an argument nor a focused channel there is nothing to toggle, and the command
    // says so instead of picking a track.
    EXPECT_EQ (errorOf (run ("track.mute_toggle")), "no track selected");
}

TEST_F (CoreChannelCommands, TheUsersSoloReplacesOthersAndKeepsTheReturnsHeard)
{
    // Soloed directly on the track, this is the one other solo that the command reports as
    // cleared.
    kick->setSolo (true);
    const auto reply = run ("track.solo", R"({"track": "Vox"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Vox", "solo": true, "cleared": 1})");
    EXPECT_FALSE (kick->isSolo (false));
    EXPECT_TRUE (ret->isSoloIsolate (false)) << "returns are made solo-isolated";

    // Soloed: Vox and the return it feeds, not the kick.
    const auto soloed = render();
    // The same sound is now built without any solo, by muting the kick, and must match the soloed
    // render sample by sample. Muting the return as well then leaves Vox dry.
    vox->setSolo (false);
    kick->setMute (true);
    const auto kickMuted = render();
    ret->setMute (true);
    const auto voxDry = render();

    EXPECT_LT (render_graph_test::maxError (soloed, 0, 0, soloed.getNumSamples(),
                                            [&] (int i) { return kickMuted.getSample (0, i); }), 1.0e-5f);
    // The return adds a copy of Vox in step with the dry sound, so the amplitudes add: 1 +
    // 10^(-6/20) is about 1.501.
    EXPECT_NEAR (qtest::audio::rms (soloed) / qtest::audio::rms (voxDry), 1.0 + std::pow (10.0, core_channel::sendDb / 20.0), 0.01)
        << "the return adds the send's share of Vox";
}

TEST_F (CoreChannelCommands, SwitchingOffASoloOrMuteThatIsOffMakesNoUndoStep)
{
    // Kick starts neither soloed nor muted, so each command asks for the state it already has.
    // With "on" given, track.mute_toggle sets that state instead of flipping it.
    const struct { const char* key; const char* args; } offs[] {
        { "track.solo",        R"({"track": "Kick", "on": false})" },
        { "track.set_mute",    R"({"track": "Kick", "muted": false})" },
        { "track.mute_toggle", R"({"track": "Kick", "on": false})" },
    };

    // The returns are made solo-safe first: that is a change of its own.
    dawcore::channelops::syncReturnSolo (*session, host.graphHeld());

    for (const auto& off : offs)
    {
        SCOPED_TRACE (off.key);
        // Cleared before each command, so that a step left by one cannot be blamed on the next.
        edit().getUndoManager().clearUndoHistory();
        expectOk (run (off.key, off.args));
        EXPECT_FALSE (kick->isSolo (false));
        EXPECT_FALSE (kick->isMuted (false));
        EXPECT_FALSE (edit().getUndoManager().canUndo()) << "nothing changed, so there is nothing to undo";
    }

    // Switched on, the solo is a step that undoes.
    edit().getUndoManager().clearUndoHistory();
    // The counterpart to the loop: a real change does record a step, so the checks above are not
    // passing merely because a solo is never recorded.
    expectOk (run ("track.solo", R"({"track": "Kick", "on": true})"));
    EXPECT_TRUE (kick->isSolo (false));
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_FALSE (kick->isSolo (false));
}

TEST_F (CoreChannelCommands, TheReturnsSoloSafetyIsNoStepOfTheUsersToUndoAndLeavesTheRedo)
{
    auto& um = edit().getUndoManager();
    // The return must start unprotected, otherwise the pass below would have nothing to change and
    // the test would prove nothing.
    ASSERT_FALSE (ret->isSoloIsolate (false));
    um.clearUndoHistory();

    // The user's step, then the timer's pass while it is still the open one.
    um.beginNewTransaction ("mute");
    kick->setMute (true);
    // The transaction named "mute" is still open here. A change recorded in the undo manager now
    // would join it, and the undo below would take the return's safety away along with the mute.
    dawcore::channelops::syncReturnSolo (*session, host.graphHeld());
    ASSERT_TRUE (ret->isSoloIsolate (false));

    ASSERT_TRUE (um.undo());
    EXPECT_FALSE (kick->isMuted (false));
    EXPECT_TRUE (ret->isSoloIsolate (false)) << "undoing the user's step leaves the return safe";

    dawcore::channelops::syncReturnSolo (*session, host.graphHeld());
    // A new action performed through the undo manager after an undo discards what could be redone,
    // so a pass that recorded anything would lose the user's mute.
    EXPECT_TRUE (um.canRedo()) << "the pass after an undo leaves the step to redo";
    ASSERT_TRUE (um.redo());
    EXPECT_TRUE (kick->isMuted (false));
}

TEST_F (CoreChannelCommands, DelaysCheckTheirTargetsAndMoveTheSoundInARender)
{
    const auto range = text ("delay out of range \xe2\x80\x94 delay_ms must be between -200 and +200 ms");
    struct Case { const char* args; juce::String error; };
    // The limit itself is allowed, 200 but not 200.5. The return's -10 lies within the range and
    // is refused because of the channel's kind. The last case puts Kick back to 0, which the
    // timing check below needs as its reference.
    const Case cases[] = {
        { R"({"track": "Kick", "delay_ms": 200})", {} },
        { R"({"track": "Kick", "delay_ms": 200.5})", range },
        { R"({"track": "return:A", "delay_ms": -10})", text ("a return can only be delayed, not pre-delayed \xe2\x80\x94 it is fed by sends") },
        { R"({"track": "vca:Strings", "delay_ms": 10})", text ("track delay is a channel control \xe2\x80\x94 a rack chain or VCA group has none") },
        { R"({"track": "Kick"})", "needs delay_ms" },
        { R"({"track": "Kick", "delay_ms": 0})", {} },
    };

    for (auto& c : cases)
    {
        const auto reply = run ("track.set_delay", c.args);
        EXPECT_EQ ((bool) reply["ok"], c.error.isEmpty()) << c.args;
        EXPECT_EQ (reply["error"].toString(), c.error) << c.args;
    }

    expectOk (run ("track.set_delay", R"({"track": "Vox", "delay_ms": -10})"));
    // After the command the stored signature already matches the edit's delays, the same state
    // that the clock's pass leaves behind.
    EXPECT_EQ (session->channels().lastTrackDelaySignature, dawsession::trackDelaySignature (edit()));

    hearOnly ({ vox });
    // From here on this number hides the track of the same name. The second hearOnly still means
    // the kick track, because the number called kick is declared only on the line after it.
    const auto vox = onset (render (0.5));
    hearOnly ({ kick });
    const auto kick = onset (render (0.5));
    // Rules out the -1 for silence, which would make the difference meaningless.
    ASSERT_GE (vox, 0);
    // 10 ms at 48 kHz is 480 samples. Only the distance between the two is checked, so it does not
    // matter whether Vox moves forward or the others are held back.
    EXPECT_EQ (kick - vox, 480);
}

TEST_F (CoreChannelCommands, KeepLatencyIsOneUndoStep)
{
    expectOk (run ("track.keep_latency", R"({"track": "Vox", "on": false})"));
    // Off is stored as a false property, while on removes the property altogether, so a track
    // without it counts as keeping its latency.
    EXPECT_TRUE (vox->state.hasProperty ("keepLatency"));
    EXPECT_FALSE ((bool) vox->state["keepLatency"]);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "keep latency");

    expectOk (run ("track.keep_latency", R"({"track": "Vox", "on": true})"));
    EXPECT_FALSE (vox->state.hasProperty ("keepLatency"));
    EXPECT_EQ (errorOf (run ("track.keep_latency", R"({"track": "Nope"})")), "needs a track");
}

TEST_F (CoreChannelCommands, SpectrogramReadsTheTapsHistoryInRows)
{
    EXPECT_EQ (errorOf (run ("track.spectrogram", R"({"window_s": 0.5})")), "window_s is 0.5 - the history holds 1 to 60 seconds");
    // With no track named and none focused, the command reads the master, whose meters have been
    // fed nothing so far.
    EXPECT_EQ (errorOf (run ("track.spectrogram")),
               text ("no played audio in 'master' yet \xe2\x80\x94 the spectrogram history fills while the transport runs (play the section first)"));
    EXPECT_EQ (errorOf (run ("track.spectrogram", R"({"track": "Nope"})")), "unknown track: Nope");

    // The test drains the chain's meters itself: stereo noise through a low pass near 200 Hz,
    // whose bands fall with frequency.
    auto& chain = chainOf ("Vox");
    // The chain's feed is taken off its drain first, leaving the test as the only reader of these
    // meters. Otherwise rows could be taken away between the feeding and the reading.
    chain.feed.drain->remove (&chain.feed);
    chain.feed.meters.prepare (48000.0, 2);

    auto falling = [] (double seconds)
    {
        auto audio = qtest::audio::noise (0.5f, seconds, 48000.0, 2, 31);
        for (int ch = 0; ch < 2; ++ch)
        {
            float y = 0.0f;
            // A one-pole low pass: each output moves 0.026 of the way towards the input, which
            // puts the corner near 0.026 * 48000 / (2 * pi), about 199 Hz. The state y starts at
            // zero for each channel.
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, y += 0.026f * (audio.getSample (ch, i) - y));
        }
        return audio;
    };

    // One running count serves both feeds of the output meters. The tap's meters further down are
    // separate and get a count of their own.
    juce::int64 fed = 0;
    qtest::meters::feed (chain.feed.meters, falling (25.0), fed);
    const auto rows = chain.readBandHistory (0, 40);
    // 40 rows of a quarter second make 10 s, the same span as the window asked for below and well
    // within the 25 s that were fed.
    ASSERT_EQ (rows.size(), 40u) << "a row every quarter second";
    double lowMid = 0.0;
    for (const auto& row : rows)
        lowMid += row.bands[2];

    auto reply = run ("track.spectrogram", R"({"track": "Vox", "window_s": 10})");
    EXPECT_EQ (reply["tap"].toString(), "output");
    EXPECT_EQ (reply["history"].size(), 40);
    EXPECT_DOUBLE_EQ ((double) reply["window_s"], 10.0);
    // 10 s over 40 rows is 0.25 s a row, which the reply gives to one decimal as 0.3.
    EXPECT_DOUBLE_EQ ((double) reply["row_s"], 0.3);
    // The mean is taken by hand over the same 40 rows. A reply with one decimal can be off by up
    // to 0.05, hence the tolerance of 0.051.
    EXPECT_NEAR ((double) reply["bands"][2]["mean_db"], lowMid / 40.0, 0.051) << "the meters' own rows";
    EXPECT_EQ ((int) reply["bands"][7]["hi_hz"], 20000);
    EXPECT_LT ((double) reply["band_tilt_db_per_oct"], 0.0) << "falling bands tilt down";

    // 25 s and 50 s make 75 s in all, more than the 60 s the history holds, so the default window
    // is full. The reply then has 60 rows of 1 s, each standing for four quarter-second rows.
    qtest::meters::feed (chain.feed.meters, falling (50.0), fed);
    reply = run ("track.spectrogram", R"({"track": "Vox"})");
    EXPECT_EQ (reply["history"].size(), 60);
    EXPECT_EQ (reply["lufs_m"].size(), 60);
    EXPECT_DOUBLE_EQ ((double) reply["row_s"], 1.0);
    EXPECT_DOUBLE_EQ ((double) reply["window_s"], 60.0);

    // The first spectrogram device is switched off, so the second one is read, index 1 counting
    // from 0. Once a switched-on device has its own history, it takes the place of the chain's
    // output as the tap.
    chain.setChain (juce::JSON::parse (R"({"entries": [{"type": "spectrogram", "enabled": false}, {"type": "spectrogram"}]})"));
    juce::int64 tapFed = 0;
    qtest::meters::feed (chain.feed.tapMetersFor (1), falling (1.0), tapFed);
    EXPECT_EQ (run ("track.spectrogram", R"({"track": "Vox"})")["tap"].toString(), "spectrogram#1");
}

namespace core_channel_tests
{
    // Stands on the plain session instead of the channel fixture, whose lane helper makes chains
    // itself, so the chains met here are the ones the session provides.
    class CoreChannelChains : public qtest::SessionTest {};
}

TEST_F (CoreChannelChains, AHeadlessSessionGivesTheMasterAndANewTrackTheirDeviceChains)
{
    ok ("track.add_blank", R"({"name": "Gtr"})");
    EXPECT_EQ (juce::JSON::toString (ok ("track.set_gain", R"({"track": "Gtr", "gain_db": -3})"), true), R"({"ok": true, "gain_db": -3.0})");
    EXPECT_EQ (juce::JSON::toString (ok ("track.set_gain", R"({"track": "master", "gain_db": -1.5})"), true), R"({"ok": true, "gain_db": -1.5})");
    EXPECT_TRUE (host.coedits.contains ("/api/chain_param?stem=master&device_type=gain&occurrence=0&value=-1.5000"));

    // The level is the chain's, kept in the saved edit.
    reopen();
    ASSERT_NE (trackNamed ("Gtr"), nullptr);
    // The track and its chain are looked up again by name after the reopen, not held across it, so
    // the level read here is the one that was saved.
    auto* chain = trackNamed ("Gtr")->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    EXPECT_FLOAT_EQ (chain->getStemGainDb(), -3.0f);
}

//==============================================================================
namespace core_channel_tests
{
    /** The channel song on an engine with the program's hooks, which keep whether a soloed
        return is heard. */
    class CoreChannelReturnSolo : public core_channel::ChannelSessionTest
    {
    protected:
        // Replaces the engine the base would use, so SetUp builds the same tracks on one that has
        // the program's behaviour.
        std::unique_ptr<te::Engine> makeEngine() override { return qtest::programEngine(); }

        dawsession::DawEngineBehaviour& behaviour()
        {
            // The cast throws on an engine with another behaviour, so this works only together
            // with makeEngine above.
            return dynamic_cast<dawsession::DawEngineBehaviour&> (engine->getEngineBehaviour());
        }
    };
}

TEST_F (CoreChannelCommands, TheUsersMovesWaitForTheBrainAndTheFocusedChannelIsTheDefault)
{
    const struct { const char* key; const char* args; const char* coedit; } moves[] {
        { "track.set_pan",  R"({"track": "Vox", "pan": -0.5})",   "/api/set_stem?stem=Vox&pan=-0.500" },
        { "track.set_gain", R"({"track": "Vox", "gain_db": -6})", "/api/set_stem?stem=Vox&gain_db=-6.00" },
        { "track.set_mute", R"({"track": "Vox", "muted": true})", "/api/set_stem?stem=Vox&muted=true" },
    };

    for (const auto& move : moves)
    {
        expectOk (run (move.key, move.args));
        // This reads the session's own queue for the brain, whereas the other tests read the list
        // that the host keeps.
        EXPECT_TRUE (session->brain().queued().contains (move.coedit)) << move.coedit << " in "
                                                                      << session->brain().queued().joinIntoString (" ");
    }

    // The focused channel stands in when a command names no track. Kick starts unmuted, so the
    // toggle mutes it, and once the focus is emptied the same call is refused.
    session->selection().focused = "Kick";
    EXPECT_EQ (juce::JSON::toString (run ("track.mute_toggle"), true), R"({"ok": true, "track": "Kick", "muted": true})");
    EXPECT_TRUE (kick->isMuted (false));
    session->selection().focused = {};
    EXPECT_EQ (errorOf (run ("track.mute_toggle")), "no track selected");
}

TEST_F (CoreChannelReturnSolo, SoloingAReturnRestartsPlaybackOnceUnlessATakeOrExportRuns)
{
    int restarts = 0;
    auto previous = edit().onRestartPlayback;
    // The edit's former hook is still called, so playback restarts as before and is merely
    // counted. The lambda holds references to two locals, which is why the hook is put back before
    // the test ends.
    edit().onRestartPlayback = [&] { ++restarts; if (previous) previous(); };

    // The command brings the return's solo state up to date itself: the flag is set and the
    // restart made before any separate pass.
    expectOk (run ("track.solo", R"({"track": "return:A"})"));
    EXPECT_TRUE (behaviour().returnSoloActive.load());
    EXPECT_EQ (restarts, 1);
    dawcore::channelops::syncReturnSolo (*session, host.graphHeld());
    EXPECT_EQ (restarts, 1) << "an unchanged signature changes nothing";

    // During a take, the session's export or a render the returns stay safe, and the graph is
    // left alone: the session decides it, whatever the host holds of its own (here nothing).
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE (way == 0 ? "a take" : way == 1 ? "an export" : "a render");
        // Taken away in each round, so that finding it set afterwards shows that the pass put it
        // back even while the graph is held.
        ret->setSoloIsolate (false);
        host.taking = way == 0;
        session->exportRun().running = way == 1;
        // Declared inside the loop, so the mark made for the third way ends with its round and the
        // session is free again afterwards.
        std::optional<dawcore::rendermark::Mark> rendering;
        if (way == 2)
            rendering.emplace (*session, "a track freeze");
        // The host reports nothing held while the session does, so the result below can only come
        // from the session's own knowledge.
        ASSERT_FALSE (host.graphHeld());
        EXPECT_TRUE (session->graphHeld());
        // Left to itself, the pass would see the return no longer soloed, clear the flag and
        // restart. With the graph held, the flag stays true and the count stays at 1.
        ret->setSolo (false);
        dawcore::channelops::syncReturnSolo (*session, host.graphHeld());
        EXPECT_TRUE (ret->isSoloIsolate (false));
        EXPECT_EQ (restarts, 1);
        EXPECT_TRUE (behaviour().returnSoloActive.load());
        // Soloed again, so that the next round starts from the state the flag describes.
        ret->setSolo (true);
    }

    host.taking = false;
    session->exportRun().running = false;
    EXPECT_FALSE (session->graphHeld());
    edit().onRestartPlayback = previous;
}

TEST_F (CoreChannelReturnSolo, TheClocksPassKeepsTheDelaysAndTheReturnSoloStateInStep)
{
    // The session's clock, ticked here by hand, follows what no command changed.
    ASSERT_NE (session->clock(), nullptr);
    // The timer is stopped so that a pass happens only where the test calls tick. A pass in
    // between would spoil the "not until the pass" check.
    session->clock()->stop();
    ret->setSolo (true);
    ret->setSoloIsolate (false);
    session->clock()->tick();

    EXPECT_TRUE (ret->isSoloIsolate (false));
    EXPECT_TRUE (behaviour().returnSoloActive.load());
    // The signature holds something while a return is soloed, and it is what a later pass compares
    // against.
    EXPECT_FALSE (session->channels().returnSoloSig.isEmpty());

    ret->setSolo (false);
    session->clock()->tick();
    EXPECT_FALSE (behaviour().returnSoloActive.load());

    // A delay set on the chain itself (as an undo or the brain's chains do) is applied at the
    // next pass, and the pass remembers it.
    const auto appliedBefore = chains["Kick"]->getAppliedDelayMs() - chains["Vox"]->getAppliedDelayMs();
    // Delays are checked as Kick minus Vox, because a shift that both tracks share cancels out.
    // The 12.5 ms shows up in that difference only after the tick.
    chains["Kick"]->setTrackDelayMs (12.5, nullptr);
    EXPECT_NEAR (chains["Kick"]->getAppliedDelayMs() - chains["Vox"]->getAppliedDelayMs(), appliedBefore, 1.0e-9) << "not until the pass";
    session->clock()->tick();
    EXPECT_NEAR (chains["Kick"]->getAppliedDelayMs() - chains["Vox"]->getAppliedDelayMs(), appliedBefore + 12.5, 1.0e-6);
    EXPECT_EQ (session->channels().lastTrackDelaySignature, dawsession::trackDelaySignature (edit()));

    // While the session's export borrows the tracks, the pass leaves them alone.
    session->exportRun().running = true;
    ret->setSolo (true);
    session->clock()->tick();
    EXPECT_FALSE (behaviour().returnSoloActive.load());
    session->exportRun().running = false;
    session->clock()->tick();
    // The solo made during the export was not lost: the first tick after it ends finds the change
    // and applies it.
    EXPECT_TRUE (behaviour().returnSoloActive.load());
}
