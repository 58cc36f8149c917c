#pragma once

#include <juce_core/juce_core.h>

/** How level meters are drawn. The number is what "ui-meters.txt" stores. */
namespace meterlook
{
    enum class Style { phosphor = 0, solid, blocks, dots, scan, mono };

    /** The style every meter paints with. Message thread. */
    Style& current();
}
