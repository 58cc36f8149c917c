"""Transpose to Key: the song moves from its key to the asked tonic through the window's own
commands: every audio clip's pitch (clip.pitch), every MIDI clip's notes (midi.add_notes) and
the key itself (key.set)."""

import threading

from . import dsp


class Asking:
    """What the connection's command asker needs of a run: nothing here is ever cancelled."""

    def __init__(self):
        self.lock = threading.Lock()
        self.waiters = []
        self.cancelled = threading.Event()


def ok(reply):
    return isinstance(reply, dict) and reply.get("ok") is True


def transpose(connection, params, song_key):
    target = dsp.tonic_pitch(params.get("tonic"))
    if dsp.MISSING:
        return {"message": dsp.missing_sentence(), "moves": []}
    if target is None:
        return {"message": "transpose needs a tonic (C, F#, Bb): %r is none" % params.get("tonic"), "moves": []}
    pitch, mode = song_key if song_key else (0, "maj")
    shift = dsp.shortest_shift(target - pitch)
    source, goal = "%s %s" % (dsp.TONICS[pitch], mode), "%s %s" % (dsp.TONICS[target], mode)
    if shift == 0:
        return {"message": "the song is already in %s" % source, "moves": [], "semitones": 0}

    snapshot = getattr(connection, "snapshot", None) or {}
    control = Asking()
    ask = lambda command, args: connection.ask_daw(control, command, args, 0, None)  # noqa: E731
    audio = midi = failed = 0
    for track in snapshot.get("tracks", []) if isinstance(snapshot.get("tracks"), list) else []:
        if not isinstance(track, dict) or track.get("kind") == "bus":
            continue
        name = track.get("name")
        for clip in track.get("clips", []) if isinstance(track.get("clips"), list) else []:
            if not isinstance(clip, dict) or "index" not in clip:
                continue
            if clip.get("kind") == "midi":
                moved = move_notes(ask, name, clip, shift)
                midi += moved > 0
                failed += moved < 0
            elif "kind" not in clip:
                now = float(clip.get("pitch_semitones", 0) or 0)
                reply = ask("clip.pitch", {"track": name, "clip": clip["index"], "semitones": max(-48, min(48, now + shift)),
                                           "same_gesture": audio > 0})
                audio += ok(reply)
                failed += not ok(reply)
    scale = "minor" if mode == "min" else "major"
    keyed = ok(ask("key.set", {"tonic": dsp.TONICS[target], "scale": scale}))
    parts = ["%d audio clip%s" % (audio, "" if audio == 1 else "s")]
    if midi:
        parts.append("%d MIDI clip%s" % (midi, "" if midi == 1 else "s"))
    message = "transposed %s → %s, %+d (%s)" % (source, goal, shift, ", ".join(parts))
    if not keyed:
        message += "; the key itself could not be set"
    if failed:
        message += "; %d clip%s refused the change" % (failed, "" if failed == 1 else "s")
    return {"message": message, "moves": [], "semitones": shift}


def move_notes(ask, track, clip, shift):
    """Moves a MIDI clip's notes by the shift in one midi.add_notes that replaces them: 1 when
    moved, 0 without notes, -1 when refused (or when the snapshot did not list them all)."""
    notes = [n for n in clip.get("notes", []) if isinstance(n, dict) and "pitch" in n] \
        if isinstance(clip.get("notes"), list) else []
    if not notes:
        return 0
    moved = [{"pitch": int(n["pitch"]) + shift, "start_beat": n.get("start_beat", 0),
              "length_beats": n.get("length_beats", 1), "velocity": n.get("velocity", 100)} for n in notes]
    if int(clip.get("note_count", len(notes)) or 0) > len(notes) or any(not 0 <= n["pitch"] <= 127 for n in moved):
        return -1
    return 1 if ok(ask("midi.add_notes", {"track": track, "clip": clip["index"], "notes": moved, "replace": True})) else -1
