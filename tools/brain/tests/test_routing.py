"""The brain's routing: every routing request carries the routing the edit holds and is
answered from it; an answer names what its request removes, and leaves out nothing else the
request held, whatever the brain saw before (snapshots, co-edits, its own state on disk)."""

import copy
import os
import shutil
import unittest

from brainproc import Brain

# A project that already has a return ("verb", fed by kick at -12 dB) and a bus ("drums",
# holding kick), with two more tracks playing into the master: the routing the window sends.
ROUTING = {
    "returns": [{"id": "verb", "kind": "blank", "pre_fader": False}],
    "tracks": [
        {"name": "kick", "output": "bus:drums", "sends": {"verb": -12.0}},
        {"name": "snare", "output": "master", "sends": {}},
        {"name": "vox", "output": "master", "sends": {}},
        {"name": "bus:drums", "output": "master", "sends": {}},
        {"name": "return:verb", "output": "master", "sends": {}},
    ],
    "buses": [{"id": "drums", "members": ["kick"], "output": "", "colour": "#C04040"}],
    "undo_count": 0,
    "max_returns": 12,
}

# The same project as an edit snapshot shows it.
SNAPSHOT = {
    "seq": 1,
    "tracks": [
        {"index": 0, "name": "kick", "kind": "stem", "output": "bus:drums", "output_kind": "bus",
         "sends": {"verb": -12.0}},
        {"index": 1, "name": "snare", "kind": "stem", "output": "master"},
        {"index": 2, "name": "vox", "kind": "stem", "output": "master"},
        {"index": 3, "name": "bus:drums", "kind": "bus", "colour": "#C04040", "output": "master"},
    ],
    "returns": [{"name": "return:verb", "kind": "return", "gain_db": 0, "device_count": 0, "devices": []}],
}

BASE_RETURN = {"id": "verb", "kind": "blank", "pre_fader": False, "name": "verb"}


def returns_of(answer):
    return answer["send_returns"]["returns"]


def return_ids(answer):
    return [r["id"] for r in returns_of(answer)]


def carrying(params=None, routing=None):
    """The request's params with the routing the edit holds (ROUTING unless given)."""
    full = dict(params or {})
    full["routing"] = copy.deepcopy(ROUTING if routing is None else routing)
    return full


def with_return(routing, rid, kind):
    """The routing after the window made the return an answer named."""
    later = copy.deepcopy(routing)
    later["returns"].append({"id": rid, "kind": kind, "pre_fader": False})
    later["tracks"].append({"name": "return:" + rid, "output": "master", "sends": {}})
    return later


def undone(routing):
    later = copy.deepcopy(routing)
    later["undo_count"] += 1
    return later


class RoutingAnswers(unittest.TestCase):
    def assertHoldsWhatTheRequestHeld(self, sent, answer, what=""):
        """Every return and bus the request carried is in the answer, removed by name, or renamed."""
        rename = answer.get("rename") or {}
        for kind, held, kept, removed in (
                ("return", [r["id"] for r in sent["returns"]], return_ids(answer), answer.get("remove_return", [])),
                ("bus", [b["id"] for b in sent["buses"]], list(answer["buses"]), answer.get("remove_bus", []))):
            for rid in held:
                if rename.get("kind") == kind and rename.get("from") == rid:
                    self.assertIn(rename["to"], kept, what)
                    continue
                self.assertTrue(rid in kept or rid in removed, "%s: %s %s left out of %s" % (what, kind, rid, kept))

    def test_each_request_is_answered_from_the_routing_it_carries(self):
        # (what the brain saw before, the requests in order as (method, params, the routing
        # the edit holds then), the returns and buses of the last answer)
        def stale_snapshot(brain):
            brain.notify("edit_state", copy.deepcopy(SNAPSHOT))

        def state_folder_removed(brain):
            brain.stop()
            shutil.rmtree(os.path.join(brain.home.name, "state"), ignore_errors=True)
            brain.start()

        after_reverb = with_return(ROUTING, "reverb", "reverb")
        cases = [
            ("a plan that has seen no snapshot", [],
             [("add_return", {"kind": "reverb"}, ROUTING)],
             ["verb", "reverb"], {"drums": ["kick"]}),
            ("a snapshot 16 s late", [stale_snapshot],
             [("add_return", {"kind": "reverb"}, ROUTING), ("snapshot", None, None),
              ("add_return", {"kind": "delay"}, after_reverb)],
             ["verb", "reverb", "delay"], {"drums": ["kick"]}),
            ("an undo between two requests", [],
             [("add_return", {"kind": "reverb"}, ROUTING), ("add_return", {"kind": "delay"}, undone(ROUTING))],
             ["verb", "delay"], {"drums": ["kick"]}),
            ("a restarted brain with its state folder removed", [],
             [("add_return", {"kind": "reverb"}, ROUTING), ("restart", None, None),
              ("add_return", {"kind": "delay"}, after_reverb)],
             ["verb", "reverb", "delay"], {"drums": ["kick"]}),
            ("a bus made by a brain that has seen no snapshot", [],
             [("group_stems", {"stems": ["snare", "vox"]}, ROUTING)],
             ["verb"], {"drums": ["kick"], "Bus": ["snare", "vox"]}),
            ("a rename after an undo the brain never heard of", [],
             [("remove_bus", {"id": "drums"}, ROUTING), ("rename_return", {"return": "verb", "new_name": "Hall"},
                                                          undone(ROUTING))],
             ["Hall"], {"drums": ["kick"]}),
        ]
        for name, before, steps, want_returns, want_buses in cases:
            with self.subTest(case=name), Brain() as brain:
                for step in before:
                    step(brain)
                answer = None
                for method, params, routing in steps:
                    if method == "snapshot":
                        stale_snapshot(brain)           # built before the reverb was made
                        continue
                    if method == "restart":
                        state_folder_removed(brain)
                        continue
                    sent = carrying(params, routing)
                    answer = brain.request(method, sent)
                    self.assertHoldsWhatTheRequestHeld(sent["routing"], answer, "%s, %s" % (name, method))
                    self.assertEqual(answer["undo_count"], routing["undo_count"])
                self.assertEqual(return_ids(answer), want_returns, name)
                self.assertEqual(answer["buses"], want_buses, name)
                self.assertEqual(answer["send_returns"]["sends"]["kick"].get("verb", answer["send_returns"]["sends"]
                                                                             ["kick"].get("Hall")), -12.0, name)

    def test_each_request_answers_the_whole_plan_and_names_what_it_removes(self):
        # (method, params, check of the answer); every answer holds the project's return and
        # bus unless the request itself takes them away, and says so by name.
        cases = [
            ("add_return", {"kind": "reverb"},
             lambda a: (self.assertEqual(return_ids(a), ["verb", "reverb"]),
                        self.assertEqual(a["chains"]["return:reverb"]["entries"][0]["type"], "return_reverb"),
                        self.assertEqual(returns_of(a)[1]["kind"], "reverb"))),
            ("add_return", {"kind": "delay"},
             lambda a: self.assertEqual(a["chains"]["return:delay"]["entries"][0]["type"], "return_delay")),
            ("add_return", {"kind": "convolution"},
             lambda a: self.assertEqual(a["chains"]["return:convolution"]["entries"][0]["ir"], "hall")),
            ("add_return", {"kind": "blank"},
             lambda a: (self.assertEqual(returns_of(a)[-1]["id"], "fx"), self.assertNotIn("chains", a))),
            ("set_return_prefader", {"return": "verb", "pre_fader": True},
             lambda a: self.assertEqual(returns_of(a), [dict(BASE_RETURN, pre_fader=True)])),
            ("rename_return", {"return": "verb", "new_name": "plate"},
             lambda a: (self.assertTrue(a["renamed"]), self.assertEqual(return_ids(a), ["plate"]),
                        self.assertEqual(a["rename"], {"kind": "return", "from": "verb", "to": "plate"}),
                        self.assertEqual(a["send_returns"]["sends"], {"kick": {"plate": -12.0}}))),
            ("route_stem", {"stem": "snare", "bus": "drums"},
             lambda a: self.assertEqual(a["buses"], {"drums": ["kick", "snare"]})),
            ("route_stem", {"stem": "kick", "bus": "master"},
             lambda a: self.assertEqual(a["buses"], {"drums": []})),
            ("group_stems", {"stems": ["snare", "vox", "snare"]},
             lambda a: (self.assertEqual(a["bus_id"], "Bus"),
                        self.assertEqual(a["buses"], {"drums": ["kick"], "Bus": ["snare", "vox"]}))),
            ("route_bus", {"bus": "drums", "target": "master"},
             lambda a: self.assertEqual(a["bus_outputs"], {})),
            ("rename_bus", {"bus": "drums", "new_name": "Drum Bus"},
             lambda a: (self.assertTrue(a["renamed"]), self.assertEqual(a["buses"], {"Drum Bus": ["kick"]}))),
            ("remove_bus", {"id": "drums"},
             lambda a: (self.assertEqual(a["buses"], {}), self.assertEqual(a["remove_bus"], ["drums"]),
                        self.assertEqual(returns_of(a), [BASE_RETURN]))),
            ("remove_return", {"id": "verb"},
             lambda a: (self.assertEqual(returns_of(a), []), self.assertEqual(a["send_returns"]["sends"], {}),
                        self.assertEqual(a["remove_return"], ["verb"]), self.assertEqual(a["buses"], {"drums": ["kick"]}))),
        ]
        with Brain() as brain:
            for method, params, check in cases:
                with self.subTest(method=method, params=params):
                    sent = carrying(params)
                    answer = brain.request(method, sent)
                    for key in ("buses", "bus_outputs", "send_returns"):
                        self.assertIsInstance(answer[key], dict, key)      # the window reads objects
                    self.assertNotIn("tempo_map", answer)
                    self.assertHoldsWhatTheRequestHeld(sent["routing"], answer, method)
                    if method not in ("remove_return",):
                        self.assertNotIn("remove_return", answer)
                    if method not in ("remove_bus",):
                        self.assertNotIn("remove_bus", answer)
                    if method not in ("remove_return", "rename_return"):
                        self.assertIn(BASE_RETURN["id"], return_ids(answer))
                        self.assertEqual(answer["send_returns"]["sends"]["kick"], {"verb": -12.0})
                    if method not in ("remove_bus", "rename_bus", "route_stem", "group_stems"):
                        self.assertEqual(answer["buses"], {"drums": ["kick"]})
                    check(answer)

    def test_a_second_bus_routed_into_the_first_and_a_loop_refused(self):
        with Brain() as brain:
            made = brain.request("group_stems", carrying({"stems": ["vox"]}))
            later = copy.deepcopy(ROUTING)
            later["buses"].append({"id": made["bus_id"], "members": ["vox"], "output": ""})
            routed = brain.request("route_bus", carrying({"bus": made["bus_id"], "target": "bus:drums"}, later))
            self.assertEqual(routed["bus_outputs"], {made["bus_id"]: "drums"})
            later["buses"][1]["output"] = "drums"
            loop = brain.request_full("route_bus", carrying({"bus": "drums", "target": made["bus_id"]}, later))
            self.assertIn("would feed back", loop["error"])
            self.assertEqual(brain.request("get_chains"), {})

    def test_refusals_change_nothing_and_say_why(self):
        full = copy.deepcopy(ROUTING)
        for n in range(11):
            full["returns"].append({"id": "fx %d" % n, "kind": "blank"})
        refusals = [
            ("remove_return", {"id": "nope"}, ROUTING, "no return 'nope'"),
            ("remove_bus", {"id": "nope"}, ROUTING, "no bus 'nope'"),
            ("rename_bus", {"bus": "drums", "new_name": "vox"}, ROUTING, "\"vox\" is a track name"),
            ("rename_return", {"return": "verb", "new_name": "a:b"}, ROUTING, "can't contain ':'"),
            ("route_stem", {"stem": "ghost", "bus": "drums"}, ROUTING, "no track 'ghost'"),
            ("group_stems", {"stems": ["master", "bus:drums"]}, ROUTING, "no tracks to group"),
            ("add_return", {"kind": "chorus"}, ROUTING, "no return kind"),
            # The limit is the one the window sends (its command's), not one of the brain's own.
            ("add_return", {"kind": "reverb"}, full, "return limit reached \u2014 12 max"),
            ("add_return", {"kind": "reverb"}, dict(ROUTING, max_returns=1), "return limit reached \u2014 1 max"),
        ]
        with Brain() as brain:
            brain.request("boot_sync", carrying())
            for method, params, routing, words in refusals:
                with self.subTest(method=method, words=words):
                    reply = brain.request_full(method, carrying(params, routing))
                    self.assertIn(words, reply.get("error", ""))
                    self.assertFalse(reply["retryable"])
            whole = brain.request("boot_sync", carrying())
            self.assertEqual(whole["buses"], {"drums": ["kick"]})
            self.assertEqual(returns_of(whole), [BASE_RETURN])

    def test_a_brain_that_knows_no_routing_answers_none(self):
        # A new state folder and no snapshot yet: boot_sync names no buses or returns (an
        # empty list would read as "the project has none"); with routing sent, it answers that.
        with Brain() as brain:
            answer = brain.request("boot_sync")
            for key in ("buses", "send_returns", "bus_outputs"):
                self.assertNotIn(key, answer)
            self.assertEqual(return_ids(brain.request("boot_sync", carrying())), ["verb"])

    def test_the_cache_follows_the_edit_for_requests_that_carry_no_routing(self):
        with Brain() as brain:
            pre = copy.deepcopy(SNAPSHOT)
            pre["returns"][0].update(pre_fader=True, return_kind="reverb")     # sends before the faders
            brain.notify("edit_state", pre)
            answer = brain.request("boot_sync")
            self.assertEqual(returns_of(answer), [dict(BASE_RETURN, pre_fader=True, kind="reverb")])
            self.assertEqual(answer["buses"], {"drums": ["kick"]})
            self.assertEqual(answer["send_returns"]["sends"], {"kick": {"verb": -12.0}})
            # The user undid the bus and made a return of their own elsewhere.
            later = copy.deepcopy(SNAPSHOT)
            later["tracks"] = [t for t in later["tracks"] if t["name"] != "bus:drums"]
            later["tracks"][0].update(output="master", output_kind=None, sends={"verb": -3.0, "space": -20.0})
            later["returns"].append({"name": "return:space", "kind": "return"})
            brain.notify("edit_state", later)
            answer = brain.request("boot_sync")
            self.assertEqual(answer["buses"], {})
            self.assertEqual([(r["id"], r["kind"]) for r in returns_of(answer)], [("verb", "reverb"), ("space", "blank")])
            self.assertEqual(answer["send_returns"]["sends"], {"kick": {"verb": -3.0, "space": -20.0}})
            brain.restart()
            self.assertEqual(return_ids(brain.request("boot_sync")), ["verb", "space"], "kept on disk")

    def test_coedits_travel_as_objects_and_keep_the_cache_current(self):
        with Brain() as brain:
            brain.request("remove_return", carrying({"id": "verb"}))
            reply = brain.request("coedit", {"batch": "b1", "urls": [
                {"change": "restore_routing", "kind": "return", "id": "verb", "return_kind": "delay"},
                {"change": "set_send", "source": "vox", "return": "verb", "gain_db": -6.0},
                {"change": "set_send", "source": "kick", "return": "verb", "gain_db": -60.0},
                {"change": "route_stem", "stem": "snare", "bus": "drums"},
                {"change": "route_stem", "stem": "kick", "bus": ""},
                "/api/set_stem?stem=kick&gain_db=-3.00",            # a stem's own co-edit: not routing
            ]})
            self.assertFalse(reply["failed"])
            self.assertEqual(returns_of(reply["routing"]), [dict(BASE_RETURN, kind="delay")])
            answer = brain.request("boot_sync")
            self.assertEqual(returns_of(answer), [dict(BASE_RETURN, kind="delay")])
            self.assertEqual(answer["send_returns"]["sends"], {"vox": {"verb": -6.0}})
            self.assertEqual(answer["buses"], {"drums": ["snare"]})
            self.assertNotIn("routing", brain.request("coedit", {"batch": "none", "urls": ["/api/set_gain?stem=vox&db=-3"]}))

    def test_a_rename_undone_through_coedits_keeps_the_return(self):
        with Brain() as brain:
            brain.request("add_return", carrying({"kind": "reverb"}))
            brain.request("rename_return", carrying({"return": "reverb", "new_name": "Hall"},
                                                    with_return(ROUTING, "reverb", "reverb")))
            for old, new in (("Hall", "reverb"), ("reverb", "Hall")):      # the undo, then the redo
                reply = brain.request("coedit", {"batch": "b-" + new, "urls": [{"batch": "b-" + new, "urls": [
                    {"change": "rename_routing", "kind": "return", "from": old, "to": new},
                    {"change": "set_send", "source": "vox", "return": new, "gain_db": -6.0}]}]})
                plan = reply["routing"]
                self.assertEqual([(r["id"], r["kind"]) for r in returns_of(plan)], [("verb", "blank"), (new, "reverb")])
                self.assertEqual(plan["send_returns"]["sends"]["vox"], {new: -6.0})
                self.assertEqual(returns_of(brain.request("boot_sync")), returns_of(plan))

    def test_a_failed_save_is_reported_once_and_written_when_it_can_be(self):
        with Brain() as brain:
            state = os.path.join(brain.home.name, "state", "Quorvel", "brain")
            os.makedirs(state, exist_ok=True)
            blocker = os.path.join(state, "routing")
            with open(blocker, "w", encoding="utf-8") as f:
                f.write("a file where the brain's routing folder belongs")      # every write there fails

            def state_events():
                found = [e for e in brain.events if e.get("event") == "brain_state"]
                brain.events = [e for e in brain.events if e.get("event") != "brain_state"]
                return found

            first = brain.request("add_return", carrying({"kind": "reverb"}))
            self.assertEqual(return_ids(first), ["verb", "reverb"], "the answer does not wait for the disk")
            brain.request("add_return", carrying({"kind": "delay"}, with_return(ROUTING, "reverb", "reverb")))
            events = state_events()
            self.assertEqual(len(events), 1, "reported once: %r" % events)
            self.assertFalse(events[0]["saved"])
            self.assertIn("could not save", events[0]["error"])

            os.unlink(blocker)
            brain.request("set_return_prefader", carrying({"return": "verb", "pre_fader": True}))
            self.assertEqual(state_events(), [{"event": "brain_state", "saved": True}])
            brain.restart()
            self.assertEqual(returns_of(brain.request("boot_sync")), [dict(BASE_RETURN, pre_fader=True)],
                             "written again once it could be")

    def test_answers_that_are_no_plan_name_no_buses_or_returns(self):
        with Brain() as brain:
            brain.notify("edit_state", copy.deepcopy(SNAPSHOT))
            for method in ("undo", "transpose"):
                answer = brain.request(method, {})
                for key in ("buses", "send_returns", "bus_outputs", "tempo_map"):
                    self.assertNotIn(key, answer, method)


if __name__ == "__main__":
    unittest.main()
