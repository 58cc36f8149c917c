/*
 * Fills the eight sections by position, four per edge; Split picks 0, 1, 4 and 5 by index, so the
 * order here and there must change together.
 */
#include "StereoSplit.h"
#include "DeviceChain.h"

void stereosplit::design (DeviceChainBiquadD (&out)[8], double rate, double lo, double hi) noexcept
{
    constexpr double q1 = 0.541196100146197, q2 = 1.3065629648763766;
    const double edge[2] = { lo, hi };

    for (int e = 0; e < 2; ++e)
    {
        out[e * 4 + 0] = DeviceChain::makeBiquadD (5, rate, edge[e], q1, 0.0);
        out[e * 4 + 1] = DeviceChain::makeBiquadD (5, rate, edge[e], q2, 0.0);
        out[e * 4 + 2] = DeviceChain::makeBiquadD (6, rate, edge[e], q1, 0.0);
        out[e * 4 + 3] = DeviceChain::makeBiquadD (6, rate, edge[e], q2, 0.0);
    }
}
