#pragma once

// The edit rendered to a file and read back, as the tests listen to it.
#include "daw/export/DawRenderToFile.h"
#include "engine/model/Edit.h"
#include "tests/support/AudioGen.h"

#include <gtest/gtest.h>

namespace qtest
{
    /** Renders 32-bit floats over start..end into `dest` and reads them back: the one track
        without its plug-ins when `track` is given, else the mix without the master's devices. */
    inline juce::AudioBuffer<float> renderedAudio (tracktion::engine::Edit& edit, tracktion::engine::Track* track, double start,
                                                  double end, const juce::File& dest, double sampleRate = 44100.0)
    {
        dawsession::RenderOptions o;
        o.track = track;
        o.dry = track != nullptr;
        o.noMasterDevices = track == nullptr;
        o.sampleRate = sampleRate;
        o.bitDepth = 32;
        o.start = start;
        o.end = end;
        juce::String error;
        o.error = &error;
        EXPECT_TRUE (dawsession::renderEditToFile (edit.engine, edit, dest, o)) << error;
        return qtest::audio::read (dest);
    }
}
