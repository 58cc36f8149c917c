// The parts of the edit snapshot a session holds beside its edit: the chat sessions' listing,
// a build's stamp, and the mix sum, the deck's waiting launch and the project's key that a
// session on its own reports as the window does.
#include "daw/agent/ChatSessions.h"
#include "daw/content/SamplePacks.h"
#include "daw/core/SnapshotParts.h"
#include "daw/snapshot/ClipQueries.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/PitchSequence.h"

namespace core_snapshot_parts_tests
{
    namespace te = tracktion::engine;

    // Adds nothing to the shared session fixture; it only gives the tests below their own suite
    // name. Each of them works on the session and edit that the base class sets up.
    class CoreSnapshotParts : public qtest::SessionTest {};
}

using namespace core_snapshot_parts_tests;

// GoogleTest does not allow TEST and TEST_F under one suite name, so this test, which needs no
// session, has a suite of its own.
TEST (CoreSnapshotPartsListing, ChatSessionListingKeepsTwelveAndItsTotal)
{
    const auto now = juce::Time::currentTimeMillis();

    // Twelve entries just fill the list and thirteen pass it by one, so the total is expected only
    // when an entry was left out.
    for (int n : { 12, 13 })
    {
        juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0> metas;
        // Entry i is i minutes and 59 seconds old: i = 3 gives 239000 ms, which is 3 when cut to
        // whole minutes but would be 4 if rounded. One second is left before the next minute, so
        // the listing has to be made right after this.
        for (int i = 0; i < n; ++i)
            metas.add ({ "s" + juce::String (i), "Talk " + juce::String (i), now - i * 60000 - 59000, i, 0.0,
                          i == 0 ? "e1" : "", i == 0 ? "Song" : "" });

        const auto listing = dawcore::snapshotparts::chatSessions (metas, "s3");
        EXPECT_EQ (listing["list"].size(), 12);
        EXPECT_EQ (listing.hasProperty ("total"), n == 13);
        if (n == 13)
            EXPECT_EQ (listing["total"], juce::var (13));
        // The first: 59 s old -> 0 whole minutes, with its edit; the fourth: 3 min 59 s -> 3.
        EXPECT_EQ (juce::JSON::toString (listing["list"][0], true),
                   R"({"id": "s0", "title": "Talk 0", "turns": 0, "age_min": 0, "edit": "Song"})");
        EXPECT_EQ (listing["list"][3]["age_min"], juce::var (3));
        EXPECT_FALSE (listing["list"][3].hasProperty ("edit"));
        EXPECT_EQ (listing["active_id"].toString(), "s3");
    }
}

TEST_F (CoreSnapshotParts, AStampTakesTheNextSeqAndNamesTheEngineersUndosOnlyWhenThereAreAny)
{
    // The counter belongs to the caller and is passed by reference: 41 becomes 42 in the first
    // stamp and 43 in the second.
    int seq = 41;
    auto first = session->snapshot();
    dawcore::snapshotparts::stamp (*session, first, seq);
    EXPECT_EQ (seq, 42);
    EXPECT_EQ (first["seq"], juce::var (42));
    EXPECT_TRUE (first.hasProperty ("undo_steps"));
    EXPECT_FALSE (first.hasProperty ("engineer_undos"));

    // One entry is enough to make the property appear, and it is written out as an array holding
    // the same object.
    session->turns().engineerUndos.add (juce::JSON::parse (R"({"gesture": "undo the run"})"));
    auto second = session->snapshot();
    dawcore::snapshotparts::stamp (*session, second, seq);
    EXPECT_EQ (second["seq"], juce::var (43));
    EXPECT_EQ (juce::JSON::toString (second["engineer_undos"], true), R"([{"gesture": "undo the run"}])");

    // Not an object: nothing is stamped and the counter stands.
    juce::var none;
    dawcore::snapshotparts::stamp (*session, none, seq);
    EXPECT_EQ (seq, 43);
    session->turns().engineerUndos.clear();
}

TEST_F (CoreSnapshotParts, TheSessionsSnapshotShowsTheMixSumAndAWaitingLaunch)
{
    auto snapshot = session->snapshot();
    ASSERT_TRUE (snapshot["master"].isObject());
    ASSERT_TRUE (snapshot["transport"].isObject());
    EXPECT_FALSE (snapshot["master"].hasProperty ("tracks_sum_db")) << "no reading yet";
    EXPECT_FALSE (snapshot["transport"].hasProperty ("arrangement_plays_until_launch"));

    // A reference to the session's own reading, so the later changes to it show in the next
    // snapshot built; one already taken has to be fetched again.
    auto& sum = session->mixSum();
    sum.valid = true;
    sum.db = -3.26;
    sum.loss = false;
    snapshot = session->snapshot();
    // The reading of -3.26 is shown to one decimal. The tolerance is far smaller than the 0.04
    // between the two, so an unrounded value would fail.
    EXPECT_NEAR ((double) snapshot["master"]["tracks_sum_db"], -3.3, 1e-9);
    EXPECT_FALSE (snapshot["master"].hasProperty ("tracks_cancel"));

    sum.loss = true;
    session->deck().pending = true;
    snapshot = session->snapshot();
    EXPECT_EQ (snapshot["master"]["tracks_cancel"], juce::var (true));
    EXPECT_EQ (snapshot["transport"]["arrangement_plays_until_launch"], juce::var (true));

    // The reading still holds its level and its loss flag here; clearing the valid flag alone must
    // take the level out of the snapshot.
    sum.valid = false;
    session->deck().pending = false;
    snapshot = session->snapshot();
    EXPECT_FALSE (snapshot["master"].hasProperty ("tracks_sum_db"));
    EXPECT_FALSE (snapshot["transport"].hasProperty ("arrangement_plays_until_launch"));
}

TEST_F (CoreSnapshotParts, TheKeyShowsTheSetKeyOrTheDetectedOne)
{
    auto& pitches = edit().pitchSequence;
    if (pitches.getNumPitches() == 0)
        pitches.insertPitch (te::BeatPosition::fromBeats (0.0), 0, te::Scale::major);
    // Exactly one entry matters: the cases below rewrite entry 0, and plain C major counts as no
    // key only while it stands alone.
    ASSERT_EQ (pitches.getNumPitches(), 1);

    // The pitch counts semitones up from C, so 2 is D and 9 is A. The expected text is the whole
    // key object, so a property too many or in another order fails as well.
    struct Case { int pitch; te::Scale::ScaleType scale; const char* detected; const char* expected; };
    const Case cases[] = {
        { 0, te::Scale::major, "", R"({"shown": "-", "source": "none"})" },      // plain C major reads as none
        { 9, te::Scale::minor, "", R"({"shown": "A min", "source": "set"})" },
        { 9, te::Scale::minor, "A min", R"({"shown": "A min", "source": "set"})" },   // not repeated
        { 9, te::Scale::minor, "E min", R"({"shown": "A min", "source": "set", "detected": "E min"})" },
        { 0, te::Scale::major, "F# maj", R"({"shown": "F# maj", "source": "detected"})" },
        { 2, te::Scale::melodicMinor, "", R"({"shown": "D mel", "source": "set"})" },
        { 0, te::Scale::dorian, "", R"({"shown": "C dor", "source": "set"})" },
    };

    // Each case overwrites the pitch, the scale and the detected text, so nothing carries over
    // from the case before.
    for (auto& c : cases)
    {
        pitches.getPitch (0)->setPitch (c.pitch);
        pitches.getPitch (0)->setScaleID (c.scale);
        session->mixResults().readoutKeyText = c.detected;
        EXPECT_EQ (juce::JSON::toString (session->snapshot()["key"], true), c.expected) << c.pitch << c.detected;
    }

    // A second entry makes even C major a key that is set.
    pitches.getPitch (0)->setPitch (0);
    pitches.getPitch (0)->setScaleID (te::Scale::major);
    // The last case left the detected text empty, so the C major shown after this can only come
    // from the entries in the edit.
    pitches.insertPitch (te::BeatPosition::fromBeats (8.0), 7, te::Scale::major);
    EXPECT_EQ (dawcore::snapshotparts::projectKeyText (edit()), "C maj");
    EXPECT_EQ (session->snapshot()["key"]["shown"].toString(), "C maj");
}

TEST_F (CoreSnapshotParts, AClipsAddressIsItsTrackAndItsIndexThere)
{
    auto& edit = this->edit();
    edit.ensureNumberOfAudioTracks (2);
    auto tracks = te::getAudioTracks (edit);
    tracks[1]->setName ("Keys");
    auto range = [] (double a, double b) { return te::TimeRange (te::TimePosition::fromSeconds (a), te::TimePosition::fromSeconds (b)); };
    tracks[1]->insertMIDIClip ("one", range (0, 1));
    auto second = tracks[1]->insertMIDIClip ("two", range (2, 3));

    // Start values no lookup would give, so that a failed lookup that wrote to the name would be
    // noticed.
    juce::String name = "unchanged";
    int index = -7;
    EXPECT_FALSE (dawsession::clipAddress (edit, nullptr, name, index));
    EXPECT_EQ (name, "unchanged");
    ASSERT_TRUE (dawsession::clipAddress (edit, second.get(), name, index));
    EXPECT_EQ (name, "Keys");
    // The index counts from zero within the track, so the second clip is 1.
    EXPECT_EQ (index, 1);
}

TEST_F (CoreSnapshotParts, TheSessionsSnapshotListsTheSamplePacksAsTheWindowsDoes)
{
    // Created in reverse order, so the snapshot's A before B shows that the list is not simply in
    // order of creation.
    for (const auto* name : { "Kit B", "Kit A" })
        ASSERT_EQ (samplepacks::create (name, "made by the test"), "");

    // The pack commands read the listing afresh; the snapshot names what they listed.
    const auto listed = ok ("pack.list");
    ASSERT_EQ ((int) listed["total"], 2) << juce::JSON::toString (listed);

    const auto packs = session->snapshot()["sample_packs"];
    EXPECT_EQ (juce::JSON::toString (packs["list"], true), R"(["Kit A", "Kit B"])");
    EXPECT_FALSE (packs.hasProperty ("total"));
}
