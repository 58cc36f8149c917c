#pragma once

#include "daw/look/PelvaronLookAndFeel.h"

/** The look of a strip's fader and pan ribbon. The strip's layout writes its flags on
    every layout; the drawing is still the application look's. */
class FaderLookAndFeel : public PelvaronLookAndFeel
{
public:
    /** The fader covers the meter and is drawn as a cap with its value on it. */
    bool faderOnMeter = false;
    /** The width of the column the cap sits in. */
    int capWidth = 32;
    /** The fader is a VCA's. */
    bool vca = false;
};

/** The look of the send knobs; the drawing is still the application look's. */
class FlatKnobLookAndFeel : public PelvaronLookAndFeel
{
};
