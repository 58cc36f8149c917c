// What a channel's controls show and what its keys do across the selection, on a headless
// session: the groups a bus may play into, a channel's current output, the sends with their
// letters and levels, a mute across the selection, and an exclusive or added solo.
#include "daw/app/StoredIds.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/session/DawRoutingRead.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace core_channel_reads_detail
{
    namespace te = tracktion::engine;

    juce::String joinedReads (const juce::StringArray& list)  { return list.joinIntoString (","); }

    /** Kick and Snare playing into bus:Drums, a MIDI track Bass, returns A (bus 1) and B (bus
        2), and Kick sending to A at -12 dB. */
    class CoreChannelReads : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            // The count must match the list of names below, which is laid over the tracks by
            // index.
            setTrackCount (6);
            const char* names[] = { "Kick", "Snare", "Bass", "bus:Drums", "return:A", "return:B" };

            for (int i = 0; i < 6; ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);

            // The null undo manager keeps this preparation out of the undo history, as with the
            // stored output targets written further down.
            trackNamed ("Bass")->state.setProperty (storedids::trackKind, "midi", nullptr);

            for (int bus : { 1, 2 })
            {
                auto aux = edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
                dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (bus);
                // Bus 1 goes with return:A and bus 2 with return:B. The send made next uses bus 1,
                // so it feeds A and leaves B without any send.
                trackNamed (bus == 1 ? "return:A" : "return:B")->pluginList.insertPlugin (aux, 0);
            }

            auto send = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            dynamic_cast<te::AuxSendPlugin&> (*send).setBusNumber (1);
            dynamic_cast<te::AuxSendPlugin&> (*send).setGainDb (-12.0f);
            trackNamed ("Kick")->pluginList.insertPlugin (send, 0);

            // Routing comes after the naming, because trackNamed can find the group only once it
            // has its name.
            for (const auto* member : { "Kick", "Snare" })
                trackNamed (member)->getOutput().setOutputToTrack (trackNamed ("bus:Drums"));
        }

        /** The edit's buses made anew: one "bus:" track per id, each playing into the bus its
            route names (a route to a bus that is not there plays into the master). */
        void makeBuses (const juce::StringArray& ids, const juce::var& routes)
        {
            // The loop walks the array it was handed at the start, so deleting tracks from the
            // edit does not disturb the iteration.
            for (auto* track : te::getAudioTracks (edit()))
                if (track->getName().startsWith ("bus:"))
                    edit().deleteTrack (track);

            // The buses are made before any route is set, since a route may name a bus later in
            // the list, as A into B does.
            for (auto& id : ids)
            {
                // Asking for one more than the present count adds a single track at the end, which
                // getLast then names.
                edit().ensureNumberOfAudioTracks (te::getAudioTracks (edit()).size() + 1);
                te::getAudioTracks (edit()).getLast()->setName ("bus:" + id);
            }

            // An id with no route yields an empty string, so the lookup is for plain "bus:", finds
            // no track and leaves that bus on its default output. With {"A": "B", "B": "C"} that
            // is what happens to C.
            for (auto& id : ids)
                if (auto* into = trackNamed ("bus:" + routes[juce::Identifier (id)].toString()); into != nullptr)
                    trackNamed ("bus:" + id)->getOutput().setOutputToTrack (into);
        }

        bool soloed (const char* name)  { return trackNamed (name)->isSolo (false); }
    };
}

using namespace core_channel_reads_detail;

TEST_F (CoreChannelReads, ABusIsOfferedOnlyTheGroupsThatDoNotLeadBackToIt)
{
    // The buses and their routes are the edit's (a loop the engine refuses to close stays open).
    struct Case { const char* buses; const char* routes; const char* group; const char* offered; };

    // With A into B into C, C is offered nothing, because A and B both end up in it. B is offered
    // only C, because A feeds B. A is fed by none and gets both. A bus's present destination stays
    // on offer, as B does for A, and a bus outside the route, such as F beside D into E, gets the
    // others.
    const Case cases[] = {
        { "A,B,C", R"({"A": "B", "B": "C"})", "C", "" },
        { "A,B,C", R"({"A": "B", "B": "C"})", "A", "B,C" },
        { "A,B,C", R"({"A": "B", "B": "C"})", "B", "C" },
        { "D,E,F", R"({"D": "E"})", "F", "D,E" },
        { "D,E,F", R"({"D": "E"})", "E", "F" },
        { "A,B", "{}", "A", "B" },
    };

    for (const auto& c : cases)
    {
        makeBuses (juce::StringArray::fromTokens (c.buses, ",", ""), juce::JSON::parse (c.routes));
        // The joined strings are compared whole, so the order of the offered groups counts as well
        // as their names.
        EXPECT_EQ (joinedReads (dawcore::channelreads::busRouteTargets (*session, c.group)), c.offered) << c.group << " with " << c.routes;
    }
}

TEST_F (CoreChannelReads, TheCurrentOutputComesFromTheStoredTargetThenTheGroupThenMaster)
{
    struct Case { const char* track; const char* stored; const char* label; const char* value; };

    // Kick has no stored target, so its route into bus:Drums decides, and Bass has neither, which
    // gives the master. Snare shows the order of precedence: it still plays into Drums, yet the
    // stored "sends_only" wins. A stored device that cannot be found keeps its id as the label and
    // gets an "ext:" value.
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
        // The property stays on the track after its case, so a later case for the same track must
        // write its own value, as the Bass cases do. The empty string counts as no stored target.
        trackNamed (c.track)->state.setProperty (storedids::outputTarget, c.stored, nullptr);
        const auto [label, value] = dawcore::channelreads::outputLabelAndValue (*session, c.track);
        EXPECT_EQ (label, c.label) << c.track << " " << c.stored;
        EXPECT_EQ (value, c.value) << c.track << " " << c.stored;
    }

    // A group bus plays into the master until the edit routes it into another group.
    EXPECT_EQ (dawsession::busOutputOf (edit(), "Drums"), "");
    edit().ensureNumberOfAudioTracks (te::getAudioTracks (edit()).size() + 1);
    te::getAudioTracks (edit()).getLast()->setName ("bus:Perc");
    // This changes the engine's routing alone and writes no stored target, so the answer below can
    // only come from the track's output.
    trackNamed ("bus:Drums")->getOutput().setOutputToTrack (trackNamed ("bus:Perc"));
    EXPECT_EQ (dawsession::busOutputOf (edit(), "Drums"), "Perc") << "read from the edit";
}

TEST_F (CoreChannelReads, SendsGoToTheReturnsAfterThemselvesWithTheSendsLevel)
{
    struct Case { const char* key; const char* targets; const char* labels; };
    // A return is offered only the returns that come after it, so sends between returns run one
    // way: A may feed B, but B has none left. Tracks and groups are offered both.
    const Case cases[] = { { "Kick", "A,B", "A,B" }, { "bus:Drums", "A,B", "A,B" }, { "return:A", "B", "B" }, { "return:B", "", "" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (joinedReads (dawcore::channelreads::sendTargets (*session, c.key)), c.targets) << c.key;
        EXPECT_EQ (joinedReads (dawcore::channelreads::sendLabels (*session, c.key)), c.labels) << c.key;
    }

    // The letters are the returns' places, whatever the returns are called.
    edit().ensureNumberOfAudioTracks (te::getAudioTracks (edit()).size() + 1);
    te::getAudioTracks (edit()).getLast()->setName ("return:verb");
    EXPECT_EQ (joinedReads (dawcore::channelreads::sendTargets (*session, "return:B")), "verb");
    // The new return is third among the returns, so its label is C while its target remains
    // "verb". From return:B it is the only one left, and it is still C, not A: the letter counts
    // from the first return, not from the first one offered.
    EXPECT_EQ (joinedReads (dawcore::channelreads::sendLabels (*session, "return:B")), "C");
    EXPECT_EQ (joinedReads (dawcore::channelreads::sendLabels (*session, "Kick")), "A,B,C");

    EXPECT_NEAR (dawcore::channelreads::sendLevelDb (*session, "Kick", "A", -60.0f), -12.0f, 0.05f);
    // The last argument is handed back unchanged when there is no level to read, so these three
    // compare exactly. Kick has a send but not to B, Snare has no send at all, and Z is not a
    // return.
    EXPECT_EQ (dawcore::channelreads::sendLevelDb (*session, "Kick", "B", -60.0f), -60.0f);
    EXPECT_EQ (dawcore::channelreads::sendLevelDb (*session, "Snare", "A", -60.0f), -60.0f);
    EXPECT_EQ (dawcore::channelreads::sendLevelDb (*session, "Kick", "Z", -60.0f), -60.0f) << "no such return";
}

TEST_F (CoreChannelReads, SoloWithoutCommandClearsOtherSolosAndWithItAdds)
{
    // Bass is soloed on the track itself, outside the selection, so that the exclusive solo below
    // has something to clear.
    trackNamed ("Bass")->setSolo (true);
    session->selection().selected = { "Kick", "Snare" };

    // The first flag is the wanted state and the second stands for the Command key. Kick is part
    // of the selection, so Snare is soloed with it.
    dawcore::channelflags::solo (*session, "Kick", true, false);
    EXPECT_TRUE (soloed ("Kick"));
    EXPECT_TRUE (soloed ("Snare"));
    EXPECT_FALSE (soloed ("Bass")) << "an exclusive solo clears the others";

    // The selection is narrowed to Bass, so the next two calls act on that track alone.
    session->selection().selected = { "Bass" };
    dawcore::channelflags::solo (*session, "Bass", true, true);
    EXPECT_TRUE (soloed ("Kick") && soloed ("Snare") && soloed ("Bass")) << "Command adds to the soloed set";

    // Command is not held here either, yet the others keep their solos: the exclusive clearing
    // belongs to switching on only.
    dawcore::channelflags::solo (*session, "Bass", false, false);
    EXPECT_FALSE (soloed ("Bass"));
    EXPECT_TRUE (soloed ("Kick") && soloed ("Snare")) << "un-soloing clears nothing else";
}

TEST_F (CoreChannelReads, AMuteActsOnTheSelectionAndTellsTheBrainOfEachTrack)
{
    struct Case { const char* what; juce::StringArray selected; const char* key; const char* mutedAfter; };

    // A key inside the selection acts on the selected tracks, and a key outside it acts on itself
    // alone, so Bass is muted while Kick and Snare stay as they were. The master case must not
    // spill onto the selected tracks. In the last case the VCA and the master are selected too,
    // but Kick is the only track muted and told of.
    const Case cases[] = {
        { "a selected track", { "Kick", "Snare", "Bass" }, "Kick", "Kick,Snare,Bass" },
        { "the unselected master", { "Kick", "Snare", "Bass" }, "master", "" },
        { "an unselected track", { "Kick", "Snare" }, "Bass", "Bass" },
        { "a selection with a VCA and the master", { "Kick", "vca:Lead", "master" }, "Kick", "Kick" },
    };

    for (const auto& c : cases)
    {
        for (auto* t : te::getAudioTracks (edit()))
            t->setMute (false);

        session->selection().selected = c.selected;
        // Emptied for each case, because the list is compared whole further down and would
        // otherwise still hold the previous case's co-edits.
        host.coedits.clear();
        // The host's counter runs on across the cases, so only its growth is checked. One gesture
        // counts as one mix change however many tracks it touches: three muted tracks add 1, and
        // so does the master case that mutes none of them.
        const int mixChanges = host.mixChanges;
        dawcore::channelflags::set (*session, c.key, true, true);

        juce::StringArray muted, told;
        // The names stand in the order in which the co-edits are expected, since the two lists are
        // compared item by item.
        for (const auto* n : { "Kick", "Snare", "Bass", "bus:Drums", "return:A" })
            if (trackNamed (n)->isMuted (false))
            {
                muted.add (n);
                // The expected text is built with muteCoedit, so this test is about which tracks
                // are told of, not about how the message is spelled.
                told.add (dawcore::coedits::muteCoedit (*session, n, true));
            }

        EXPECT_EQ (joinedReads (muted), c.mutedAfter) << c.what;
        EXPECT_EQ (host.coedits, told) << c.what;
        EXPECT_EQ (host.mixChanges, mixChanges + 1) << c.what;
    }
}
