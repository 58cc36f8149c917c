"""The brain's routing plan: every routing request answers the whole plan, as the window
makes it real, and the plan never drops what the project holds."""

import copy
import unittest

from brainproc import Brain

# A project that already has a return ("verb", fed by kick at -12 dB) and a bus ("drums",
# holding kick), with two more tracks playing into the master.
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


def seeded(brain):
    brain.notify("edit_state", copy.deepcopy(SNAPSHOT))


class RoutingPlan(unittest.TestCase):
    def test_each_request_answers_the_whole_plan_and_keeps_what_it_does_not_change(self):
        # (method, params, check of the answer); every answer must still hold the project's
        # return and bus unless the request itself takes them away.
        cases = [
            ("add_return", {"kind": "reverb"},
             lambda a: (self.assertEqual([r["id"] for r in returns_of(a)], ["verb", "reverb"]),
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
             lambda a: (self.assertTrue(a["renamed"]), self.assertEqual(returns_of(a)[0]["id"], "plate"),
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
             lambda a: (self.assertEqual(a["buses"], {}), self.assertEqual(returns_of(a), [BASE_RETURN]))),
            ("remove_return", {"id": "verb"},
             lambda a: (self.assertEqual(returns_of(a), []), self.assertEqual(a["send_returns"]["sends"], {}),
                        self.assertEqual(a["buses"], {"drums": ["kick"]}))),
        ]
        for method, params, check in cases:
            with self.subTest(method=method, params=params), Brain() as brain:
                seeded(brain)
                answer = brain.request(method, params)
                for key in ("buses", "bus_outputs", "send_returns"):
                    self.assertIsInstance(answer[key], dict, key)      # the window reads objects
                self.assertNotIn("tempo_map", answer)
                if method not in ("remove_return", "rename_return"):
                    self.assertIn(BASE_RETURN["id"], [r["id"] for r in returns_of(answer)])
                    self.assertEqual(answer["send_returns"]["sends"]["kick"], {"verb": -12.0})
                if method not in ("remove_bus", "rename_bus", "route_stem", "group_stems"):
                    self.assertEqual(answer["buses"], {"drums": ["kick"]})
                check(answer)

    def test_a_second_bus_routed_into_the_first_and_a_loop_refused(self):
        with Brain() as brain:
            seeded(brain)
            made = brain.request("group_stems", {"stems": ["vox"]})
            routed = brain.request("route_bus", {"bus": made["bus_id"], "target": "bus:drums"})
            self.assertEqual(routed["bus_outputs"], {made["bus_id"]: "drums"})
            loop = brain.request_full("route_bus", {"bus": "drums", "target": made["bus_id"]})
            self.assertIn("would feed back", loop["error"])
            self.assertEqual(brain.request("get_chains"), {})

    def test_refusals_change_nothing_and_say_why(self):
        refusals = [
            ("remove_return", {"id": "nope"}, "no return 'nope'"),
            ("remove_bus", {"id": "nope"}, "no bus 'nope'"),
            ("rename_bus", {"bus": "drums", "new_name": "vox"}, "\"vox\" is a track name"),
            ("rename_return", {"return": "verb", "new_name": "a:b"}, "can't contain ':'"),
            ("route_stem", {"stem": "ghost", "bus": "drums"}, "no track 'ghost'"),
            ("group_stems", {"stems": ["master", "bus:drums"]}, "no tracks to group"),
            ("add_return", {"kind": "chorus"}, "no return kind"),
        ]
        with Brain() as brain:
            seeded(brain)
            for method, params, words in refusals:
                with self.subTest(method=method):
                    reply = brain.request_full(method, params)
                    self.assertIn(words, reply.get("error", ""))
                    self.assertFalse(reply["retryable"])
            whole = brain.request("boot_sync")
            self.assertEqual(whole["buses"], {"drums": ["kick"]})
            self.assertEqual(returns_of(whole), [BASE_RETURN])

    def test_twelve_returns_at_most(self):
        with Brain() as brain:
            seeded(brain)
            for _ in range(11):
                brain.request("add_return", {"kind": "blank"})
            self.assertIn("12 max", brain.request_full("add_return", {"kind": "reverb"})["error"])

    def test_an_older_snapshot_does_not_undo_what_was_just_asked(self):
        with Brain() as brain:
            seeded(brain)
            brain.request("add_return", {"kind": "reverb"})
            brain.request("remove_bus", {"id": "drums"})
            seeded(brain)                       # sent before the window made the change
            answer = brain.request("boot_sync")
            self.assertEqual([r["id"] for r in returns_of(answer)], ["verb", "reverb"])
            self.assertEqual(answer["buses"], {})
            self.assertEqual(brain.request("get_chains")["return:reverb"]["entries"][0]["mix"], 1.0)

            # The window made it: the snapshot shows it, and the chain is the window's from now on.
            shown = copy.deepcopy(SNAPSHOT)
            shown["tracks"] = [t for t in shown["tracks"] if t["name"] != "bus:drums"]
            shown["tracks"][0].update(output="master", output_kind=None)
            shown["returns"].append({"name": "return:reverb", "kind": "return"})
            brain.notify("edit_state", shown)
            self.assertEqual(brain.request("get_chains"), {})
            self.assertEqual([r["kind"] for r in returns_of(brain.request("boot_sync"))], ["blank", "reverb"])

    def test_the_project_wins_over_the_plan_for_what_the_brain_did_not_change(self):
        with Brain() as brain:
            seeded(brain)
            # The user undid the bus and made a return of their own elsewhere.
            later = copy.deepcopy(SNAPSHOT)
            later["tracks"] = [t for t in later["tracks"] if t["name"] != "bus:drums"]
            later["tracks"][0].update(output="master", output_kind=None, sends={"verb": -3.0, "space": -20.0})
            later["returns"].append({"name": "return:space", "kind": "return"})
            brain.notify("edit_state", later)
            answer = brain.request("set_return_prefader", {"return": "space", "pre_fader": True})
            self.assertEqual(answer["buses"], {})
            self.assertEqual([(r["id"], r["pre_fader"]) for r in returns_of(answer)], [("verb", False), ("space", True)])
            self.assertEqual(answer["send_returns"]["sends"], {"kick": {"verb": -3.0, "space": -20.0}})

    def test_the_side_of_the_fader_is_learnt_from_the_project_unless_just_asked_for(self):
        with Brain() as brain:
            pre = copy.deepcopy(SNAPSHOT)
            pre["returns"][0]["pre_fader"] = True        # its sends sit before the faders
            brain.notify("edit_state", pre)
            self.assertEqual(returns_of(brain.request("boot_sync"))[0]["pre_fader"], True)
            brain.request("set_return_prefader", {"return": "verb", "pre_fader": False})
            brain.notify("edit_state", pre)              # sent before the window moved them
            self.assertEqual(returns_of(brain.request("boot_sync"))[0]["pre_fader"], False)

    def test_coedits_keep_the_plan_current(self):
        with Brain() as brain:
            seeded(brain)
            brain.request("remove_return", {"id": "verb"})
            reply = brain.request("coedit", {"batch": "b1", "urls": [
                "/api/restore_routing?kind=return&id=verb",       # an undo brought the return back
                "/api/set_send?source=vox&return=verb&gain_db=-6.00",
                "/api/set_send?source=kick&return=verb&gain_db=-60.00",
                "/api/route_stem?stem=snare&bus=drums",
                "/api/set_stem?stem=kick&output=master",
            ]})
            self.assertFalse(reply["failed"])
            answer = brain.request("boot_sync")
            self.assertEqual(returns_of(answer), [BASE_RETURN])
            self.assertEqual(answer["send_returns"]["sends"], {"vox": {"verb": -6.0}})
            self.assertEqual(answer["buses"], {"drums": ["snare"]})

    def test_a_rename_undone_through_coedits_keeps_the_return_and_answers_the_plan(self):
        with Brain() as brain:
            seeded(brain)
            brain.request("add_return", {"kind": "reverb"})
            brain.request("rename_return", {"return": "reverb", "new_name": "Hall"})
            for old, new in (("Hall", "reverb"), ("reverb", "Hall")):      # the undo, then the redo
                reply = brain.request("coedit", {"batch": "b-" + new, "urls": [
                    "/api/rename_routing?kind=return&from=%s&to=%s" % (old, new),
                    "/api/set_send?source=vox&return=%s&gain_db=-6.00" % new]})
                plan = reply["routing"]
                self.assertEqual([(r["id"], r["kind"]) for r in returns_of(plan)], [("verb", "blank"), (new, "reverb")])
                self.assertEqual(plan["send_returns"]["sends"]["vox"], {new: -6.0})
                self.assertEqual(returns_of(brain.request("boot_sync")), returns_of(plan))
            self.assertNotIn("routing", brain.request("coedit", {"batch": "none", "urls": ["/api/set_gain?stem=vox&db=-3"]}))
            # A bus likewise, though the last snapshot still names the bus by its old name.
            brain.request("rename_bus", {"bus": "drums", "new_name": "Drums"})
            reply = brain.request("coedit", {"batch": "bus", "urls": ["/api/rename_routing?kind=bus&from=Drums&to=drums"]})
            self.assertEqual(reply["routing"]["buses"], {"drums": ["kick"]})

    def test_a_bus_brought_back_by_an_undo_goes_with_the_next_undo(self):
        with Brain() as brain:
            seeded(brain)
            brain.request("group_stems", {"stems": ["snare", "vox"]})
            brain.request("remove_bus", {"id": "Bus"})
            # Undo of the removal: the window brings the bus back and tells the brain.
            back = brain.request("coedit", {"batch": "u1", "urls": [
                "/api/restore_routing?kind=bus&id=Bus", "/api/route_stem?stem=snare&bus=bus%3ABus",
                "/api/route_stem?stem=vox&bus=bus%3ABus"]})
            self.assertEqual(back["routing"]["buses"], {"drums": ["kick"], "Bus": ["snare", "vox"]})
            # Undo of the creation: the answer above is what the window compares the edit with.
            gone = brain.request("coedit", {"batch": "u2", "urls": [
                "/api/remove_routing?kind=bus&id=Bus", "/api/route_stem?stem=snare&bus=", "/api/route_stem?stem=vox&bus="]})
            self.assertEqual(gone["routing"]["buses"], {"drums": ["kick"]})
            seeded(brain)
            answer = brain.request("rename_return", {"return": "verb", "new_name": "Hall"})
            self.assertEqual(answer["buses"], {"drums": ["kick"]})

    def test_a_snapshot_after_an_undo_outweighs_what_the_brain_held(self):
        with Brain() as brain:
            seeded(brain)
            brain.request("group_stems", {"stems": ["snare", "vox"]})
            brain.request("add_return", {"kind": "delay"})
            # Undone before any snapshot showed them (or the undo's own co-edits went astray).
            before = copy.deepcopy(SNAPSHOT)
            before["undo_steps"] = 0
            brain.notify("edit_state", before)
            self.assertIn("Bus", brain.request("boot_sync")["buses"])     # an older snapshot does not count
            undone = copy.deepcopy(SNAPSHOT)
            undone["undo_steps"] = 2
            brain.notify("edit_state", undone)
            answer = brain.request("rename_return", {"return": "verb", "new_name": "Hall"})
            self.assertEqual(answer["buses"], {"drums": ["kick"]})
            self.assertEqual([r["id"] for r in returns_of(answer)], ["Hall"])

    def test_a_restarted_brain_answers_the_plan_it_kept(self):
        with Brain() as brain:
            seeded(brain)
            brain.request("add_return", {"kind": "delay"})
            brain.request("set_return_prefader", {"return": "delay", "pre_fader": True})
            brain.request("route_stem", {"stem": "vox", "bus": "new"})
            brain.restart()
            answer = brain.request("boot_sync")
            self.assertEqual([(r["id"], r["kind"], r["pre_fader"]) for r in returns_of(answer)],
                             [("verb", "blank", False), ("delay", "delay", True)])
            self.assertEqual(answer["buses"], {"drums": ["kick"], "Bus": ["vox"]})
            self.assertIn("readout", answer)

    def test_answers_that_are_no_plan_name_no_buses_or_returns(self):
        with Brain() as brain:
            seeded(brain)
            for method in ("undo", "transpose"):
                answer = brain.request(method, {})
                for key in ("buses", "send_returns", "bus_outputs", "tempo_map"):
                    self.assertNotIn(key, answer, method)


if __name__ == "__main__":
    unittest.main()
