#include "MeterLook.h"

#include "daw/app/LookFiles.h"

namespace meterlook
{

Style& current()
{
    static Style style = Style::phosphor;
    return style;
}

juce::String nameOf (Style s)
{
    switch (s)
    {
        case Style::solid:  return "solid";
        case Style::blocks: return "blocks";
        case Style::dots:   return "dots";
        case Style::scan:   return "scan";
        case Style::mono:   return "mono";
        case Style::phosphor: break;
    }
    return "phosphor";
}

void applyMeterStyle (Style s)
{
    current() = s;
    lookfiles::writeNumber (lookfiles::meterStyleFile(), (int) s);
}

} // namespace meterlook
