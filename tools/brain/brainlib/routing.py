"""The project's routing: returns, sends, buses and where each bus goes.

The edit is the truth. Every routing request the window sends carries the routing the edit
holds now ("routing": its returns with their kinds, every track's output and sends, its buses
with their members and outputs, the undo count and the return limit), and the brain answers
from that and the request alone. The answer names what the request takes away
("remove_return", "remove_bus"): the window deletes a return or a bus only when the answer
names it so, and refuses an answer that leaves out anything else it sent.

The plan each project last answered (or last saw in a snapshot or a co-edit) is kept in the
brain's own state folder beside the stem registry: a cache for the requests that carry no
routing (boot_sync and the like), never a source of deletions."""

import json
import os
import threading

from . import stems as stemstore

KINDS = ("blank", "reverb", "delay", "convolution")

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
    if isinstance(value, bool):
        return None
    try:
        db = float(value)
    except (TypeError, ValueError):
        return None
    return max(-60.0, min(0.0, db)) if db == db else None


def _count(value):
    return value if isinstance(value, int) and not isinstance(value, bool) and value >= 0 else None


def _levels(value):
    """A send map {return id: dB} with the unreadable levels left out."""
    if not isinstance(value, dict):
        return {}
    return {_text(r): d for r, d in ((r, _db(v)) for r, v in value.items()) if d is not None and _text(r)}


class Plan:
    """One project's routing: what the edit holds, as a request or a snapshot carried it."""

    def __init__(self, stored=None):
        stored = stored if isinstance(stored, dict) else {}
        self.returns = []       # [{"id", "kind", "pre_fader", "name"}] in the edit's order
        self.buses = []         # [{"id", "name", "colour"}] in the edit's order
        self.member_of = {}     # track name -> bus id
        self.bus_outputs = {}   # bus id -> bus id it plays into (absent: the master)
        self.sends = {}         # track name -> {return id -> dB}
        self.tracks = []        # the project's own track names in order (no bus or return)
        self.known = False      # the plan holds what an edit held (a request, a snapshot, a cache)
        self.chains = {}        # "return:<id>" -> the chain of the return this request made
        self.undo_count = None  # the window's count of undos and redos the routing was read at
        self.max_returns = _count(stored.get("max_returns"))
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
                self.sends[_text(track)] = _levels(levels)
        if isinstance(stored.get("tracks"), list):
            self.tracks = [_text(t) for t in stored["tracks"] if _text(t)]
        self.known = bool(stored.get("known"))
        self.undo_count = _count(stored.get("undo_count"))
        self.tidy()

    @staticmethod
    def _return_record(r):
        kind = _text(r.get("kind")) or "blank"
        rid = _without_prefix(r.get("id"), "return:")
        return {"id": rid, "kind": kind if kind in KINDS else "blank", "pre_fader": bool(r.get("pre_fader", False)),
                "name": _text(r.get("name")) or rid}

    @classmethod
    def from_routing(cls, routing):
        """The plan of the routing a request carries: the edit as the window holds it now.

        routing = {"returns": [{"id", "kind", "pre_fader"}], "tracks": [{"name", "output",
        "sends"}], "buses": [{"id", "members", "output", "colour"}], "undo_count",
        "max_returns"}; every track of the edit is in "tracks" (its buses and returns too,
        for their own sends)."""
        plan = cls()
        plan.known = True
        plan.undo_count = _count(routing.get("undo_count"))
        plan.max_returns = _count(routing.get("max_returns"))
        seen = set()
        for r in routing.get("returns", []) if isinstance(routing.get("returns"), list) else []:
            if isinstance(r, dict):
                record = cls._return_record(r)
                if record["id"] and record["id"] not in seen:
                    seen.add(record["id"])
                    plan.returns.append(record)
        for t in routing.get("tracks", []) if isinstance(routing.get("tracks"), list) else []:
            name = _text(t.get("name")) if isinstance(t, dict) else ""
            if not name:
                continue
            if not name.startswith("bus:") and not name.startswith("return:") and name not in plan.tracks:
                plan.tracks.append(name)
            levels = _levels(t.get("sends"))
            if levels:
                plan.sends[name] = levels
        for b in routing.get("buses", []) if isinstance(routing.get("buses"), list) else []:
            bid = _without_prefix(b.get("id"), "bus:") if isinstance(b, dict) else ""
            if not bid or plan.find_bus(bid) is not None:
                continue
            plan.buses.append({"id": bid, "name": bid, "colour": _text(b.get("colour"))})
            for member in b.get("members", []) if isinstance(b.get("members"), list) else []:
                if _text(member):
                    plan.member_of[_text(member)] = bid
            output = _without_prefix(b.get("output"), "bus:")
            if output and output.lower() != "master":
                plan.bus_outputs[bid] = output
        plan.tidy()
        return plan

    def stored(self):
        return {"returns": self.returns, "buses": self.buses, "member_of": self.member_of,
                "bus_outputs": self.bus_outputs, "sends": self.sends, "tracks": self.tracks, "known": self.known,
                "undo_count": self.undo_count, "max_returns": self.max_returns}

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

    # --- the project as a snapshot shows it

    def seed(self, snapshot):
        """Takes in what an edit snapshot holds (the cache follows the edit); answers whether
        the plan changed. A return's kind the snapshot does not carry stays as the plan knew it."""
        tracks = snapshot.get("tracks") if isinstance(snapshot, dict) else None
        if not isinstance(tracks, list):
            return False                # not a whole snapshot: nothing to learn from it
        before = json.dumps(self.stored(), sort_keys=True)
        kinds = {r["id"]: r["kind"] for r in self.returns}
        records = [t for t in tracks if isinstance(t, dict) and _text(t.get("name"))]
        routing = {"returns": [], "tracks": [], "buses": [], "undo_count": snapshot.get("undo_steps"),
                   "max_returns": self.max_returns}
        for r in snapshot.get("returns", []) if isinstance(snapshot.get("returns"), list) else []:
            name = _text(r.get("name")) if isinstance(r, dict) else ""
            if name.startswith("return:"):
                rid = name[7:]
                routing["returns"].append({"id": rid, "kind": _text(r.get("return_kind")) or kinds.get(rid, "blank"),
                                           "pre_fader": r.get("pre_fader") is True})
                routing["tracks"].append({"name": name, "sends": r.get("sends")})
        members = {}
        for t in records:
            name = _text(t["name"])
            out = _text(t.get("output"))
            if t.get("output_kind") == "bus" and out.startswith("bus:"):
                members.setdefault(out[4:], []).append(name)
            routing["tracks"].append({"name": name, "sends": t.get("sends")})
        for t in records:
            name = _text(t["name"])
            if name.startswith("bus:"):
                out = _text(t.get("output"))
                routing["buses"].append({"id": name[4:], "colour": _text(t.get("colour")),
                                         "members": [m for m in members.get(name[4:], []) if not m.startswith("bus:")],
                                         "output": out[4:] if t.get("output_kind") == "bus" and out.startswith("bus:")
                                         else ""})
        fresh = Plan.from_routing(routing)
        fresh.chains = {k: v for k, v in self.chains.items() if fresh.find_return(k[7:]) is None}
        self.__dict__.update(fresh.__dict__)
        return json.dumps(self.stored(), sort_keys=True) != before

    def tidy(self):
        """Drops what names a return or a bus the plan does not have."""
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
        if self.undo_count is not None:
            result["undo_count"] = self.undo_count
        if self.chains:
            result["chains"] = {k: json.loads(json.dumps(v)) for k, v in self.chains.items()}
        result.update(extra)
        return result

    # --- the routing requests (each answers what it adds to the answer)

    def add_return(self, params):
        kind = _text(params.get("kind")).strip().lower() or "blank"
        if kind not in KINDS:
            raise Refused("add_return: no return kind '%s' (blank, reverb, delay or convolution)" % kind)
        if self.max_returns is not None and len(self.returns) >= self.max_returns:
            raise Refused("return limit reached \u2014 %d max" % self.max_returns)
        rid = self.free_id(BLANK_ID if kind == "blank" else kind)
        self.returns.append({"id": rid, "kind": kind, "pre_fader": False, "name": rid})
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
        self.chains.pop("return:" + record["id"], None)
        self.tidy()             # its sends go with it: none is left feeding nothing
        return {"remove_return": [record["id"]]}

    def set_return_prefader(self, params):
        record = self._return_named(params, "return", "id")
        record["pre_fader"] = bool(params.get("pre_fader", False))
        return {}

    def rename_return(self, params):
        record = self._return_named(params, "return", "id")
        new = _text(params.get("new_name")).strip()
        if new == record["id"]:
            return {"renamed": False}
        self._check_new_name(new, "return", "return:" + new)
        old = record["id"]
        self._rename_return(record, new)
        return {"renamed": True, "rename": {"kind": "return", "from": old, "to": new}}

    def _rename_return(self, record, new):
        old = record["id"]
        record["id"], record["name"] = new, new
        for levels in self.sends.values():
            if old in levels:
                levels[new] = levels.pop(old)
        if "return:" + old in self.sends:
            self.sends["return:" + new] = self.sends.pop("return:" + old)
        if "return:" + old in self.chains:
            self.chains["return:" + new] = self.chains.pop("return:" + old)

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

    def _new_bus(self, bid=None):
        bid = bid or self.free_id("Bus")
        self.buses.append({"id": bid, "name": bid, "colour": ""})
        return bid

    def _join(self, stem, bid):
        if bid:
            self.member_of[stem] = bid
        else:
            self.member_of.pop(stem, None)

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
            made = self._new_bus(bus)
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
        for stem in [s for s, b in self.member_of.items() if b == bid]:
            self._join(stem, "")
        for other in [b for b, o in self.bus_outputs.items() if o == bid]:
            self.bus_outputs.pop(other)
        self.bus_outputs.pop(bid, None)
        self.tidy()
        return {"remove_bus": [bid]}

    def route_bus(self, params):
        bid = self._bus_named(params.get("bus"))
        target = _without_prefix(params.get("target"), "bus:")
        if target.lower() in ("", "master"):
            self.bus_outputs.pop(bid, None)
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
        return {}

    def rename_bus(self, params):
        bid = self._bus_named(params.get("bus") or params.get("id"))
        new = _text(params.get("new_name")).strip()
        if new == bid:
            return {"renamed": False}
        self._check_new_name(new, "bus", "bus:" + new)
        self._rename_bus(bid, new)
        return {"renamed": True, "rename": {"kind": "bus", "from": bid, "to": new}}

    def _rename_bus(self, bid, new):
        record = self.find_bus(bid)
        record["id"], record["name"] = new, new
        for stem, bus in list(self.member_of.items()):
            if bus == bid:
                self._join(stem, new)
        self.bus_outputs = {(new if b == bid else b): (new if o == bid else o) for b, o in self.bus_outputs.items()}
        if "bus:" + bid in self.sends:
            self.sends["bus:" + new] = self.sends.pop("bus:" + bid)

    # --- the user's own changes

    def coedit(self, change):
        """Takes in one co-edit; answers whether it concerned the routing. A routing co-edit is
        an object {"change": "set_send" | "route_stem" | "rename_routing" | "restore_routing" |
        "remove_routing", ...}; other co-edits (the stems' own URL strings) are not routing."""
        if not isinstance(change, dict):
            return False
        verb = _text(change.get("change"))
        if verb == "set_send":
            source, rid = _text(change.get("source")), _without_prefix(change.get("return"), "return:")
            db = _db(change.get("gain_db"))
            if not source or self.find_return(rid) is None or db is None:
                return False
            if db <= -60.0:
                self.sends.get(source, {}).pop(rid, None)
            else:
                self.sends.setdefault(source, {})[rid] = db
            self.tidy()
            return True
        if verb == "route_stem":
            stem, bus = _text(change.get("stem")), _without_prefix(change.get("bus"), "bus:")
            if not stem:
                return False
            bus = "" if bus.lower() == "master" else bus
            if bus and self.find_bus(bus) is None:
                self._new_bus(bus)
            self._join(stem, bus)
            return True
        kind = _text(change.get("kind"))
        if verb == "rename_routing":
            old, new = _text(change.get("from")), _text(change.get("to"))
            if not old or not new:
                return False
            # The edit already holds the new name: the plan follows it as it is.
            if kind == "return" and self.find_return(old) and not self.find_return(new):
                self._rename_return(self.find_return(old), new)
            elif kind == "bus" and self.find_bus(old) and not self.find_bus(new):
                self._rename_bus(old, new)
            else:
                self.coedit({"change": "remove_routing", "kind": kind, "id": old})
                self.coedit({"change": "restore_routing", "kind": kind, "id": new})
            return True
        if verb in ("restore_routing", "remove_routing"):
            rid = _text(change.get("id"))
            if not rid:
                return False
            if verb == "remove_routing":
                if kind == "return" and self.find_return(rid):
                    self.remove_return({"id": rid})
                elif kind == "bus" and self.find_bus(rid):
                    self.remove_bus({"id": rid})
                return True
            if kind == "return" and self.find_return(rid) is None:
                self.returns.append(self._return_record({"id": rid, "kind": change.get("return_kind"),
                                                         "pre_fader": change.get("pre_fader") is True}))
            elif kind == "bus" and self.find_bus(rid) is None:
                self._new_bus(rid)
            return True
        return False


class PlanStore:
    """Every project's plan, read from disk on first use and written after each change.
    A write that fails is reported once (`stemstore.SAVER`) and made again with the next one."""

    def __init__(self):
        self.lock = threading.RLock()
        self.plans = {}

    def plan(self, project):
        project = os.path.realpath(project or "")
        if project not in self.plans:
            self.plans[project] = Plan(stemstore.read_state(plan_file(project)).get("plan"))
        return self.plans[project]

    def take(self, project, plan):
        """The plan of a request's routing becomes the project's (the edit is the truth)."""
        self.plans[os.path.realpath(project or "")] = plan
        return plan

    def store(self, project):
        project = os.path.realpath(project or "")
        stemstore.SAVER.write(plan_file(project), {"project": project, "plan": self.plans[project].stored()})


PLANS = PlanStore()


def _project(connection):
    return getattr(connection, "project", "") or ""


def request_plan(project, params):
    """The plan a routing request is answered from: the routing it carries, else the cache."""
    routing = params.get("routing")
    if isinstance(routing, dict):
        return PLANS.take(project, Plan.from_routing(routing))
    return PLANS.plan(project)


def _changing(name):
    """A routing request: answered from the routing it carries, with what it removes named."""
    def handler(connection, params):
        project = _project(connection)
        params = params if isinstance(params, dict) else {}
        with PLANS.lock:
            plan = request_plan(project, params)
            extra = getattr(plan, name)(params)
            PLANS.store(project)
            return plan.answer(**extra)
    return handler


def plan_answer(connection, params=None):
    """The whole plan of the connection's project (for boot_sync and the like): from the
    routing the request carries, else the cache; no routing at all when neither knows the
    project (an answer that names nothing is no plan)."""
    params = params if isinstance(params, dict) else {}
    with PLANS.lock:
        plan = request_plan(_project(connection), params)
        if not plan.known:
            return {"moves": [], "notes": [], "cost_usd": 0}
        return plan.answer()


def get_chains(connection, params):
    """The chains the brain holds, keyed by channel: the new return's until the window has it."""
    with PLANS.lock:
        return dict(PLANS.plan(_project(connection)).answer().get("chains", {}))


def coedit(connection, params):
    """The user's own changes: the routing ones keep the cached plan current."""
    changes = []
    for entry in params.get("urls", []) if isinstance(params.get("urls"), list) else []:
        if isinstance(entry, dict) and isinstance(entry.get("urls"), list):
            changes.extend(entry["urls"])
        else:
            changes.append(entry)
    project = _project(connection)
    with PLANS.lock:
        plan = PLANS.plan(project)
        changed = [plan.coedit(change) for change in changes]
        answer = {"duck_hits": {}, "failed": False, "errors": []}
        if any(changed):
            PLANS.store(project)
            whole = plan.answer()
            answer["routing"] = {k: whole[k] for k in ("buses", "bus_outputs", "send_returns")}
    return answer


def boot_sync(connection, params):
    """The brain's routing state: the whole plan (the brain's ear adds the readout to it)."""
    result = plan_answer(connection, params)
    result["chains"] = dict(result.get("chains", {}))
    result["strip"] = {}
    return result


# method -> handler(connection, params) -> result
METHODS = {name: _changing(name) for name in ("add_return", "remove_return", "set_return_prefader",
                                                "rename_return", "route_stem", "group_stems", "remove_bus",
                                                "route_bus", "rename_bus")}
METHODS.update({"boot_sync": boot_sync, "get_chains": get_chains, "get_strip": lambda connection, params: {}, "coedit": coedit})


def on_edit_state(connection, snapshot):
    """Called with every project snapshot the window sends: the cache follows the edit."""
    if not isinstance(snapshot, dict):
        return
    project = _project(connection)
    with PLANS.lock:
        if PLANS.plan(project).seed(snapshot):
            PLANS.store(project)
