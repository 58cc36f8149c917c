// The commands of the device dock's gestures on a headless session: each gesture's command for
// the channel it names (none where it runs nothing: no channel, no such track, a MIDI device
// the dock does not add), and each command run on the session doing what the gesture means,
// a drum pad's load following the pads the kit has; and the status line a failed reply leaves.
#include "daw/core/DockCommands.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/snapshot/SnapshotPads.h"
#include "tests/core/CoreInstrumentSupport.h"

#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"

namespace core_dock_commands_tests
{
    using core_instrument_support::InstrumentSessionTest;
    namespace te = tracktion::engine;
    namespace dock = dawcore::dockcommands;

    class CoreDockCommands : public InstrumentSessionTest
    {
    protected:
        static juce::String textOf (const std::optional<dock::Command>& command)
        {
            return command.has_value() ? command->key + " " + juce::JSON::toString (command->args, true) : juce::String();
        }

        /** Runs the command, which must be there and succeed. */
        void runCommand (const std::optional<dock::Command>& command)
        {
            ASSERT_TRUE (command.has_value());
            runOk (command->key, juce::JSON::toString (command->args));
        }

        /** The slot of the first rack on the track; -1 for none. */
        static int rackSlot (te::AudioTrack& track)
        {
            for (int i = 0; i < track.pluginList.size(); ++i)
                if (dynamic_cast<te::RackInstance*> (track.pluginList[i]) != nullptr)
                    return i;

            return -1;
        }

        /** The slots of the track's list that hold a hosted plug-in of that name. */
        static juce::Array<int> hostedNamed (te::AudioTrack& track, const juce::String& name)
        {
            juce::Array<int> slots;

            for (int i = 0; i < track.pluginList.size(); ++i)
                if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (track.pluginList[i]); hosted != nullptr && hosted->getName() == name)
                    slots.add (i);

            return slots;
        }

        /** The notes the track's kit has pads on. */
        static juce::Array<int> padNotes (te::AudioTrack& track)
        {
            juce::Array<int> notes;

            for (const auto& pad : dawsession::drumPads (track))
                notes.add ((int) pad["note"]);

            return notes;
        }
    };
}

using namespace core_dock_commands_tests;

//==============================================================================
TEST_F (CoreDockCommands, EachGestureNamesItsCommandForTheChannel)
{
    runOk ("rack.create", R"({"track": "Bass", "name": "Glue"})");
    const int rack = rackSlot (*bass);
    ASSERT_GE (rack, 0);

    struct Case { const char* what; std::optional<dock::Command> command; const char* expected; };
    const Case cases[] = {
        { "a named removal", dock::removePlugin ("Bass", 2, "QTestGain"), R"(plugin.remove {"track": "Bass", "plugin": 2, "name": "QTestGain"})" },
        { "a removal by slot", dock::removePlugin ("Bass", 2, ""), R"(plugin.remove {"track": "Bass", "plugin": 2})" },
        { "a program", dock::setProgram ("Bass", 2, 3), R"(plugin.set_program {"track": "Bass", "plugin": 2, "program": 3})" },
        { "a side-chain source", dock::setSidechain ("Bass", 1, "Keys"), R"(plugin.set_sidechain {"track": "Bass", "plugin": 1, "source": "Keys"})" },
        { "no source takes the key off", dock::setSidechain ("Bass", 1, ""), R"(plugin.set_sidechain {"track": "Bass", "plugin": 1, "source": "none"})" },
        { "a parallel wrap", dock::wrapInRack ("Bass", true), R"(rack.wrap {"track": "Bass", "parallel": true})" },
        { "the slot's rack ungrouped", dock::ungroupRack (*session, "Bass", rack), R"(rack.ungroup {"rack": "Glue"})" },
        { "a slot without a rack", dock::ungroupRack (*session, "Bass", rack + 40), R"(rack.ungroup {"rack": ""})" },
        { "trust", dock::trustPlugin ("QTestGain", false), R"(plugin.trust {"name": "QTestGain"})" },
        { "quarantine", dock::trustPlugin ("QTestGain", true), R"(plugin.quarantine {"name": "QTestGain"})" },
        { "the arpeggiator", dock::addMidiDevice ("Keys", "arp"), R"(track.set_arp {"track": "Keys", "on": true})" },
        { "another MIDI device", dock::addMidiDevice ("Keys", "chord"), "" },
        { "a pad removed", dock::removePad (*session, "Keys", 36), R"(sampler.remove_sound {"track": "Keys", "note": 36})" },
        { "a note auditioned", dock::auditionNote (*session, "Keys", 38), R"(note.audition {"track": "Keys", "note": 38})" },
        { "a sample for the instrument", dock::loadInstrumentSample (*session, "Keys", "/s/pad.wav"),
          R"(instrument.load_sample {"track": "Keys", "path": "/s/pad.wav"})" },
        // No channel: the gestures that name the focused channel run nothing.
        { "no channel: removal", dock::removePlugin ("", 2, "QTestGain"), "" },
        { "no channel: program", dock::setProgram ("", 1, 1), "" },
        { "no channel: side-chain", dock::setSidechain ("", 1, ""), "" },
        { "no channel: wrap", dock::wrapInRack ("", false), "" },
        // No such track: the track gestures run nothing.
        { "no track: pad sample", dock::padSample (*session, "Nobody", 36, "/s/clap.wav"), "" },
        { "no track: pad removed", dock::removePad (*session, "Nobody", 36), "" },
        { "no track: audition", dock::auditionNote (*session, "Nobody", 38), "" },
        { "no track: sample", dock::loadInstrumentSample (*session, "", "/s/pad.wav"), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.command), c.expected) << c.what;
}

TEST_F (CoreDockCommands, APadsSampleReplacesItsSoundOrMakesANewPad)
{
    runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums"})");
    const auto clap = sineFile ("clap", 330.0, 0.3).getFullPathName();
    ASSERT_FALSE (padNotes (*keys).contains (40));

    EXPECT_EQ (textOf (dock::padSample (*session, "Keys", 40, clap)),
               R"(sampler.add_sound {"track": "Keys", "note": 40, "path": )" + juce::JSON::toString (clap) + "}");
    runCommand (dock::padSample (*session, "Keys", 40, clap));
    EXPECT_TRUE (padNotes (*keys).contains (40));

    // The pad is there now: the same drop replaces its sound, and a removed pad is made again.
    const int pads = padNotes (*keys).size();
    EXPECT_EQ (dock::padSample (*session, "Keys", 40, clap)->key, "sampler.replace_sound");
    runCommand (dock::padSample (*session, "Keys", 40, clap));
    EXPECT_EQ (padNotes (*keys).size(), pads) << "no second pad on the note";
    EXPECT_TRUE (padNotes (*keys).contains (40));

    runCommand (dock::removePad (*session, "Keys", 40));
    EXPECT_FALSE (padNotes (*keys).contains (40));
    EXPECT_EQ (dock::padSample (*session, "Keys", 40, clap)->key, "sampler.add_sound");
}

TEST_F (CoreDockCommands, TheCommandsRunOnTheSessionAsTheGesturesMean)
{
    // The arpeggiator switched on.
    runCommand (dock::addMidiDevice ("Keys", "arp"));
    EXPECT_NE (keys->pluginList.findFirstPluginOfType<te::ArpPlugin>(), nullptr);

    // A hosted plug-in: its program chosen, keyed by another track and its key taken off,
    // quarantined and trusted again.
    auto* gain = hostTestPlugin (*bass, "QTestGain");
    ASSERT_NE (gain, nullptr);
    const int slot = bass->pluginList.indexOf (gain);

    runCommand (dock::setProgram ("Bass", slot, 1));
    EXPECT_EQ (gain->getCurrentProgram(), 1);

    runCommand (dock::setSidechain ("Bass", slot, "Keys"));
    EXPECT_EQ (gain->getSidechainSourceID(), keys->itemID);
    runCommand (dock::setSidechain ("Bass", slot, ""));
    EXPECT_FALSE (gain->getSidechainSourceID().isValid());

    runCommand (dock::trustPlugin ("QTestGain", true));
    EXPECT_FALSE (gain->isEnabled()) << "switched off while quarantined";
    runCommand (dock::trustPlugin ("QTestGain", false));
    EXPECT_TRUE (gain->isEnabled());

    // With a second one the chain is wrapped in a rack, and the rack of that slot ungrouped.
    ASSERT_NE (hostTestPlugin (*bass, "QTestGain"), nullptr);
    ASSERT_EQ (hostedNamed (*bass, "QTestGain").size(), 2);
    runCommand (dock::wrapInRack ("Bass", false));
    const int rack = rackSlot (*bass);
    ASSERT_GE (rack, 0);
    EXPECT_TRUE (hostedNamed (*bass, "QTestGain").isEmpty()) << "both are in the rack";

    // The rack surface opens the window of a hosted plug-in by its place in a chain of the rack.
    for (int position : { 0, 1 })
    {
        auto* hosted = dock::rackChainPlugin (*session, "Bass", rack, 0, position);
        ASSERT_NE (hosted, nullptr) << position;
        EXPECT_EQ (hosted->getName(), "QTestGain");
    }

    EXPECT_NE (dock::rackChainPlugin (*session, "Bass", rack, 0, 0), dock::rackChainPlugin (*session, "Bass", rack, 0, 1));
    EXPECT_EQ (dock::rackChainPlugin (*session, "Bass", rack, 0, 2), nullptr) << "past the chain's end";
    EXPECT_EQ (dock::rackChainPlugin (*session, "Bass", rack, 1, 0), nullptr) << "a serial rack has one chain";
    EXPECT_EQ (dock::rackChainPlugin (*session, "Bass", rack + 1, 0, 0), nullptr) << "no rack in that slot";
    EXPECT_EQ (dock::rackChainPlugin (*session, "Keys", rack, 0, 0), nullptr);
    runCommand (dock::ungroupRack (*session, "Bass", rack));
    EXPECT_EQ (rackSlot (*bass), -1);
    const auto back = hostedNamed (*bass, "QTestGain");
    ASSERT_EQ (back.size(), 2);

    // One removed by its slot and name.
    runCommand (dock::removePlugin ("Bass", back[0], "QTestGain"));
    EXPECT_EQ (hostedNamed (*bass, "QTestGain").size(), 1);
}

TEST_F (CoreDockCommands, AFailedReplyLeavesItsErrorOrTheFallback)
{
    struct Case { const char* reply; const char* line; };
    const Case cases[] = {
        { R"({"ok": false, "error": "that rack is frozen"})", "that rack is frozen" },
        { R"({"ok": false})", "could not ungroup" },
        { R"({"ok": false, "error": ""})", "could not ungroup" },
        { "null", "could not ungroup" },
        { R"({"ok": true})", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dock::failureLine (juce::JSON::parse (c.reply), "could not ungroup"), c.line) << c.reply;
}
