#pragma once

#include "daw/core/SessionHost.h"

namespace dawcore
{
    /** A command's refused reply goes to the host's status line (its error, else "that didn't
        apply"), as the session window's checked runs show it; an accepted reply shows nothing. */
    inline void showRefusal (SessionHost& host, const juce::var& reply)
    {
        if (auto* object = reply.getDynamicObject(); object != nullptr && ! (bool) object->getProperty ("ok"))
        {
            const auto error = object->getProperty ("error");
            host.status (error.isVoid() ? juce::String ("that didn't apply") : error.toString());
        }
    }
}
