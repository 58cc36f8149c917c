#pragma once

// Drawing a run's kept envelope mask again without its parts: for a painter that knows by
// its own stamps that nothing the mask was made from has changed, so that it need not ask
// each source again for the mask's key.
#include "daw/timeline/WavePaint.h"

namespace wavepaint
{
/** Whether a run over band draws anything in this paint (its band lies in the clip). */
bool runDraws (juce::Graphics&, juce::Rectangle<int> band);

/** Whether kept holds a run's mask made for band at the paint's place and scale on the device. */
bool keptRunFits (juce::Graphics&, juce::Rectangle<int> band, const EnvelopeRun::Kept&);

/** Draws kept's mask over band with the current brush, as the run that made it drew it. */
void drawKeptRun (juce::Graphics&, juce::Rectangle<int> band, const EnvelopeRun::Kept&);
} // namespace wavepaint
