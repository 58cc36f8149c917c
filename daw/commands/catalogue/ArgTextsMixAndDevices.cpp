// Argument texts for the device chain, mixing, library, device parameter and plug-in commands.
#include "daw/commands/interpreter/RoutingCommandsLimits.h"
#include "daw/commands/catalogue/ArgTextLists.h"

namespace dawcmd::argtexts
{
// Gives the list by reference to a static vector, so the caller may keep the reference and the
// pointers in it for the rest of the program. argSchemas joins it with the other area lists, and
// from there each text goes two ways: rowVar puts it in the catalogue as `args`, and the block at
// its head is what the argument schema is read from. A key here must be spelled exactly as in its
// row in CommandCatalogue.cpp: a text under another spelling still enters the map, but no row asks
// for it, and the row's object then has no `args`.
const std::vector<Entry>& mixAndDevices()
{
    // Change the head block of a text with care, since names, `?`, ranges, word lists and defaults
    // there become schema rules; the words after it are for the reader. Adjacent literals are
    // joined as they stand, so each piece needs its own space at the break. The limit in
    // return.add is pasted in by JUCE_STRINGIFY, which needs QUORVEL_MAX_RETURNS to be a macro: a
    // constant's name would be printed instead of its number. Other numbers are typed by hand and
    // must follow their limits, as 0.7488 in device.set does: 1 - 10^(-12/20) for 12 dB of
    // ducking.
    static const std::vector<Entry> entries {
        { "device.add",
          "{ track: <track>|master|bus:<id>|return:<id>, type, after_plugin?: int (-1 = ahead of every "
          "plug-in), params?: {<field>: value, ...} } - puts a built-in device on the channel's chain; a "
          "missing or unknown type is refused with the types this channel can take (arp is NOT a chain "
          "device: track.set_arp). params names the device's OWN fields ({\"ratio\": 4}, NOT "
          "\"comp.ratio\"); a word field takes one of its words, and a number outside a field's range is "
          "held - the reply's `applied` has what was set. A new eq band (1000 Hz, 0 dB, q 1, peak) joins "
          "the EQ bank. after_plugin puts it after that rack or hosted plug-in (tracks[].plugins[].index; "
          "not on the master). Reply: device (its address, e.g. comp#1) and occ; it reads back in "
          "tracks[].devices. During your turn a device added to the master lands AHEAD of its last "
          "limiter; a limiter added to the master without target_lufs_i brings the master to -14 LUFS (the "
          "reply's target_lufs_i and note say so). Refused on a frozen track and on a full chain" },
        { "device.remove",
          "{ track: <track>|master|bus:<id>|return:<id>, device: \"<type>\" or \"<type>#<n>\" } - takes a "
          "device off the channel's chain; n counts that type from 0 in chain order "
          "(tracks[].devices[].occ). The bare \"eq\" or \"dynamic_eq\" removes the WHOLE bank, every band "
          "(eq#2 removes one band). Reply: removed, and left (the channel's devices now). An address that "
          "is not there is refused with the channel's devices; refused on a frozen track. The master's "
          "limiter, and anything after it, is the user's: you do not remove it" },
        { "device.enable",
          "{ track: <track>|master|bus:<id>|return:<id>, device: \"<type>\" or \"<type>#<n>\", on?: bool } "
          "- omitted = TOGGLE. Switches one chain device on or off (bypass), keeping its settings; reads "
          "back as tracks[].devices[].enabled. Reply: device, enabled, and unchanged:true when it already "
          "was so. Refused when the channel has no such device. You may switch the master's limiter ON, "
          "never off; a device after it is the user's" },
        { "device.place",
          "{ track, device: \"<type>\" or \"<type>#<n>\", after_plugin: int (-1 = ahead of every plug-in) "
          "} - where a chain device plays among the track's racks and hosted plug-ins: after_plugin is the "
          "index of that rack or plug-in in tracks[].plugins[].index (an instrument leads the chain and is "
          "not one). The bare \"eq\" or \"dynamic_eq\" places the whole bank. Reply: changed (false when "
          "it already played there) and plugin (that plug-in's name); reads back as "
          "tracks[].devices[].after_plugin. Refused on the master (its chain is not cut at a rack), on a "
          "frozen track, and for width on a track (it always plays last)" },
        { "device.move_to_track",
          "{ type, occ?: int, from?, to, copy?: bool } - an eq or a dynamic_eq moves WHOLE: one call takes "
          "every band (leave occ out; the reply says bands_moved), so never one call a band. A device you "
          "bring to the master lands in FRONT of its limiter: what sits after the master's limiter is the "
          "user's, and device.set / device.enable / automation.write / modifier.add are refused on a "
          "device there" },
        { "return.add",
          "{ kind?: \"blank\"|\"reverb\"|\"delay\"|\"convolution\" (default blank) } - adds an FX return, "
          "at most " JUCE_STRINGIFY (QUORVEL_MAX_RETURNS) " (one more is refused). The brain builds it: inside your turn the reply "
          "names it at once {ok, return_id, track: \"return:<id>\"}, so feed it with send.set {return: <id>} right away; "
          "otherwise the reply {ok} (or queued:true behind a running action) comes BEFORE the return exists and the "
          "next snapshot's `returns` shows it as return:<id>" },
        { "return.remove",
          "{ id }" },
        { "return.set_prefader",
          "{ id (or return): <return id>, pre_fader?: bool=false } - whether the sends into that return "
          "are taken BEFORE the track faders (true) or after them (false). The brain re-routes it: the "
          "change lands after the reply (queued:true when it waits behind a running action). Refused for a "
          "return that does not exist (returns[].name has them)" },
        { "return.set_level",
          "{ id (or return): <return id>, gain_db: -60..+6 } - the return channel's own level, set at "
          "once; reads back as returns[].gain_db. A level outside the range and an unknown return are "
          "refused" },
        { "return.rename",
          "{ id (or return): <return id>, new_name } - renames the return: return:<old> becomes "
          "return:<new_name>; the same name changes nothing. The new name may not hold \":\", be "
          "\"master\", or be taken by a return, a bus or a track. The brain renames it: when the reply is "
          "queued the return keeps its OLD id until your turn ends - go on using return:<old> until then" },
        { "send.set",
          "{ source: <track> or return:<id>, return: <return id>, gain_db: -60..0 } - the send level from "
          "source into that return, set at once; -60 disconnects the send and 0 is its top (a positive "
          "level is refused - for more, raise the return with return.set_level). Reads back as the track's "
          "sends {<return id>: dB}. A return may send only to a LATER return. Refused for an unknown track "
          "or return, and when the track has no room for another device" },
        { "route.stem",
          "{ stem: <track>, bus: <bus id>|\"new\"|\"master\" } - routes a track's output into a group bus "
          "(\"new\" makes one) or back to the master. The brain routes it: the reply {ok} (or queued:true "
          "behind a running action) comes BEFORE the change; the next snapshot's tracks[].output and "
          "groups[].members show it. track.set_output does the same for an ordinary track and takes the "
          "other outputs too" },
        { "group.create",
          "{ stems?: [track names] } - makes a group bus of those tracks (the master, buses and returns "
          "are left out; none left is refused); without stems it groups the SELECTED tracks - or, while "
          "devices are selected in the device chain, groups THOSE devices into a rack. The brain builds "
          "the bus: inside your turn the reply names it at once {ok, bus_id, track: \"bus:<id>\"}; otherwise the "
          "reply {ok} (or queued:true) comes before it exists and the next snapshot's `groups` shows it "
          "(name bus:<id>, members)" },
        { "bus.remove",
          "{ id }" },
        { "bus.route",
          "{ bus: <bus id>, target: <bus id>|\"master\" } - where a group bus's OWN output goes: into "
          "another bus or the master; reads back as groups[].output. The brain routes it: the reply (or "
          "queued:true) comes before the change" },
        { "bus.rename",
          "{ bus (or id): <bus id>, new_name } - renames the group bus (it keeps its colour); the same "
          "name changes nothing. The new name may not hold \":\", be \"master\", or be taken by a bus or a "
          "track. The brain renames it: when the reply is queued the bus keeps its OLD id until your turn "
          "ends - go on using bus:<old> until then" },
        { "track.set_output",
          "{ track, output: \"master\"|\"sends_only\"|<bus id>|\"track:<name>\"|\"ext:<id>\" } - where an "
          "ORDINARY track's audio goes: the master, a group bus (bare, bus:<id> or track:bus:<id>), only "
          "its sends, another track (refused into itself or when it would feed back), or a hardware output "
          "(ext:<id> from audio_outputs). For track \"master\" only ext:<id> is taken: the main out. A "
          "return is NOT an output (send.set feeds it); a bus's own output is bus.route. Reads back as "
          "tracks[].output and output_kind" },
        { "vca.create",
          "{ name?: text (default the first free \"VCA <n>\"), members?: [track names] (default the "
          "selected tracks) } - makes a VCA group: one fader that scales its member tracks' levels without "
          "carrying audio. The master, buses, returns and VCAs are not members; none left is refused, and "
          "so is a name a VCA already has. Reply: name, members; reads back as vcas[] {name, gain_db, "
          "members} and each member's tracks[].vca" },
        { "vca.set",
          "{ name, gain_db: -60..+6 } - the VCA's fader, and +6 is its top (outside is refused); it moves "
          "its members' levels together and leaves their own faders where they are. Reads back as "
          "vcas[].gain_db. Calls on one VCA less than a second apart make one undo step" },
        { "vca.assign",
          "{ name, track } - puts the track under that VCA; reads back in vcas[].members and tracks[].vca. "
          "Refused for an unknown VCA or track, a bus or return, and a track already in a VCA "
          "(vca.unassign it first)" },
        { "vca.unassign",
          "{ track } - takes the track out of its VCA (tracks[].vca); refused when it is in none" },
        { "vca.rename",
          "{ name, new_name } - renames the VCA (vca:<name> becomes vca:<new_name>); the same name changes "
          "nothing, and a name another VCA has is refused" },
        { "vca.remove",
          "{ name } - removes the VCA group; its member tracks stay, out of any VCA" },
        { "mix.measure",
          "{ parts?: [{name, tracks: [track names]}] } - renders the mix and reads its loudness; with "
          "parts, each part is rendered ALONE (at most 8, names unique, tracks named one by one - a group "
          "or a return is not a part's track, and a track that plays into another track needs that track "
          "in the same part). Answers deferred:true at once: the measure comes LATER, when the render has "
          "finished, so report no number before it arrives. The whole mix answers pre_limiter_lufs_i and "
          "peak_dbfs into the master's limiter (peak_dbfs_stage says so), after_master {lufs_i, true_peak_dbtp, "
          "peak_dbfs, bands_db: octave bands 31.5..16k in dB against the whole, tilt_db_per_oct} as an export "
          "renders it, and before_master (none of the master's devices). Refused while a take records, while "
          "an export or another measure renders, and on an empty timeline" },
        { "reference.listen",
          "{ on?: bool } - omitted = SWITCH between hearing the mix and hearing the loaded reference "
          "(agent.reference loads one), played at the mix's loudness (within -24..+12 dB) from the "
          "playhead when that lies inside the file. Reply: listening, changed (false when it already was "
          "so) and, while listening, gain_db, from_s and a note when the mix was not measured; reads back "
          "as reference.listening. Off brings the mix back (and plays on from where it was when it was "
          "playing). Refused with no reference loaded and while a take records" },
        { "library.add",
          "{ path: <file>, name?, description? } - adds a file to the project's library. Reply: id, name, "
          "description; a file already there answers already_in_library:true and takes a new name or "
          "description only when given. Reads back in library.items[]. Refused when there is no file at "
          "path" },
        { "library.search",
          "{ query } - finds library items; reply: matches [{id, name, type, path}]. An empty query is "
          "refused" },
        { "library.import",
          "{ id, track?, scene?, length_beats?, register?: bool } - brings a library item "
          "(library.items[].id) in: with track AND scene it fills that Rizu Vuva slot (as slot.set_clip; "
          "length_beats is passed on); with NEITHER it becomes a NEW track (reply: track, imported, file; "
          "register:false keeps the new track from the brain). One of track and scene without the other is "
          "refused, and so is an item whose file is missing or not readable audio" },
        { "library.remove",
          "{ id }" },
        { "edit.new",
          "{ name? } - creates a new empty edit in the project, WITHOUT opening it (edit.open does that); "
          "reply: id, name; listed in edits.list[]" },
        { "edit.open",
          "{ id }" },
        { "edit.rename",
          "{ id, name } - renames that edit (edits.list[].id); an empty name or an unknown id is refused" },
        { "edit.delete",
          "{ id }" },
        { "edit.duplicate",
          "{ id, name? (default \"<name> copy\") } - copies an edit into a new one (the open edit with its "
          "live state, freeze files kept); reply: id, name, and a note when its mix state could not be "
          "carried over. Refused while the open edit's mix is being written to the session or an export "
          "renders it" },
        { "project.peek",
          "{ dir: <project folder> } - looks into another project folder, through the brain: answers "
          "started:true and the findings come later; inside your own turn it answers queued:true and runs "
          "when the turn ends. Refused when the folder does not exist" },
        { "project.import_track",
          "{ dir: <project folder>, track } - copies that track of another project into this edit, through "
          "the brain (project.peek shows what the folder holds): answers started:true and the track "
          "arrives LATER; inside your own turn it answers queued:true and runs when the turn ends - do not "
          "report it as done" },
        { "project.switch",
          "{ dir: <project folder> } - closes this project and opens the one in dir; inside your own turn "
          "it answers queued:true and happens as the turn ends. Refused when the folder does not exist" },
        { "project.import_chain",
          "{ dir: <project folder>, track, onto } - copies the device chain of `track` in another project "
          "onto this edit's track `onto`, through the brain: answers started:true and the chain lands "
          "LATER; inside your own turn it answers queued:true and runs when the turn ends" },
        { "project.import_dawproject",
          "{ path: <file>.dawproject, into?: <folder> } - imports a DAWproject file as a NEW project (in "
          "into, else a free folder named after the file beside it) and switches to it; reply: project "
          "(the folder), tracks (their names). Inside your own turn it answers queued:true and runs when "
          "the turn ends. Refused when the file does not exist or cannot be imported" },
        { "device.set",
          "{ track: <track>|master|bus:<id>|return:<id>|rack:<rack>#<node>, target: \"<type>.<field>\" or "
          "\"<type>#<n>.<field>\", value } or { track, params: {\"<type>.<field>\": value, ...} } - sets "
          "built-in device parameters, all writes in ONE undo step (tracks[].devices[].params shows the "
          "fields). A word field (an eq shape, a comp channel) takes one of its words; a number is held to "
          "the field's range and `applied` is the value that was set and plays. Refused with NOTHING "
          "changed: no such device on the channel, limiter.target_lufs_i anywhere but the master (on a "
          "track a limiter is a ceiling only), mid_/side_ comp fields on a Stereo comp, gain.gain_db on a "
          "frozen track, a field a modulator drives (modifier.clear frees it), and any device after the "
          "master's limiter. A field that a rack macro drives (under_macro) or an automation lane drives "
          "(overrode_lane, until automation.reenable) is set anyway and the reply says so. During your "
          "turn duck.mix is held to 12 dB of ducking (0.7488)" },
        { "duck.set_key",
          "{ stem: <track>, key?: <track> (left out, empty, \"none\", \"off\" or \"master\" clears it), "
          "mix?: 0..1, curve?: 1..16 (whole), length?: \"1/8\"|\"1/4\"|\"1/2\"|\"1/1\" or 0..3 } - the "
          "stem's Duck ducks under the key track's level; a Duck is ADDED when the stem has none, and mix, "
          "curve and length are set through device.set (during your turn its mix is held to 12 dB of "
          "ducking). Reads back as the stem's sidechain_key. The key must be another ordinary track (not a "
          "bus or return) that does not already listen to the stem; a track has ONE trigger, shared by its "
          "Duck and its Auto Filter. A bad mix, curve or length is refused and nothing changes" },
        { "auto_filter.set_key",
          "{ track (or stem), key: <track>|\"none\" } - the track's Auto Filter follows the key track's "
          "level instead of its own input; \"none\" (also \"off\", \"master\", empty) puts it back on its "
          "own input. The track must already hold an auto_filter (device.add it first). The key follows "
          "duck.set_key's rules: another ordinary track, no two tracks triggering each other, one trigger "
          "per track shared with its Duck. Reply: track, key" },
        { "plugin.add",
          "{ track, name } - hosts a scanned VST3/AU (available_plugins[].name, EXACT letter case) on an "
          "ordinary track. An effect goes last, ahead of the track's fader and sends; an instrument goes "
          "only on a MIDI track and REPLACES the track's instrument (the reply's `replaced` names it). "
          "Reply: plugin (its tracks[].plugins[].index). Refused for a quarantined name, a name no scan "
          "found (plugin.scan finds new ones), and a full track (128 devices)" },
        { "plugin.remove",
          "{ track, plugin: int (tracks[].plugins[].index), name? } - removes a hosted plug-in, a rack or "
          "the arpeggiator from the track. Give name (tracks[].plugins[].name) too: when the plug-in at "
          "that index has another name the list has moved and NOTHING is removed. Refused for an index out "
          "of range and for the track's own machinery" },
        { "plugin.enable",
          "{ track, plugin: int, on?: bool, name?, same_gesture?: bool=false } - on omitted = TOGGLE. "
          "Powers a hosted plug-in, a rack, the arpeggiator or the track's instrument on or off; reply: "
          "name, enabled (reads back as tracks[].plugins[].enabled). name guards the index as in "
          "plugin.remove (nothing is switched when it differs). The native device chain has no single "
          "switch: device.enable switches its devices. same_gesture:true joins the undo step of the "
          "gesture before it" },
        { "plugin.move",
          "{ track, plugin: int, to: int } - moves a hosted plug-in or rack within the track's RUN of "
          "hosted plug-ins and racks: to is a position in that run from 0, NOT a list index (beyond the "
          "end = last). Chain devices that played after it stay where they were in the chain (they now "
          "play after the plug-in before it). Reply: plugin (its new list index), from, to; or "
          "unchanged:true. An instrument is not moved: it leads the chain (plugin.add swaps it)" },
        { "plugin.set_param",
          "{ track, plugin: int, param: int, value: 0..1 } - one parameter of a hosted VST3/AU, NORMALISED "
          "0..1, not in the plug-in's units; param is the index plugin.params gives. Reply: value (after), "
          "was (before) and text (the plug-in's own reading, e.g. \"-12.0 dB\"). A value outside 0..1 is "
          "refused and the parameter keeps its value" },
        { "plugin.params",
          "{ track, plugin: int } or { rack, slot: int, chain?: int (may be left out on a rack of one "
          "chain) }, with query?: text, offset?: 0..1048576=0, limit?: 1..250=100 - lists a hosted "
          "plug-in's parameters a page at a time (tracks[].plugins[].params shows only the first 24). "
          "query keeps the names that hold EVERY word, in any order and case (\"a phrase\" in double "
          "quotes is one word). Reply: name, param_count, matched, offset, params [{index, name, value "
          "0..1, text, steps, automation_target}], next_offset while more follow (ask again from there), "
          "and a note when nothing matched. automation_target is the target the automation commands take" },
        { "plugin.set_program",
          "{ track, plugin: int, program?: int, name? } - chooses one of a hosted plug-in's factory "
          "presets, by index (program) or by name (letter case ignored; program wins when both are given); "
          "tracks[].plugins[].programs lists them. Reply: program, name. Refused when the plug-in names no "
          "factory presets (its own browser is inside its editor) or has no such one" },
        { "plugin.set_sidechain",
          "{ track, plugin: int, source: <track>|\"none\" } - keys a hosted plug-in's sidechain input from "
          "another track (\"none\" takes the key off); reads back as tracks[].plugins[].sidechain_key. "
          "Reply: sidechain (the source's name). Refused when the plug-in has no sidechain input (the "
          "native Duck keys instead: duck.set_key), for an unknown source and for the plug-in's own track" },
        { "plugin.scan",
          "{ deep? } - opens the plug-in scanner and starts the scan its SCAN button starts (deep: every "
          "file again, not only new ones). The user is asked first: a scan loads every plug-in on the "
          "machine to read it. Answers when the scan has STARTED; available_plugins holds what it found "
          "once plugin_scan.scanning is false, and plugin_scan.summary says what it found" },
        { "plugin.trust",
          "{ name } - takes a plug-in name OFF the crash guard's quarantine list "
          "(plugin_guard.quarantined; letter case ignored) and switches on again every plug-in of that "
          "name that the quarantine switched off. The user confirms it. Refused when the name is not "
          "quarantined (the refusal lists what is)" },
        { "plugin.quarantine",
          "{ name } - puts a plug-in name on the crash guard's quarantine list (plugin_guard.quarantined): "
          "every enabled plug-in of that name in the edit is switched off, and it cannot be added again "
          "until plugin.trust. The user confirms it. Give the WHOLE name, as tracks[].plugins[].name or "
          "available_plugins has it; an unknown name is refused and nothing is listed" },
    };
    // Entry order here does not reach the catalogue: the map sorts by key and the catalogue
    // follows the order of specs(). It would matter only for a key written twice, where the first
    // entry is kept.
    return entries;
}
}
