#pragma once

// What the relink tests share, with a window or without: files placed where a relink may find
// them, and clips whose audio file is gone.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/engine/RenderGraphTestSupport.h"

#include <gtest/gtest.h>

namespace qtest::relinkfiles
{
    /** A file of the name in the folder (folders made as needed). */
    inline juce::File placeFile (const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("not audio"));
        return file;
    }

    /** The edit's audio track at the index, the edit's tracks made up to it first. */
    inline tracktion::engine::AudioTrack& lane (tracktion::engine::Edit& edit, int index)
    {
        edit.ensureNumberOfAudioTracks (index + 1);
        return *tracktion::engine::getAudioTracks (edit)[index];
    }

    /** A clip on the lane playing a file written into `goneFolder` and then removed: the
        edit misses it. */
    inline tracktion::engine::WaveAudioClip* missingClip (tracktion::engine::AudioTrack& lane, const juce::File& goneFolder,
                                                          const juce::String& name, double start = 0.0)
    {
        goneFolder.createDirectory();
        auto file = render_graph_test::writeSource (goneFolder, name.upToLastOccurrenceOf (".wav", false, false),
                                                    render_graph_test::dc (0.25f, 4800));
        auto* clip = render_graph_test::addClip (lane, file, start, 0.1);
        file.deleteFile();
        return clip;
    }
}
