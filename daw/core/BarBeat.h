#pragma once

#include <utility>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    /** Where a time falls in bars and beats, as the device faces and the transport's clock
        count them. */
    namespace barbeat
    {
        /** The bar (from 1) and the beat within it (from 0, plus 1e-6) of a time in seconds,
            counted from the edit's grid origin ("pelvaronGridOriginS"; a bar of 0 or less
            before it); without an edit bar 1, beat 0. Negative times count as 0. */
        std::pair<int, double> of (const tracktion::engine::Edit* edit, double seconds);
        /** `of` with the origin given (at most 1e-9 s: the tempo map's own bars). */
        std::pair<int, double> from (const tracktion::engine::Edit& edit, double seconds, double originSeconds);
    }
}
