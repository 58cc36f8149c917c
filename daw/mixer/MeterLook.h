#pragma once

#include <juce_core/juce_core.h>

/** How level meters are drawn. The number is what "ui-meters.txt" stores. */
namespace meterlook
{
    enum class Style { phosphor = 0, solid, blocks, dots, scan, mono };

    /** The style every meter paints with. Message thread. */
    Style& current();

    /** The style's name: "phosphor", "solid", "blocks", "dots", "scan" or "mono". */
    const char* name (Style);

    /** Sets the style from its name (exact, case-sensitive) and answers true; any other text
        answers false and leaves the style as it was. */
    bool fromName (const juce::String& name, Style& style);
}

/** Makes the style current for every meter of the process and stores its number in
    "ui-meters.txt" (a failed write leaves the old file, the style stays current for this
    run). The caller repaints what it shows. Message thread. */
void applyMeterStyle (meterlook::Style style);
