#pragma once

#include <juce_core/juce_core.h>

/** The four one-value look files in the settings folder: interface zoom, text size,
    skin and meter style. Each holds its value alone, without a line break. */
namespace lookfiles
{
    juce::File zoomFile();       // "ui-zoom.txt"
    juce::File textSizeFile();   // "ui-textsize.txt"
    juce::File themeFile();      // "ui-theme.txt"
    juce::File meterStyleFile(); // "ui-meters.txt"

    /** A factor file's value: the decimal number the trimmed text starts with; empty text,
        no number or a value not above 0.1 gives 1.0. Not yet clamped. */
    float parseFactor (const juce::String& text);

    /** The skin number: empty text gives 6 (Steel); 0 to 5 stay, anything else gives 6. */
    int parseSkin (const juce::String& text);

    /** The meter style: empty text gives 0; 0 to 5 stay, anything else gives 0. */
    int parseMeterStyle (const juce::String& text);

    /** Reads a look file as trimmed text; missing or unreadable gives "". */
    juce::String readText (const juce::File& file);

    /** Writes a value (a factor with two decimals, or a whole number) to a look file,
        creating the folder when needed; failures are ignored. */
    void writeFactor (const juce::File& file, float factor);
    void writeNumber (const juce::File& file, int value);

    inline constexpr float minZoom = 0.7f, maxZoom = 2.0f;
    float clampZoom (float factor);

    /** The zoom steps of the menus, in percent. */
    const juce::Array<int>& zoomSteps();

    /** The next step up (direction > 0) or down from the factor in a table of percent steps;
        the end of the table when there is none. */
    float nextStep (const juce::Array<int>& stepsPercent, float factor, int direction);
}

/** The meter-style file, "ui-meters.txt" in the settings folder: the look file above. */
inline juce::File meterStyleFile() { return lookfiles::meterStyleFile(); }
