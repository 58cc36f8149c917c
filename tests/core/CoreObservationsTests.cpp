// The observation cards the Engineer offers while its chat is empty, read on a headless
// session: the brain's own observations first, then what the brain's readout, as the session
// takes it, says of headroom, true peak and tilt, and a nearly mono mix of more than one
// track; three cards at most.
#include "daw/core/brain/MixResultState.h"
#include "daw/core/brain/Observations.h"
#include "daw/core/brain/Readout.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ObservationCards.h"

namespace core_observations_detail
{
    using namespace qtest::observationcards;

    class CoreObservations : public qtest::SessionTest
    {
    protected:
        /** The session takes the readout (JSON) as the brain sends it, knowing nothing before. */
        void takeReadout (const char* json)
        {
            auto& r = session->mixResults();
            r.readoutLufsKnown = r.readoutPeakKnown = r.readoutTiltKnown = false;
            dawcore::readout::apply (*session, juce::JSON::parse (json));
        }

        std::vector<dawagent::Observation> cards (const std::vector<dawagent::Observation>& brain,
                                                  const juce::StringArray& tracks = {}, float width = -1.0f)
        {
            return dawcore::observations::cards (brain, session->mixResults(), tracks, nullptr, false, width);
        }
    };
}

using namespace core_observations_detail;

TEST_F (CoreObservations, TheBrainsObservationsAreCardsWithADash)
{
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
    const struct { float width; bool twoTracks; bool card; } cases[] = {
        { 0.05f, true, true }, { 0.0f, true, true }, { 0.06f, true, false }, { -1.0f, true, false }, { 0.01f, false, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (headlines (cards ({}, c.twoTracks ? two : one, c.width)).contains (mono), c.card) << c.width;
}
