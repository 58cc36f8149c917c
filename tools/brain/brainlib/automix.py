"""Auto Mix: gain staging from the window's own measures, then the model's refinements when
a key is set.

Each track is rendered alone (`mix.measure` with parts, at most eight parts a call) and its
fader moved so that it sits at the loudness of its role; the roles keep their distances
from the lead and the whole sits so that the sum reaches the master's target loudness
before its limiter. What the faders cannot give (a fader tops out at +6 dB) the master
makes up: a whole-mix measure writes the make-up that brings the mix to the limiter's
target into the limiter, whose ceiling holds the true peaks. With a key the model may then
add EQ, compression and sends through the same commands. The mix is measured before and
after; with print_midi every MIDI track is first printed to audio and muted."""

import math
import re

from . import turns

MEASURE_PARTS = 8           # the most parts one measure renders
FADER_TOP_DB = 6.0
FADER_FLOOR_DB = -60.0
MAKEUP_TOP_DB = 24.0        # the make-up a measure writes is held to +-24 dB
DEFAULT_TARGET_LUFS = -14.0
DEFAULT_CEILING_DBTP = -1.0

# Each role's loudness against the lead's, in LU; a track of no known role is "music".
ROLES = (
    ("lead", 0.0, ("vox", "vocal", "voice", "lead", "sing", "vocals")),
    ("drums", -2.0, ("kick", "snare", "drum", "hat", "perc", "beat", "tom", "cymbal", "clap", "loop")),
    ("bass", -3.0, ("bass", "sub", "808")),
    ("ambience", -9.0, ("pad", "fx", "ambience", "atmos", "noise", "room", "drone")),
)
MUSIC_OFFSET = -5.0


def role_of(name):
    low = name.lower()
    for role, offset, words in ROLES:
        if any(w in low for w in words):
            return role, offset
    return "music", MUSIC_OFFSET


def mixable_tracks(snapshot):
    """The ordinary tracks of the snapshot that play (no bus, return or VCA, not muted)."""
    out = []
    for t in (snapshot or {}).get("tracks") or []:
        if not isinstance(t, dict):
            continue
        name = str(t.get("name", "") or "")
        if not name or ":" in name or str(t.get("kind", "")) in ("bus", "return", "vca", "folder", "master"):
            continue
        if t.get("muted"):
            continue
        out.append(t)
    return out


def limiter_params(snapshot):
    """The parameters of the master's last limiter (the one the window's make-up is written
    into), None when the master has none."""
    master = (snapshot or {}).get("master")
    devices = master.get("devices") if isinstance(master, dict) else None
    found = None
    for d in devices if isinstance(devices, list) else []:
        if isinstance(d, dict) and d.get("type") == "limiter":
            found = d.get("params") if isinstance(d.get("params"), dict) else {}
    return found


def master_limits(snapshot):
    """(target LUFS or None, ceiling dBTP, whether the master has a limiter), as the window
    holds them."""
    p = limiter_params(snapshot)
    if p is None:
        return None, DEFAULT_CEILING_DBTP, False
    return number(p.get("target_lufs_i"), None), number(p.get("ceiling_dbtp"), DEFAULT_CEILING_DBTP), True


# The loudness targets the Auto Mix menu's briefs name in words.
NAMED_TARGETS = (("streaming", -14.0), ("podcast", -16.0), ("apple", -16.0), ("club", -8.0))


def target_of(brief, snapshot):
    """The loudness the brief asks for ("master to -16 LUFS", "master for streaming"), else
    the master limiter's own target; None when neither names one (the ceiling alone)."""
    text = str(brief or "").lower()
    said = re.search(r"(-?\d+(?:\.\d+)?)\s*lufs", text)
    if said:
        return max(-40.0, min(-3.0, -abs(float(said.group(1)))))
    for word, lufs in NAMED_TARGETS:
        if word in text:
            return lufs
    return master_limits(snapshot)[0]


def number(value, default):
    return float(value) if isinstance(value, (int, float)) and not isinstance(value, bool) and value == value else default


def power_sum(levels):
    return 10.0 * math.log10(sum(10.0 ** (l / 10.0) for l in levels)) if levels else None


def fader_plan(levels, gains, target_lufs, makeup_room=None):
    """The new fader of each measured track: {name: (gain_db, aim_lufs, short_db)}.

    The aims keep the role distances and sum to the target; when a quiet track would need
    more than its fader has, every aim comes down together, and the master makes it up, by
    no more than `makeup_room` dB when given (past it the quiet track stays short instead)."""
    offsets = {n: role_of(n)[1] for n in levels}
    ideal = target_lufs - 10.0 * math.log10(sum(10.0 ** (o / 10.0) for o in offsets.values()))
    anchor = ideal
    for name, measured in levels.items():
        headroom = FADER_TOP_DB - gains.get(name, 0.0)
        anchor = min(anchor, measured + headroom - offsets[name])
    if makeup_room is not None:
        anchor = max(anchor, ideal - max(0.0, makeup_room))
    plan = {}
    for name, measured in levels.items():
        aim = anchor + offsets[name]
        wanted = gains.get(name, 0.0) + aim - measured
        gain = max(FADER_FLOOR_DB, min(FADER_TOP_DB, wanted))
        plan[name] = (round(gain, 1), aim, round(wanted - gain, 1))
    return plan


class Stop(Exception):
    """The mix cannot go on: the text says why."""


class Cancelled(Exception):
    pass


REFINE_TEXT = """This is Auto Mix. The levels are set already: every track sits at the loudness of its role \
and the master's limiter {master}. The faders now: \
{faders}. {brief}Refine the mix with the command tools, only where a track needs it: EQ, compression and sends \
(device.set, device.add, send.set). Leave the faders and the master's limiter as they are. Say in one sentence \
per change why you made it, then stop."""


def auto_mix(conn, control, params, snapshot):
    def stage(text, detail=""):
        conn.send({"event": "automix_stage", "run_id": control.run_id, "stage": text, "detail": detail})

    ask = asker(conn, control)
    tracks = mixable_tracks(snapshot)
    midi = [str(t["name"]) for t in tracks if t.get("track_kind") == "midi"]
    if not tracks:
        return {"event": "run_done", "ok": False, "chat": "Auto Mix found no playing tracks to mix.",
                "offer_print": []}
    if midi and params.get("print_midi") is not True:
        # Auto Mix balances what is heard as audio: the MIDI parts are printed first, when
        # the user says so.
        return {"event": "run_done", "ok": False, "offer_print": midi,
                "chat": "Auto Mix mixes audio, and %s %s MIDI. Print %s to audio and Auto Mix the prints?"
                        % (", ".join(midi), "is" if len(midi) == 1 else "are", "it" if len(midi) == 1 else "them")}
    _, ceiling, has_limiter = master_limits(snapshot)
    target = target_of(params.get("brief"), snapshot)
    gains = {str(t["name"]): number(t.get("gain_db"), 0.0) for t in tracks}
    names = [str(t["name"]) for t in tracks]
    refused, left_out, moves, printed, print_problems = [], [], [], [], []
    try:
        stage("measuring the mix")
        first = whole_measure(ask)
        before = heard(first, snapshot, before=True)
        before_in = float(first["pre_limiter_lufs_i"]) if first is not None else None
        if params.get("print_midi") is True and midi:
            printed, print_problems = print_midi_tracks(ask, stage, midi)
            for entry in printed:
                names[names.index(entry["midi_track"])] = entry["audio_track"]
                gains[entry["audio_track"]] = 0.0
        levels = measure_tracks(ask, stage, names)
        silent = [n for n in names if n not in levels]
        if silent:
            left_out.append("silent, left as they are: " + ", ".join(silent))
        if not levels:
            raise Stop("every track was silent when measured, so there is nothing to balance")
        stage("setting the faders", "%d tracks" % len(levels))
        short = []
        # Without a target the balance keeps the mix as loud as it was.
        aim_sum = target if target is not None else (before_in if before_in is not None else DEFAULT_TARGET_LUFS)
        # What the master can make up: the limiter's make-up, else what its fader has left.
        room = (MAKEUP_TOP_DB if has_limiter and target is not None
                else FADER_TOP_DB - master_fader(snapshot) if target is not None else None)
        for name, (gain, aim, missing) in fader_plan(levels, gains, aim_sum, room).items():
            if missing > 0.05:
                short.append(name)
            if abs(gain - gains[name]) < 0.05:
                continue
            result = ask("track.set_gain", {"track": name, "gain_db": gain})
            if not ok_of(result):
                refused.append("%s: %s" % (name, error_of(result)))
                continue
            moves.append({"stem": name, "type": "gain", "params": {"delta_db": round(gain - gains[name], 1),
                                                                   "gain_db": gain},
                          "rationale": "%s at %.1f LUFS, brought to %.1f LUFS for its role (%s)"
                                       % (name, levels[name], aim, role_of(name)[0])})
            gains[name] = gain
        if short:
            left_out.append("at the top of their faders: " + ", ".join(short))
        stage("setting the master", ("%.1f LUFS, " % target if target is not None else "") + "ceiling %.1f dBTP" % ceiling)
        prepared = has_limiter and target is not None and prepare_limiter(ask, snapshot, target, refused)
        if conn.shared.engineer.keys.current()[0]:
            stage("refining with the model")
            refined = refine(conn, control, params, snapshot, target, ceiling, gains)
            if refined is None:
                return None
            moves += refined["moves"]
            refused += refined["refused"]
            if refined.get("left_out"):
                left_out.append(refined["left_out"])
        stage("measuring the result")
        after = whole_measure(ask)
        master = master_move(ask, snapshot, after, target, ceiling, has_limiter, refused, left_out)
        if master is not None:
            moves.append(master)
        # What the master sends out after every move, measured again: the run says whether it
        # reached its targets, and by how much it missed them.
        final = whole_measure(ask) if master is not None else after
        now = heard(final, snapshot, limiter_gain_db=0.0 if prepared else None)
        if master is not None and master["type"] == "gain" and final is not None and not has_limiter:
            now = round(float(final["pre_limiter_lufs_i"]), 1)
        missed = misses(final, now, target, ceiling, has_limiter, prepared)
        if missed:
            left_out.append(missed["text"])
    except Cancelled:
        return None
    except Stop as stop:
        return {"event": "run_done", "ok": False, "chat": "Auto Mix did not run: %s." % stop,
                "offer_print": [] if printed else midi, "moves": moves, "refused": refused,
                "printed": printed, "print_problems": print_problems}
    end = {"event": "run_done", "ok": True, "moves": moves, "refused": refused, "left_out": "; ".join(left_out),
           "printed": printed, "print_problems": print_problems, "passes": 1,
           "stop_reason": missed["reason"] if missed else "targets met", "cost_usd": 0, "notes": []}
    if missed:
        end["missed"] = {k: v for k, v in missed.items() if k not in ("text", "reason")}
    if before is not None:
        end["lufs_before"] = before
    if now is not None:
        end["readout"] = {"lufs_i": now}
    return end


def measure_tracks(ask, stage, names):
    """Each track's loudness alone, {name: LUFS}; silent tracks are left out."""
    levels = {}
    for start in range(0, len(names), MEASURE_PARTS):
        chunk = names[start:start + MEASURE_PARTS]
        stage("measuring each track", "%d to %d of %d" % (start + 1, start + len(chunk), len(names)))
        result = ask("mix.measure", {"parts": [{"name": n, "tracks": [n]} for n in chunk]})
        if not ok_of(result):
            raise Stop("the tracks could not be measured: " + error_of(result))
        for part in result.get("parts") or []:
            if isinstance(part, dict) and not part.get("silent") and isinstance(part.get("lufs_i"), (int, float)):
                levels[str(part.get("name"))] = float(part["lufs_i"])
    return levels


def print_midi_tracks(ask, stage, midi):
    """Prints each MIDI track to a new audio track and mutes the MIDI track: (printed,
    problems); a track that could not be printed keeps playing as it was."""
    printed, problems = [], []
    for name in midi:
        stage("printing MIDI to audio", name)
        result = ask("track.bounce", {"track": name})
        made = str(result.get("track", "") or "") if ok_of(result) else ""
        if not made:
            problems.append("%s was not printed: %s" % (name, error_of(result) if not ok_of(result)
                                                        else "the window named no new track"))
            continue
        muted = ask("track.set_mute", {"track": name, "muted": True})
        if not ok_of(muted):
            problems.append("%s was printed to %s but stays unmuted: %s" % (name, made, error_of(muted)))
        printed.append({"midi_track": name, "audio_track": made})
    return printed, problems


def refine(conn, control, params, snapshot, target, ceiling, gains):
    """The model's turn on the balanced mix: its moves (each with why), the steps the window
    refused, and what was left out; None once cancelled."""
    taken = len(conn.moves())
    said_refused = len(conn.refusals())
    brief = str(params.get("brief", "") or "").strip()
    faders = ", ".join("%s %+.1f dB" % (n, g) for n, g in gains.items())
    master = ("brings the mix to %.1f LUFS under a %.1f dBTP ceiling" % (target, ceiling) if target is not None
              else "holds the mix under a %.1f dBTP ceiling" % ceiling)
    message = REFINE_TEXT.format(master=master, faders=faders,
                                 brief=("The brief: %s. " % brief) if brief else "")
    turn = {"message": message, "mode": "agent", "session_id": "auto-mix-%s" % control.run_id}
    for name in ("effort", "model", "fast"):
        if name in params:
            turn[name] = params[name]
    end = conn.shared.engineer.chat(conn, control, turn, snapshot, conn.project)
    if end is None:
        return None
    out = {"moves": conn.moves()[taken:], "refused": conn.refusals()[said_refused:]}
    if end.get("event") == "run_failed":
        out["left_out"] = "the model's refinements stopped: %s" % end.get("error", "it failed")
    reason = first_sentence(end.get("reply", ""))
    for move in out["moves"]:
        if not move.get("rationale"):
            move["rationale"] = reason or "the Engineer's refinement"
    return out


def first_sentence(text):
    text = " ".join(str(text or "").split())
    cut = text.find(". ")
    return (text[:cut + 1] if 0 <= cut < 200 else text[:200]).strip()


def ok_of(result):
    return turns.result_ok(result)[0]


def error_of(result):
    return turns.result_ok(result)[1] or ("the window gave no answer" if not isinstance(result, dict) else "refused")


def whole_measure(ask):
    """The whole-mix measure's answer, None when it could not be taken."""
    result = ask("mix.measure", {})
    if ok_of(result) and isinstance(result.get("pre_limiter_lufs_i"), (int, float)):
        return result
    return None


def heard(measure, snapshot, before=False, limiter_gain_db=None):
    """The loudness the master sends out, as far as a whole-mix measure tells: the mix into
    the limiter driven by the limiter's gain (the snapshot's unless given) and make-up
    (before the measure: the make-up the snapshot shows; after it: the one it wrote). None
    without a measure."""
    if measure is None:
        return None
    lufs = float(measure["pre_limiter_lufs_i"])
    params = limiter_params(snapshot)
    if params is not None:
        makeup = number(params.get("makeup_db"), 0.0)
        if not before:
            makeup = number(measure.get("makeup_db"), makeup)
        gain = limiter_gain_db if limiter_gain_db is not None else number(params.get("gain_db"), 0.0)
        lufs += makeup + gain
    return round(lufs, 1)


def asker(conn, control):
    """Runs a command of the turn in the window: its result; raises Cancelled once the turn
    was cancelled."""
    def ask(command, args):
        result = conn.ask_daw(control, command, args, control.run_id, control.run_id)
        if result is None:
            raise Cancelled()
        return result
    return ask


def prepare_limiter(ask, snapshot, target, refused):
    """Readies the master's limiter for the make-up: the target it works toward, and no gain
    of its own on top (the limiter drives by its gain and its make-up together). Whether
    the limiter is so now."""
    params = limiter_params(snapshot) or {}
    writes = {}
    if number(params.get("target_lufs_i"), None) != target:
        writes["limiter.target_lufs_i"] = target
    if number(params.get("gain_db"), 0.0) != 0.0:
        writes["limiter.gain_db"] = 0.0
    if not writes:
        return True
    result = ask("device.set", {"track": "master", "params": writes})
    if not ok_of(result):
        refused.append("master: " + error_of(result))
        return False
    return True


# The loudness may sit this far from its target and still count as reached.
TARGET_TOLERANCE_LU = 1.0


def master_fader(snapshot):
    master = (snapshot or {}).get("master") if isinstance((snapshot or {}).get("master"), dict) else {}
    return number(master.get("gain_db"), 0.0)


def finished_peak(measure):
    """(peak, unit) of the mix as the master sends it out: its true peak (four times
    oversampled, "dBTP") where the measure heard the finished mix, else its sample peak
    ("dBFS"); (None, None) when the measure gives neither. A peak between the samples can
    lie 3 dB above the highest sample, and the ceiling is a true-peak figure."""
    after = measure.get("after_master") if isinstance(measure, dict) else None
    if isinstance(after, dict) and isinstance(after.get("true_peak_dbtp"), (int, float)) \
            and not isinstance(after.get("true_peak_dbtp"), bool):
        return float(after["true_peak_dbtp"]), "dBTP"
    peak = measure.get("peak_dbfs") if isinstance(measure, dict) else None
    if isinstance(peak, (int, float)) and not isinstance(peak, bool):
        return float(peak), "dBFS"
    return None, None


def misses(measure, lufs, target, ceiling, has_limiter, prepared):
    """How the mix as the master sends it out misses its targets: None when it reached them
    (within a loudness unit of the target, its peaks under the ceiling), else the figures,
    the reason for run_done and the sentence for the feed."""
    if measure is None:
        return {"reason": "not measured", "text": "the result could not be measured, so whether it reached its "
                                                  "targets is not known"}
    found = {}
    why = []
    if target is not None and lufs is not None and abs(lufs - target) > TARGET_TOLERANCE_LU:
        found.update(lufs_i=lufs, target_lufs_i=target, by_lu=round(lufs - target, 1))
        under = lufs < target
        if has_limiter and not prepared:
            why.append("the master's limiter could not be set for the target")
        elif has_limiter:
            why.append("the limiter makes up at most %d dB" % MAKEUP_TOP_DB if under else "the mix is louder than the limiter brings down")
        else:
            why.append("the master has no limiter and its fader %s" % ("tops out at +%d dB or its peaks reach the ceiling"
                                                                     % FADER_TOP_DB if under else "bottoms out"))
        found["text_lufs"] = "%.1f LUFS, %.1f LU %s the %.1f LUFS target" % (lufs, abs(lufs - target),
                                                                           "under" if under else "over", target)
    peak, unit = finished_peak(measure)
    if not has_limiter and peak is not None and peak > ceiling:
        found.update({"true_peak_dbtp" if unit == "dBTP" else "peak_dbfs": round(peak, 2), "ceiling_dbtp": ceiling,
                      "over_db": round(peak - ceiling, 2)})
        why.append("the master has no limiter to hold its peaks")
        found["text_peak"] = "peaks at %.1f %s, %.1f dB over the %.1f dBTP ceiling" % (peak, unit, peak - ceiling, ceiling)
    if not found:
        return None
    said = "; ".join(found.pop(k) for k in ("text_lufs", "text_peak") if k in found)
    found["why"] = "; ".join(why)
    found["text"] = "missed: the mix comes out at %s (%s)" % (said, found["why"])
    found["reason"] = "missed: " + said
    return found


def master_move(ask, snapshot, measure, target, ceiling, has_limiter, refused, left_out):
    """The master's part: with a limiter, the make-up the last measure wrote toward the target
    (its ceiling holds the peaks); without one, the master fader set for the target. The
    move, or None when the master stays as it was."""
    if measure is None:
        left_out.append("the mix could not be measured, so the master was left as it was")
        return None
    if target is None:
        return None
    loudness = float(measure["pre_limiter_lufs_i"])
    need = round(target - loudness, 1)
    if has_limiter:
        makeup = number(measure.get("makeup_db"), max(-MAKEUP_TOP_DB, min(MAKEUP_TOP_DB, need)))
        if need - makeup > 0.5:
            left_out.append("the mix stays %.1f dB under its target (the limiter makes up at most %d dB)"
                            % (need - makeup, MAKEUP_TOP_DB))
        return {"stem": "master", "type": "limiter", "params": {"makeup_db": round(makeup, 1),
                                                                "target_lufs_i": target, "ceiling_dbtp": ceiling},
                "rationale": "the mix at %.1f LUFS into the limiter, made up %.1f dB for %.1f LUFS under %.1f dBTP"
                             % (loudness, makeup, target, ceiling)}
    fader = master_fader(snapshot)
    rise = need
    # Without a limiter nothing holds the peaks: the fader keeps them under the ceiling first,
    # and the loudness gets what is left.
    peak, _ = finished_peak(measure)
    if peak is not None:
        rise = min(rise, ceiling - peak)
    gain = round(max(FADER_FLOOR_DB, min(FADER_TOP_DB, fader + rise)), 1)
    if abs(gain - fader) < 0.05:
        return None
    result = ask("track.set_gain", {"track": "master", "gain_db": gain})
    if not ok_of(result):
        refused.append("master: " + error_of(result))
        return None
    return {"stem": "master", "type": "gain", "params": {"delta_db": round(gain - fader, 1), "gain_db": gain},
            "rationale": "the mix at %.1f LUFS, the master fader set for %.1f LUFS" % (loudness, target)}
