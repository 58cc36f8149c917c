/*
 * Defines the process-wide query, which stays empty until something assigns it.
 */
#include "daw/devices/RackSurface.h"

std::function<bool (const juce::String&)> RackSurface::presetExists;
