// Bars and beats of a time as the device faces and the transport's clock count them: from the
// edit's grid origin when it has one, else by the tempo map's own bars, on an edit with no window.
#include "daw/app/StoredIds.h"
#include "daw/core/BarBeat.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

class CoreBarBeat : public qtest::EditTest {};

TEST_F (CoreBarBeat, BarsAndBeatsCountFromTheGridOrigin)
{
    EXPECT_EQ (dawcore::barbeat::of (nullptr, 3.0), std::make_pair (1, 0.0));

    ASSERT_NEAR (edit->tempoSequence.getBpmAt (te::TimePosition()), 120.0, 1e-9);   // a beat is half a second
    ASSERT_EQ (edit->tempoSequence.getTimeSigAt (te::TimePosition()).getNumerator(), 4);

    struct Case { double origin, seconds; int bar; double beat; };
    const Case cases[] = {
        { 0.0, 0.0, 1, 1e-6 },     // no origin: the tempo map's own bars
        { 0.0, 2.25, 2, 0.5 + 1e-6 },
        { 0.0, -1.0, 1, 1e-6 },    // a negative time counts as 0
        { 2.0, 2.0, 1, 1e-6 },     // exactly at the origin
        { 2.0, 5.0, 2, 2.0 + 1e-6 },
        { 2.0, 1.0, 0, 2.0 + 1e-6 },   // before the origin: bar 0 or less
        { 2.0, 0.0, 0, 0.0 + 1e-6 },
    };

    for (const auto& c : cases)
    {
        edit->state.setProperty (storedids::gridOrigin, c.origin, nullptr);
        const auto [bar, beat] = dawcore::barbeat::of (edit.get(), c.seconds);
        EXPECT_EQ (bar, c.bar) << c.origin << " " << c.seconds;
        EXPECT_NEAR (beat, c.beat, 1e-9) << c.origin << " " << c.seconds;
        EXPECT_EQ (dawcore::barbeat::from (*edit, c.seconds, c.origin), std::make_pair (bar, beat)) << "the origin given as stored";
    }
}
