// What an undo or redo leaves sounding, on a session with no window: an arpeggiator the undo
// took ends its notes at once and again on twelve ticks; and an undo or redo as the command
// runs it repairs around its step and tells the host before and after.
#include "daw/core/Session.h"
#include "daw/core/SessionUndo.h"
#include "daw/instruments/ArpPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/model/PluginRenderContext.h"
#include "tests/support/CoreSessionFixture.h"

#include <set>

namespace core_undo_follow_up_detail
{
    namespace te = tracktion::engine;

    /** A host that counts the undo steps it is told of, in order. */
    struct StepHost : qtest::KeepingHost
    {
        void historyStepping() override { steps.add ("stepping " + juce::String (trackRebuilds)); }
        void historyStepped (bool restructured) override
        {
            steps.add ("stepped");
            KeepingHost::historyStepped (restructured);
        }

        juce::StringArray steps;
    };

    class CoreUndoFollowUp : public qtest::SessionTest {};

    class CoreUndoFollowUpSteps : public qtest::SessionTestWith<StepHost> {};
}

using namespace core_undo_follow_up_detail;

//==============================================================================
TEST_F (CoreUndoFollowUp, AnArpeggiatorTheUndoTookEndsItsNotesNowAndOnTwelveTicks)
{
    ok ("track.add_blank", R"({"name": "Kick"})");
    auto& kick = *trackNamed ("Kick");
    edit().engine.getPluginManager().createBuiltInType<te::ArpPlugin>();

    edit().getUndoManager().beginNewTransaction ("add arpeggiator");
    auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
    auto* arp = dynamic_cast<te::ArpPlugin*> (kick.pluginList.insertPlugin (state, 0).get());
    ASSERT_NE (arp, nullptr);
    arp->setStyleIndex (11);   // the held chord at once

    // Three keys down on channel 3: the device sounds them.
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    arp->initialise ({ te::TimePosition(), rate, block });
    te::MidiMessageArray midi;

    for (int b = 0; b < 2; ++b)
    {
        midi.clear();

        if (b == 0)
            for (int note : { 60, 64, 67 })
                midi.addMidiMessage (juce::MidiMessage::noteOn (3, note, (juce::uint8) 100), 0.0);

        te::PluginRenderContext rc;
        rc.bufferForMidiMessages = &midi;
        rc.bufferNumSamples = block;
        rc.isPlaying = true;
        rc.editTime = { te::TimePosition::fromSeconds (b * block / rate), te::TimePosition::fromSeconds ((b + 1) * block / rate) };
        arp->applyToBuffer (rc);
    }

    ASSERT_EQ (arp->getNumSoundingNotes(), 3);

    const auto arps = session->arpsOnTracks();
    ASSERT_EQ (arps.size(), 1u);
    EXPECT_EQ (session->cutNotesOfArpsTheUndoTook (arps), 0) << "an arpeggiator still in place plays on";

    edit().getUndoManager().beginNewTransaction();
    edit().undo();
    ASSERT_EQ (kick.pluginList.indexOf (arp), -1);

    te::MidiMessageArray taken;
    kick.takeLiveMidiMessages (taken);
    taken.clear();

    auto offsOf = [] (const te::MidiMessageArray& messages, bool allNotesOff)
    {
        std::multiset<int> notes;

        for (auto& m : messages)
        {
            EXPECT_EQ (m.message.getChannel(), 3);

            if (allNotesOff ? m.message.isAllNotesOff() : m.message.isNoteOff())
                notes.insert (allNotesOff ? -1 : m.message.getNoteNumber());
        }

        return notes;
    };

    EXPECT_EQ (session->cutNotesOfArpsTheUndoTook (arps), 1);
    kick.takeLiveMidiMessages (taken);
    EXPECT_EQ (offsOf (taken, false), (std::multiset<int> { 60, 64, 67 })) << "at once";
    EXPECT_TRUE (offsOf (taken, true).empty());

    for (int tick = 1; tick <= 12; ++tick)
    {
        taken.clear();
        session->drainPendingNoteOffs();
        kick.takeLiveMidiMessages (taken);
        EXPECT_EQ (offsOf (taken, false), (std::multiset<int> { 60, 64, 67 })) << tick;
        EXPECT_EQ (offsOf (taken, true).size(), tick == 12 ? 3u : 0u) << tick;
    }

    taken.clear();
    session->drainPendingNoteOffs();
    kick.takeLiveMidiMessages (taken);
    EXPECT_EQ (taken.size(), 0) << "twelve ticks and no more";

    // An arpeggiator whose whole track went is not followed: its notes went with the track.
    edit().redo();
    const auto again = session->arpsOnTracks();
    ASSERT_EQ (again.size(), 1u);
    edit().deleteTrack (&kick);
    EXPECT_EQ (session->cutNotesOfArpsTheUndoTook (again), 0);
    EXPECT_TRUE (session->pendingOffs().empty());
}

TEST_F (CoreUndoFollowUpSteps, AnUndoAndARedoTellTheHostBeforeAndAfterTheirStepAndTheViewsRebuild)
{
    ASSERT_TRUE ((bool) run ("track.add_blank", R"({"name": "Vox"})")["ok"]);
    const int rebuilds = host.trackRebuilds, refreshes = host.clipRefreshes;

    const auto undone = run ("edit.undo");
    EXPECT_EQ (undone["undone"].toString(), "add track") << juce::JSON::toString (undone, true);
    EXPECT_EQ (te::getAudioTracks (*session->edit()).size(), 0);
    // The host noted its state before the step, heard of it after; the views rebuilt after.
    EXPECT_EQ (host.steps.joinIntoString (" | "), "stepping " + juce::String (rebuilds) + " | stepped");
    EXPECT_EQ (host.trackRebuilds, rebuilds + 1);
    EXPECT_EQ (host.clipRefreshes, refreshes + 1);
    EXPECT_TRUE (host.saw ("undid add track")) << host.statusText();

    host.steps.clear();
    const auto redone = run ("edit.redo");
    EXPECT_EQ (redone["redone"].toString(), "add track");
    EXPECT_EQ (te::getAudioTracks (*session->edit()).size(), 1);
    EXPECT_EQ (host.steps.size(), 2);
    EXPECT_TRUE (host.saw ("redid add track")) << host.statusText();
}
