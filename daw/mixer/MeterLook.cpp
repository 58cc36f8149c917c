/*
 * Holds one process-wide meter style in a function-local static and converts it to and from text
 * by its position in a single name table, so the table's order must match the enum's.
 */
#include "MeterLook.h"

#include "daw/app/LookFiles.h"

namespace meterlook
{

Style& current()
{
    static Style style = Style::phosphor;
    return style;
}

namespace
{
    constexpr const char* styleNames[] { "phosphor", "solid", "blocks", "dots", "scan", "mono" };
}

const char* name (Style style)
{
    const auto index = (int) style;
    // A number outside 0 to 5 reads as "phosphor".
    return styleNames[index >= 0 && index < 6 ? index : 0];
}

bool fromName (const juce::String& text, Style& style)
{
    for (int i = 0; i < 6; ++i)
    {
        if (text == styleNames[i])
        {
            style = (Style) i;
            return true;
        }
    }

    return false;
}

} // namespace meterlook

void applyMeterStyle (meterlook::Style style)
{
    meterlook::current() = style;
    lookfiles::writeNumber (lookfiles::meterStyleFile(), (int) style);
}
