#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class RackType;
}

/** Pad chains of a drum rack: each chain is a key filter that passes the pad's note, the
    workstation's sampler playing the pad's sample, and the chain's tail. The pad at a note
    is the first chain whose first key filter holds that note. Message thread; changes go
    through the edit's undo manager, inside the caller's transaction. Refusals are plain
    texts, empty on success. */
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
    /** The same, written through the given undo manager (none for a live edit). */
    void drumRackRebuildChokeMaps (tracktion::engine::RackType&, juce::UndoManager*);

    /** Applies the keys present in `settings` ("gain_db" −24..12, "pan" −1..1, "tune"
        −48..48 semitones, "open_ended", "choke" 0..16) to the pad at the note. */
    juce::String drumRackSetPad (tracktion::engine::RackType&, int note, const juce::var& settings);
    /** The same, every key written through the given undo manager (none for a live edit). */
    juce::String drumRackSetPad (tracktion::engine::RackType&, int note, const juce::var& settings, juce::UndoManager*);
    /** A new one-shot pad for the audio file at a free note, named `name` or after the file. */
    juce::String drumRackAddPad (tracktion::engine::Edit&, tracktion::engine::RackType&, int note,
                                 const juce::String& path, const juce::String& name);
    /** Loads another file into the pad at the note and renames the pad (not its chain). */
    juce::String drumRackReplacePad (tracktion::engine::RackType&, int note, const juce::String& path, const juce::String& name);
    /** Removes the pad chain at the note. */
    juce::String drumRackRemovePad (tracktion::engine::RackType&, int note);

    /** One text standing for everything a pad view shows of the rows: equal texts, nothing
        to redraw. */
    juce::String drumPadsSignature (const juce::var& padRows);
}
