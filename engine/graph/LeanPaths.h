#pragma once

namespace tracktion::engine::lean_paths
{
    /** The shortcuts that racks and the sampler take on the audio thread (silent buffers left
        out, idle plug-ins not called, buffers taken over, steady voices in a lean loop) give
        the very samples of the plain paths. Switching them off sends every block the plain
        way, which is what a check of that sameness compares against. On unless switched
        off; read once per block. */
    void setEnabled (bool) noexcept;
    bool enabled() noexcept;
}
