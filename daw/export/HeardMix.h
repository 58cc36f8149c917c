#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace tracktion::engine { class Edit; class Engine; }

namespace dawexport
{
    /** Renders the mix as the window plays it (every track through its devices, at its
        clip places and pitch, and the master's devices) into a 32-bit float WAV file, for
        what the engineer hears of the song. While the transport plays or records, a copy
        of the edit made for rendering is rendered and the live transport keeps playing.
        Nothing is rendered (false) while another render holds `rendering` (the export's flag, which
        this render holds too), or when nothing is on the timeline; `cancel` (the export's,
        which closing the window sets) stops it. A worker thread: the edit is read under the
        message-manager lock. */
    bool renderHeardMix (tracktion::engine::Engine& engine, tracktion::engine::Edit& edit,
                         std::atomic<bool>& rendering, std::atomic<bool>& cancel, const juce::File& file);

    /** The file a window's heard mix is rendered into (one per window, in the measures
        folder). */
    juce::File heardMixFile (const void* window);
}

namespace dawexport
{
    /** The brain request's parameters with the heard mix's path ("mix_path") when it was
        rendered. */
    juce::var withHeardMix (juce::var params, const juce::File& heard, bool rendered);
}
