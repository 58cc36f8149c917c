"""The project's routing plan: returns, sends, buses and where each bus goes.

The workstation changes a project's routing only by asking the brain, and makes the edit
match the plan the brain answers: a bus or a return the plan does not name is deleted, a
send the plan does not hold is removed. So the plan must always hold what the project
holds. It is seeded from every edit snapshot the window sends (its returns, its tracks'
outputs and sends), kept current by the user's co-edits, and changed by the routing
requests; what the brain itself just changed is kept against older snapshots for a while,
until a snapshot shows it (the window sends one after each change it makes).

The plan of each project folder lives in the brain's own state folder beside the stem
registry, so a restarted brain answers what it answered before."""

import json
import os
import threading
import time
import urllib.parse

from . import stems as stemstore

KINDS = ("blank", "reverb", "delay", "convolution")
MAX_RETURNS = 12
PENDING_S = 15.0        # how long a change of ours outweighs snapshots that do not show it yet

# The device chain a new return of each kind starts with: the return plays only the effect.
RETURN_CHAINS = {
    "reverb": [{"type": "return_reverb", "decay_s": 1.8, "pre_delay_ms": 20, "tone": 0.5, "mix": 1.0}],
    "delay": [{"type": "return_delay", "delay_ms": 250, "feedback": 0.25, "tone": 0.5, "ping_pong": 0, "mix": 1.0}],
    "convolution": [{"type": "return_convolution", "ir": "hall", "decay_s": 2.0, "tone": 0.5, "pre_delay_ms": 10,
                     "mix": 1.0}],
}
BLANK_ID = "fx"


class Refused(Exception):
    """A routing request the plan cannot take; the text goes back as the request's error."""


def plan_file(project):
    return stemstore.project_state_file("routing", project)


def _text(value):
    return value if isinstance(value, str) else ("" if value is None else str(value))


def _without_prefix(text, prefix):
    text = _text(text).strip()
    return text[len(prefix):] if text.startswith(prefix) else text


def _db(value):
    try:
        db = float(value)
    except (TypeError, ValueError):
        return None
    return max(-60.0, min(0.0, db)) if db == db else None


class Plan:
    """One project's routing, with what the brain changed and no snapshot showed yet."""

    def __init__(self, stored=None):
        stored = stored if isinstance(stored, dict) else {}
        self.returns = []       # [{"id", "kind", "pre_fader", "name"}] in plan order
        self.buses = []         # [{"id", "name", "colour"}] in plan order
        self.member_of = {}     # track name -> bus id
        self.bus_outputs = {}   # bus id -> bus id it plays into (absent: the master)
        self.sends = {}         # track name -> {return id -> dB}
        self.tracks = []        # the project's track names in order, from the last snapshot
        self.known = False      # a snapshot was seen (this run or an earlier one)
        self.chains = {}        # "return:<id>" -> the chain of a return made and not yet shown
        self.pending = {}       # (kind, key) -> (wanted value, deadline)
        self.former = {}        # return id -> its record when it went (an undo may bring it back)
        self.undo_steps = 0     # the window's count of undos and redos in the last snapshot
        for r in stored.get("returns", []) if isinstance(stored.get("returns"), list) else []:
            if isinstance(r, dict) and _text(r.get("id")):
                self.returns.append(self._return_record(r))
        for b in stored.get("buses", []) if isinstance(stored.get("buses"), list) else []:
            if isinstance(b, dict) and _text(b.get("id")):
                self.buses.append({"id": _text(b["id"]), "name": _text(b.get("name")) or _text(b["id"]),
                                   "colour": _text(b.get("colour"))})
        for name in ("member_of", "bus_outputs"):
            value = stored.get(name)
            if isinstance(value, dict):
                setattr(self, name, {_text(k): _text(v) for k, v in value.items() if _text(v)})
        if isinstance(stored.get("sends"), dict):
            for track, levels in stored["sends"].items():
                if isinstance(levels, dict):
                    self.sends[_text(track)] = {_text(r): d for r, d in
                                                ((r, _db(v)) for r, v in levels.items()) if d is not None}
        if isinstance(stored.get("tracks"), list):
            self.tracks = [_text(t) for t in stored["tracks"] if _text(t)]
        self.known = bool(stored.get("known"))

    @staticmethod
    def _return_record(r):
        kind = _text(r.get("kind")) or "blank"
        rid = _text(r.get("id"))
        return {"id": rid, "kind": kind if kind in KINDS else "blank", "pre_fader": bool(r.get("pre_fader", False)),
                "name": _text(r.get("name")) or rid}

    def stored(self):
        return {"returns": self.returns, "buses": self.buses, "member_of": self.member_of,
                "bus_outputs": self.bus_outputs, "sends": self.sends, "tracks": self.tracks, "known": self.known}

    # --- lookups

    def return_ids(self):
        return [r["id"] for r in self.returns]

    def bus_ids(self):
        return [b["id"] for b in self.buses]

    def find_return(self, rid):
        return next((r for r in self.returns if r["id"] == rid), None)

    def find_bus(self, bid):
        return next((b for b in self.buses if b["id"] == bid), None)

    def names_in_use(self):
        return set(self.tracks) | {"return:" + i for i in self.return_ids()} | {"bus:" + i for i in self.bus_ids()}

    def free_id(self, stem):
        taken = {i.lower() for i in self.return_ids() + self.bus_ids()} | {t.lower() for t in self.tracks}
        for n in range(1, 1000):
            candidate = stem if n == 1 else "%s %d" % (stem, n)
            if candidate.lower() not in taken and ("return:" + candidate).lower() not in taken \
                    and ("bus:" + candidate).lower() not in taken:
                return candidate
        raise Refused("no free name for a new %s" % stem)

    # --- what we changed, held against snapshots that do not show it yet

    def hold(self, kind, key, value):
        self.pending[(kind, key)] = (value, time.monotonic() + PENDING_S)

    def held(self, kind, key, shown):
        """Answers (True, wanted) while our change outweighs what the snapshot shows."""
        entry = self.pending.get((kind, key))
        if entry is None:
            return False, None
        wanted, deadline = entry
        if wanted == shown or time.monotonic() > deadline:
            del self.pending[(kind, key)]
            return False, None
        return True, wanted

    # --- the project as the window shows it

    def seed(self, snapshot):
        """Takes in what an edit snapshot holds; answers whether the plan changed."""
        tracks = snapshot.get("tracks") if isinstance(snapshot, dict) else None
        if not isinstance(tracks, list):
            return False                # not a whole snapshot: nothing to learn from it
        before = json.dumps(self.stored(), sort_keys=True)
        steps = snapshot.get("undo_steps")
        if isinstance(steps, int) and not isinstance(steps, bool):
            if steps > self.undo_steps:
                # The edit after an undo or a redo: what we held against older snapshots was
                # taken back or kept by the user, and this snapshot shows which.
                self.pending.clear()
            self.undo_steps = steps
        records = [t for t in tracks if isinstance(t, dict) and _text(t.get("name"))]
        shown_returns, shown_pre = [], {}
        for r in snapshot.get("returns", []) if isinstance(snapshot.get("returns"), list) else []:
            name = _text(r.get("name")) if isinstance(r, dict) else ""
            if name.startswith("return:") and name[7:] not in shown_returns:
                shown_returns.append(name[7:])
                if isinstance(r.get("pre_fader"), bool):
                    shown_pre[name[7:]] = r["pre_fader"]
        shown_buses = [(_text(t["name"])[4:], t) for t in records if _text(t["name"]).startswith("bus:")]
        stems = [t for t in records if not _text(t["name"]).startswith("bus:")]
        self.tracks = [_text(t["name"]) for t in records]
        self.known = True

        # Returns: the project's, ours still on their way, never one we just removed.
        kept = []
        for r in self.returns:
            held, wanted = self.held("return", r["id"], r["id"] in shown_returns)
            if r["id"] in shown_returns or (held and wanted):
                kept.append(r)
                if r["id"] in shown_returns:
                    self.chains.pop("return:" + r["id"], None)
            else:
                self.former[r["id"]] = r
                self.chains.pop("return:" + r["id"], None)
        for rid in shown_returns:
            held, wanted = self.held("return", rid, True)
            if any(r["id"] == rid for r in kept) or (held and not wanted):
                continue
            kept.append(dict(self.former.pop(rid, None) or self._return_record({"id": rid})))
        self.returns = kept
        for r in self.returns:       # the side of the fader its sends sit on, unless we just moved them
            if r["id"] in shown_pre:
                held, wanted = self.held("pre_fader", r["id"], shown_pre[r["id"]])
                r["pre_fader"] = wanted if held else shown_pre[r["id"]]

        # Buses likewise, with the colour the project gives them.
        colours = {bid: _text(t.get("colour")) for bid, t in shown_buses}
        kept = []
        for b in self.buses:
            held, wanted = self.held("bus", b["id"], b["id"] in colours)
            if b["id"] in colours or (held and wanted):
                if colours.get(b["id"]):
                    b["colour"] = colours[b["id"]]
                kept.append(b)
        for bid, _ in shown_buses:
            held, wanted = self.held("bus", bid, True)
            if any(b["id"] == bid for b in kept) or (held and not wanted):
                continue
            kept.append({"id": bid, "name": bid, "colour": colours.get(bid, "")})
        self.buses = kept
        bus_ids = set(self.bus_ids())

        # Where each stem plays and where each bus goes.
        def bus_of(record):
            out = _text(record.get("output"))
            return out[4:] if record.get("output_kind") == "bus" and out.startswith("bus:") else ""

        members = {}
        for t in stems:
            name = _text(t["name"])
            shown = bus_of(t)
            held, wanted = self.held("member", name, shown)
            value = wanted if held else shown
            if value:
                members[name] = value
        for name, value in self.member_of.items():      # a track made by our change, not shown yet
            if name not in members and name not in self.tracks and self.held("member", name, None)[0]:
                members[name] = value
        self.member_of = {k: v for k, v in members.items() if v in bus_ids}
        outputs = {}
        for bid, t in shown_buses:
            shown = bus_of(t)
            held, wanted = self.held("bus_output", bid, shown)
            value = wanted if held else shown
            if value:
                outputs[bid] = value
        for bid in bus_ids - {b for b, _ in shown_buses}:
            if self.bus_outputs.get(bid):
                outputs[bid] = self.bus_outputs[bid]
        self.bus_outputs = {k: v for k, v in outputs.items() if k in bus_ids and v in bus_ids and v != k}

        # Sends: every described track's own (a return's are known from co-edits alone).
        described = set(self.tracks)
        sends = {k: v for k, v in self.sends.items() if k not in described}
        for t in records:
            levels = t.get("sends")
            if isinstance(levels, dict) and levels:
                sends[_text(t["name"])] = {_text(r): d for r, d in ((r, _db(v)) for r, v in levels.items())
                                           if d is not None}
        for (kind, key), (wanted, deadline) in list(self.pending.items()):
            if kind == "send" and time.monotonic() <= deadline:
                track, rid = key
                if wanted is None:
                    sends.get(track, {}).pop(rid, None)
                else:
                    sends.setdefault(track, {})[rid] = wanted
        self.sends = sends
        self.tidy()
        return json.dumps(self.stored(), sort_keys=True) != before

    def tidy(self):
        """Drops what names a return or a bus the plan no longer has."""
        rids, bids = set(self.return_ids()), set(self.bus_ids())
        self.sends = {t: {r: d for r, d in levels.items() if r in rids}
                      for t, levels in self.sends.items()
                      if not (t.startswith("return:") and t[7:] not in rids)
                      and not (t.startswith("bus:") and t[4:] not in bids)}
        self.sends = {t: levels for t, levels in self.sends.items() if levels}
        self.member_of = {t: b for t, b in self.member_of.items() if b in bids}
        self.bus_outputs = {b: o for b, o in self.bus_outputs.items() if b in bids and o in bids and o != b}

    # --- the answer

    def answer(self, **extra):
        """The whole plan, as the window's mix result reads it."""
        order = {name: i for i, name in enumerate(self.tracks)}
        buses = {}
        for b in self.buses:
            members = [t for t, bus in self.member_of.items() if bus == b["id"]]
            buses[b["id"]] = sorted(members, key=lambda t: (order.get(t, len(order)), t))
        result = {
            "buses": buses,
            "bus_outputs": dict(self.bus_outputs),
            "send_returns": {"returns": [dict(r) for r in self.returns],
                             "sends": {t: dict(v) for t, v in self.sends.items()}},
            "routing_uids": {},
            "moves": [],
            "notes": [],
            "cost_usd": 0,
        }
        if self.chains:
            result["chains"] = {k: json.loads(json.dumps(v)) for k, v in self.chains.items()}
        result.update(extra)
        return result

    # --- the routing requests

    def add_return(self, params):
        kind = _text(params.get("kind")).strip().lower() or "blank"
        if kind not in KINDS:
            raise Refused("add_return: no return kind '%s' (blank, reverb, delay or convolution)" % kind)
        if len(self.returns) >= MAX_RETURNS:
            raise Refused("return limit reached \u2014 %d max" % MAX_RETURNS)
        rid = self.free_id(BLANK_ID if kind == "blank" else kind)
        self.returns.append({"id": rid, "kind": kind, "pre_fader": False, "name": rid})
        self.hold("return", rid, True)
        if kind in RETURN_CHAINS:
            self.chains["return:" + rid] = {"entries": json.loads(json.dumps(RETURN_CHAINS[kind]))}
        return {"return_id": rid}

    def _return_named(self, params, *keys):
        rid = ""
        for key in keys:
            rid = _without_prefix(params.get(key), "return:")
            if rid:
                break
        if not rid:
            raise Refused("no return was named")
        record = self.find_return(rid)
        if record is None:
            raise Refused("no return '%s' (send_returns lists the return ids)" % rid)
        return record

    def remove_return(self, params):
        record = self._return_named(params, "id", "return")
        self.returns.remove(record)
        self.former[record["id"]] = record
        self.chains.pop("return:" + record["id"], None)
        self.hold("return", record["id"], False)
        self.tidy()             # its sends go with it: none is left feeding nothing
        return {}

    def set_return_prefader(self, params):
        record = self._return_named(params, "return", "id")
        record["pre_fader"] = bool(params.get("pre_fader", False))
        self.hold("pre_fader", record["id"], record["pre_fader"])
        return {}

    def rename_return(self, params):
        record = self._return_named(params, "return", "id")
        new = _text(params.get("new_name")).strip()
        if new == record["id"]:
            return {"renamed": False}
        self._check_new_name(new, "return", "return:" + new)
        self._rename_return(record, new)
        return {"renamed": True}

    def _rename_return(self, record, new):
        old = record["id"]
        record["id"], record["name"] = new, new
        self.hold("return", old, False)
        self.hold("return", new, True)
        for levels in self.sends.values():
            if old in levels:
                levels[new] = levels.pop(old)
        if "return:" + old in self.sends:
            self.sends["return:" + new] = self.sends.pop("return:" + old)
        if "return:" + old in self.chains:
            self.chains["return:" + new] = self.chains.pop("return:" + old)
        for (kind, key), entry in list(self.pending.items()):
            if kind == "send" and key[1] == old:
                del self.pending[(kind, key)]
                self.pending[(kind, (key[0], new))] = entry
        for track, levels in self.sends.items():
            if new in levels:
                self.hold("send", (track, new), levels[new])

    def _check_new_name(self, new, what, full):
        if not new:
            raise Refused("a %s needs a name" % what)
        if ":" in new:
            raise Refused("a %s name can't contain ':'" % what)
        if new.lower() == "master":
            raise Refused("\"master\" is taken")
        if full in self.names_in_use():
            raise Refused("a %s called \"%s\" already exists" % (what, new))
        if new in self.tracks:
            raise Refused("\"%s\" is a track name" % new)

    def _stem(self, stem):
        stem = _text(stem).strip()
        if not stem:
            raise Refused("no track was named")
        if stem == "master" or stem.startswith("bus:") or stem.startswith("return:"):
            raise Refused("'%s' is not a track that can join a bus" % stem)
        if self.known and stem not in self.tracks:
            raise Refused("no track '%s'" % stem)
        return stem

    def _new_bus(self):
        bid = self.free_id("Bus")
        self.buses.append({"id": bid, "name": bid, "colour": ""})
        self.hold("bus", bid, True)
        return bid

    def _join(self, stem, bid):
        if bid:
            self.member_of[stem] = bid
        else:
            self.member_of.pop(stem, None)
        self.hold("member", stem, bid)

    def route_stem(self, params):
        stem = self._stem(params.get("stem"))
        bus = _without_prefix(params.get("bus"), "bus:")
        made = None
        if bus.lower() in ("", "master"):
            bus = ""
        elif bus.lower() == "new":
            bus = made = self._new_bus()
        elif self.find_bus(bus) is None:
            self._check_new_name(bus, "bus", "bus:" + bus)
            self.buses.append({"id": bus, "name": bus, "colour": ""})
            self.hold("bus", bus, True)
            made = bus
        self._join(stem, bus)
        return {"bus_id": made} if made else {}

    def group_stems(self, params):
        stems = params.get("stems")
        wanted = []
        for stem in stems if isinstance(stems, list) else []:
            stem = _text(stem).strip()
            if stem and stem != "master" and not stem.startswith("bus:") and not stem.startswith("return:") \
                    and stem not in wanted:
                wanted.append(self._stem(stem))
        if not wanted:
            raise Refused("group.create: no tracks to group")
        bid = self._new_bus()
        for stem in wanted:
            self._join(stem, bid)
        return {"bus_id": bid}

    def _bus_named(self, value):
        bid = _without_prefix(value, "bus:")
        if not bid:
            raise Refused("no bus was named")
        if self.find_bus(bid) is None:
            raise Refused("no bus '%s'" % bid)
        return bid

    def remove_bus(self, params):
        bid = self._bus_named(params.get("id") or params.get("bus"))
        self.buses = [b for b in self.buses if b["id"] != bid]
        self.hold("bus", bid, False)
        for stem in [s for s, b in self.member_of.items() if b == bid]:
            self._join(stem, "")
        for other in [b for b, o in self.bus_outputs.items() if o == bid]:
            self.bus_outputs.pop(other)
            self.hold("bus_output", other, "")
        self.bus_outputs.pop(bid, None)
        self.tidy()
        return {}

    def route_bus(self, params):
        bid = self._bus_named(params.get("bus"))
        target = _without_prefix(params.get("target"), "bus:")
        if target.lower() in ("", "master"):
            self.bus_outputs.pop(bid, None)
            self.hold("bus_output", bid, "")
            return {}
        if self.find_bus(target) is None:
            raise Refused("no bus '%s'" % target)
        step, seen = target, set()
        while step and step not in seen:
            if step == bid:
                raise Refused("routing 'bus:%s' into 'bus:%s' would feed back" % (bid, target))
            seen.add(step)
            step = self.bus_outputs.get(step, "")
        self.bus_outputs[bid] = target
        self.hold("bus_output", bid, target)
        return {}

    def rename_bus(self, params):
        bid = self._bus_named(params.get("bus") or params.get("id"))
        new = _text(params.get("new_name")).strip()
        if new == bid:
            return {"renamed": False}
        self._check_new_name(new, "bus", "bus:" + new)
        self._rename_bus(bid, new)
        return {"renamed": True}

    def _rename_bus(self, bid, new):
        record = self.find_bus(bid)
        record["id"], record["name"] = new, new
        self.hold("bus", bid, False)
        self.hold("bus", new, True)
        for stem, bus in list(self.member_of.items()):
            if bus == bid:
                self._join(stem, new)
        self.bus_outputs = {(new if b == bid else b): (new if o == bid else o) for b, o in self.bus_outputs.items()}
        for b, o in self.bus_outputs.items():
            if b == new or o == new:
                self.hold("bus_output", b, o)
        if "bus:" + bid in self.sends:
            self.sends["bus:" + new] = self.sends.pop("bus:" + bid)

    # --- the user's own changes

    def coedit(self, url):
        """Takes in one co-edit string; answers whether it concerned the routing."""
        path, _, query = _text(url).partition("?")
        verb = path.rsplit("/", 1)[-1]
        q = {k: v[-1] for k, v in urllib.parse.parse_qs(query, keep_blank_values=True).items()}
        if verb == "set_send":
            source, rid, db = q.get("source", ""), _without_prefix(q.get("return", ""), "return:"), _db(q.get("gain_db"))
            if not source or self.find_return(rid) is None or db is None:
                return False
            if db <= -60.0:
                self.sends.get(source, {}).pop(rid, None)
                self.hold("send", (source, rid), None)
            else:
                self.sends.setdefault(source, {})[rid] = db
                self.hold("send", (source, rid), db)
            self.tidy()
            return True
        if verb == "route_stem":
            stem, bus = q.get("stem", ""), _without_prefix(q.get("bus", ""), "bus:")
            if not stem:
                return False
            if bus and self.find_bus(bus) is None:
                self.buses.append({"id": bus, "name": bus, "colour": ""})
            self._join(stem, "" if bus.lower() == "master" else bus)
            return True
        if verb == "set_stem" and q.get("output") == "master" and q.get("stem"):
            if q["stem"] in self.member_of:
                self._join(q["stem"], "")
                return True
            return False
        if verb == "rename_routing":
            kind, old, new = q.get("kind", ""), q.get("from", ""), q.get("to", "")
            if not old or not new:
                return False
            # The edit already holds the new name: the plan follows it as it is.
            if kind == "return" and self.find_return(old) and not self.find_return(new):
                self._rename_return(self.find_return(old), new)
            elif kind == "bus" and self.find_bus(old) and not self.find_bus(new):
                self._rename_bus(old, new)
            else:
                self.coedit("/api/remove_routing?" + urllib.parse.urlencode({"kind": kind, "id": old}))
                self.coedit("/api/restore_routing?" + urllib.parse.urlencode({"kind": kind, "id": new}))
            return True
        if verb in ("restore_routing", "remove_routing"):
            kind, rid = q.get("kind", ""), q.get("id", "")
            if not rid:
                return False
            if verb == "remove_routing":
                if kind == "return" and self.find_return(rid):
                    self.remove_return({"id": rid})
                elif kind == "bus" and self.find_bus(rid):
                    self.remove_bus({"id": rid})
                return True
            if kind == "return" and self.find_return(rid) is None:
                self.returns.append(dict(self.former.pop(rid, None) or self._return_record({"id": rid})))
                self.hold("return", rid, True)
            elif kind == "bus" and self.find_bus(rid) is None:
                self.buses.append({"id": rid, "name": rid, "colour": ""})
                self.hold("bus", rid, True)
            return True
        return False


class PlanStore:
    """Every project's plan, read from disk on first use and written after each change."""

    def __init__(self):
        self.lock = threading.RLock()
        self.plans = {}

    def plan(self, project):
        project = os.path.realpath(project or "")
        if project not in self.plans:
            self.plans[project] = Plan(stemstore.read_state(plan_file(project)).get("plan"))
        return self.plans[project]

    def store(self, project):
        project = os.path.realpath(project or "")
        stemstore.write_state(plan_file(project), {"project": project, "plan": self.plans[project].stored()})


PLANS = PlanStore()


def _project(connection):
    return getattr(connection, "project", "") or ""


def _changing(name):
    """A routing request: the plan changes, is stored, and the whole of it is the answer."""
    def handler(connection, params):
        project = _project(connection)
        with PLANS.lock:
            plan = PLANS.plan(project)
            extra = getattr(plan, name)(params if isinstance(params, dict) else {})
            PLANS.store(project)
            return plan.answer(**extra)
    return handler


def plan_answer(connection):
    """The whole plan of the connection's project (for boot_sync and the like)."""
    with PLANS.lock:
        return PLANS.plan(_project(connection)).answer()


def get_chains(connection, params):
    """The chains the brain holds, keyed by channel: the new returns' until the window has them."""
    with PLANS.lock:
        return dict(PLANS.plan(_project(connection)).answer().get("chains", {}))


def coedit(connection, params):
    """The user's own changes: the routing ones keep the plan current."""
    urls = []
    for entry in params.get("urls", []) if isinstance(params.get("urls"), list) else []:
        if isinstance(entry, str):
            urls.append(entry)
        elif isinstance(entry, dict) and isinstance(entry.get("urls"), list):
            urls.extend(u for u in entry["urls"] if isinstance(u, str))
    project = _project(connection)
    with PLANS.lock:
        plan = PLANS.plan(project)
        changed = [plan.coedit(url) for url in urls]
        answer = {"duck_hits": {}, "failed": False, "errors": []}
        if any(changed):
            PLANS.store(project)
            whole = plan.answer()
            answer["routing"] = {k: whole[k] for k in ("buses", "bus_outputs", "send_returns")}
    return answer


def boot_sync(connection, params):
    """The brain's routing state: the whole plan (the brain's ear adds the readout to it)."""
    result = plan_answer(connection)
    result["chains"] = dict(result.get("chains", {}))
    result["strip"] = {}
    return result


# method -> handler(connection, params) -> result
METHODS = {name: _changing(name) for name in ("add_return", "remove_return", "set_return_prefader",
                                                "rename_return", "route_stem", "group_stems", "remove_bus",
                                                "route_bus", "rename_bus")}
METHODS.update({"boot_sync": boot_sync, "get_chains": get_chains, "get_strip": lambda connection, params: {}, "coedit": coedit})


def on_edit_state(connection, snapshot):
    """Called with every project snapshot the window sends."""
    if not isinstance(snapshot, dict):
        return
    project = _project(connection)
    with PLANS.lock:
        if PLANS.plan(project).seed(snapshot):
            PLANS.store(project)
