"""The song's readout as a tool of the model: the tempo and key the project is set to, what the
brain heard of the mix (tempo, key with its confidence, loudness, true peak, tilt) and the
notes of the MIDI clips that fall outside the song's key, which the workstation's snapshot
lists clip by clip ("out_of_key")."""

import json

SONG_READOUT_TOOL = {
    "name": "song_readout",
    "description": ("The song's readout: the tempo and key the project is set to; what was heard of the mix "
                    "(tempo, key with its confidence 0..1, integrated loudness, true peak, spectral tilt in dB "
                    "per octave; heard from the registered audio, so it lags the latest edits - mix.measure "
                    "renders and measures the mix itself); and the MIDI notes that fall outside the song's "
                    "key, for every clip or, with \"track\" (and \"clip\"), for that track's clips with each "
                    "note's index, pitch and start beat."),
    "input_schema": {"type": "object", "properties": {
        "track": {"type": "string", "description": "A track's name, as the snapshot gives it (optional)."},
        "clip": {"type": "integer", "minimum": 0, "description": "The clip's index on the track (optional)."}},
        "additionalProperties": False},
}

MOST_NOTES = 64
READOUT = object()      # the tool key of song_readout


def _rounded(value, decimals):
    return round(float(value), decimals) if isinstance(value, (int, float)) and not isinstance(value, bool) else None


def set_tempo_and_key(snapshot):
    """{"tempo_bpm", "time_sig", "key"} as the project is set (key None when it has none of its own)."""
    tempo = snapshot.get("tempo") if isinstance(snapshot.get("tempo"), dict) else {}
    out = {"tempo_bpm": _rounded(tempo.get("bpm"), 3)}
    if tempo.get("numerator") and tempo.get("denominator"):
        out["time_sig"] = "%s/%s" % (tempo["numerator"], tempo["denominator"])
    changes = snapshot.get("key_changes")
    if isinstance(changes, list) and changes and isinstance(changes[0], dict):
        keys = ["%s %s" % (k.get("tonic", ""), k.get("scale", "")) for k in changes if isinstance(k, dict)]
        out["key"] = keys[0]
        if len(keys) > 1:
            out["key_changes"] = [{"key": text, "start_beat": _rounded(k.get("start_beat"), 3)}
                                  for text, k in zip(keys, changes)]
    else:
        out["key"] = None
        out["key_note"] = "the project has no key of its own (key.set sets one); no note is checked against a key"
    return out


def heard_of(readout):
    """What the brain heard of the mix, rounded to what the figures mean; None before any readout."""
    if not isinstance(readout, dict):
        return None
    if readout.get("silent"):
        return {"silent": True}
    key = readout.get("key") if isinstance(readout.get("key"), dict) else {}
    heard = {"tempo_bpm": _rounded(readout.get("tempo_bpm"), 2),
             "tempo_confidence": _rounded(readout.get("tempo_confidence"), 2),
             "key": ("%s %s" % (key.get("tonic"), "minor" if key.get("mode") == "min" else "major")
                     if key.get("tonic") else None),
             "key_confidence": _rounded(key.get("confidence"), 2),
             "lufs_i": _rounded(readout.get("lufs_i"), 1),
             "true_peak_dbtp": _rounded(readout.get("true_peak_dbtp"), 2),
             "spectral_tilt_db_per_oct": _rounded(readout.get("spectral_tilt_db_per_oct"), 1)}
    return heard


def _tracks(snapshot):
    rows = snapshot.get("tracks")
    return [t for t in rows if isinstance(t, dict)] if isinstance(rows, list) else []


def _clip_outside(track, clip):
    notes = clip.get("out_of_key") if isinstance(clip.get("out_of_key"), list) else []
    count = clip.get("out_of_key_count", len(notes))
    return {"track": track.get("name"), "clip": clip.get("index"), "count": count,
            "notes": [{k: n.get(k) for k in ("index", "pitch", "name", "start_beat", "key") if k in n}
                      for n in notes[:MOST_NOTES] if isinstance(n, dict)]}


def out_of_key(snapshot, args):
    """(rows, error): the clips' notes outside the key, for the track (and clip) asked, else
    a count per clip that has any."""
    wanted = str(args.get("track", "") or "").strip()
    tracks = _tracks(snapshot)
    if wanted:
        chosen = [t for t in tracks if str(t.get("name", "")) == wanted] or \
                 [t for t in tracks if str(t.get("name", "")).lower() == wanted.lower()]
        if not chosen:
            return None, "there is no track named %s; the tracks are: %s" % (
                json.dumps(wanted, ensure_ascii=False), ", ".join(str(t.get("name", "")) for t in tracks) or "(none)")
        track = chosen[0]
        clips = [c for c in track.get("clips") or [] if isinstance(c, dict) and c.get("kind") == "midi"]
        if "clip" in args:
            clips = [c for c in clips if c.get("index") == args["clip"]]
            if not clips:
                return None, "%s has no MIDI clip %s" % (track.get("name", "the track"), args["clip"])
        return [_clip_outside(track, c) for c in clips], ""
    rows = []
    for track in tracks:
        for clip in track.get("clips") or []:
            if isinstance(clip, dict) and clip.get("out_of_key"):
                row = _clip_outside(track, clip)
                rows.append({"track": row["track"], "clip": row["clip"], "count": row["count"]})
    return rows, ""


def song_readout(snapshot, readout, args):
    """(text, ok): the answer of song_readout."""
    if not isinstance(snapshot, dict):
        return "no snapshot of the project has arrived yet", False
    rows, error = out_of_key(snapshot, args if isinstance(args, dict) else {})
    if error:
        return error, False
    answer = set_tempo_and_key(snapshot)
    heard = heard_of(readout)
    answer["heard"] = heard if heard is not None else "nothing heard yet: the mix has not been read out"
    if answer.get("key"):
        answer["out_of_key"] = rows
        if not rows and not args.get("track"):
            answer["out_of_key_note"] = "every MIDI note lies in the song's key"
    return json.dumps(answer, ensure_ascii=False, separators=(",", ":")), True
