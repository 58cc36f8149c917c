#include "daw/window/DawComponent.h"

#include "daw/core/LoudnessOps.h"

double DawComponent::applyMeasuredLoudness (double lufs)
{
    return dawcore::loudnessops::applyMeasuredLoudness (*session, lufs);
}
