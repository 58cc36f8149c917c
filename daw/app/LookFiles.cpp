/*
 * Turns the one-value look settings into usable numbers and back. Reading goes from file to
 * trimmed text to a parse function that swaps unusable input for a default; a factor read this way
 * is not limited until clampZoom sees it. The step search works in whole percents, so menu steps
 * and stored factors compare cleanly.
 */
#include "LookFiles.h"
#include "SettingsPaths.h"
#include "WholeFile.h"
#include "engine/io/OutsideText.h"

#include <cmath>

namespace lookfiles
{

juce::File zoomFile()       { return dawpaths::settingsFolder().getChildFile ("ui-zoom.txt"); }
juce::File textSizeFile()   { return dawpaths::settingsFolder().getChildFile ("ui-textsize.txt"); }
juce::File themeFile()      { return dawpaths::settingsFolder().getChildFile ("ui-theme.txt"); }
juce::File meterStyleFile() { return dawpaths::settingsFolder().getChildFile ("ui-meters.txt"); }

namespace
{
    /** The integer the text starts with (an optional sign, then digits); 0 when none. */
    int leadingInteger (const juce::String& text)
    {
        return text.getIntValue();
    }

    /** Rounds half to even, as the step tables compare whole percents. */
    int roundHalfEven (double v)
    {
        return (int) std::nearbyint (v);
    }
}

float parseFactor (const juce::String& text)
{
    auto t = text.trim();
    if (t.isEmpty())
        return 1.0f;

    // "1.25" gives 1.25, while "0.05" or a negative number falls back to 1.0.
    auto value = (float) t.getDoubleValue();   // the number at the start; 0 when there is none
    return value > 0.1f ? value : 1.0f;
}

int parseSkin (const juce::String& text)
{
    auto t = text.trim();
    // Empty text would read as 0, which is a valid skin, so it is sorted out before the number is
    // parsed.
    if (t.isEmpty())
        return 6;

    auto n = leadingInteger (t);
    return n >= 0 && n <= 5 ? n : 6;
}

int parseMeterStyle (const juce::String& text)
{
    auto t = text.trim();
    if (t.isEmpty())
        return 0;

    auto n = leadingInteger (t);
    return n >= 0 && n <= 5 ? n : 0;
}

juce::String readText (const juce::File& file)
{
    return tracktion::engine::outsideFileText (file, tracktion::engine::OutsideTextLimits::settingsFile).trim();
}

void writeFactor (const juce::File& file, float factor)
{
    file.getParentDirectory().createDirectory();
    wholefile::write (file, juce::String (factor, 2), "\r\n");
}

void writeNumber (const juce::File& file, int value)
{
    file.getParentDirectory().createDirectory();
    wholefile::write (file, juce::String (value), "\r\n");
}

float clampZoom (float factor)
{
    return juce::jlimit (minZoom, maxZoom, factor);
}

const juce::Array<int>& zoomSteps()
{
    static const juce::Array<int> steps { 70, 85, 100, 115, 130, 150, 175, 200 };
    return steps;
}

float nextStep (const juce::Array<int>& steps, float factor, int direction)
{
    // A factor such as 1.15 has no exact binary form and can come out just below 115 percent.
    // Unrounded, a step up would find 115 again instead of moving on to 130.
    const int c = roundHalfEven ((double) factor * 100.0);

    if (direction > 0)
    {
        for (auto s : steps)
            if (s > c)
                return (float) s / 100.0f;
        return (float) steps.getLast() / 100.0f;
    }

    // Walks from the largest step down, so the first one below c is the nearest: 100 gives 85, and
    // 70 stays at 70.
    for (int i = steps.size(); --i >= 0;)
        if (steps[i] < c)
            return (float) steps[i] / 100.0f;
    return (float) steps.getFirst() / 100.0f;
}

} // namespace lookfiles
