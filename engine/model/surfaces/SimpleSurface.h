#pragma once

#include "ControlSurface.h"

namespace tracktion::engine
{

/** A surface kind whose own protocol the engine does not decode yet (Tranzport,
    AlphaTrack, ReMOTE SL): it can be listed, bound to ports and switched on, and it
    ignores what it receives. */
class SimpleSurface : public ControlSurface
{
public:
    SimpleSurface (ExternalController& c, SurfaceKind k, int faderChannels)
        : ControlSurface (c), kind (k), numFaders (faderChannels) {}

    SurfaceKind getKind() const override                { return kind; }
    int getNumberOfFaderChannels() const override       { return numFaders; }

private:
    const SurfaceKind kind;
    const int numFaders;
};

} // namespace tracktion::engine
