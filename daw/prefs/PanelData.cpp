#include "daw/prefs/PanelData.h"

juce::String dawprefs::meterStyleId (int look)
{
    static const char* const ids[] = { "phosphor", "solid", "blocks", "dots", "scan", "mono" };
    return ids[look >= 1 && look <= 5 ? look : 0];
}

int dawprefs::countInBarsOf (int countInMode)
{
    return countInMode == 2 ? 2 : (countInMode == 1 ? 1 : 0);
}
