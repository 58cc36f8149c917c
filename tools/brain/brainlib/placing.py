"""Times in bars and beats: the model may place things at "5.1.1" (bar 5, beat 1, sixteenth 1)
or with start_bar / start_beat instead of seconds, and give lengths in bars and beats. The
brain turns them into the seconds the commands take, on the song's tempo and time-signature
map as the snapshot gives it: a point's tempo holds until the next point or, when the point's
curve is not a step (±1), bends into the next point's tempo by the law the engine plays."""

import math
import re

BARS = re.compile(r"^\s*(\d+)(?:\.(\d+))?(?:\.(\d+(?:\.\d+)?))?\s*$")
DURATIONS = ("length", "loop", "fade", "offset", "duration")
POSITION_TEXT = (" Or as bars and beats: \"5.1.1\" (bar 5, beat 1, sixteenth 1, counted from 1), or "
                 "%s_bar (and %s_beat) instead.")
DURATION_TEXT = " Or as %s_bars and/or %s_beats instead of seconds."


def _number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def _maps(snapshot):
    tempo = snapshot.get("tempo") if isinstance(snapshot, dict) and isinstance(snapshot.get("tempo"), dict) else {}
    tempos = [t for t in tempo.get("tempos") or [] if isinstance(t, dict) and _number(t.get("bpm")) and t["bpm"] > 0
              and _number(t.get("beat")) and _number(t.get("at_s"))]
    if not tempos:
        bpm = tempo.get("bpm") if _number(tempo.get("bpm")) and tempo.get("bpm") > 0 else 120.0
        tempos = [{"beat": 0.0, "at_s": 0.0, "bpm": float(bpm)}]
    sigs = [s for s in tempo.get("time_sigs") or [] if isinstance(s, dict) and _number(s.get("beat"))
            and isinstance(s.get("numerator"), int) and s["numerator"] > 0]
    if not sigs:
        numerator = tempo.get("numerator") if isinstance(tempo.get("numerator"), int) and tempo["numerator"] > 0 else 4
        sigs = [{"beat": 0.0, "numerator": numerator}]
    return sorted(tempos, key=lambda t: t["beat"]), sorted(sigs, key=lambda s: s["beat"])


# A tempo point's curve within this of ±1 is a step: its tempo holds until the next point.
STEP_TOLERANCE = 1.0e-6


def _shape(a, curve, b):
    """The bend from tempo a to tempo b over the section's time x = 0..1: a holds up to x1,
    then the quadratic bezier (x1, y1) -> (xc, yc) -> (x2, y2), then b. A curve of 0 is a
    straight line; up to ±0.5 the control point slides into a corner, beyond it the ends
    are squeezed in."""
    c = max(-1.0, min(1.0, curve))
    if abs(c) <= 0.5:
        m = max(-1.0, min(1.0, 2.0 * c))
        yc = a + (b - a) / 2.0 * (1.0 - m) if b > a else b + (a - b) / 2.0 * (1.0 + m)
        return {"a": a, "b": b, "x1": 0.0, "y1": a, "xc": 0.5 + 0.5 * m, "yc": yc, "x2": 1.0, "y2": b}
    squeeze = abs(c) - 0.5
    dx, dy = 2.0 * squeeze, 2.0 * squeeze * abs(b - a)
    if c > 0:
        y2 = b - dy if b > a else b + dy
        return {"a": a, "b": b, "x1": dx, "y1": a, "xc": 1.0, "yc": a, "x2": 1.0, "y2": y2}
    y1 = a + dy if b > a else a - dy
    return {"a": a, "b": b, "x1": 0.0, "y1": y1, "xc": 0.0, "yc": b, "x2": 1.0 - dx, "y2": b}


def _parameter_for_x(sh, x):
    if x <= sh["x1"]:
        return 0.0
    if x >= sh["x2"]:
        return 1.0
    k2 = sh["x1"] - 2.0 * sh["xc"] + sh["x2"]
    k1 = 2.0 * sh["xc"] - 2.0 * sh["x1"]
    k0 = sh["x1"] - x
    if k2 == 0.0:
        u = 0.0 if k1 == 0.0 else -k0 / k1
    else:
        root = math.sqrt(max(0.0, k1 * k1 - 4.0 * k2 * k0))
        u = (-k1 + root) / (2.0 * k2)
        if u < 0.0 or u > 1.0:
            u = (-k1 - root) / (2.0 * k2)
    return max(0.0, min(1.0, u))


def _bezier_area(sh, u):
    """The tempo's integral over x from x1 to the bezier's point at parameter u."""
    y0, y1, y2 = sh["y1"], 2.0 * (sh["yc"] - sh["y1"]), sh["y1"] - 2.0 * sh["yc"] + sh["y2"]
    p0, p1 = 2.0 * (sh["xc"] - sh["x1"]), 2.0 * (sh["x2"] - 2.0 * sh["xc"] + sh["x1"])
    c1, c2, c3, c4 = y0 * p0, y0 * p1 + y1 * p0, y1 * p1 + y2 * p0, y2 * p1
    return u * (c1 + u * (c2 / 2.0 + u * (c3 / 3.0 + u * (c4 / 4.0))))


def _area_to(sh, x):
    """The tempo's integral over the section's time from 0 to x (0..1)."""
    if x <= sh["x1"]:
        return sh["a"] * x
    hold = sh["a"] * sh["x1"]
    if x <= sh["x2"]:
        return hold + _bezier_area(sh, _parameter_for_x(sh, x))
    return hold + _bezier_area(sh, 1.0) + sh["b"] * (x - sh["x2"])


def _x_for_area(sh, area):
    hold = sh["a"] * sh["x1"]
    if area <= hold:
        return area / sh["a"]
    whole = _bezier_area(sh, 1.0)
    if area >= hold + whole:
        return sh["x2"] + (area - hold - whole) / sh["b"]
    # The area grows with u (the tempi are positive): Newton's method inside a shrinking bracket.
    target, lo, hi = area - hold, 0.0, 1.0
    u = target / whole
    for _ in range(100):
        f = _bezier_area(sh, u) - target
        if f > 0:
            hi = u
        else:
            lo = u
        v = 1.0 - u
        y = v * v * sh["y1"] + 2.0 * u * v * sh["yc"] + u * u * sh["y2"]
        slope = y * 2.0 * (v * (sh["xc"] - sh["x1"]) + u * (sh["x2"] - sh["xc"]))
        step = u - f / slope if slope > 0 else 0.5 * (lo + hi)
        if not lo < step < hi:
            step = 0.5 * (lo + hi)
        if abs(step - u) <= 1e-16 or hi - lo <= 1e-16:
            u = step
            break
        u = step
    v = 1.0 - u
    return v * v * sh["x1"] + 2.0 * u * v * sh["xc"] + u * u * sh["x2"]


def _section(snapshot, field, value):
    """The tempo point in force at a beat or a time, with the bend into the next point (None
    for a step or the last point) and the section's length in seconds."""
    tempos, _ = _maps(snapshot)
    index = 0
    for i, t in enumerate(tempos):
        if t[field] <= value:
            index = i
    point = tempos[index]
    curve = point.get("curve", 1.0) if _number(point.get("curve", 1.0)) else 1.0
    if index + 1 == len(tempos) or abs(abs(curve) - 1.0) <= STEP_TOLERANCE:
        return point, None, None
    following = tempos[index + 1]
    shape = _shape(point["bpm"], curve, following["bpm"])
    length = 60.0 * max(0.0, following["beat"] - point["beat"]) / _area_to(shape, 1.0)
    return point, shape, length


def seconds_at(beat, snapshot):
    point, shape, length = _section(snapshot, "beat", beat)
    if shape is None or beat <= point["beat"] or not length:
        return point["at_s"] + (beat - point["beat"]) * 60.0 / point["bpm"]
    return point["at_s"] + _x_for_area(shape, 60.0 * (beat - point["beat"]) / length) * length


def beat_at(seconds, snapshot):
    point, shape, length = _section(snapshot, "at_s", seconds)
    if shape is None or seconds <= point["at_s"] or not length:
        return point["beat"] + (seconds - point["at_s"]) * point["bpm"] / 60.0
    return point["beat"] + length / 60.0 * _area_to(shape, (seconds - point["at_s"]) / length)


def bar_beat(bar, beat, snapshot):
    """The song's beat at bar `bar`, beat `beat` (both counted from 1)."""
    _, sigs = _maps(snapshot)
    first_bar, chosen = 1.0, (1.0, sigs[0])
    for i, sig in enumerate(sigs):
        if i:
            previous = sigs[i - 1]
            first_bar += math.ceil((sig["beat"] - previous["beat"]) / previous["numerator"] - 1e-9)
        if first_bar <= bar:
            chosen = (first_bar, sig)
    start, sig = chosen
    return sig["beat"] + (bar - start) * sig["numerator"] + (beat - 1.0)


def beats_per_bar(at_beat, snapshot):
    _, sigs = _maps(snapshot)
    numerator = sigs[0]["numerator"]
    for sig in sigs:
        if sig["beat"] <= at_beat:
            numerator = sig["numerator"]
    return numerator


def parse_bars(text):
    """(bar, beat) of "5", "5.1" or "5.1.3" (the third figure a sixteenth), or None."""
    found = BARS.match(text) if isinstance(text, str) else None
    if not found:
        return None
    bar = float(found.group(1))
    beat = float(found.group(2)) if found.group(2) else 1.0
    sixteenth = float(found.group(3)) if found.group(3) else 1.0
    if bar < 1 or beat < 1 or sixteenth < 1:
        return None
    return bar, beat + (sixteenth - 1.0) / 4.0


def is_duration(name):
    return name.startswith(DURATIONS)


def time_names(schema):
    """The names of a schema's properties that hold seconds."""
    props = schema.get("properties") if isinstance(schema, dict) and isinstance(schema.get("properties"), dict) else {}
    return [n for n in props if n.endswith("_s")]


def placed(args, schema, snapshot):
    """The arguments with every time given in bars and beats turned into seconds: (args, None),
    or (None, why not). Works on the arguments and on the objects of their arrays."""
    if not isinstance(args, dict):
        return args, None
    out = dict(args)
    names = time_names(schema)
    starts = {}
    for name in sorted(names, key=is_duration):
        stem = name[:-2]
        value = out.get(name)
        seconds = None
        if isinstance(value, str):
            where = parse_bars(value)
            if where is None:
                return None, "%s: %r is neither seconds nor bars and beats such as \"5.1.1\"" % (name, value)
            if is_duration(name):
                return None, "%s: give a length in seconds, or as %s_bars / %s_beats" % (name, stem, stem)
            seconds = seconds_at(bar_beat(where[0], where[1], snapshot), snapshot)
        elif not is_duration(name) and (stem + "_bar") in out:
            bar, beat = out.pop(stem + "_bar"), out.pop(stem + "_beat", 1)
            if not (_number(bar) and bar >= 1 and _number(beat) and beat >= 1):
                return None, "%s_bar and %s_beat count from 1" % (stem, stem)
            seconds = seconds_at(bar_beat(float(bar), float(beat), snapshot), snapshot)
        elif is_duration(name) and ((stem + "_bars") in out or (stem + "_beats") in out):
            bars, beats = out.pop(stem + "_bars", 0), out.pop(stem + "_beats", 0)
            if not (_number(bars) and bars >= 0 and _number(beats) and beats >= 0):
                return None, "%s_bars and %s_beats are numbers of at least 0" % (stem, stem)
            begin = next(iter(starts.values()), 0.0)
            first = beat_at(begin, snapshot)
            end = first + float(bars) * beats_per_bar(first, snapshot) + float(beats)
            seconds = seconds_at(end, snapshot) - begin
        if seconds is not None:
            out[name] = round(seconds, 6)
        if not is_duration(name) and _number(out.get(name)):
            starts[name] = float(out[name])
    props = schema.get("properties") if isinstance(schema, dict) and isinstance(schema.get("properties"), dict) else {}
    for name, inner in props.items():
        items = inner.get("items") if isinstance(inner, dict) else None
        if isinstance(out.get(name), list) and isinstance(items, dict) and time_names(items):
            rows = []
            for row in out[name]:
                done, why = placed(row, items, snapshot)
                if why:
                    return None, "%s: %s" % (name, why)
                rows.append(done)
            out[name] = rows
    return out, None


def offered_schema(schema):
    """The schema a model is offered: each time in seconds may also be given in bars and beats."""
    if not isinstance(schema, dict) or not time_names(schema):
        return schema
    out = dict(schema)
    props = dict(out.get("properties") or {})
    eased = set()
    for name in time_names(schema):
        stem, inner = name[:-2], dict(props[name]) if isinstance(props[name], dict) else {}
        if (stem + "_bar") in props or (stem + "_bars") in props or (stem + "_beat") in props:
            continue
        if is_duration(name):
            inner["description"] = (inner.get("description", "Seconds.") + DURATION_TEXT % (stem, stem)).strip()
            props[stem + "_bars"] = {"type": "number", "minimum": 0}
            props[stem + "_beats"] = {"type": "number", "minimum": 0}
        else:
            if inner.get("type") in ("number", "integer"):
                inner["type"] = ["number", "string"]
            inner["description"] = (inner.get("description", "Seconds.") + POSITION_TEXT % (stem, stem)).strip()
            props[stem + "_bar"] = {"type": "number", "minimum": 1}
            props[stem + "_beat"] = {"type": "number", "minimum": 1}
        props[name] = inner
        eased.add(name)
    for name, inner in list(props.items()):
        items = inner.get("items") if isinstance(inner, dict) else None
        if isinstance(items, dict) and time_names(items):
            props[name] = dict(inner, items=offered_schema(items))
    out["properties"] = props
    if "required" in out:
        out["required"] = [r for r in out["required"] if r not in eased]
    return out
