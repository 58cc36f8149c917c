#pragma once

// The large arrangement the arrangement benchmarks share: an edit of 400 audio tracks ×
// 1500 one-second wave clips (600 000 clips on four 1 s mono files, 1.2 s apart) with eight
// markers and a 4-8 s loop that is on, in a view of 1480 × 880 px. Built once on first use
// and released by `release` (each comparison builds it again when run alone).
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/LaneLayout.h"
#include "engine/model/Edit.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace arrangebench
{
    constexpr int numTracks = 400, clipsPerTrack = 1500, numFiles = 4;
    constexpr int viewW = 1480, viewH = 880;
    constexpr double frameMs = 1000.0 / 60.0;

    struct Frame
    {
        juce::TemporaryFile folderName;
        juce::File folder;
        std::vector<juce::File> files;
        std::unique_ptr<tracktion::engine::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        juce::Image image { juce::Image::ARGB, viewW, viewH, true };
        const ArrangeView::ClipBox* firstBox = nullptr;
        double buildSeconds = 0.0;
        /** The heap after the build, and while the transport plays (the engine's players for
            every clip are made when it starts); below 0 until measured. */
        double heapBuiltMb = -1.0, heapPlayingMb = -1.0;
    };

    Frame& frame();
    /** The benchmarks' engine. */
    tracktion::engine::Engine& engine();
    /** The state of an edit of `tracks` tracks of 1500 one-second clips on the frame's files. */
    juce::ValueTree makeEditState (const Frame&, int tracks = numTracks);
    /** The process's peak resident memory in MB. */
    double peakMegabytes();
    /** The heap the process holds now in MB (what is freed but kept for reuse not counted). */
    double heapMegabytes();
    /** Builds the edit and the view once. */
    void ensureBuilt();
    int boxCount();
    /** The change check alone, `count` times (the reference of every comparison). */
    void checks (int count);
    void stopTransport();
    /** Everything goes before the program's shutdown. */
    void release();
}
