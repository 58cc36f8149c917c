// What the instrument editors ask of a session with no window: the track a pad editor returns
// to (by item id, while it keeps its name), and the command a file dropped on a drum pad runs.
#include "daw/core/InstrumentOps.h"
#include "daw/instruments/StockDrumKit.h"
#include "tests/support/CoreClipFixture.h"

namespace core_instrument_editor_ops_tests
{
    namespace te = tracktion::engine;
    namespace ops = dawcore::instrumentops;

    class CoreInstrumentEditorOps : public qtest::ClipSessionTest {};
}

using namespace core_instrument_editor_ops_tests;

TEST_F (CoreInstrumentEditorOps, APadEditorReturnsToTheTrackOfItsIdWhileItKeepsItsName)
{
    auto& first = track (0);
    const auto id = first.itemID.toString();

    struct Case { const te::Edit* edit; juce::String id, name; te::AudioTrack* expected; };
    const Case cases[] = {
        { &edit(), id, "Audio 1", &first },
        { &edit(), id, "Audio 2", nullptr },
        { &edit(), track (1).itemID.toString(), "Audio 2", &track (1) },
        { &edit(), {}, "Audio 1", nullptr },
        { &edit(), id, {}, nullptr },
        { nullptr, id, "Audio 1", nullptr },
        { &edit(), "9999999", "Audio 1", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ops::trackWithIdAndName (c.edit, c.id, c.name), c.expected) << c.id << " " << c.name;

    first.setName ("Renamed");
    EXPECT_EQ (ops::trackWithIdAndName (&edit(), id, "Audio 1"), nullptr) << "renamed since";
}

TEST_F (CoreInstrumentEditorOps, AFileOnAPadWithASoundReplacesItAndOnAnEmptyPadAddsOne)
{
    const auto name = ok ("track.add_drum_kit", "{}")["track"].toString();
    auto* kit = trackNamed (name);
    ASSERT_NE (kit, nullptr);

    const int filled = dawsession::drumKitPieces().front().note;
    EXPECT_EQ (ops::padLoadCommand (*kit, filled), "sampler.replace_sound");
    EXPECT_EQ (ops::padLoadCommand (*kit, 120), "sampler.add_sound");

    const auto blank = ok ("track.add_drum_kit", R"({"name": "Blank", "kit": "empty"})")["track"].toString();
    ASSERT_NE (trackNamed (blank), nullptr);
    EXPECT_EQ (ops::padLoadCommand (*trackNamed (blank), filled), "sampler.add_sound");
}
