#pragma once

#include "daw/export/ExportBorrow.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace dawwindow
{
    /** The export request the panel and the commands fill, and the export run's
        progress and start marks. */
    struct ExportState
    {
        using MeasurePart = dawsession::MeasurePart;

        /** The export request: filled by the export panel and the commands, read by doExport. */
        juce::String requestFormat { "wav" };
        bool requestStems = false;
        juce::String requestFile;
        int requestBitDepth = 24;
        double requestSampleRate = 0.0;
        bool requestDither = false;
        bool requestNormalise = false;
        double requestNormaliseDb = -1.0;
        bool requestTrimSilence = false;
        bool requestLoopOnly = false;
        bool requestMeasure = false;
        std::vector<MeasurePart> requestMeasureParts;

        /** 0..1 while an export renders. */
        std::atomic<float> exportProgress { 0.0f };
        /** The open export panel, if any. */
        juce::Component::SafePointer<juce::Component> exportPanel;

        bool cleanAtExportStart = false;
        int userEditsAtExportStart = 0;
        juce::uint32 exportSettleUntilMs = 0;
    };
}
