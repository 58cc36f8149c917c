// The observation cards the Engineer offers while its chat is empty, read on a headless
// session: the brain's own observations first, then what the brain's readout, as the session
// takes it, says of headroom, true peak and tilt, and a nearly mono mix of more than one
// track; three cards at most.
#include "daw/core/brain/MixResultState.h"
#include "daw/core/brain/Observations.h"
#include "daw/core/brain/Readout.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LiveMeterFeed.h"
#include "tests/support/ObservationCards.h"

#include <cmath>
#include <limits>
#include <map>

namespace core_observations_detail
{
    using namespace qtest::observationcards;

    // The cards are computed from the session's mixResults, which a test fills either through the
    // brain's JSON (takeReadout) or field by field (readout). Track names, width, the chain lookup
    // and the live flag are handed in with each call.
    class CoreObservations : public qtest::SessionTest
    {
    protected:
        /** The session takes the readout (JSON) as the brain sends it, knowing nothing before. */
        void takeReadout (const char* json)
        {
            // Only the flags are cleared, since a readout may name just one of the three values.
            // Without this, the -18 LUFS of one table row would still count as known in a later
            // row that sends only a true peak.
            auto& r = session->mixResults();
            r.readoutLufsKnown = r.readoutPeakKnown = r.readoutTiltKnown = false;
            dawcore::readout::apply (*session, juce::JSON::parse (json));
        }

        // There is no chain lookup and the master is not live, so no low-mid card can come from
        // here. The default width of -1 makes no mono card either, which leaves the brain's cards
        // and the readout's.
        std::vector<dawagent::Observation> cards (const std::vector<dawagent::Observation>& brain,
                                                  const juce::StringArray& tracks = {}, float width = -1.0f)
        {
            return dawcore::observations::cards (brain, session->mixResults(), tracks, nullptr, false, width);
        }

        /** A readout of the master as the session holds it: loudness, true peak and tilt
            (unknown when not finite). */
        void readout (float lufs, float peak, double tilt)
        {
            // All three values and flags are written on each call, so nothing of an earlier call
            // remains.
            auto& r = session->mixResults();
            r.readoutLufsKnown = std::isfinite (lufs);
            r.readoutLufsI = lufs;
            r.readoutPeakKnown = std::isfinite (peak);
            r.readoutTruePeakDbtp = peak;
            r.readoutTiltKnown = std::isfinite (tilt);
            r.readoutTiltDbPerOct = tilt;
        }

        // The pointers are not owned: they belong to the edit's tracks and hold only while those
        // exist.
        std::map<juce::String, tracktion::engine::DeviceChainPlugin*> chains;

        /** The cards with the chains of the tracks this test made. */
        std::vector<dawagent::Observation> liveCards (const std::vector<dawagent::Observation>& brain,
                                                      const juce::StringArray& tracks, bool live, float width)
        {
            // An unknown name yields null. The lookup uses find because operator[] would add an
            // empty entry for each name asked.
            return dawcore::observations::cards (brain, session->mixResults(), tracks, [this] (const juce::String& name)
            {
                const auto found = chains.find (name);
                return found != chains.end() ? found->second : nullptr;
            }, live, width);
        }

        /** The track's chain meters as sounding, with about that level in its 60-150 Hz band:
            a 100 Hz sine, whose band sum reads 7.78 dB above its peak level. */
        void lowMidAt (const juce::String& name, float db)
        {
            // For a name that was never registered, operator[] gives null and the assertion leaves
            // this helper only; the calling test runs on with the failure recorded.
            auto* chain = chains[name];
            ASSERT_NE (chain, nullptr);

            // The feed is taken off its drain first, so that the drain does not handle it while
            // the test writes the meters itself.
            if (chain->feed.drain != nullptr)
                chain->feed.drain->remove (&chain->feed);

            chain->feed.meters.prepare (48000.0, 2);
            juce::int64 fed = 0;
            // The wanted band level is turned into a sine amplitude. For -20 dB that is 10 ^ ((-20
            // - 7.78) / 20), about 0.041; for -12 dB about 0.103.
            qtest::meters::feed (chain->feed.meters, qtest::audio::sine (100.0, std::pow (10.0f, (db - 7.78f) / 20.0f), 0.3, 48000.0), fed);
            chain->meterSnapshotMs = 0;
            const auto rows = chain->readBandHistory (0, 1);
            ASSERT_EQ (rows.size(), 1u);
            // This checks the 7.78 dB offset itself, so a change in the band filters shows up here
            // and not as a puzzling missing card.
            EXPECT_NEAR (rows.back().bands[1], db, 0.2);
        }
    };
}

using namespace core_observations_detail;

TEST_F (CoreObservations, TheBrainsObservationsAreCardsWithADash)
{
    // The second entry has no text. It is kept, with the dash alone as its text, and a reply that
    // is not an array gives an empty list.
    const auto cards = dawcore::observations::fromBrain (juce::JSON::parse (
        R"([{"text": "the vocal is buried", "verb": "lift", "brief": "bring the vocal up"}, {"verb": "x"}])"));
    ASSERT_EQ (cards.size(), 2u);
    EXPECT_EQ (cards[0].text, "the vocal is buried" + dash);
    EXPECT_EQ (cards[0].verb, "lift");
    EXPECT_EQ (cards[0].brief, "bring the vocal up");
    EXPECT_EQ (cards[1].text, dash);
    EXPECT_TRUE (dawcore::observations::fromBrain (juce::var ("none")).empty());
}

TEST_F (CoreObservations, TheReadoutTheSessionTookMakesItsCardsAfterTheBrainsAndThreeAtMost)
{
    // A null headline means that the reading makes no card. Headroom is counted up to -11 LUFS:
    // -18 leaves 7 dB, while the 2 dB left at -13 are too few to mention.
    const std::pair<const char*, const char*> readouts[] = {
        { R"({"lufs_i": -18.0})", "About 7 dB of headroom against a streaming target" },
        { R"({"lufs_i": -13.0})", nullptr },
        { R"({"true_peak_dbtp": -0.1})", "True peak is touching the ceiling" },
        { R"({"spectral_tilt_db_per_oct": -8.0})", "The top end reads dark for a modern master" },
        { R"({"spectral_tilt_db_per_oct": -0.4})", "The balance tilts bright" },
        { R"({"spectral_tilt_db_per_oct": -3.0})", nullptr },
    };

    for (const auto& [json, headline] : readouts)
    {
        takeReadout (json);
        EXPECT_EQ (headlines (cards ({})), headline != nullptr ? juce::StringArray (headline + dash) : juce::StringArray()) << json;
    }

    // These readings would make three cards, and the brain's makes four. The order is brain,
    // headroom, true peak, tilt, so the tilt card is the one dropped.
    takeReadout (R"({"lufs_i": -14.0, "true_peak_dbtp": -0.1, "spectral_tilt_db_per_oct": -9.0})");
    const auto taken = cards (dawcore::observations::fromBrain (juce::JSON::parse (R"([{"text": "buried", "verb": "lift"}])")));
    ASSERT_EQ (taken.size(), 3u) << "the dark top end finds no room";
    EXPECT_EQ (taken[0].verb, "lift");
    EXPECT_EQ (taken[1].verb, "raise it");
    EXPECT_EQ (taken[2].verb, "tame it");
}

TEST_F (CoreObservations, ANearlyMonoMixNeedsAWidthBelowTheLimitAndMoreThanOneTrack)
{
    const auto mono = "The mix is nearly mono" + dash;
    const juce::StringArray two ("Bass", "Kick"), one ("Bass");
    // The limit of 0.05 itself still counts as nearly mono. A width of 0 is a real reading and
    // makes the card, while -1 makes none.
    const struct { float width; bool twoTracks; bool card; } cases[] = {
        { 0.05f, true, true }, { 0.0f, true, true }, { 0.06f, true, false }, { -1.0f, true, false }, { 0.01f, false, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (headlines (cards ({}, c.twoTracks ? two : one, c.width)).contains (mono), c.card) << c.width;
}

TEST_F (CoreObservations, TheReadoutsCardsFollowItsLimitsAndCarryTheirVerbsAndBriefs)
{
    // NaN stands for a value the brain has not sent, because readout marks what is not finite as
    // unknown.
    const float none = std::numeric_limits<float>::quiet_NaN();
    const double noTilt = std::numeric_limits<double>::quiet_NaN();

    struct Case { float lufs, peak; double tilt; const char* expected; };
    // The rows sit on both sides of each limit. Headroom is -11 minus the loudness, rounded: -13.5
    // leaves 2.5, shown as 3, and -13 leaves 2, which makes no card. Very low loudness such as -60
    // makes none either, though -30 does. Tilts of exactly -7.5 and -0.5 stay silent.
    const Case cases[] = {
        { -14.0f, none, noTilt, "About 3 dB of headroom against a streaming target" },
        { -13.5f, none, noTilt, "About 3 dB of headroom against a streaming target" },     // 2.5 rounds away from zero
        { -30.0f, none, noTilt, "About 19 dB of headroom against a streaming target" },
        { -13.0f, none, noTilt, "" },
        { -10.0f, none, noTilt, "" },
        { -60.0f, none, noTilt, "" },
        { -80.0f, none, noTilt, "" },
        { none, -0.1f, noTilt, "True peak is touching the ceiling" },
        { none, -0.2f, noTilt, "" },
        { none, none, -8.0, "The top end reads dark for a modern master" },
        { none, none, -7.5, "" },
        { none, none, -0.4, "The balance tilts bright" },
        { none, none, -0.5, "" },
    };

    for (const auto& c : cases)
    {
        readout (c.lufs, c.peak, c.tilt);
        const auto expected = juce::String (c.expected).isEmpty() ? juce::StringArray() : juce::StringArray (juce::String (c.expected) + dash);
        EXPECT_EQ (headlines (cards ({})), expected) << c.lufs << " LUFS, " << c.peak << " dBTP, tilt " << c.tilt;
    }

    // The cards carry their verbs and briefs, the brain's first.
    readout (-14.0f, -0.1f, noTilt);
    // The text is given with its dash already on it, as fromBrain would deliver it; cards passes
    // the brain's entries through in front.
    const auto taken = cards ({ { "the vocal is buried" + dash, "lift", "bring the vocal up" } });
    ASSERT_EQ (taken.size(), 3u);
    EXPECT_EQ (taken[0].verb, "lift");
    EXPECT_EQ (taken[1].verb, "raise it");
    EXPECT_EQ (taken[1].brief, "Bring the master up toward -11 LUFS integrated, keeping the true peak at or below -1.0 dBTP.");
    EXPECT_EQ (taken[2].verb, "tame it");

    // Three of the brain's leave no room for the readout's.
    readout (-14.0f, -0.1f, -9.0);
    // The other sources are ready as well: all three readings are past their limits, and a width
    // of 0.01 with two tracks would make the mono card. Only the limit of three keeps them out.
    const std::vector<dawagent::Observation> three { { "a" + dash, "x", "y" }, { "b" + dash, "x", "y" }, { "c" + dash, "x", "y" } };
    EXPECT_EQ (headlines (liveCards (three, juce::StringArray ("Audio 1", "Audio 2"), true, 0.01f)),
               juce::StringArray ("a" + dash, "b" + dash, "c" + dash));
}

TEST_F (CoreObservations, LowMidsStackingNeedALiveMasterAndTwoLoudBands)
{
    for (auto* name : { "Bass", "Kick" })
    {
        // The pointer is reset for each track, so the assertion tests what this call handed back
        // and not the chain of the track before.
        tracktion::engine::DeviceChainPlugin* chain = nullptr;
        dawsession::addBlankAudioTrack (edit(), name, &chain);
        ASSERT_NE (chain, nullptr) << name;
        chains[name] = chain;
    }

    // Both levels count as loud, though they are 8 dB apart. The -25 dB given to Kick further down
    // does not, so the limit lies between -25 and -20 dB.
    lowMidAt ("Bass", -20.0f);
    lowMidAt ("Kick", -12.0f);

    const juce::StringArray both ("Bass", "Kick");
    const auto stacking = "Bass and Kick are stacking up between 60 and 150 Hz" + dash;
    const auto mono = "The mix is nearly mono" + dash;

    // A width of 0.5 keeps the mono card away and no readout was taken, so the whole list can be
    // compared and not just searched.
    EXPECT_EQ (headlines (liveCards ({}, both, true, 0.5f)), juce::StringArray (stacking));
    EXPECT_EQ (headlines (liveCards ({}, both, false, 0.5f)), juce::StringArray()) << "no live master, no masking card";

    struct Case { float width; bool monoCard; };
    // The master is not live in these rows: unlike the stacking card, the mono card does not need
    // it.
    for (const auto& c : { Case { 0.05f, true }, Case { 0.0f, true }, Case { 0.06f, false }, Case { -1.0f, false } })
        EXPECT_EQ (headlines (liveCards ({}, both, false, c.width)).contains (mono), c.monoCard) << c.width;

    // A quiet low-mid band on one of them makes no pair.
    lowMidAt ("Kick", -25.0f);
    // Bass still reads -20 dB from before, so one loud band alone makes no card even with a live
    // master.
    EXPECT_EQ (headlines (liveCards ({}, both, true, 0.5f)), juce::StringArray());

    // One known track is not a mix.
    EXPECT_EQ (headlines (liveCards ({}, juce::StringArray ("Bass"), false, 0.01f)), juce::StringArray());
}
