// The session's track core with no window: channel lookups by exact name, the group a track
// plays into as the edit holds it, and the names an empty track may not take.
#include "daw/core/Session.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawRoutingRead.h"

#include "engine/model/TrackOutput.h"

#include "tests/support/CoreClipFixture.h"

namespace core_track_core_detail
{
    namespace te = tracktion::engine;

    /** Two audio tracks, "Audio 1" and "Audio 2". */
    class CoreTrackCore : public qtest::ClipSessionTest
    {
    protected:
        te::AudioTrack& addNamed (const juce::String& name)
        {
            auto* track = dawsession::addBlankAudioTrack (edit(), name, nullptr);
            EXPECT_NE (track, nullptr);
            return *track;
        }
    };
}

using namespace core_track_core_detail;

//==============================================================================
TEST_F (CoreTrackCore, ChannelByIdFindsRoutingLanesByExactName)
{
    auto& bus = addNamed ("bus:1");
    auto& tracks = session->tracks();
    EXPECT_EQ (tracks.trackById ("bus:1"), nullptr);
    EXPECT_EQ (tracks.channelById ("bus:1"), &bus);
    EXPECT_EQ (tracks.channelById ("Audio 1"), &track (0));
    EXPECT_EQ (tracks.channelById ("bus:2"), nullptr);
    EXPECT_EQ (tracks.channelById ("audio 1"), nullptr);
}

TEST_F (CoreTrackCore, ReservedNamesAddNothingAndDeckChannelsTakeTheirOwnStep)
{
    const int before = te::getAudioTracks (edit()).size();
    EXPECT_EQ (session->addBlankTrack ("return:1", false), juce::String());
    EXPECT_TRUE (host.saw ("\"return:1\" is a reserved name (bus: / return: are the routing lanes)")) << host.statusText();
    EXPECT_EQ (te::getAudioTracks (edit()).size(), before);

    EXPECT_EQ (session->addBlankTrack ("Pads", true), "Pads");
    EXPECT_EQ (host.lines[host.lines.size() - 1], "added \"Pads\" to the Rizu Vuva");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "add Rizu Vuva channel");
}

TEST_F (CoreTrackCore, BusOfTrackReadsTheEdit)
{
    auto& kick = addNamed ("Kick");
    EXPECT_EQ (dawsession::busOfTrack (edit(), "Kick"), "") << "no bus";

    addNamed ("bus:Empty");
    auto& drums = addNamed ("bus:Drums");
    auto& vox = addNamed ("Vox");
    kick.getOutput().setOutputToTrack (&drums);
    addNamed ("Snare").getOutput().setOutputToTrack (&drums);
    vox.getOutput().setOutputToTrack (&kick);        // into a track that is no bus

    const struct { const char* stem; const char* bus; } cases[] = {
        { "Kick", "Drums" }, { "Snare", "Drums" }, { "kick", "" }, { "Vox", "" }, { "", "" }, { "bus:Empty", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::busOfTrack (edit(), c.stem), juce::String (c.bus)) << c.stem;
}
