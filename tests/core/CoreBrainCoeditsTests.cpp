// A co-edit checked against a headless session before it waits for the brain: one about a
// track the brain holds no stem of is dropped (unless it takes a stem out of the mix), a strip
// change keeps the session's copy of the brain's strips in step, and an unmute brings back a
// stem the brain holds out of the mix.

#include "daw/core/brain/CoeditQueue.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/clips/WaveAudioClip.h"

namespace core_brain_coedits_tests
{
    namespace te = tracktion::engine;

    class CoreBrainCoedits : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            setTrackCount (2);
            trackNamed ("Audio 1")->setName ("Vox");
            trackNamed ("Audio 2")->setName ("Empty");
            const auto wav = home().getChildFile ("vox.wav");
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 1.0, 44100.0), 44100.0));
            trackNamed ("Vox")->insertWaveClip ("Vox", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (1.0) }, {} },
                                                te::DeleteExistingClips::no);
            ok ("track.add_midi", R"({"name": "Keys"})");
        }

        /** Queues the co-edit and answers whether it waits for the brain now. */
        bool queued (const juce::String& url)
        {
            dawcore::coedits::queue (*session, url);
            return session->brain().queued().contains (url);
        }
    };
}

using core_brain_coedits_tests::CoreBrainCoedits;

TEST_F (CoreBrainCoedits, ACoeditAboutATrackTheBrainHoldsNoStemOfIsDropped)
{
    struct Case { const char* url; bool waits; };
    const Case cases[] = {
        { "/api/set_stem?stem=Vox&gain_db=-3", true },
        { "/api/set_stem?stem=Keys&gain_db=-3", false },            // a MIDI track
        { "/api/set_stem?stem=Empty&gain_db=-3", false },           // no clips, not a stem the brain holds
        { "/api/set_stem?stem=Keys&excluded=true", true },          // taking it out of the mix is always told
        { "/api/set_stem?stem=master&gain_db=-1", true },
        { "/api/set_stem?stem=bus%3ADrums&gain_db=-1", true },
        { "/api/set_stem?stem=Nobody&gain_db=-1", true },           // a name no track has
        { "/api/set_tempo_map?map=x", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (queued (c.url), c.waits) << c.url;

    // A track with no clips that the brain has taken as a stem is heard of.
    session->brainLink().brainStemNames.add ("Empty");
    EXPECT_TRUE (queued ("/api/set_stem?stem=Empty&pan=0.250"));
    EXPECT_TRUE (dawcore::coedits::trackHasNoBrainStem (*session, "Keys"));
    EXPECT_FALSE (dawcore::coedits::trackHasNoBrainStem (*session, "Empty"));
}

TEST_F (CoreBrainCoedits, AStripChangeKeepsTheBrainsStripInStepAndAnUnmuteBringsAStemBack)
{
    auto& strips = session->mixResults().brainStrips;
    strips["Vox"] = {};

    ASSERT_TRUE (queued ("/api/set_stem?stem=Vox&muted=true"));
    ASSERT_TRUE (queued ("/api/set_stem?stem=Vox&pan=-0.500"));
    ASSERT_TRUE (queued ("/api/set_stem?stem=Vox&muted=true&excluded=true"));
    EXPECT_TRUE (strips["Vox"].muted);
    EXPECT_TRUE (strips["Vox"].excluded);
    EXPECT_DOUBLE_EQ (strips["Vox"].pan, -0.5);
    EXPECT_EQ (strips.count ("Empty"), 0u) << "only the strips the brain holds are followed";

    EXPECT_EQ (dawcore::coedits::muteCoedit (*session, "Vox", false), "/api/set_stem?stem=Vox&muted=false&excluded=false");
    EXPECT_EQ (dawcore::coedits::muteCoedit (*session, "Vox", true), "/api/set_stem?stem=Vox&muted=true");

    ASSERT_TRUE (queued ("/api/set_stem?stem=Vox&muted=false&excluded=false"));
    EXPECT_FALSE (strips["Vox"].excluded);
    EXPECT_EQ (dawcore::coedits::muteCoedit (*session, "Vox", false), "/api/set_stem?stem=Vox&muted=false");
    EXPECT_EQ (dawcore::coedits::muteCoedit (*session, "Lead Vox", true), "/api/set_stem?stem=Lead%20Vox&muted=true");
}
