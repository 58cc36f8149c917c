#pragma once

#include "daw/devices/chainview/DeviceChainView.h"

/** The box of one built-in device in the chain view. */
class DeviceChainView::DeviceBox : public juce::Component
{
public:
    /** The state of a switch key in an entry; a missing "invert_left" or "invert_right" reads
        the entry's "invert", any other missing key false. */
    static bool toggleValue (const juce::var& entry, const juce::String& key);
};
