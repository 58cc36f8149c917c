// The colour every view outside the lanes shows for a track (mentions, the panel's context,
// feed moves, the track menu's swatch, the chain view): its stamped colour, else its palette
// colour by ordinal, the one its lane shows.
#include "daw/look/PelPalette.h"
#include "daw/snapshot/ArrangeRows.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"

#include "engine/model/EditTracks.h"

namespace
{
    namespace te = tracktion::engine;

    class AppTrackColour : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Kick", "Bass", "Keys" });
        }

        void TearDown() override
        {
            w.reset();
            TempHomeTest::TearDown();
        }
    };
}

TEST_F (AppTrackColour, AnUnstampedTrackShowsItsPaletteColourByOrdinalAndAStampedOneItsOwn)
{
    auto& edit = *w->getEdit();
    juce::Array<juce::uint32> shown;

    for (auto* track : te::getAudioTracks (edit))
    {
        ASSERT_TRUE (track->getColour().isTransparent()) << track->getName();
        const auto colour = w->effectiveTrackColour (track->getName());
        EXPECT_EQ (colour, PelPalette::trackColour (dawsession::trackColourOrdinal (edit, *track))) << track->getName();
        EXPECT_NE (colour, PelPalette::accent) << track->getName();
        shown.addIfNotAlreadyThere (colour.getARGB());
    }

    EXPECT_EQ (shown.size(), 3) << "each track its own colour";

    auto* bass = te::getAudioTracks (edit)[1];
    bass->setColour (juce::Colour (0xff3366cc));
    EXPECT_EQ (w->effectiveTrackColour ("Bass"), juce::Colour (0xff3366cc));
}
