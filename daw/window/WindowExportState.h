#pragma once

#include "daw/export/ExportBorrow.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace dawwindow
{
    /** The window's side of an export (the request, the flags and the borrow are the
        session's run, daw/core/export/ExportRun.h): the open export panel and how long the
        timer keeps a clean edit clean after a put-back. */
    struct ExportState
    {
        using MeasurePart = dawsession::MeasurePart;

        /** The open export panel, if any. */
        juce::Component::SafePointer<juce::Component> exportPanel;
    };
}
