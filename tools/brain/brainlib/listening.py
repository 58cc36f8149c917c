"""What the measures mean for the workstation: the readout of a mix, its observations, a clip's
key and the shift onto the song's, the off notes of a clip, a groove, a reference's match and
the hit times of a key stem. Works on files and sample arrays; the caching is analysis.py's."""

import os
import re

from . import dsp

np = dsp.np

MOST_TUNED_NOTES = 48       # the window tunes no more notes in one go
KEY_CONFIDENT = 0.35        # below this a clip's key is only a guess
LEAST_LATENESS = 0.05       # a groove whose steps all lie closer to the grid is straight


# --- the mix ---------------------------------------------------------------------------------

NEAR_FULL_SCALE = 0.7        # a stem peaking below this (-3 dBFS) cannot clip between its samples


def placing_of(snapshot):
    """How each track of the project snapshot plays into the mix, {name: (left gain, right
    gain)} of its level (its channel gain and its first clip's gain) and its pan (the
    workstation's balance law: the far side turned down, both sides at full level in the
    centre), or None for a track that is not heard (muted, or not soloed while another is);
    {} without a snapshot."""
    tracks = [t for t in (snapshot or {}).get("tracks") or [] if isinstance(t, dict) and t.get("name")]
    soloed = any(t.get("solo") for t in tracks)
    placing = {}
    for t in tracks:
        if t.get("muted") or (soloed and not t.get("solo")):
            placing[str(t["name"])] = None
            continue
        level = _number(t.get("gain_db"))
        clips = [c for c in t.get("clips") or [] if isinstance(c, dict)]
        if clips:
            level += _number(clips[0].get("gain_db"))
        pan = max(-1.0, min(1.0, _number(t.get("pan"))))
        gain = 10.0 ** (level / 20.0)
        placing[str(t["name"])] = (round(gain * min(1.0, 1.0 - pan), 6), round(gain * min(1.0, 1.0 + pan), 6))
    return placing


def _number(value):
    return float(value) if isinstance(value, (int, float)) and not isinstance(value, bool) and value == value else 0.0


def stereo(samples):
    """The first two channels; a mono file plays on both sides."""
    samples = samples[:, :2]
    return np.repeat(samples, 2, axis=1) if samples.shape[1] == 1 else samples


def placed_stem(path, gains):
    """(stereo samples, rate) of a stem's file at its (left, right) gains (None: as it is)."""
    samples, rate = dsp.read_audio(path)
    samples = stereo(samples)
    if gains:
        samples = samples * np.asarray(gains, dtype=np.float32)[None, :]
    return samples, rate


def mix_of(stems, placing=None):
    """(stereo samples, rate, {stem: its true peak}) of the stems summed at their start times, at
    the highest rate among them, each at its level and pan and without the ones not heard
    (`placing`, as placing_of gives it; a stem it does not name plays as it is). The stems are
    read one at a time and added into the mix, so what is held at once is the mix and one stem,
    however many stems there are; the true peak is measured only of the stems that peak near
    full scale (the others cannot clip)."""
    placing = placing or {}
    stems = [s for s in stems if not (s[0] in placing and placing[s[0]] is None)]
    if not stems:
        return np.zeros((0, 2), dtype=np.float32), dsp.DEFAULT_RATE, {}
    rate = max(dsp.audio_rate(path) for _, path, _ in stems)
    mix = np.zeros((0, 2), dtype=np.float32)
    loud = {}
    for stem, path, start in stems:
        samples, own_rate = placed_stem(path, placing.get(stem))
        if len(samples) and float(np.max(np.abs(samples))) >= NEAR_FULL_SCALE:
            loud[stem] = dsp.loudness(samples, own_rate)[1]
        samples = dsp.resample(samples, own_rate, rate)
        at = int(round(max(0.0, start) * rate))
        end = at + len(samples)
        if end > len(mix):
            grown = np.zeros((end, 2), dtype=np.float32)
            grown[:len(mix)] = mix
            mix = grown
        mix[at:end] += samples
        del samples
    return mix, rate, loud


def profile_of(samples, rate):
    """The measures of one piece of audio that the readout, the observations and the reference use."""
    if dsp.is_silent(samples):
        return {"silent": True, "lufs_i": None, "true_peak_dbtp": None, "bands": None}
    lufs, peak = dsp.loudness(samples, rate)
    return {"silent": False, "lufs_i": lufs, "true_peak_dbtp": peak, "bands": dsp.band_levels(samples, rate)}


def rounded(value, places=2):
    return None if value is None else round(float(value), places)


# A reading is sure enough to move the song's grid or set its key at these confidences: on the
# held-out signals of the brain's tests (tools/brain/tests/test_sureness.py) no reading an octave,
# a fifth or a relative key away from the truth reaches them.
TEMPO_SURE = 0.5
KEY_SURE = 0.5

NAMED_TEMPO = re.compile(r"(?<![0-9.])([0-9]{2,3}(?:\.[0-9]+)?)[ _-]*bpm", re.IGNORECASE)


def named_tempo(path):
    """The tempo a file's name states ("Beat 96bpm.wav", "loop_140_bpm", "120BPM"), or None."""
    for found in NAMED_TEMPO.finditer(os.path.basename(path or "")):
        bpm = float(found.group(1))
        if 40.0 <= bpm <= 220.0:
            return bpm
    return None


def stems_named_tempo(stems):
    """The tempo the stems' file names state, when those that state one agree (else None)."""
    named = {round(bpm, 2) for bpm in (named_tempo(path) for _, path, _ in stems) if bpm}
    return named.pop() if len(named) == 1 else None


def stem_peaks_of(stems, placing=None):
    """{stem: its true peak} of the heard stems that peak near full scale, each at its level
    and pan (the others cannot clip), read one at a time."""
    placing = placing or {}
    loud = {}
    for stem, path, _ in stems:
        if stem in placing and placing[stem] is None:
            continue
        samples, rate = placed_stem(path, placing.get(stem))
        if len(samples) and float(np.max(np.abs(samples))) >= NEAR_FULL_SCALE:
            loud[stem] = dsp.loudness(samples, rate)[1]
    return loud


def profile_of_mix(stems, placing=None):
    stems = list(stems)
    mix, rate, loud = mix_of(stems, placing)
    return profile_of_heard(mix, rate, stems, loud)


def profile_of_heard_file(path, stems, placing=None):
    """The readout's measures of the mix as the workstation rendered it (its tracks through
    their devices, pitch and places, and the master's devices), with the named tempo of the
    stems' files and the stems' own peaks."""
    stems = list(stems)
    mix, rate = dsp.read_audio(path)
    return profile_of_heard(stereo(mix), rate, stems, stem_peaks_of(stems, placing))


def profile_of_heard(mix, rate, stems, loud):
    profile = profile_of(mix, rate)
    if profile["silent"]:
        readout = {"silent": True, "tempo_bpm": None, "tempo_confidence": 0, "tempo_sure": False,
                   "key": {"tonic": None, "mode": None, "confidence": 0, "sure": False}, "lufs_i": None,
                   "true_peak_dbtp": None, "spectral_tilt_db_per_oct": None}
    else:
        named = stems_named_tempo(stems)
        if named:
            bpm, confidence, source = named, 1.0, "file name"
        else:
            bpm, confidence = dsp.tempo(mix, rate)
            source = "heard"
        key = dsp.key(mix, rate)
        key["sure"] = bool(key.get("tonic")) and key.get("confidence", 0) >= KEY_SURE
        readout = {"silent": False, "tempo_bpm": bpm, "tempo_confidence": confidence if bpm else 0,
                   "tempo_sure": bool(bpm) and confidence >= TEMPO_SURE, "tempo_source": source,
                   "key": key, "lufs_i": rounded(profile["lufs_i"]),
                   "true_peak_dbtp": rounded(profile["true_peak_dbtp"]),
                   "spectral_tilt_db_per_oct": rounded(dsp.tilt_of_levels(profile["bands"]))}
    profile["readout"] = readout
    # The stems' own true peaks, of those that come near full scale (the others cannot clip).
    profile["stem_peaks"] = dict(loud)
    return profile


def observations_of(profile):
    """The brain's own observations of the mix: stems that clip on their own and a low end that
    outweighs the mids (the window adds loudness, true-peak and tilt cards itself)."""
    found = []
    for stem, peak in sorted((profile.get("stem_peaks") or {}).items()):
        if peak is not None and peak > 0.0:
            found.append({"text": "%s clips on its own (%+.1f dBTP)" % (stem, peak), "verb": "tame it",
                          "brief": "Bring %s's peaks under 0 dBTP on its own track, keeping its punch." % stem})
    bands = profile.get("bands")
    if bands and not profile.get("silent"):
        low = max(bands[0], bands[1])
        middle = (bands[3] + bands[4]) / 2.0
        if low - middle > 12.0:
            found.append({"text": "The low end outweighs the mids by %.0f dB" % (low - middle), "verb": "balance it",
                          "brief": "Bring the sub and bass down against the mids, or lift the mids, so the low end "
                                   "stops masking the mix."})
    return found


# --- a clip's key ----------------------------------------------------------------------------

def key_of_file(path):
    samples, rate = dsp.read_audio(path)
    if dsp.is_silent(samples):
        return {"tonic": None, "mode": None, "confidence": 0}
    return dsp.key(samples, rate)


def key_name(pitch, mode):
    return "%s %s" % (dsp.TONICS[pitch % 12], mode)


def key_match(found, target):
    """The match_clip_key answer: the clip's key onto the target's, the shortest way."""
    if not found.get("tonic") or found.get("confidence", 0) < KEY_CONFIDENT:
        reason = "no confident key in this sample"
        if found.get("tonic"):
            reason += " (it leans to %s %s)" % (found["tonic"], found["mode"])
        return {"ok": False, "reason": reason, "semitones": 0, "key": found}
    source = dsp.tonic_pitch(found["tonic"])
    if target is None:
        return {"ok": False, "semitones": 0, "key": found,
                "reason": "this clip is in %s %s, but the song has no key to match it to: set one with key.set"
                          % (found["tonic"], found["mode"])}
    pitch, mode = target
    # A minor clip matched onto a major key goes to its relative major, and the other way round.
    start = source + (3 if found["mode"] == "min" and mode == "maj" else -3 if found["mode"] == "maj" and mode == "min" else 0)
    shift = dsp.shortest_shift(pitch - start)
    return {"ok": True, "semitones": shift, "key": found,
            "reason": "%s %s → %s, %+d" % (found["tonic"], found["mode"], key_name(pitch, mode), shift)
                      if shift else "%s %s → %s, 0" % (found["tonic"], found["mode"], key_name(pitch, mode))}


# --- off notes ---------------------------------------------------------------------------------

def notes_of_file(path):
    samples, rate = dsp.read_audio(path)
    return dsp.notes_of_pitch(*dsp.pitch_track(dsp.mono(samples), rate))


def off_notes(notes, offset, length, least):
    """The tune_clip_notes answer for the clip's part of the file: notes at least `least` cents
    off their semitone, the worst ones when there are too many, times from the clip's start."""
    end = offset + length if length else float("inf")
    inside = [(max(s, offset) - offset, min(e, end) - offset, pitch) for s, e, pitch in notes if e > offset and s < end]
    inside = [n for n in inside if n[1] - n[0] >= 0.05]
    if not inside:
        return {"ok": False, "reason": "no steady notes to tune in that clip", "notes": [], "notes_found": 0}
    off = [{"start_s": round(s, 4), "end_s": round(e, 4), "cents_off": round((p - round(p)) * 100.0, 1)}
           for s, e, p in inside]
    off = [n for n in off if abs(n["cents_off"]) >= least]
    if not off:
        return {"ok": False, "notes": [], "notes_found": len(inside),
                "reason": "all %d notes are within %g cents of their pitch: nothing to tune" % (len(inside), least)}
    if len(off) > MOST_TUNED_NOTES:
        off = sorted(sorted(off, key=lambda n: -abs(n["cents_off"]))[:MOST_TUNED_NOTES], key=lambda n: n["start_s"])
    return {"ok": True, "reason": "", "notes": off, "notes_found": len(inside)}


# --- grooves -------------------------------------------------------------------------------------

def onsets_of_file(path):
    samples, rate = dsp.read_audio(path)
    return dsp.onsets(samples, rate)


def tempo_of_file(path):
    samples, rate = dsp.read_audio(path)
    return dsp.tempo(samples, rate)


def grid_index(beat, per_beat):
    return int(np.floor(beat * per_beat + 0.5))


def separating_grid(starts):
    """The coarsest grid that puts neighbouring starts in different cells; 0 for none."""
    for per_beat in (1, 2, 4, 8):
        if all(grid_index(a, per_beat) != grid_index(b, per_beat) for a, b in zip(starts, starts[1:])):
            return per_beat
    return 0


def latenesses_of(starts, numerator):
    """(notes per beat, latenesses) by the window's rule for MIDI grooves: each step of the bar's
    grid gets the median lateness of its starts, in half-steps; (0, []) for none."""
    starts = sorted(starts)
    if len(starts) < 4:
        return 0, []
    per_beat = separating_grid(starts)
    if per_beat == 0:
        return 0, []
    steps = per_beat * numerator
    deviations = [[] for _ in range(steps)]
    for start in starts:
        k = grid_index(start, per_beat)
        deviations[k % steps].append(start - k / per_beat)
    latenesses, filled, largest = [], 0, 0.0
    for step in deviations:
        lateness = 0.0
        if step:
            filled += 1
            step.sort()
            lateness = max(-1.0, min(1.0, step[len(step) // 2] * 2.0 * per_beat))
        largest = max(largest, abs(lateness))
        latenesses.append(lateness)
    if 2 * filled < steps or largest < LEAST_LATENESS:
        return 0, []
    return per_beat, latenesses


def groove_of_hits(hits, bpm, offset, length, beat_offset, numerator=4):
    """The extract_clip_groove answer from onset times in the file."""
    end = offset + length if length else float("inf")
    beat_s = 60.0 / bpm
    starts = [(t - offset - beat_offset) / beat_s for t in hits if offset <= t < end and t - offset >= beat_offset - 0.25 * beat_s]
    if len(starts) < 4:
        return {"ok": False, "reason": "too few hits in that clip to read a groove from", "notes_per_beat": 0,
                "latenesses": []}
    # The detector answers every hit a little late: the hits on the beat say by how much.
    per_beat = separating_grid(sorted(starts)) or 4
    on_beat = [s - round(s) for s in starts if grid_index(s, per_beat) % per_beat == 0]
    latency = float(np.median(on_beat)) if on_beat else float(np.median([s - round(s * per_beat) / per_beat for s in starts]))
    per_beat, latenesses = latenesses_of([s - latency for s in starts], numerator)
    if not per_beat:
        return {"ok": False, "notes_per_beat": 0, "latenesses": [],
                "reason": "nothing to extract from that part: it is already on the grid, too sparse, or too dense "
                          "for a straight grid"}
    return {"ok": True, "reason": "", "notes_per_beat": per_beat, "latenesses": [round(v, 3) for v in latenesses]}


# --- the reference -------------------------------------------------------------------------------

def profile_of_file(path):
    """The measures of a file as the workstation plays it: a mono file on both sides, as the
    mix it is compared with counts its mono stems."""
    samples, rate = dsp.read_audio(path)
    return profile_of(stereo(samples), rate)


def band_deltas(reference, mix):
    """The eight bands' differences, reference minus mix, with the two brought to one level
    (the median difference of the bands that sound in both taken out)."""
    pairs = [(r - m) if r > -99.5 and m > -99.5 else None for r, m in zip(reference, mix)]
    sounding = [d for d in pairs if d is not None]
    level = float(np.median(sounding)) if sounding else 0.0
    return [0.0 if d is None else round(d - level, 2) for d in pairs]


def advice_of(lufs_delta, bands):
    words = []
    if lufs_delta is not None and abs(lufs_delta) >= 1.0:
        words.append("bring the mix %s %.1f dB" % ("up" if lufs_delta > 0 else "down", abs(lufs_delta)))
    ranked = sorted(bands, key=lambda b: -abs(b["delta_db"]))
    for band in ranked[:2]:
        if abs(band["delta_db"]) >= 1.5:
            words.append("%s %s" % ("more" if band["delta_db"] > 0 else "less", band["band"].replace("_", " ")))
    return ", ".join(words) if words else "matched"


def reference_match(path, reference, mix):
    name = os.path.splitext(os.path.basename(path))[0]
    if reference["silent"]:
        return {"ok": False, "error": "the reference is silent", "name": name, "path": path}
    answer = {"ok": True, "name": name, "path": path, "lufs_i": rounded(reference["lufs_i"], 1),
              "true_peak_dbtp": rounded(reference["true_peak_dbtp"], 1)}
    if not mix or mix.get("silent"):
        answer.update({"mix_lufs_i": None, "lufs_delta_db": None, "bands": [],
                       "advice": "the mix is silent here: nothing to compare the reference with yet"})
        return answer
    delta = None
    if reference["lufs_i"] is not None and mix["lufs_i"] is not None:
        delta = round(reference["lufs_i"] - mix["lufs_i"], 1)
    bands = [{"band": name_, "delta_db": d}
             for (name_, _, _), d in zip(dsp.BANDS, band_deltas(reference["bands"], mix["bands"]))]
    answer.update({"mix_lufs_i": rounded(mix["lufs_i"], 1), "lufs_delta_db": delta, "bands": bands,
                   "advice": advice_of(delta, bands)})
    return answer


# --- duck hits ---------------------------------------------------------------------------------

def duck_key(snapshot, track):
    """The stem that keys the track-triggered duck on the track, from the snapshot; empty for none."""
    tracks = snapshot.get("tracks") if isinstance(snapshot, dict) else None
    for record in tracks if isinstance(tracks, list) else []:
        if isinstance(record, dict) and str(record.get("name", record.get("id", ""))) == track:
            return _find_duck_key(record)
    return ""


def _find_duck_key(value):
    if isinstance(value, dict):
        trigger = value.get("trigger")
        if value.get("type") == "duck" and (trigger == "track" or trigger == 1) and value.get("key_stem_id") \
                and value.get("enabled", True) is not False:
            return str(value["key_stem_id"])
        for item in value.values():
            found = _find_duck_key(item)
            if found:
                return found
    elif isinstance(value, list):
        for item in value:
            found = _find_duck_key(item)
            if found:
                return found
    return ""


def tempo_points(snapshot):
    tempo = snapshot.get("tempo") if isinstance(snapshot, dict) else None
    points = []
    for item in tempo.get("tempos", []) if isinstance(tempo, dict) and isinstance(tempo.get("tempos"), list) else []:
        try:
            points.append((float(item.get("at_s", 0)), float(item.get("beat", 0)), float(item.get("bpm", 120))))
        except (TypeError, ValueError, AttributeError):
            continue
    points.sort()
    return points or [(0.0, 0.0, 120.0)]


def quarters_at(snapshot, times):
    """The times in quarter notes through the snapshot's tempo map (each tempo held to the next)."""
    points = tempo_points(snapshot)
    out = []
    for t in times:
        at_s, beat, bpm = points[0]
        for point in points:
            if point[0] <= t:
                at_s, beat, bpm = point
        out.append(beat + (t - at_s) * max(bpm, 1e-3) / 60.0)
    return out
