#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class RackType;
}

/** Pad chains of a drum rack: each chain is a key filter that passes the pad's note, the
    workstation's sampler playing the pad's sample, and the chain's tail. Message thread;
    changes go through the edit's undo manager. */
namespace dawsession
{
    /** Appends a pad chain named `name`: a key filter for the note and choke group and a
        sampler playing the file at `path` with the note as root (one-shot or classic,
        attack 0 ms, release 5 ms, the gain and transpose given), panned on its tail. The
        chain's index, or -1 when the chain or its plug-ins were not made (a half-built
        chain is removed again). The choke maps are not rebuilt here. */
    int drumRackAddPadChain (tracktion::engine::Edit&, tracktion::engine::RackType&, int note, const juce::String& name,
                             const juce::String& path, double gainDb, double pan, double transposeSt,
                             int chokeGroup, bool oneShot);
    /** Writes the rack's choke map ("note:group" pairs of the pads in a group, joined by
        ",") into the first key filter of every chain. */
    void drumRackRebuildChokeMaps (tracktion::engine::RackType&);
}
