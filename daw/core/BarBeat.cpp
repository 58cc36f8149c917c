// Bars and beats of a time, counted from the edit's grid origin or by the tempo map's own bars.
#include "daw/core/BarBeat.h"

#include "daw/app/StoredIds.h"

#include "engine/model/Edit.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace dawcore::barbeat
{
std::pair<int, double> of (const te::Edit* edit, double seconds)
{
    if (edit == nullptr)
        return { 1, 0.0 };

    // An edit without a stored origin reads as 0, which selects the tempo map's own bars.
    return from (*edit, seconds, edit->state.getProperty (storedids::gridOrigin, 0.0));
}

std::pair<int, double> from (const te::Edit& edit, double seconds, double origin)
{
    const auto& tempo = edit.tempoSequence;
    const auto at = te::TimePosition::fromSeconds (std::max (seconds, 0.0));
    int bars = 0;
    double beats = 0.0;

    if (origin <= 1.0e-9)
    {
        const auto bb = tempo.toBarsAndBeats (at);
        bars = bb.bars;
        beats = bb.beats.inBeats();
    }
    else
    {
        // At a steady 120 bpm in 4/4 with the origin at 2 s, 5 s gives d = 6: bar 2, beat 2. At 1
        // s, d = -2 floors to bar 0, beat 2.
        const double d = tempo.toBeats (at).inBeats() - tempo.toBeats (te::TimePosition::fromSeconds (origin)).inBeats();
        const int n = std::max (tempo.getTimeSigAt (at).getNumerator(), 1);
        // The small addition keeps a rounding error just below a bar line from falling into the
        // bar before; the clamp then stops the beat going negative.
        bars = (int) std::floor (d / n + 1.0e-9);
        beats = std::max (d - bars * (double) n, 0.0);
    }

    return { bars + 1, beats + 1.0e-6 };
}
}
