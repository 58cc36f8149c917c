// What a pick in a channel strip's input rows runs on a headless session, on the fake audio
// device (four inputs, two outputs) and a virtual MIDI input: "Ext. In" gives a track the
// first enabled input, the refusals say why, and a MIDI track's channel row sets the mask of
// the inputs it listens to.
#include "daw/core/ChannelOps.h"
#include "daw/core/StripInputs.h"
#include "daw/core/StripReads.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"

namespace core_strip_inputs_tests
{
    namespace te = tracktion::engine;
    using dawcore::stripinputs::Pick;

    // Sets up an audio track "Kick" and a MIDI track "Keys" for the tests. A pick only describes
    // what should happen, as commands or a refusal, so a test first compares its text through
    // textOf, then carries it out with runPick and reads the result back from the session.
    class CoreStripInputs : public qtest::SessionTest
    {
    protected:
        // Borrowed from the edit, which owns the tracks.
        te::AudioTrack* kick = nullptr;
        te::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            // A failed ASSERT in the base leaves only the base's own SetUp, so without this check
            // the code below would go on with a session that may not exist.
            if (HasFatalFailure())
                return;

            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = 4;
            o.numOutputChannels = 2;
            ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, o), nullptr);
            dm().createVirtualMidiDevice ("QKeys");
            kick = dawsession::addBlankAudioTrack (edit(), "Kick", nullptr);
            keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
            ASSERT_NE (kick, nullptr);
            ASSERT_NE (keys, nullptr);
        }

        te::DeviceManager& dm() { return engine->getDeviceManager(); }

        juce::String inputOf (te::AudioTrack& track) { return dawsession::trackInputName (edit(), track); }

        /** The pick's commands as "key {args}" lines; its refusal as "refused: …". */
        static juce::String textOf (const Pick& pick)
        {
            // The JSON is kept on one line so that a whole pick compares with one literal. A pick
            // with neither commands nor a refusal gives an empty text, which the tests read as
            // "nothing to do".
            juce::StringArray lines;

            for (const auto& c : pick.commands)
                lines.add (c.key + (c.checked ? " (checked) " : " ") + juce::JSON::toString (c.args, true));

            if (pick.refusal.isNotEmpty())
                lines.add ("refused: " + pick.refusal);

            return lines.joinIntoString ("\n");
        }

        /** Runs the pick's commands on the session, each expected to succeed. */
        void runPick (const Pick& pick)
        {
            // Checked and unchecked commands run alike here; the flag shows only in textOf.
            for (const auto& c : pick.commands)
                ok (c.key, juce::JSON::toString (c.args));
        }
    };
}

using namespace core_strip_inputs_tests;

TEST_F (CoreStripInputs, ExtInGivesATrackWithoutAnInputTheFirstEnabledOne)
{
    const auto first = dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In");
    // Read after the pick and not before, because asking for "Ext. In" is what opens the inputs.
    // At least two are needed, as the second serves for the channel row below.
    const auto enabled = dawcore::stripreads::enabledAudioInputs (*session);
    ASSERT_GE (enabled.size(), 2) << "the inputs were opened for the pick";
    EXPECT_EQ (textOf (first), R"(track.set_input {"track": "Kick", "input": ")" + enabled[0] + R"("})");
    runPick (first);
    EXPECT_EQ (inputOf (*kick), enabled[0]);
    EXPECT_EQ (dawcore::stripreads::inputSourceShown (*session, "Kick"), "Ext. In");

    // The channel row picks another; "Ext. In" then keeps it.
    runPick (dawcore::stripinputs::audioChannel (*session, "Kick", enabled[1]));
    ASSERT_EQ (inputOf (*kick), enabled[1]);
    // No command at all: a track that already has an input keeps it, where a repeated pick would
    // otherwise move it back to enabled[0].
    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")), "");
    EXPECT_EQ (inputOf (*kick), enabled[1]);

    const auto none = dawcore::stripinputs::audioSource (*session, "Kick", "No Input");
    EXPECT_EQ (textOf (none), R"(track.set_input {"track": "Kick", "input": ""})");
    runPick (none);
    EXPECT_EQ (dawcore::stripreads::inputSourceShown (*session, "Kick"), "No Input");
}

TEST_F (CoreStripInputs, ExtInSaysWhyItCannotGiveAnInput)
{
    // While a take records.
    host.taking = true;
    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")),
               juce::String ("refused: ") + dawcore::channelops::stopRecordingFirst);
    EXPECT_EQ (textOf (dawcore::stripinputs::audioChannel (*session, "Kick", "In 1")),
               juce::String ("refused: ") + dawcore::channelops::stopRecordingFirst);
    EXPECT_EQ (textOf (dawcore::stripinputs::audioChannel (*session, "Kick", {})), R"(track.set_input {"track": "Kick", "input": ""})")
        << "clearing an input needs no input open";
    // Has to be cleared before the next part, or the recording refusal would be the answer there
    // as well.
    host.taking = false;

    // With every input switched off.
    ASSERT_EQ (dawcore::stripinputs::inputsRefusal (*session), "");

    // The devices stay present but disabled, which is a different case from having no inputs at
    // all and gets its own refusal.
    for (int i = 0; i < dm().getNumWaveInDevices(); ++i)
        dm().getWaveInDevice (i)->setEnabled (false);

    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")),
               "refused: No enabled audio input - use Configure...");
    EXPECT_EQ (inputOf (*kick), "");
}

TEST_F (CoreStripInputs, WithoutAudioInputsThePickAsksForTheMicrophone)
{
    qtest::FakeAudioDeviceOptions none;
    none.numInputChannels = 0;
    // Opens a device without inputs in place of the four-input one from SetUp.
    ASSERT_NE (qtest::openFakeAudioDevice (dm().deviceManager, none), nullptr);

    EXPECT_EQ (textOf (dawcore::stripinputs::audioSource (*session, "Kick", "Ext. In")),
               "refused: no audio input (grant mic permission)");
    EXPECT_EQ (inputOf (*kick), "");
}

TEST_F (CoreStripInputs, TheMidiRowsSetTheInputAndTheMaskOfTheInputsItListensTo)
{
    // Two of the row's words are translated, "All Ins" to "all" and "No Input" to "none"; a device
    // name goes through unchanged.
    struct Case { const char* pick; const char* input; };
    for (const auto& c : { Case { "All Ins", "all" }, Case { "No Input", "none" }, Case { "QKeys", "QKeys" } })
        EXPECT_EQ (textOf (dawcore::stripinputs::midiSource ("Keys", c.pick)),
                   juce::String (R"(track.set_midi_input (checked) {"track": "Keys", "input": ")") + c.input + R"("})") << c.pick;

    // The channel mask belongs to a MIDI input, so a track that has none yet offers nothing to set
    // it on.
    EXPECT_EQ (textOf (dawcore::stripinputs::midiChannel (*session, "Keys", "Ch. 7")), "refused: Pick a MIDI input first");

    runPick (dawcore::stripinputs::midiSource ("Keys", "QKeys"));
    ASSERT_EQ (dawcore::stripreads::inputSourceShown (*session, "Keys"), "QKeys");

    // The command names the device and not the track. Channels count from 1, so "Ch. 7" becomes
    // [7].
    const auto seventh = dawcore::stripinputs::midiChannel (*session, "Keys", "Ch. 7");
    EXPECT_EQ (textOf (seventh), R"(midi_input.set (checked) {"device": "QKeys", "channels": [7]})");
    runPick (seventh);
    EXPECT_EQ (dawcore::stripreads::inputChannelShown (*session, "Keys"), "Ch. 7");

    // Every channel is listed, 1 to 16, instead of an empty list standing for all, and this
    // replaces the mask of [7] set above.
    const auto all = dawcore::stripinputs::midiChannel (*session, "Keys", "All Channels");
    EXPECT_EQ (textOf (all), R"(midi_input.set (checked) {"device": "QKeys", "channels": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]})");
    runPick (all);
    EXPECT_EQ (dawcore::stripreads::inputChannelShown (*session, "Keys"), "All Channels");

    // An unknown track gives neither a command nor a refusal.
    EXPECT_EQ (textOf (dawcore::stripinputs::midiChannel (*session, "nobody", "Ch. 1")), "");
}
