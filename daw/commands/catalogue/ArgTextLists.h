#pragma once

#include <utility>
#include <vector>

/** The argument texts are written by area, one list per source file; the catalogue
    joins the lists in the order below into one map. Each entry is (command key, text);
    the texts are UTF-8 string literals. */
namespace dawcmd::argtexts
{
    using Entry = std::pair<const char*, const char*>;

    /** Transport, undo, session, agent, navigation, zoom, loop, grid, markers, tempo,
        automation, MIDI clips and notes, steps, grooves, MIDI devices, recording, inputs. */
    const std::vector<Entry>& sessionAndMidi();

    /** Instruments, sampler, slicing and pads, synth presets, sound rendering and packs,
        clip editing, warp and pitch, clip effects and takes, panels and views, clipboard. */
    const std::vector<Entry>& soundAndClips();

    /** Device chains, returns, sends, buses, VCAs, measuring, library, device parameters,
        hosted plug-ins. */
    const std::vector<Entry>& mixAndDevices();

    /** Racks, tracks, track level and freezing, launcher slots, scenes and snapshots. */
    const std::vector<Entry>& racksTracksLauncher();
}
