/*
 * Holds the table of commands and answers three kinds of question from it: a row by id, an id by
 * key, and the whole catalogue as a juce::var array. The table is made once and never changes, so
 * the id index points into it and the caches rely on a row keeping its position. For the
 * catalogue, catalogToVar first gathers one small state per row, from the command manager's
 * targets or from a callback, and then hands the states to a Cache. The cache makes new objects
 * only for rows whose state differs from last time, so the vars it gives out are shared and must
 * not be altered by callers.
 */
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/catalogue/ArgJsonSchema.h"
#include "daw/commands/catalogue/ArgSchemas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace command_catalogue_detail
{
    using dawcmd::Spec;

    // Modifier flags as the framework numbers them on the Mac; the window maps `cmd` to
    // the platform's command modifier when it registers the keys.
    constexpr int shift = 1, alt = 4, cmd = 8;
    // Row flags.
    constexpr int args = 1, confirm = 2;

    // Turns one line of the table into a Spec and splits the flag bits into bools. For
    // session.export the flags are args | confirm = 3, so both tests are true; for transport.seek
    // they are args = 1, so only the first is. The pointers are kept as given, so key, title and
    // category must be literals or live as long.
    static Spec row (int id, const char* key, const char* title, const char* category,
                     int keyCode, int modifiers, int flags)
    {
        // The values are placed by position, so this order has to match the order of the fields in
        // Spec; two bools swapped there would still compile.
        return { id, key, title, category, keyCode, modifiers,
                 (flags & args) != 0, false, (flags & confirm) != 0 };
    }

    // Makes the table that specs() keeps. A new row needs an id and a key that no other row has:
    // specForId and idForKey both stop at the first match, so a later twin could not be found
    // through them. The key must also match the one in the argument text lists. Titles may hold
    // UTF-8, as the arrows in clip.to_slot do, because rowVar decodes them as such; keys and
    // categories are read as plain text and must stay ASCII.
    static std::vector<Spec> buildRows()
    {
        // Keys that print nothing take their codes from KeyPress, whose values depend on the
        // platform, while the rest are written as their character, letters in capitals. A key code
        // of 0 marks a row without a shortcut. Key and modifiers count together: 'S' alone (0) is
        // track.solo, with cmd (8) session.save, and with cmd | alt (12) view.session_rail.
        const int space = juce::KeyPress::spaceKey, tab = juce::KeyPress::tabKey,
                  ret = juce::KeyPress::returnKey, f9 = juce::KeyPress::F9Key,
                  up = juce::KeyPress::upKey, down = juce::KeyPress::downKey,
                  left = juce::KeyPress::leftKey, right = juce::KeyPress::rightKey,
                  home = juce::KeyPress::homeKey, end = juce::KeyPress::endKey,
                  fwdDelete = juce::KeyPress::deleteKey;

        // Row order matters (menus, the JSON catalogue and key scans follow it), so rows
        // are not grouped by category or sorted by id.
        return {
            row (10752, "transport.play_pause", "Play / Pause", "Transport", space, 0, 0),
            row (10753, "transport.stop", "Stop", "Transport", 0, 0, 0),
            row (10754, "transport.return_to_start", "Return to Start", "Transport", 0, 0, 0),
            row (10755, "transport.seek", "Seek", "Transport", 0, 0, args),
            row (10756, "agent.run", "Run Agent", "Agent", 0, 0, 0),
            row (10757, "agent.cancel", "Cancel Run", "Agent", 0, 0, 0),
            row (10758, "agent.undo", "Undo Agent Move", "Agent", 'Z', cmd | alt, args),
            row (10759, "agent.auto_mix", "Auto Mix", "Agent", 0, 0, args),
            row (10760, "agent.advise", "Ask (advice only)", "Agent", 0, 0, args),
            row (10761, "agent.transpose", "Transpose to Key", "Agent", 0, 0, args),
            row (10762, "agent.reference", "Load Reference", "Agent", 0, 0, args),
            row (10763, "session.save", "Save", "Session", 'S', cmd, 0),
            row (10764, "session.export", "Export", "Session", 0, 0, args | confirm),
            row (10765, "track.add", "Add Track", "Track", 0, 0, args),
            row (10766, "track.add_blank", "Add Empty Track", "Track", 'T', cmd, args),
            row (10767, "track.duplicate", "Duplicate Track", "Track", 0, 0, args),
            row (10768, "track.delete", "Delete Track", "Track", 0, 0, args),
            row (10927, "track.rename", "Rename Track", "Track", 'R', cmd, args),
            row (10928, "track.solo", "Solo Track", "Track", 'S', 0, args),
            row (10929, "track.mute_toggle", "Mute Track", "Track", '0', 0, args),
            row (10769, "track.set_colour", "Set Track Colour", "Track", 0, 0, args),
            row (10770, "track.select", "Select Track", "Track", 0, 0, args),
            row (10771, "track.select_all", "Select All Tracks", "Track", 'A', cmd, args),
            row (10772, "track.fold_height", "Fold / Unfold Track Height", "Track", 0, 0, args),
            row (10773, "track.set_gain", "Set Track Gain", "Track", 0, 0, args),
            row (10774, "track.set_pan", "Set Track Pan", "Track", 0, 0, args),
            row (10775, "track.set_width", "Set Track Width", "Track", 0, 0, args),
            row (10776, "track.set_mute", "Set Track Mute", "Track", 0, 0, args),
            row (10777, "track.freeze", "Freeze Track", "Track", 0, 0, args),
            row (11047, "track.set_delay", "Set Track Delay", "Track", 0, 0, args),
            row (11048, "track.keep_latency", "Keep Latency", "Track", 0, 0, args),
            row (10778, "edit.undo", "Undo", "Edit", 'Z', cmd, args),
            row (10779, "edit.redo", "Redo", "Edit", 'Z', cmd | shift, 0),
            row (10780, "clip.delete", "Delete Clip", "Clip", fwdDelete, 0, args),
            row (10781, "clip.duplicate", "Duplicate", "Clip", 'D', cmd, args),
            row (10782, "clip.split", "Split Clip", "Clip", 'E', cmd, args),
            row (10931, "clip.copy", "Copy", "Clip", 'C', cmd, args),
            row (10932, "clip.cut", "Cut", "Clip", 'X', cmd, args),
            row (10933, "clip.paste", "Paste", "Clip", 'V', cmd, args),
            row (10783, "clip.move", "Move Clip", "Clip", 0, 0, args),
            row (10784, "clip.trim", "Trim Clip", "Clip", 0, 0, args),
            row (10785, "clip.fade", "Fade Clip", "Clip", 'F', cmd | alt, args),
            row (10786, "clip.gain", "Clip Gain", "Clip", 0, 0, args),
            row (10787, "clip.reverse", "Reverse Clip", "Clip", 'R', 0, args),
            row (10788, "clip.normalize", "Normalize Clip", "Clip", 0, 0, args),
            row (10789, "clip.warp_marker", "Add Warp Marker", "Clip", 0, 0, args),
            row (10790, "clip.warp_move", "Move Warp Marker", "Clip", 0, 0, args),
            row (10791, "clip.warp_remove", "Remove Warp Marker", "Clip", 0, 0, args),
            row (10793, "clip.pitch", "Pitch-Shift Clip", "Clip", 0, 0, args),
            row (10794, "clip.warp", "Warp Clip to Tempo", "Clip", 0, 0, args),
            row (10989, "clip.warp_all", "Warp All Clips to Tempo", "Clip", 0, 0, args),
            row (10795, "clip.add_effect", "Add Clip Effect", "Clip", 0, 0, args),
            row (10796, "clip.remove_effect", "Remove Clip Effect", "Clip", 0, 0, args),
            row (10797, "take.select", "Select Take", "Clip", 0, 0, args),
            row (10798, "take.show", "Show Takes", "Clip", 0, 0, args),
            row (10799, "comp.set_segment", "Comp Segment", "Clip", 0, 0, args),
            row (10800, "comp.flatten", "Flatten Comp", "Clip", 0, 0, args),
            row (10801, "take.delete_unused", "Delete Unused Takes", "Clip", 0, 0, args),
            row (10802, "grid.narrower", "Narrower Grid", "Grid", '1', cmd, 0),
            row (10803, "grid.wider", "Wider Grid", "Grid", '2', cmd, 0),
            row (10804, "grid.toggle_triplet", "Triplet Grid", "Grid", '3', cmd, args),
            row (10805, "grid.toggle_snap", "Snap to Grid", "Grid", '4', cmd, args),
            row (10930, "grid.toggle_mode", "Fixed / Adaptive Grid", "Grid", '5', cmd, args),
            row (10806, "arrange.loop_selection", "Loop Selection", "Arrange", 'L', cmd, args),
            row (10807, "arrange.zoom_selection", "Zoom to Selection", "Arrange", 'Z', 0, 0),
            row (10916, "arrange.zoom_back", "Zoom Back", "Arrange", 'X', 0, args),
            row (10917, "arrange.zoom_in", "Zoom In", "Arrange", '=', 0, args),
            row (10918, "arrange.zoom_out", "Zoom Out", "Arrange", '-', 0, args),
            row (10919, "arrange.fit_width", "Optimize Width", "Arrange", 'W', 0, args),
            row (10920, "arrange.fit_height", "Optimize Height", "Arrange", 'H', 0, args),
            row (10921, "arrange.toggle_follow", "Follow", "Arrange", 'F', alt | shift, args),
            row (10922, "arrange.select_loop", "Select Loop Material", "Arrange", 'L', cmd | shift, args),
            row (10923, "arrange.playhead_left", "Playhead Left", "Arrange", left, 0, args),
            row (10924, "arrange.playhead_right", "Playhead Right", "Arrange", right, 0, args),
            row (10925, "arrange.playhead_bar_left", "Playhead Left (Bar)", "Arrange", left, shift, args),
            row (10926, "arrange.playhead_bar_right", "Playhead Right (Bar)", "Arrange", right, shift, args),
            row (10808, "marker.add", "Add Marker", "Markers", 0, 0, args),
            row (10809, "marker.remove", "Remove Marker", "Markers", 0, 0, args),
            row (11095, "marker.set", "Edit Marker", "Markers", 0, 0, args),
            row (10810, "transport.go_to_marker", "Go to Marker", "Markers", 0, 0, args),
            row (10811, "section.add", "Add Section", "Markers", 0, 0, args),
            row (10812, "section.remove", "Remove Section", "Markers", 0, 0, args),
            row (10994, "arrangement.build", "Build Song Arrangement", "Arrange", 0, 0, args),
            row (10813, "scene.add", "Add Scene", "Rizu Vuva", 0, 0, args),
            row (10814, "slot.set_clip", "Set Slot Clip", "Rizu Vuva", 0, 0, args),
            row (10815, "slot.clear", "Clear Slot", "Rizu Vuva", 0, 0, args),
            row (10816, "slot.launch", "Launch Slot", "Rizu Vuva", 0, 0, args),
            row (10817, "slot.stop", "Stop Slot", "Rizu Vuva", 0, 0, args),
            row (10818, "scene.launch", "Launch Scene", "Rizu Vuva", 0, 0, args),
            row (10819, "transport.stop_clips", "Stop All Clips", "Rizu Vuva", 0, 0, args),
            row (11022, "transport.play_clips", "Play All Clips", "Rizu Vuva", 0, 0, args),
            row (10821, "slot.set_follow_action", "Set Follow Action", "Rizu Vuva", 0, 0, args),
            row (10941, "transport.back_to_arrangement", "Back to Arrangement", "Rizu Vuva", 0, 0, args),
            row (10822, "return.add", "Add FX Return", "Mix", 0, 0, args),
            row (10823, "return.remove", "Remove FX Return", "Mix", 0, 0, args | confirm),
            row (10824, "send.set", "Set Send Level", "Mix", 0, 0, args),
            row (10825, "return.set_prefader", "Return Pre/Post", "Mix", 0, 0, args),
            row (10826, "return.set_level", "Return Level", "Mix", 0, 0, args),
            row (11070, "return.rename", "Rename FX Return", "Mix", 0, 0, args),
            row (11072, "audio_input.configure", "Configure Audio Inputs", "Recording", 0, 0, args | confirm),
            row (11073, "track.set_midi_input", "Set Track MIDI Input", "Recording", 0, 0, args),
            row (11074, "track.set_output", "Set Track Output", "Mix", 0, 0, args),
            row (11075, "track.set_monitor", "Set Track Monitoring", "Recording", 0, 0, args),
            row (10827, "route.stem", "Route to Bus", "Mix", 0, 0, args),
            row (10828, "group.create", "Create Bus", "Mix", 'G', cmd, args),
            row (10829, "bus.remove", "Remove Group Bus", "Mix", 0, 0, args | confirm),
            row (10830, "bus.route", "Route Bus Output", "Mix", 0, 0, args),
            row (10831, "bus.rename", "Rename Group Bus", "Mix", 0, 0, args),
            row (10832, "duck.set_key", "Sidechain Key", "Mix", 0, 0, args),
            row (11097, "auto_filter.set_key", "Auto Filter Trigger", "Mix", 0, 0, args),
            row (11098, "view.snapshot", "Snapshot of the Window", "View", 0, 0, args),
            row (10833, "vca.create", "Create VCA Group", "Mix", 0, 0, args),
            row (10834, "vca.set", "Set VCA Level", "Mix", 0, 0, args),
            row (10835, "vca.assign", "Assign to VCA", "Mix", 0, 0, args),
            row (10836, "vca.unassign", "Unassign from VCA", "Mix", 0, 0, args),
            row (10837, "vca.remove", "Remove VCA Group", "Mix", 0, 0, args),
            row (10838, "library.add", "Add to Library", "Library", 0, 0, args),
            row (10839, "library.search", "Search Library", "Library", 0, 0, args),
            row (10840, "library.import", "Import from Library", "Library", 0, 0, args),
            row (10841, "library.remove", "Remove from Library", "Library", 0, 0, args | confirm),
            row (10842, "edit.new", "New Edit", "Library", 0, 0, args),
            row (10843, "edit.open", "Open Edit", "Library", 0, 0, args | confirm),
            row (10844, "edit.rename", "Rename Edit", "Library", 0, 0, args),
            row (10845, "edit.delete", "Delete Edit", "Library", 0, 0, args | confirm),
            row (10846, "edit.duplicate", "Duplicate Edit", "Library", 0, 0, args),
            row (10847, "project.peek", "Browse Another Project", "Library", 0, 0, args),
            row (10848, "project.import_track", "Import Track from Project", "Library", 0, 0, args | confirm),
            row (10849, "project.switch", "Switch Project", "Library", 0, 0, args | confirm),
            row (10850, "project.import_chain", "Import Device Chain from Project", "Library", 0, 0, args | confirm),
            row (10851, "project.import_dawproject", "Import DAWproject", "Library", 0, 0, args | confirm),
            row (10852, "tempo.set", "Set Tempo", "Tempo", 0, 0, args),
            row (10853, "tempo.add", "Add Tempo Change", "Tempo", 0, 0, args),
            row (10854, "tempo.move", "Move Tempo Change", "Tempo", 0, 0, args),
            row (10855, "tempo.remove", "Remove Tempo Change", "Tempo", 0, 0, args),
            row (10856, "tempo.set_time_sig", "Set Time Signature", "Tempo", 0, 0, args),
            row (10857, "automation.write", "Write Automation", "Automation", 0, 0, args),
            row (10858, "automation.clear", "Clear Automation", "Automation", 0, 0, args),
            row (10859, "modifier.add", "Add Modifier", "Automation", 0, 0, args),
            row (10860, "modifier.clear", "Clear Modifier", "Automation", 0, 0, args),
            row (10861, "automation.edit_toggle", "Automation Edit Mode", "Automation", 'A', 0, args),
            row (10862, "automation.record", "Automation Arm", "Automation", 0, 0, args),
            row (10863, "automation.set_curve", "Bend Automation", "Automation", 0, 0, args),
            row (10864, "automation.reenable", "Re-Enable Automation", "Automation", 0, 0, args),
            row (10865, "record.arm", "Record-Arm Track", "Recording", 'C', 0, args),
            row (10792, "track.set_input", "Set Track Input", "Recording", 0, 0, args),
            row (10866, "transport.record", "Record", "Recording", f9, 0, 0),
            row (10867, "metronome.set", "Metronome", "Recording", 'O', 0, args),
            row (10868, "metronome.set_rhythm", "Metronome Rhythm", "Recording", 0, 0, args),
            row (10869, "metronome.set_sound", "Metronome Sound", "Recording", 0, 0, args),
            row (10870, "metronome.set_record_only", "Click Only While Recording", "Recording", 0, 0, args),
            row (10871, "record.count_in", "Count-In", "Recording", 0, 0, args),
            row (10872, "record.punch", "Punch In/Out", "Recording", 0, 0, args),
            row (10873, "record.retrospective", "Capture Last Take (Retrospective)", "Recording", 'R', cmd | alt, args),
            row (10874, "plugin.add", "Add Plugin", "Plugin", 0, 0, args),
            row (10875, "plugin.remove", "Remove Plugin", "Plugin", 0, 0, args),
            row (10876, "plugin.enable", "Plugin On/Off", "Plugin", 0, 0, args),
            row (10879, "plugin.set_param", "Set Plugin Param", "Plugin", 0, 0, args),
            row (11096, "plugin.params", "List Plugin Params", "Plugin", 0, 0, args),
            row (10880, "plugin.set_program", "Plugin Preset", "Plugin", 0, 0, args),
            row (10881, "plugin.set_sidechain", "Plugin Sidechain", "Plugin", 0, 0, args),
            row (10877, "rack.create", "Create Plugin Rack", "Plugin", 0, 0, args),
            row (10878, "rack.wrap", "Wrap FX in Rack", "Plugin", 0, 0, args),
            row (10882, "plugin.trust", "Trust Plugin", "Plugin", 0, 0, args | confirm),
            row (10883, "plugin.quarantine", "Quarantine Plugin", "Plugin", 0, 0, args | confirm),
            row (10884, "track.add_midi", "Add MIDI Track", "MIDI", 'T', cmd | shift, args),
            row (10885, "midi.add_clip", "Add MIDI Clip", "MIDI", 0, 0, args),
            row (10886, "midi.add_note", "Add MIDI Note", "MIDI", 0, 0, args),
            row (10887, "midi.add_notes", "Add MIDI Notes", "MIDI", 0, 0, args),
            row (10888, "midi.add_cc", "Add CC / Pitch-bend", "MIDI", 0, 0, args),
            row (10889, "midi.remove_note", "Remove MIDI Note", "MIDI", 0, 0, args),
            row (10890, "midi.quantize", "Quantize MIDI", "MIDI", 'U', cmd, args),
            row (11008, "midi.set_velocity", "Set MIDI Velocity", "MIDI", 0, 0, args),
            row (11009, "clip.set_groove", "Set Clip Groove", "Clip", 0, 0, args),
            row (11010, "groove.list", "List Grooves", "MIDI", 0, 0, args),
            row (11011, "groove.create", "Create Groove", "MIDI", 0, 0, args),
            row (11012, "clip.pitch_correct", "Tune Notes", "Clip", 0, 0, args),
            row (11013, "clip.extract_groove", "Extract Groove", "Clip", 0, 0, args),
            row (11014, "groove.export", "Export Groove", "MIDI", 0, 0, args | confirm),
            row (11015, "groove.import", "Import Groove", "MIDI", 0, 0, args),
            row (11016, "groove.set_amount", "Groove Amount", "MIDI", 0, 0, args),
            row (10891, "track.set_instrument", "Set Instrument", "MIDI", 0, 0, args),
            row (10892, "track.add_drum_kit", "Add Drum Kit", "MIDI", 0, 0, args),
            row (10893, "sampler.add_sound", "Load Sample", "MIDI", 0, 0, args),
            row (10894, "sampler.set_sound", "Balance Kit Sound", "MIDI", 0, 0, args),
            row (10895, "sampler.replace_sound", "Swap Pad Sample", "MIDI", 0, 0, args),
            row (10896, "sampler.remove_sound", "Remove Pad", "MIDI", 0, 0, args),
            row (10957, "drum_rack.promote", "Promote Drum Kit", "MIDI", 0, 0, args),
            row (10958, "pad.device_add", "Add Device to Pad", "MIDI", 0, 0, args),
            row (10897, "instrument.set_param", "Set Instrument Param", "MIDI", 0, 0, args),
            row (10899, "instrument.set_modulation", "Set Synth Modulation", "MIDI", 0, 0, args),
            row (10898, "instrument.set_patch", "Set Synth Patch", "MIDI", 0, 0, args),
            row (11079, "instrument.preset_save", "Save Synth Preset", "MIDI", 0, 0, args),
            row (11080, "instrument.preset_list", "List Synth Presets", "MIDI", 0, 0, args),
            row (11081, "instrument.preset_rename", "Rename Synth Preset", "MIDI", 0, 0, args),
            row (11082, "instrument.preset_delete", "Delete Synth Preset", "MIDI", 0, 0, args | confirm),
            row (11083, "view.synth_editor", "Synth Editor", "View", 0, 0, args),
            row (11084, "sound.render", "Render Sound", "MIDI", 0, 0, args),
            row (11085, "pack.create", "New Sample Pack", "MIDI", 0, 0, args),
            row (11086, "pack.add", "Add Sounds to Sample Pack", "MIDI", 0, 0, args),
            row (11087, "pack.multisample", "Add Instrument to Sample Pack", "MIDI", 0, 0, args),
            row (11088, "pack.list", "List Sample Packs", "MIDI", 0, 0, args),
            row (11089, "pack.read", "Read Sample Pack", "MIDI", 0, 0, args),
            row (11090, "pack.remove", "Remove from Sample Pack", "MIDI", 0, 0, args | confirm),
            row (11091, "pack.finish", "Finish Sample Pack", "MIDI", 0, 0, args),
            row (11092, "pack.build_kit", "Drum Kit from Sample Pack", "MIDI", 0, 0, args),
            row (11093, "pack.build_instrument", "Instrument from Sample Pack", "MIDI", 0, 0, args),
            row (10900, "instrument.load_sample", "Load Sample Instrument", "MIDI", 0, 0, args),
            row (10955, "sampler.set", "Set Sampler Param", "MIDI", 0, 0, args),
            row (10960, "sampler.slice", "Slice Sample", "MIDI", 0, 0, args),
            row (10961, "sampler.slice_to_midi", "Slices to MIDI", "MIDI", 0, 0, args),
            row (10956, "view.sampler_editor", "Sampler Editor", "View", 0, 0, args),
            row (10959, "view.drum_rack", "Drum Rack", "View", 0, 0, args),
            row (10990, "view.audio_clip_editor", "Audio Clip View", "View", 0, 0, args),
            row (10993, "clip.match_key", "Match Clip to Key", "Clip", 0, 0, args),
            row (10992, "clip.auto_pitch", "Follow Song Key", "Clip", 0, 0, args),
            row (10991, "clip.stretch_mode", "Stretch Quality", "Clip", 0, 0, args),
            row (10901, "midi_input.arm", "Arm MIDI Input", "MIDI", 0, 0, args),
            row (10902, "midi_input.set", "MIDI Input Settings", "MIDI", 0, 0, args | confirm),
            row (10903, "midi_output.set", "Set MIDI Output", "MIDI", 0, 0, args),
            row (10904, "midi.set_mpe", "Set MIDI MPE", "MIDI", 0, 0, args),
            row (10905, "chord.set", "Set Chord Progression", "MIDI", 0, 0, args),
            row (10906, "key.set", "Set Key", "MIDI", 0, 0, args),
            row (10907, "step.program", "Program Step Beat", "MIDI", 0, 0, args),
            row (10908, "step.set_cell", "Set Step Cell", "MIDI", 0, 0, args),
            row (10909, "midi.arpeggiate", "Arpeggiate Chord", "MIDI", 0, 0, args),
            row (10910, "track.set_arp", "Set Arpeggiator", "MIDI", 0, 0, args),
            row (10935, "midi_learn.map", "MIDI Learn Map", "MIDI", 0, 0, args),
            row (10936, "midi_learn.unmap", "Remove MIDI Map", "MIDI", 0, 0, args),
            row (10937, "midi_learn.listen", "MIDI Learn", "MIDI", 0, 0, args),
            row (10938, "midi_sync.set", "Set MIDI Sync Out", "MIDI", 0, 0, args | confirm),
            row (10939, "control_surface.set", "Set Control Surface", "MIDI", 0, 0, args | confirm),
            row (10940, "osc.set", "Set OSC Remote", "MIDI", 0, 0, args | confirm),
            row (10911, "view.toggle_browser", "Toggle Browser", "View", 'B', cmd | alt, args),
            row (10912, "view.toggle_engineer", "Toggle Engineer Panel", "View", 'E', cmd | alt, args),
            row (10913, "view.session_rail", "Session Rail", "View", 'S', cmd | alt, args),
            row (10914, "view.toggle_dock", "Toggle Device Dock", "View", 0, 0, args),
            row (11106, "view.toggle_mixer", "Toggle Mixer", "View", 0, 0, args),
            row (11107, "clip.add", "Add Audio File to Track", "Clip", 0, 0, args),
            row (10942, "view.toggle_launcher", "Rizu Vuva Panel", "View", tab, 0, args),
            row (10943, "clip.to_slot", "Clip → Rizu Vuva Slot", "Clip", 0, 0, args),
            row (10944, "slot.to_arrangement", "Slot → Arrangement", "Rizu Vuva", 0, 0, args),
            row (10945, "scene.duplicate", "Duplicate Scene", "Rizu Vuva", 0, 0, args),
            row (10946, "slot.audition", "Audition Slot", "Rizu Vuva", 0, 0, args),
            row (10947, "scene.to_arrangement", "Scene → Arrangement", "Rizu Vuva", 0, 0, args),
            row (10948, "slot.set_play_mode", "Slot Play Mode", "Rizu Vuva", 0, 0, args),
            row (10949, "slot.duplicate", "Duplicate Slot Clip", "Rizu Vuva", 0, 0, args),
            row (10950, "launcher.capture", "Capture Jam to Timeline", "Rizu Vuva", 0, 0, args),
            row (10951, "slot.record", "Record Into Slot", "Rizu Vuva", 0, 0, args),
            row (10952, "scene.from_sections", "Scenes From Sections", "Rizu Vuva", 0, 0, args),
            row (10934, "view.device_zoom", "Expanded Device View", "View", 0, 0, args),
            row (10953, "track.spectrogram", "Track Spectrogram", "Track", 0, 0, args),
            row (10954, "view.mixer_width", "Mixer Strip Width", "View", 0, 0, args),
            row (10962, "transport.play_continue", "Continue Play", "Transport", space, shift, 0),
            row (10963, "arrange.playhead_home", "Playhead to Start", "Arrange", home, 0, args),
            row (10964, "arrange.playhead_end", "Playhead to End", "Arrange", end, 0, args),
            row (10965, "clip.consolidate", "Consolidate", "Clip", 'J', cmd, args),
            row (10966, "clip.crop", "Crop to Selection", "Clip", 'J', cmd | shift, args),
            row (10967, "time.insert", "Insert Silence", "Time", 'I', cmd, args),
            row (10968, "time.cut", "Cut Time", "Time", 'X', cmd | shift, args),
            row (10969, "time.copy", "Copy Time", "Time", 'C', cmd | shift, args),
            row (10970, "time.paste", "Paste Time", "Time", 'V', cmd | shift, args),
            row (10971, "time.duplicate", "Duplicate Time", "Time", 'D', cmd | shift, args),
            row (10972, "time.delete", "Delete Time", "Time", fwdDelete, cmd | shift, args),
            row (10973, "track.fold_toggle", "Fold Group", "Track", 'U', 0, args),
            row (10974, "track.unfold_all", "Unfold All Groups", "Track", 'U', alt, args),
            row (10975, "view.track_height_inc", "Grow Track Height", "View", '=', alt, args),
            row (10976, "view.track_height_dec", "Shrink Track Height", "View", '-', alt, args),
            row (10977, "browser.search_focus", "Search Browser", "View", 'F', cmd, args),
            row (10978, "launcher.loop_8_bars", "Loop Length 8 Bars", "Rizu Vuva", '6', cmd, args),
            row (10979, "launcher.loop_4_bars", "Loop Length 4 Bars", "Rizu Vuva", '7', cmd, args),
            row (10980, "launcher.loop_2_bars", "Loop Length 2 Bars", "Rizu Vuva", '8', cmd, args),
            row (10981, "launcher.loop_1_bar", "Loop Length 1 Bar", "Rizu Vuva", '9', cmd, args),
            row (10982, "launcher.loop_free", "Loop Length Free", "Rizu Vuva", '0', cmd, args),
            row (10983, "nav.up", "Select Up", "Arrange", up, 0, args),
            row (10984, "nav.down", "Select Down", "Arrange", down, 0, args),
            row (10985, "slot.launch_selected", "Launch Selected Slot", "Rizu Vuva", ret, 0, args),
            row (11078, "slot.select", "Select Slot", "Rizu Vuva", 0, 0, args),
            row (10986, "arrange.draw_mode", "Draw Mode", "Arrange", 'B', 0, args),
            row (10987, "track.bounce", "Bounce to New Track", "Track", 'B', cmd, args),
            row (10988, "view.command_palette", "Search Commands", "View", '/', cmd, args),
            row (10995, "scene.delete", "Delete Scene", "Rizu Vuva", 0, 0, args),
            row (10996, "slot.move", "Move Slot Clip", "Rizu Vuva", 0, 0, args),
            row (10997, "launcher.record", "Record Into Next Free Slot", "Rizu Vuva", 0, 0, 0),
            row (10998, "launcher.set_loop_length", "Rizu Vuva Loop Length", "Rizu Vuva", 0, 0, args),
            row (10999, "view.meter_history", "Mixer Meter History", "View", 0, 0, args),
            row (11000, "view.comp_scope", "Comp Law/Scope View", "View", 0, 0, args),
            row (11001, "device.move_to_track", "Move Device to Track", "Mix", 0, 0, args),
            row (11094, "device.add", "Add Device", "Mix", 0, 0, args),
            row (11099, "device.remove", "Remove Device", "Mix", 0, 0, args),
            row (11100, "clip.loop", "Loop Clip", "Clip", 0, 0, args),
            row (11101, "mix.measure", "Measure Mix", "Mix", 0, 0, args),
            row (11102, "plugin.scan", "Scan Plug-ins", "Plugin", 0, 0, args | confirm),
            row (11103, "launcher.snapshot_follow", "Snapshot Follow Action", "Rizu Vuva", 0, 0, args),
            row (11104, "reference.listen", "Listen to Reference", "Mix", 0, 0, args),
            row (11105, "device.place", "Place Device", "Mix", 0, 0, args),
            row (11002, "view.meter_style", "Meter Look", "View", 0, 0, args),
            row (11003, "track.stop_clips", "Stop This Track's Clips", "Rizu Vuva", 0, 0, args),
            row (11004, "scene.rename", "Rename Scene", "Rizu Vuva", 0, 0, args),
            row (11005, "view.tempo_lane", "Tempo Lane", "View", 0, 0, args),
            row (11046, "view.tooltips", "Tooltips", "View", 0, 0, args),
            row (11071, "view.io_section", "In/Out", "View", 'I', cmd | alt, args),
            row (11049, "view.track_delay", "Track Delay", "View", 'D', cmd | alt, args),
            row (11069, "view.time_ruler", "Time Ruler", "View", 'T', cmd | alt, args),
            row (11006, "section.set", "Edit Section", "Markers", 0, 0, args),
            row (11007, "vca.rename", "Rename VCA Group", "Mix", 0, 0, args),
            row (11017, "launcher.snapshot_save", "Save Deck Snapshot", "Rizu Vuva", 0, 0, args),
            row (11018, "launcher.snapshot_recall", "Recall Deck Snapshot", "Rizu Vuva", 0, 0, args),
            row (11019, "launcher.snapshot_rename", "Rename Deck Snapshot", "Rizu Vuva", 0, 0, args),
            row (11020, "launcher.snapshot_delete", "Delete Deck Snapshot", "Rizu Vuva", 0, 0, args),
            row (11021, "slot.set_loop_region", "Slot Loop Region", "Rizu Vuva", 0, 0, args),
            row (11023, "track.separate", "Split into Stems", "Track", 0, 0, args),
            row (11024, "midi.insert_at_selection", "Insert Empty MIDI Clip", "MIDI", 'M', cmd | shift, 0),
            row (11025, "rack.rename", "Rename Rack", "Plugin", 0, 0, args),
            row (11026, "rack.chain_add", "Add Rack Chain", "Plugin", 0, 0, args),
            row (11027, "rack.chain_remove", "Remove Rack Chain", "Plugin", 0, 0, args),
            row (11028, "rack.chain_set", "Set Rack Chain", "Plugin", 0, 0, args),
            row (11029, "rack.plugin_add", "Add Plugin to Chain", "Plugin", 0, 0, args),
            row (11030, "rack.plugin_remove", "Remove Chain Plugin", "Plugin", 0, 0, args),
            row (11031, "rack.plugin_move", "Move Chain Plugin", "Plugin", 0, 0, args),
            row (11032, "rack.macro_add", "Add Rack Macro", "Plugin", 0, 0, args),
            row (11033, "rack.macro_set", "Set Rack Macro", "Plugin", 0, 0, args),
            row (11034, "rack.macro_map", "Map Rack Macro", "Plugin", 0, 0, args),
            row (11035, "rack.macro_unmap", "Unmap Rack Macro", "Plugin", 0, 0, args),
            row (11036, "rack.preset_save", "Save Rack Preset", "Plugin", 0, 0, args),
            row (11037, "rack.preset_load", "Load Rack Preset", "Plugin", 0, 0, args),
            row (11038, "rack.device_add", "Add Device to Chain", "Plugin", 0, 0, args),
            row (11039, "rack.device_remove", "Remove Chain Device", "Plugin", 0, 0, args),
            row (11040, "rack.device_move", "Move Chain Device", "Plugin", 0, 0, args),
            row (11041, "rack.group", "Group Devices into Rack", "Plugin", 0, 0, args),
            row (11042, "rack.ungroup", "Ungroup Rack", "Plugin", 'G', cmd | shift, args),
            row (11043, "device.set", "Set Device Param", "Mix", 0, 0, args),
            row (11045, "device.enable", "Device On / Off", "Mix", 0, 0, args),
            row (11044, "plugin.move", "Move Plug-in", "Plugin", 0, 0, args),
            row (11050, "sampler.crop", "Crop Sample", "MIDI", 0, 0, args),
            row (11051, "sampler.add_layer", "Add Sample Layer", "MIDI", 0, 0, args),
            row (11052, "sampler.set_layer", "Set Sample Layer", "MIDI", 0, 0, args),
            row (11053, "sampler.remove_layer", "Remove Sample Layer", "MIDI", 0, 0, args),
            row (11055, "view.computer_keyboard", "Computer MIDI Keyboard", "View", 'K', cmd, args),
            row (11054, "view.shortcuts", "Keyboard Shortcuts", "View", 0, 0, args),
            row (11057, "view.gate_tape", "Gate Towers/Tape View", "View", 0, 0, args),
            row (11058, "view.mb_tapes", "Multiband Field/Tapes View", "View", 0, 0, args),
            row (11059, "view.sat_cards", "Saturation Field/Cards View", "View", 0, 0, args),
            row (11060, "view.ott_tapes", "OTT Field/Tapes View", "View", 0, 0, args),
            row (11061, "view.clip_scope", "Clipper Tape/Scope View", "View", 0, 0, args),
            row (11062, "view.od_scope", "Overdrive Field/Scope View", "View", 0, 0, args),
            row (11063, "view.sat_tape", "Saturation Scope/Tape View", "View", 0, 0, args),
            row (11064, "view.delay_tape", "Delay Scope/Tape View", "View", 0, 0, args),
            row (11065, "view.rev_tape", "Reverb Scope/Tape View", "View", 0, 0, args),
            row (11066, "view.ir_print", "IR Reverb Field/Print View", "View", 0, 0, args),
            row (11067, "view.width_field", "Imager Scope View", "View", 0, 0, args),
            row (11068, "view.spectrogram_view", "Spectrogram View", "View", 0, 0, args),
            row (11076, "note.audition", "Audition Note", "MIDI", 0, 0, args),
            row (11077, "view.device_fold", "Fold Device", "View", 0, 0, args),
        };
    }
}

namespace dawcmd
{
// The one table that the lookups and the catalogue read. It is built on the first call and never
// resized or reordered afterwards, which is why RowIndex may hold pointers to its rows and Cache
// may match rows and states by position alone.
const std::vector<Spec>& specs()
{
    // A function-local static is made once even when several threads call first, and it does not
    // depend on the order in which source files set up their globals.
    static const std::vector<Spec> rows = command_catalogue_detail::buildRows();
    return rows;
}

namespace catalogue_row_index
{
    /** The rows by id (the first row of each id, as a scan in catalogue order finds it)
        and their keys as texts, made once: every command looks its row up. */
    struct RowIndex
    {
        // The id that slot 0 stands for; any other id sits at id - lowest. With today's rows it is
        // 10752, so 10755 (transport.seek) is in slot 3.
        int lowest = 0;
        // One slot for each number from the lowest id to the highest, null where no row has that
        // id, as for 10820 in slot 68. The pointers lead into specs(), which owns the rows.
        std::vector<const Spec*> rows;
        // In step with rows, slot for slot, and empty where rows is null. Keeping the texts here
        // lets keyForId hand out a copy that shares the characters instead of making a new text at
        // each call.
        std::vector<juce::String> keys;

        // Finds the span of ids, sizes both tables to it and then fills them in table order.
        RowIndex()
        {
            // Asking for the table here also makes it before the index is finished, so at exit the
            // index goes first and its pointers do not outlast the rows.
            const auto& all = specs();

            // On an empty table minmax_element gives end iterators, which must not be read. The
            // tables then stay empty and slotOf answers -1 for any id.
            if (all.empty())
                return;

            // The table is not in id order, so its first and last rows say nothing about the
            // range; one pass finds both ends.
            auto [low, high] = std::minmax_element (all.begin(), all.end(), [] (auto& a, auto& b) { return a.id < b.id; });
            lowest = low->id;
            // The + 1 counts both ends: 11107 - 10752 + 1 = 356 slots. The size follows the spread
            // of the ids and not the number of rows, so a new id should stay near the others; one
            // far away would make the table mostly nulls, up to a size that cannot be allocated.
            rows.assign ((size_t) (high->id - lowest + 1), nullptr);
            // Sized after rows, so that a slot found valid for one is valid for the other.
            keys.resize (rows.size());

            // Taking the slot by reference lets the test and the store below share one index. Only
            // an empty slot is filled, so with an id used twice the earlier row stays.
            for (auto& s : all)
                if (auto& slot = rows[(size_t) (s.id - lowest)]; slot == nullptr)
                {
                    // This address stays good because `all` refers to the static vector itself; a
                    // copy of the table here would leave the index with dangling pointers.
                    slot = &s;
                    // Written under the same test as the pointer, so a slot never has the key of
                    // one row and the pointer of another.
                    keys[(size_t) (s.id - lowest)] = s.key;
                }
        }

        // The one place where an id is checked: callers may index rows and keys with any result
        // that is not -1. It takes any int, including ids that belong to no command here.
        int slotOf (int id) const
        {
            // Subtracting in 64 bits keeps extreme ids from overflowing int: the smallest int less
            // 10752 does not fit in 32 bits, but here it is just a negative slot that the next
            // line turns down.
            const auto slot = (juce::int64) id - lowest;
            // The order of the tests matters: both bounds are checked before rows is read. 10820
            // passes the bounds with slot 68 and is then turned down by the null there, while
            // 11108 gives 356, one past the end, and fails at the bound.
            return slot >= 0 && slot < (juce::int64) rows.size() && rows[(size_t) slot] != nullptr ? (int) slot : -1;
        }
    };

    const RowIndex& rowIndex()
    {
        // Built by the first lookup rather than at program start, once even when threads race for
        // it, and only read after that, so lookups need no lock.
        static const RowIndex index;
        return index;
    }
}

// Looks the row up in constant time, or gives nullptr for an id that is not in the table. The
// pointer leads into the static table, so the caller may keep it and must not delete it.
const Spec* specForId (int id)
{
    const auto& index = catalogue_row_index::rowIndex();
    const int slot = index.slotOf (id);
    return slot >= 0 ? index.rows[(size_t) slot] : nullptr;
}

// The reverse of idForKey, through the same index as specForId. An unknown id gives an empty text,
// which no row has as its key.
juce::String keyForId (int id)
{
    const auto& index = catalogue_row_index::rowIndex();
    const int slot = index.slotOf (id);
    // The temporary is needed so that both branches have the same type; the known case copies a
    // String, which in JUCE shares its characters.
    return slot >= 0 ? index.keys[(size_t) slot] : juce::String();
}

// Compares the key with one row after another, letter case included, so the cost grows with the
// table, unlike the lookups by id. "transport.seek" gives 10755 at the fourth row, and
// "Transport.Seek" gives -1.
int idForKey (const juce::String& key)
{
    for (auto& s : specs())
        if (key == s.key)
            return s.id;

    // No row has a negative id, so -1 cannot be mistaken for a command. Handed on to specForId it
    // gives nullptr, and to keyForId an empty text.
    return -1;
}

namespace catalogue_targets
{
    /** Finds the target of each command as the command manager does (its first target, then
        along each target's next, then the application), asking each target for its commands
        once: the manager asks again for every command, which for the whole catalogue is the
        catalogue's size squared. */
    class Finder
    {
    public:
        // Only a reference is kept, so the manager must outlive the finder. Make a new finder for
        // each pass over the catalogue: it remembers the command lists it was given and would not
        // notice a target that changed its commands or was deleted.
        explicit Finder (juce::ApplicationCommandManager& m) : manager (m) {}

        // Returns the target that would carry out the command and fills info from it, or returns
        // nullptr and leaves info as it came. The steps are those of the manager's own lookup, and
        // only the question whether a target has the command is answered from the remembered
        // lists.
        juce::ApplicationCommandTarget* targetFor (juce::CommandID id, juce::ApplicationCommandInfo& info)
        {
            // Asked anew for each id because the manager may start different commands at different
            // targets; only the command lists are remembered, not this answer.
            auto* target = manager.getFirstCommandTarget (id);

            // getInstance can itself give nullptr, for instance in a program that is not a
            // JUCEApplication, hence the second null test below.
            if (target == nullptr)
                target = juce::JUCEApplication::getInstance();

            // The first target is only where the search starts. It may not know the command at
            // all, and along then looks further or answers nullptr.
            if (target != nullptr)
                target = along (target, id);

            // Tests the result of the walk, not the starting point: a chain in which nobody has
            // the command arrives here as nullptr, and no target is asked about a command it never
            // listed.
            if (target != nullptr)
            {
                // Set before the call, as the manager does, so info has the right id even when the
                // target fills in only the name and the flags.
                info.commandID = id;
                target->getCommandInfo (id, info);
            }

            return target;
        }

    private:
        juce::ApplicationCommandManager& manager;
        // Each target met so far with its command ids in ascending order. Targets are told apart
        // by address. The list is searched from the front, which is quick because a command chain
        // has few targets compared with the number of commands.
        std::vector<std::pair<juce::ApplicationCommandTarget*, std::vector<juce::CommandID>>> asked;

        // Says whether the target lists this command, calling getAllCommands only the first time
        // the target is met. The cost of a pass then follows the number of targets, plus one quick
        // search per command and target, instead of a full list being made for every question.
        bool handles (juce::ApplicationCommandTarget* target, juce::CommandID id)
        {
            auto known = std::find_if (asked.begin(), asked.end(), [target] (auto& a) { return a.first == target; });

            // A target without any commands is remembered too, with an empty list, so it is not
            // asked again either.
            if (known == asked.end())
            {
                // getAllCommands fills a juce::Array. Its ids are copied to a vector that can be
                // sorted and then moved into the memory.
                juce::Array<juce::CommandID> ids;
                target->getAllCommands (ids);
                std::vector<juce::CommandID> sorted (ids.begin(), ids.end());
                // binary_search below gives right answers only on sorted ids, and a target may
                // list its commands in any order.
                std::sort (sorted.begin(), sorted.end());
                asked.emplace_back (target, std::move (sorted));
                // emplace_back may move the whole vector and leave the old iterator invalid, so
                // `known` is set again to the entry just added.
                known = asked.end() - 1;
            }

            return std::binary_search (known->second.begin(), known->second.end(), id);
        }

        // Walks from the first target along getNextCommandTarget and returns the first one that
        // lists the command. When the chain runs out the application is the last resort. `first`
        // is never null here, since targetFor tests it before the call.
        juce::ApplicationCommandTarget* along (juce::ApplicationCommandTarget* first, juce::CommandID id)
        {
            auto* target = first;

            // depth counts the steps taken, so that a chain that never ends can be left.
            for (int depth = 0; target != nullptr; ++depth)
            {
                // The target is asked before the step onwards, so the nearest one wins when
                // several list the same command.
                if (handles (target, id))
                    return target;

                target = target->getNextCommandTarget();

                // Two ways out of a chain that loops. One that returns to its start, A to B to A,
                // stops at once. One that loops further along, A to B to C to B, never meets A
                // again and is stopped by the depth, after at most 101 targets have been asked.
                if (depth >= 100 || target == first)
                    break;
            }

            // A null target means that the chain came to its real end, and only then is the
            // application asked. After leaving a loop the target is still set, the application is
            // passed over, and the command counts as having no target.
            if (target == nullptr)
                if (auto* app = juce::JUCEApplication::getInstance(); app != nullptr && handles (app, id))
                    return app;

            return nullptr;
        }
    };

    /** The catalogue's keys, made once: making an Identifier from text looks it up in the
        shared string pool under a lock, and the catalogue goes into every snapshot. */
    struct Keys
    {
        // These texts are the property names in the published JSON, so changing one changes what
        // readers of the catalogue must look for. The members are const because all callers of
        // keys() share the one object.
        const juce::Identifier key { "key" }, name { "name" }, category { "category" }, wantsArgs { "wants_args" },
            args { "args" }, schema { "schema" }, userOnly { "user_only" }, needsConfirm { "needs_confirm" }, enabled { "enabled" },
            ticked { "ticked" };
    };

    const Keys& keys()
    {
        // Made on first use and not as a global, so the string pool is not needed before the
        // program has asked for a catalogue.
        static const Keys k;
        return k;
    }
}

namespace catalogue_rows
{
    /** What a row says of its command's state: no target found (no flags written), or a
        target with the enabled and ticked flags. */
    enum State : unsigned char { noTarget = 0, hasTarget = 1, enabled = 2, ticked = 4 };

    // Makes the JSON object of one row from its Spec and its state bits. State 0 writes neither
    // `enabled` nor `ticked`, 1 writes both as false, 3 (hasTarget | enabled) writes enabled true
    // and ticked false, and 7 writes both as true. A row without a target is thus told apart from
    // a command that is switched off. Cache keeps the object and gives it out again, so everything
    // in it must follow from the row and the state alone.
    juce::var rowVar (const Spec& s, unsigned char state)
    {
        const auto& k = catalogue_targets::keys();
        // A DynamicObject counts its references, and the var returned at the end takes hold of it,
        // so nothing here deletes it. Properties keep the order in which they are set, and the
        // JSON text shows them in that order.
        auto* o = new juce::DynamicObject();
        o->setProperty (k.key, juce::String (s.key));
        // Some titles hold characters outside ASCII, which the plain String constructor used for
        // key and category is not made for.
        o->setProperty (k.name, juce::String::fromUTF8 (s.title));
        o->setProperty (k.category, juce::String (s.category));
        o->setProperty (k.wantsArgs, s.wants_args);

        // The property is left out when the key has no text, so readers must allow for its
        // absence. The texts are UTF-8, like the titles.
        if (auto* text = argsForKey (s.key))
            o->setProperty (k.args, juce::String::fromUTF8 (text));

        // Set for every row, with or without a text. The schema is shared per key, so changing it
        // through this object would change it for all its other users.
        o->setProperty (k.schema, argJsonSchema (s.key));

        // Flags are published only when set, so the model never reads a "false" as a rule.
        if (s.user_only)
            o->setProperty (k.userOnly, true);

        if (s.needs_confirm)
            o->setProperty (k.needsConfirm, true);

        // The two flags are written as a pair, false values included, because here false is a real
        // answer from the target. The outer test keeps a row nobody answered for from looking like
        // a disabled one.
        if ((state & hasTarget) != 0)
        {
            o->setProperty (k.enabled, (state & enabled) != 0);
            o->setProperty (k.ticked, (state & ticked) != 0);
        }

        return juce::var (o);
    }

    /** The last catalogue made and the row states it was made from. The row objects are
        never changed once made, so a row whose state is the same is the same object in the
        next catalogue, and a catalogue whose states are all the same is the same array: the
        rows change only when a command's state does. */
    class Cache
    {
    public:
        // Takes one state per row, in the order of specs(), and returns the catalogue for them.
        // states must have as many entries as the table has rows, since it is read by row position
        // without a check. When one state went from 3 to 1, one row object is made anew, the other
        // objects are reused, and a new array holds them all.
        juce::var catalogue (const std::vector<unsigned char>& states)
        {
            // Held for the whole call because the loop reads and writes rows and lastStates
            // together; a second thread coming in between could pair a row with the state of
            // another catalogue.
            const std::lock_guard<std::mutex> hold (lock);

            // The array test covers the first call, when list is still void: with an empty table
            // both state lists would be empty and equal, and a void would be returned where
            // callers expect an array.
            if (list.isArray() && states == lastStates)
                return list;

            const auto& all = specs();
            // Has an effect only on the first call, when it makes void rows; the table never
            // changes size after that.
            rows.resize (all.size());
            // The filler keeps lastStates as long as the table, so the loop can index it on the
            // first call. Its values are not relied on there, because the rows are still void and
            // get made anyway.
            lastStates.resize (all.size(), noTarget);
            juce::Array<juce::var> made;
            // Reserves room for all rows at once, so adding them does not make the array grow step
            // by step.
            made.ensureStorageAllocated ((int) all.size());

            for (size_t i = 0; i < all.size(); ++i)
            {
                // The void test is needed as well as the comparison: on the first call a row with
                // state 0 equals the filler in lastStates and would otherwise go into the
                // catalogue as a void.
                if (rows[i].isVoid() || lastStates[i] != states[i])
                    rows[i] = rowVar (all[i], states[i]);

                // Adds another reference to the same object, not a copy, which is what lets
                // catalogues made one after another share their unchanged rows.
                made.add (rows[i]);
            }

            // Stored only after the loop, which compares against the old states; set earlier,
            // every row would look unchanged.
            lastStates = states;
            // A new array takes the place of the old one instead of being written into it, since a
            // caller may still hold the last catalogue and must not see its rows change.
            list = juce::var (std::move (made));
            // The copy of the var is made before the lock is let go, and it shares the array with
            // list. The lock does not cover what callers do with it afterwards, so they may read
            // it but not change it.
            return list;
        }

    private:
        // Guards the three members below, which have to change together. It is not recursive, so
        // nothing called while it is held may ask this cache for a catalogue.
        std::mutex lock;
        // The row objects by position in specs(), void until made. Each one fits the state at the
        // same position in lastStates.
        std::vector<juce::var> rows;
        std::vector<unsigned char> lastStates;
        juce::var list;
    };

    // The cache behind the manager's catalogue. Calls with and without a manager share it, so
    // going from one to the other makes again each row whose state differs between the two.
    Cache& cache()
    {
        static Cache c;
        return c;
    }
}

// The catalogue with the states the command manager's targets give. A null manager is allowed: all
// states stay noTarget, and the rows then say nothing of enabled or ticked. All targets are asked
// before the cache is entered, so none of their code runs under its lock.
juce::var catalogToVar (juce::ApplicationCommandManager* manager)
{
    const auto& all = specs();
    // Starts as noTarget throughout, so a row for which no target is found needs no handling of
    // its own further down.
    std::vector<unsigned char> states (all.size(), catalogue_rows::noTarget);

    if (manager != nullptr)
    {
        // Lives for this one pass, so the command lists it remembers are as fresh as the catalogue
        // being made.
        catalogue_targets::Finder finder (*manager);

        for (size_t i = 0; i < all.size(); ++i)
        {
            // Made new for each row, so no flag of the command before can remain when a target
            // sets only some of them.
            juce::ApplicationCommandInfo info (all[i].id);

            // JUCE marks the negative, isDisabled, so the enabled bit is set when that flag is
            // missing. A command that is enabled and not ticked gives 1 | 2 = 3, and one that is
            // disabled but ticked gives 1 | 4 = 5. The bits are joined as int, hence the cast back
            // to the small type that the cache compares.
            if (finder.targetFor (all[i].id, info) != nullptr)
                states[i] = (unsigned char) (catalogue_rows::hasTarget
                                             | ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0 ? catalogue_rows::enabled : 0)
                                             | ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0 ? catalogue_rows::ticked : 0));
        }
    }

    return catalogue_rows::cache().catalogue (states);
}

// The catalogue with states decided by the caller instead of by command targets. stateOf is called
// once per row, in table order and before the cache takes its lock. It must hold a function:
// calling an empty std::function throws.
juce::var catalogToVar (const std::function<RowState (int commandId)>& stateOf)
{
    const auto& all = specs();
    std::vector<unsigned char> states (all.size(), catalogue_rows::noTarget);

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto state = stateOf (all[i].id);
        // hasTarget is set for every row, since the callback has answered for it; each row in this
        // catalogue therefore has both flags, and a state with neither set reads as 1, not 0.
        states[i] = (unsigned char) (catalogue_rows::hasTarget
                                     | (state.enabled ? catalogue_rows::enabled : 0)
                                     | (state.ticked ? catalogue_rows::ticked : 0));
    }

    // Its own rows: the manager's catalogue and this one are asked in turn (the edit's part
    // of a snapshot lists the plain rows), and one cache would make their rows again each time.
    static catalogue_rows::Cache decided;
    // The static cache outlives the call and is shared by all callers of this overload, whatever
    // function they pass. Only the resulting states decide which rows are made again, so two
    // callbacks that give the same answers get the same array.
    return decided.catalogue (states);
}
}
