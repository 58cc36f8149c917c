// The session's track and channel lookup by id and name, on an edit made without a window:
// plain tracks, buses, returns, tracks in folders and groups, the null sink, repeated and
// renamed names, and the index one rebuild holds.
#include "daw/app/StoredIds.h"
#include "daw/core/SessionHost.h"
#include "daw/core/TrackIndex.h"
#include "daw/snapshot/ArrangeRows.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/TrackOutput.h"
#include "tests/support/EditFixture.h"

#include <optional>

namespace core_track_index_tests
{
namespace te = tracktion::engine;

/** An edit with every kind of track a lookup meets, in this edit order: two plain tracks
    (one of them MIDI), a bus and the two tracks routed into it, two returns, the null sink,
    a track named "Dup", a folder holding a track and a second "Dup", a folder and then an
    audio track both named "Shadow", and a track renamed from "Old". */
class CoreTrackIndex : public qtest::EditTest
{
public:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        drums = &track (0);
        drums->setName ("Drums");
        keys = &track (1);
        keys->setName ("Keys");
        keys->state.setProperty (storedids::trackKind, "midi", nullptr);

        bus = add ("bus:Band");
        gtr = add ("Gtr");
        bass = add ("Bass");
        gtr->getOutput().setOutputToTrack (bus);
        bass->getOutput().setOutputToTrack (bus);
        verb = add ("return:Verb");
        echo = add ("return:Echo");
        sink = add ("sink:null");
        dupTop = add ("Dup");

        auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
        folder->setName ("Folder");
        inner = edit->insertNewAudioTrack (te::TrackInsertPoint (folder.get(), nullptr), nullptr).get();
        inner->setName ("Inner");
        dupInner = edit->insertNewAudioTrack (te::TrackInsertPoint (folder.get(), inner), nullptr).get();
        dupInner->setName ("Dup");

        auto shadowFolder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
        shadowFolder->setName ("Shadow");
        shadow = add ("Shadow");
        renamed = add ("Old");
        renamed->setName ("Renamed");
    }

    te::AudioTrack* add (const juce::String& name)
    {
        auto* t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr).get();
        t->setName (name);
        return t;
    }

    dawcore::TrackIndex index { [this] { return edit.get(); } };
    te::AudioTrack *drums = nullptr, *keys = nullptr, *bus = nullptr, *gtr = nullptr, *bass = nullptr, *verb = nullptr,
                   *echo = nullptr, *sink = nullptr, *dupTop = nullptr, *inner = nullptr, *dupInner = nullptr,
                   *shadow = nullptr, *renamed = nullptr;
};

/** What each lookup answers for an id. */
struct Row
{
    const char* id;
    te::AudioTrack* CoreTrackIndex::* byId;
    te::AudioTrack* CoreTrackIndex::* asChannel;
    te::AudioTrack* CoreTrackIndex::* byExactName;
    te::AudioTrack* CoreTrackIndex::* toColour;
};

using F = CoreTrackIndex;
constexpr te::AudioTrack* CoreTrackIndex::* none = nullptr;

const Row rows[] = {
    // Plain tracks, audio and MIDI, by their exact names (letter case counts).
    { "Drums", &F::drums, &F::drums, &F::drums, &F::drums },
    { "Keys", &F::keys, &F::keys, &F::keys, &F::keys },
    { "drums", none, none, none, none },
    // A bus is a channel, addressed in full; its bare name names nothing.
    { "bus:Band", none, &F::bus, &F::bus, none },
    { "Band", none, none, none, none },
    // The tracks of a group, folded or not, are plain tracks.
    { "Gtr", &F::gtr, &F::gtr, &F::gtr, &F::gtr },
    { "Bass", &F::bass, &F::bass, &F::bass, &F::bass },
    // Returns are channels too.
    { "return:Verb", none, &F::verb, &F::verb, none },
    { "return:Echo", none, &F::echo, &F::echo, none },
    { "Verb", none, none, none, none },
    // The null sink is found by no lookup.
    { "sink:null", none, none, none, none },
    // A track inside a folder.
    { "Inner", &F::inner, &F::inner, &F::inner, &F::inner },
    // Repeated names: the first in edit order; a folder is no audio track.
    { "Dup", &F::dupTop, &F::dupTop, &F::dupTop, &F::dupTop },
    { "Shadow", &F::shadow, &F::shadow, &F::shadow, &F::shadow },
    { "Folder", none, none, none, none },
    // A renamed track answers to its new name only.
    { "Renamed", &F::renamed, &F::renamed, &F::renamed, &F::renamed },
    { "Old", none, none, none, none },
    // Ids that name nothing; the master is no track.
    { "Nope", none, none, none, none },
    { "", none, none, none, none },
    { "bus:Nope", none, none, none, none },
    { "return:", none, none, none, none },
    { "master", none, none, none, none },
};

te::AudioTrack* expected (CoreTrackIndex& fixture, te::AudioTrack* CoreTrackIndex::* member)
{
    return member != nullptr ? fixture.*member : nullptr;
}

/** The track's name and its place among the edit's audio tracks, or "none". */
juce::String nameOf (const te::AudioTrack* track)
{
    if (track == nullptr)
        return "none";

    return track->getName() + " #" + juce::String (te::getAudioTracks (track->edit).indexOf (const_cast<te::AudioTrack*> (track)));
}

TEST_F (CoreTrackIndex, EachLookupFindsWhatItsRulesSayWithAndWithoutTheRebuildIndex)
{
    for (const bool indexed : { false, true })
    {
        std::optional<dawcore::TrackIndex::Scope> scope;

        if (indexed)
            scope.emplace (index);

        ASSERT_EQ (index.isIndexed(), indexed);

        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (indexed ? "indexed: " : "scanned: ") + "\"" + row.id + "\"");
            EXPECT_EQ (nameOf (index.trackById (row.id)), nameOf (expected (*this, row.byId)));
            EXPECT_EQ (nameOf (index.channelById (row.id)), nameOf (expected (*this, row.asChannel)));
            EXPECT_EQ (nameOf (index.trackByExactName (row.id)), nameOf (expected (*this, row.byExactName)));
            EXPECT_EQ (nameOf (index.colourableTrackByName (row.id)), nameOf (expected (*this, row.toColour)));
        }

        EXPECT_EQ (index.returnIds(), juce::StringArray ({ "Verb", "Echo" }));
    }
}

TEST_F (CoreTrackIndex, EveryArrangementRowResolvesToItsTrackAndFoldedMembersStayFound)
{
    // The rows the views are built from: each track a row shows is the one its id names,
    // except a repeated name, which answers the first of that name.
    const auto open = dawsession::arrangeRows (*edit, {});
    ASSERT_GE (open.size(), 9);

    for (const auto& row : open)
    {
        const auto id = row.track->getName();
        SCOPED_TRACE (id);
        auto* first = id == "Dup" ? dupTop : row.track;
        EXPECT_EQ (index.channelById (id), first);
        EXPECT_EQ (index.trackById (id), row.isBusHeader ? nullptr : first);
    }

    // Folding the group takes its members off the rows, never out of the edit's lookup.
    const auto folded = dawsession::arrangeRows (*edit, { "Band" });

    for (const auto& row : folded)
        EXPECT_TRUE (row.track != gtr && row.track != bass) << row.track->getName();

    EXPECT_EQ (index.trackById ("Gtr"), gtr);
    EXPECT_EQ (index.trackById ("Bass"), bass);

    // The edit's tracks that no row shows (returns and the sink) are still channels or
    // nothing, as the rules say.
    EXPECT_EQ (index.channelById ("return:Verb"), verb);
    EXPECT_EQ (index.channelById ("sink:null"), nullptr);
}

TEST_F (CoreTrackIndex, TheIndexLivesWithTheScopeThatMadeItAndLookupsFollowTheEditAfterwards)
{
    {
        const dawcore::TrackIndex::Scope outer (index);
        EXPECT_TRUE (index.isIndexed());

        {
            // A scope inside another uses the index it found and leaves it standing.
            const dawcore::TrackIndex::Scope nested (index);
            EXPECT_EQ (index.trackById ("Drums"), drums);
        }

        EXPECT_TRUE (index.isIndexed());
        EXPECT_EQ (index.returnIds(), juce::StringArray ({ "Verb", "Echo" }));
    }

    EXPECT_FALSE (index.isIndexed());

    // Without a scope every lookup reads the edit as it stands now.
    drums->setName ("Beat");
    verb->setName ("return:Hall");
    add ("return:Plate");

    EXPECT_EQ (index.trackById ("Drums"), nullptr);
    EXPECT_EQ (index.trackById ("Beat"), drums);
    EXPECT_EQ (index.channelById ("return:Hall"), verb);
    EXPECT_EQ (index.returnIds(), juce::StringArray ({ "Hall", "Echo", "Plate" }));

    // A new scope indexes the renamed tracks.
    const dawcore::TrackIndex::Scope again (index);
    EXPECT_EQ (index.trackByExactName ("Beat"), drums);
    EXPECT_EQ (index.trackByExactName ("Drums"), nullptr);
    EXPECT_EQ (index.returnIds(), juce::StringArray ({ "Hall", "Echo", "Plate" }));
}

TEST_F (CoreTrackIndex, WithoutAnEditNothingIsFoundAndNothingIsIndexed)
{
    for (auto source : { dawcore::TrackIndex::EditSource(), dawcore::TrackIndex::EditSource ([] { return (te::Edit*) nullptr; }) })
    {
        dawcore::TrackIndex empty (source);
        const dawcore::TrackIndex::Scope scope (empty);

        EXPECT_FALSE (empty.isIndexed());
        EXPECT_EQ (empty.edit(), nullptr);

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.id);
            EXPECT_EQ (empty.trackById (row.id), nullptr);
            EXPECT_EQ (empty.channelById (row.id), nullptr);
            EXPECT_EQ (empty.trackByExactName (row.id), nullptr);
            EXPECT_EQ (empty.colourableTrackByName (row.id), nullptr);
        }

        EXPECT_TRUE (empty.returnIds().isEmpty());
    }
}
}
