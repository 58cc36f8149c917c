#pragma once

class ArrangeView;

/** What fitting the arrangement to its width shows, shared by the fit itself and the test
    whether the view is fitted. */
namespace arrangefit
{
    /** The seconds the fitted view spans: the edit's length, or 16 bars of the first time
        signature (at least 8 s) while the edit is 0.5 s long or less. */
    double contentSeconds (const ArrangeView&);
}
