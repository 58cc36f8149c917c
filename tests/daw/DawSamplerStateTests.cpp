// The sampler's identity, parameters, stored properties, audio copies and life cycle.
#include "tests/support/SamplerFixture.h"

namespace te = tracktion::engine;
using namespace sampler_fixture;

using DawSamplerState = AppSamplerFixture;

// Drives the sampler through its state tree, its parameters and its public calls, then checks the
// result as stored properties, as the clamped copies the audio side reads, or as rendered sound. A
// changed value shows in the parameters and copies without waiting, while a changed source is
// loaded later, so tests that change one settle or pump before they listen. Note 60 plays a tone
// at its recorded pitch, which makes the measured frequency tell which file is loaded. Several
// tests also hold that a property is absent from the state until something writes it.
TEST_F (DawSamplerState, IdentityAndKind)
{
    EXPECT_EQ (sampler->getPluginType(), "pelvaronSampler");
    EXPECT_EQ (sampler->getName(), "Sampler");
    // The length passed in has no effect: a limit of 2 still gives all five letters.
    EXPECT_EQ (sampler->getShortName (2), "Smplr");
    EXPECT_EQ (sampler->getShortName (40), "Smplr");
    EXPECT_EQ (sampler->getSelectableDescription(), "Sampler Instrument");
    EXPECT_EQ (sampler->getNumOutputChannelsGivenInputs (0), 2);
    EXPECT_EQ (sampler->getNumOutputChannelsGivenInputs (6), 2);
    EXPECT_TRUE (sampler->isSynth());
    EXPECT_TRUE (sampler->takesMidiInput());
    EXPECT_TRUE (sampler->producesAudioWhenNoAudioInput());
    EXPECT_FALSE (sampler->canBeAddedToClip());
    EXPECT_EQ (sampler->getLatencySeconds(), 0.0);
}

TEST_F (DawSamplerState, TheParametersInOrderBoundToTheirProperties)
{
    // Rows stand in parameter index order, since row i is compared with getAutomatableParameter
    // (i); a parameter added in the middle shifts all rows after it. Transpose alone has an
    // interval, 1, so it moves in whole semitones.
    struct Row { const char* id; const char* name; float lo, hi, def, interval; const char* prop; };
    const Row rows[] = {
        { "gain_db", "Gain", -24, 12, 0, 0, "gainDb" },
        { "attack_ms", "Attack", 0, 5000, 3, 0, "attackMs" },
        { "decay_ms", "Decay", 1, 10000, 500, 0, "decayMs" },
        { "sustain", "Sustain", 0, 1, 1, 0, "sustain" },
        { "release_ms", "Release", 1, 10000, 120, 0, "releaseMs" },
        { "transpose_st", "Transpose", -48, 48, 0, 1, "transposeSt" },
        { "detune_ct", "Detune", -50, 50, 0, 0, "detuneCt" },
        { "glide_ms", "Glide", 0, 2000, 0, 0, "glideMs" },
        { "vel_amount", "Vel>Vol", 0, 1, 1, 0, "velAmount" },
        { "cutoff_hz", "Cutoff", 20, 20000, 20000, 0, "cutoffHz" },
        { "resonance", "Resonance", 0, 1, 0, 0, "resonance" },
        { "filter_drive", "Drive", 0, 24, 0, 0, "filterDriveDb" },
        { "filter_env", "F.Env", -1, 1, 0, 0, "filterEnvAmt" },
        { "f_attack_ms", "F.Attack", 0, 5000, 1, 0, "fAttackMs" },
        { "f_decay_ms", "F.Decay", 1, 10000, 500, 0, "fDecayMs" },
        { "f_sustain", "F.Sustain", 0, 1, 1, 0, "fSustain" },
        { "f_release_ms", "F.Release", 1, 10000, 120, 0, "fReleaseMs" },
        { "vel_filter", "Vel>Filt", 0, 1, 0, 0, "velFilter" },
        { "key_track", "Key>Filt", 0, 1, 0, 0, "keyTrack" },
        { "lfo_rate_hz", "LFO Rate", 0.01f, 40, 1, 0, "lfoRateHz" },
        { "lfo_amount", "LFO Amt", 0, 1, 0, 0, "lfoAmount" },
    };

    // Stops the test on a wrong count, because the loop below indexes both the table and the
    // plugin's parameters up to 21.
    ASSERT_EQ (sampler->getNumAutomatableParameters(), 21);
    for (int i = 0; i < 21; ++i)
    {
        const auto& r = rows[i];
        auto p = sampler->getAutomatableParameter (i);
        EXPECT_EQ (p->paramID, r.id);
        EXPECT_EQ (p->getParameterName(), r.name) << r.id;
        EXPECT_FLOAT_EQ (p->valueRange.start, r.lo) << r.id;
        EXPECT_FLOAT_EQ (p->valueRange.end, r.hi) << r.id;
        EXPECT_FLOAT_EQ (p->valueRange.interval, r.interval) << r.id;
        EXPECT_FLOAT_EQ (p->getCurrentValue(), r.def) << r.id;
        // A parameter at its default leaves no trace in the state, so reading the value must not
        // write it.
        EXPECT_FALSE (sampler->state.hasProperty (r.prop)) << r.prop << " written without being set";
    }
    EXPECT_FLOAT_EQ (sampler->getAutomatableParameter (1)->valueRange.skew, 0.3f);
    // A skew below 1 gives the low end more of the control's travel. With 0.25 the middle of the
    // cutoff control is 20 + 19980 / 16 = 1268.75 Hz, as (1/16)^0.25 = 0.5.
    EXPECT_FLOAT_EQ (sampler->getAutomatableParameter (9)->valueRange.skew, 0.25f);
    EXPECT_FLOAT_EQ (sampler->getAutomatableParameter (7)->valueRange.skew, 0.4f);

    // The property moves the parameter, and the parameter writes the property.
    sampler->state.setProperty ("cutoffHz", 1234.0f, nullptr);
    // Read straight after the write with no settle(), so the parameter has to follow its property
    // synchronously.
    EXPECT_FLOAT_EQ (sampler->getParam (te::SimplerPlugin::pCutoff)->getCurrentValue(), 1234.0f);
    sampler->getParam (te::SimplerPlugin::pAttack)->setParameter (50.0f, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ ((float) sampler->state["attackMs"], 50.0f);

    for (auto* prop : { "source", "rootNote", "playMode", "voices", "loopXfade", "slices", "layers" })
        EXPECT_FALSE (sampler->state.hasProperty (prop)) << prop;
}

TEST_F (DawSamplerState, AudioCopiesAreClamped)
{
    // Held by reference: the readers below load the live atomics after each write, not a snapshot.
    const auto& copies = sampler->getAudioCopies();
    struct Case { const char* prop; juce::var value; std::function<double()> read; double expected; };
    // Each value lies outside its range, except voices 1, which is the lowest allowed and must
    // pass unchanged. For example 40 voices become 32, and play mode 7 becomes 2, the highest
    // mode.
    const Case cases[] = {
        { "voices", 0, [&] { return (double) copies.voices.load(); }, 1 },
        { "voices", 1, [&] { return (double) copies.voices.load(); }, 1 },
        { "voices", 40, [&] { return (double) copies.voices.load(); }, 32 },
        { "loopXfade", 0.9, [&] { return copies.loopXfade.load(); }, 0.5 },
        { "lfoRateBeats", 0.01, [&] { return copies.lfoRateBeats.load(); }, 0.0625 },
        { "playMode", 7, [&] { return (double) copies.playMode.load(); }, 2 },
        { "rootNote", -3, [&] { return (double) copies.rootNote.load(); }, 0 },
        { "endFrac", 1.5, [&] { return copies.endFrac.load(); }, 1.0 },
        { "filterType", 9, [&] { return (double) copies.filterType.load(); }, 3 },
        { "lfoShape", -1, [&] { return (double) copies.lfoShape.load(); }, 0 },
    };
    for (auto& c : cases)
    {
        set (c.prop, c.value);
        EXPECT_DOUBLE_EQ (c.read(), c.expected) << c.prop << " " << c.value.toString();
    }

    juce::Array<juce::var> seventy;
    // The values fall from 1.0 by 0.01 a step, so sorting them would show, with one above 1 at
    // index 3 and one below 0 at index 5 to be clamped.
    for (int i = 0; i < 70; ++i)
        seventy.add (i == 3 ? 1.7 : (i == 5 ? -0.2 : 1.0 - i / 100.0));
    set ("slices", te::SimplerPlugin::listForState (seventy));
    auto slices = sampler->getPlayedSlices();
    // Seventy are stored but 64 are played; the rest are dropped from the end.
    ASSERT_EQ (slices.size(), 64);
    EXPECT_DOUBLE_EQ (slices[0], 1.0);
    EXPECT_DOUBLE_EQ (slices[3], 1.0);
    EXPECT_DOUBLE_EQ (slices[5], 0.0);
    EXPECT_DOUBLE_EQ (slices[10], 0.9);   // kept in stored order, unsorted
    EXPECT_GT (slices[10], slices[11]);

    // Valid JSON that is no array must empty the 64 slices published before, not leave them
    // playing.
    set ("slices", "{\"not\": \"an array\"}");
    EXPECT_EQ (sampler->getPlayedSlices().size(), 0);
    // A real array is accepted as well as its text. It also fills the list again, so that the
    // broken text below has something to clear.
    set ("slices", juce::var (seventy));
    EXPECT_EQ (sampler->getPlayedSlices().size(), 64);
    set ("slices", "[0.1, oops");
    EXPECT_EQ (sampler->getPlayedSlices().size(), 0);
}

TEST_F (DawSamplerState, StoredListsAreOneLineOfJson)
{
    juce::Array<juce::var> list { 0.25, 0.5, 0.125 };
    auto text = te::SimplerPlugin::listForState (list);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (te::SimplerPlugin::listFromState (text).size(), 3);
    EXPECT_TRUE (te::SimplerPlugin::listFromState (juce::var (list)).isArray());
    // What holds no array gives void rather than an empty array, whether it is text or a plain
    // number.
    EXPECT_TRUE (te::SimplerPlugin::listFromState ("12").isVoid());
    EXPECT_TRUE (te::SimplerPlugin::listFromState (5).isVoid());
}

TEST_F (DawSamplerState, AMissingSourceIsRecordedSilentAndRetried)
{
    auto f = home().getChildFile ("later.wav");
    load (f);
    EXPECT_FALSE (sampler->hasSample());
    EXPECT_TRUE (sampler->isSampleMissing());
    // The path is kept although nothing could be loaded; the retry below needs it.
    EXPECT_EQ (sampler->getSampleFile(), f);
    EXPECT_EQ (peakOf (play ({ on (0, 60) }, 4800), 0, 4800), 0.0f);

    EXPECT_FALSE (sampler->retryMissingFiles());
    writeTone ("later.wav", 440.0);
    // The retry loads within the call: the sample is there on the next line without settling.
    EXPECT_TRUE (sampler->retryMissingFiles());
    EXPECT_TRUE (sampler->hasSample());
    EXPECT_FALSE (sampler->isSampleMissing());
    EXPECT_NEAR (sampler->getSampleLengthSeconds(), 1.0, 1.0e-9);
    EXPECT_GT (peakOf (play ({ on (0, 60) }, 4800), 0, 4800), 0.3f);
}

TEST_F (DawSamplerState, AFileThatIsNoAudioLeavesTheSamplerSilent)
{
    auto f = home().getChildFile ("text.wav");
    ASSERT_TRUE (f.replaceWithText ("this is not a wave file"));
    load (f);
    EXPECT_FALSE (sampler->hasSample());
    // A file that exists but cannot be decoded is reported just like one that is absent.
    EXPECT_TRUE (sampler->isSampleMissing());
    EXPECT_EQ (peakOf (play ({ on (0, 60) }, 2400), 0, 2400), 0.0f);
}

TEST_F (DawSamplerState, AMonoFilePlaysOnBothChannelsAndLongFilesHoldSixtySeconds)
{
    load (writeTone ("mono.wav", 440.0, 1.0, 1));
    ASSERT_TRUE (sampler->hasSample());
    auto out = play ({ on (0, 60) }, 9600);
    EXPECT_GT (peakOf (out, 0, 9600, 0), 0.3f);
    // Exact equality, as both outputs come from the same single channel; every 37th frame is
    // compared.
    for (int i = 0; i < 9600; i += 37)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;

    auto longFile = home().getChildFile ("long.wav");
    // 90 s at 8000 Hz is 720000 frames, yet the limit is one of time: 60 s are held.
    ASSERT_TRUE (qtest::audio::write (longFile, qtest::audio::silence (90.0, 8000.0, 1), 8000.0, 16));
    load (longFile);
    EXPECT_NEAR (sampler->getSampleLengthSeconds(), 60.0, 1.0e-9);
}

TEST_F (DawSamplerState, RestoringAStateCopiesItWithUndoAndReloads)
{
    auto first = writeTone ("a.wav", 440.0);
    auto second = writeTone ("b.wav", 880.0);
    load (first);
    // Starts a new transaction so that the undo below takes back the restore and not the load
    // before it.
    edit->getUndoManager().beginNewTransaction();

    auto stored = sampler->state.createCopy();
    stored.setProperty ("source", second.getFullPathName(), nullptr);
    stored.setProperty ("voices", 3, nullptr);
    sampler->restorePluginStateFromValueTree (stored);
    // The voice count arrives at once, while the new source is only heard after the reload, hence
    // the pumping below.
    EXPECT_EQ (sampler->getAudioCopies().voices.load(), 3);
    // Plays again until the pitch passes 800 Hz, between the two tones, or 3 s have gone. A
    // timeout is not checked here; the next line then fails.
    qtest::pumpUntil ([&] { return frequencyOf (play ({ on (0, 60) }, 9600), 2400, 7000) > 800.0; }, 3000);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 2400, 7000), 880.0, 1.0);

    edit->getUndoManager().undo();
    EXPECT_EQ (sampler->state["source"].toString(), first.getFullPathName());
    // One undo takes back both changes. The state had no voices property before the restore, so
    // the count returns to its default of 8.
    EXPECT_EQ (sampler->getAudioCopies().voices.load(), 8);
    qtest::pumpUntil ([&] { return frequencyOf (play ({ on (0, 60) }, 9600), 2400, 7000) < 500.0; }, 3000);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 2400, 7000), 440.0, 1.0);
}

TEST_F (DawSamplerState, RelinkReloadsThroughTheAsynchronousUpdate)
{
    load (writeTone ("a.wav", 440.0));
    auto other = writeTone ("c.wav", 660.0);
    EXPECT_EQ (sampler->relinkSample (home().getChildFile ("none.wav")), "sample not found");
    EXPECT_EQ (sampler->relinkSample (other), "");
    // relinkSample has only accepted the file by now; the reload needs the asynchronous update to
    // run.
    settle();
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 2400, 7000), 660.0, 1.0);
}

TEST_F (DawSamplerState, TailFollowsModeAndSample)
{
    set ("releaseMs", 250.0);
    // With no sample loaded the tail is the release alone: 250 ms.
    EXPECT_DOUBLE_EQ (sampler->getTailLength(), 0.25);

    load (writeTone ("two.wav", 440.0, 2.0));
    set ("playMode", 1);
    set ("transposeSt", -12.0);
    // An octave down plays at half speed, so the 2 s one-shot lasts 4 s, and the release is added.
    EXPECT_NEAR (sampler->getTailLength(), 0.25 + 4.0, 1.0e-9);
    set ("startFrac", 0.5);
    // Starting half-way leaves 1 s of sample, again doubled to 2 s by the transpose.
    EXPECT_NEAR (sampler->getTailLength(), 0.25 + 2.0, 1.0e-9);
}

TEST_F (DawSamplerState, TheSavedEditHoldsOnlyWrittenProperties)
{
    sampler->getParam (te::SimplerPlugin::pAttack)->setParameter (50.0f, juce::sendNotificationSync);
    auto xml = edit->state.toXmlString();
    auto tree = juce::ValueTree::fromXml (xml);
    juce::ValueTree found;
    // A std::function, so that the lambda can call itself for the children; it captures itself by
    // reference and must not outlive this scope.
    std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
    {
        if (t.hasType (te::IDs::PLUGIN) && t[te::IDs::type].toString() == "pelvaronSampler")
            found = t;
        for (auto c : t)
            walk (c);
    };
    walk (tree);
    ASSERT_TRUE (found.isValid());
    // The XML carries the value as text, so it is converted before the comparison.
    EXPECT_DOUBLE_EQ ((double) found["attackMs"], 50.0);
    for (auto* prop : { "decayMs", "cutoffHz", "voices", "source", "playMode" })
        EXPECT_FALSE (found.hasProperty (prop)) << prop;
}

TEST_F (DawSamplerState, AReloadedEditSoundsAsSaved)
{
    load (writeTone ("tone.wav", 440.0));
    sampler->getParam (te::SimplerPlugin::pAttack)->setParameter (50.0f, juce::sendNotificationSync);
    auto clip = track->insertMIDIClip ("keys", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    clip->getSequence().addNote (60, te::BeatPosition(), te::BeatDuration::fromBeats (1.0), 127, 0, nullptr);
    const auto saved = edit->state.toXmlString();

    reopen (saved);
    // reopen() has to find the sampler again in the new edit; the pointer is used from here on.
    ASSERT_NE (sampler, nullptr);
    EXPECT_FLOAT_EQ (sampler->getParam (te::SimplerPlugin::pAttack)->getCurrentValue(), 50.0f);

    // The attack of 50 ms is heard: a quarter of the way in at 12.5 ms, whole from 50 ms on.
    auto out = renderEdit (9600);
    // 600 samples at 48 kHz are 12.5 ms, a quarter of the attack, so the peak is near 0.125.
    EXPECT_NEAR (peakOf (out, 0, 600), 0.5f * 0.25f, 0.015f);
    EXPECT_NEAR (peakOf (out, 2400, 4800), 0.5f, 0.01f);
    EXPECT_NEAR (frequencyOf (out, 2400, 7000), 440.0, 0.5);
}

TEST_F (DawSamplerState, OnlyChangesThatNeedLoadingReloadOncePerBurst)
{
    load (writeTone ("a.wav", 440.0));
    auto other = writeTone ("b.wav", 660.0);

    // Every change syncs the audio copies once; a reload syncs them once more.
    struct Case { const char* name; std::function<void()> change; uint32_t syncs; };
    // The cases build on each other: the warp tempo reloads only because warp was switched on
    // before it, and the empty array counts as unchanged because "[]" was stored just before. The
    // burst makes three changes but one reload, hence 3 + 1 = 4 syncs.
    const Case cases[] = {
        { "cutoff only",  [&] { set ("cutoffHz", 500.0); }, 1 },
        { "reverse",      [&] { set ("reverse", true); }, 2 },
        { "warp switch",  [&] { set ("warpOn", true); }, 2 },
        { "warp tempo with warp on", [&] { set ("warpBpm", 100.0); }, 2 },
        { "layers", [&] { set ("layers", "[]"); }, 2 },
        { "the same layers written again", [&] { set ("layers", juce::var (juce::Array<juce::var>())); }, 1 },
        { "a burst: source, reverse, cutoff",
          [&] { set ("source", other.getFullPathName()); set ("reverse", false); set ("cutoffHz", 900.0); }, 4 },
    };
    for (auto& c : cases)
    {
        // Lets the work of the case before finish, or its late reload would be counted in this
        // one.
        settle();
        const auto before = sampler->getChangeCount();
        c.change();
        settle();
        EXPECT_EQ (sampler->getChangeCount() - before, c.syncs) << c.name;
    }
    // The burst's one reload must have taken the new source; warp is still on and leaves the pitch
    // at 660 Hz.
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60) }, 9600), 2400, 7000), 660.0, 1.0);
}
