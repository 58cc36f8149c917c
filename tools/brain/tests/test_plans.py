"""Plans: in agent mode the model may answer with a plan instead of acting, which changes
nothing; applying the approved plan runs each command step through the window in order, and a
step whose track went since the plan was made is reported stale and never runs."""

import os
import sys
import unittest

from brainproc import Brain, Service

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import plans  # noqa: E402

TRACKS = [{"index": 0, "name": "kick", "kind": "stem", "gain_db": 0.0},
          {"index": 1, "name": "snare", "kind": "stem", "gain_db": 0.0},
          {"index": 2, "name": "vox", "kind": "stem", "gain_db": -3.0}]


def command(key, why="", **args):
    return {"kind": "command", "payload": {"command": key, "args": args}, "why": why}


PLAN = {"steps": [command("track.set_gain", "kick sits too loud", track="kick", gain_db=-4.0),
                  command("track.set_pan", track="snare", pan=-0.3),
                  command("track.set_mute", track="vox", muted=True)],
        "tracks": ["kick", "snare", "vox"]}


class FakeWindow:
    """Answers the brain's command requests as the window would, refusing what it is told to."""

    def __init__(self, refuse=()):
        self.ran = []
        self.refuse = dict(refuse)

    def __call__(self, request):
        key, args = request["command"], request.get("args", {})
        self.ran.append((key, args))
        if key in self.refuse:
            return {"ok": False, "error": self.refuse[key],
                    "detail": {"violations": [{"message": self.refuse[key]}]}}
        return {"ok": True}


def apply(brain, plan, tracks, window):
    brain.notify("edit_state", {"seq": 2, "tracks": tracks})
    return brain.turn("apply_plan", {"plan": plan, "effort": "medium", "model": "claude-sonnet-5-5",
                                     "fast": False}, window)


class ApplyPlan(unittest.TestCase):
    def test_every_step_runs_through_the_window_in_order(self):
        window = FakeWindow()
        with Brain() as brain:
            end, seen, _ = apply(brain, PLAN, TRACKS, window)
        self.assertEqual(end["event"], "chat_done", end)
        self.assertEqual(window.ran, [(s["payload"]["command"], s["payload"]["args"]) for s in PLAN["steps"]])
        self.assertEqual((end["failed"], end["stale"]), (0, 0))
        self.assertEqual([r["ok"] for r in end["results"]], [True, True, True])
        self.assertEqual([(m["stem"], m["type"]) for m in end["moves"]],
                         [("kick", "track.set_gain"), ("snare", "track.set_pan"), ("vox", "track.set_mute")])
        self.assertEqual(end["moves"][0]["rationale"], "kick sits too loud")
        self.assertEqual(end["gesture"], str(end["run_id"]))
        self.assertFalse(end["changed_since_advised"])
        tools = [e for e in seen if e.get("type") == "chat_tool"]
        self.assertEqual([t["key"] for t in tools], ["track.set_gain", "track.set_pan", "track.set_mute"])
        # the plan's line in the feed follows the steps as they land
        progress = [(e["current"], e["done"]) for e in seen if e.get("type") == "chat_plan"]
        self.assertEqual(progress, [(0, []), (1, [0]), (2, [0, 1]), (3, [0, 1, 2])])

    def test_a_step_on_a_deleted_track_is_stale_and_a_refused_one_failed(self):
        window = FakeWindow(refuse={"track.set_mute": "vox is frozen"})
        without_snare = [t for t in TRACKS if t["name"] != "snare"]
        with Brain() as brain:
            end, _, _ = apply(brain, PLAN, without_snare, window)
        self.assertEqual([k for k, _ in window.ran], ["track.set_gain", "track.set_mute"])
        self.assertEqual((end["failed"], end["stale"]), (2, 1))
        stale = end["results"][1]
        self.assertEqual((stale["ok"], stale["stale"]), (False, True))
        self.assertIn("snare", stale["error"])
        refused = end["results"][2]
        self.assertEqual((refused["ok"], refused["stale"], refused["error"]), (False, False, "vox is frozen"))
        self.assertEqual(refused["detail"]["violations"][0]["message"], "vox is frozen")
        self.assertEqual([m["stem"] for m in end["moves"]], ["kick"])

    def test_a_track_made_by_an_earlier_step_is_not_stale_and_other_kinds_are_not_run(self):
        plan = {"steps": [command("track.add_blank", name="pad"),
                          command("track.set_gain", track="pad", gain_db=-6.0),
                          {"kind": "run", "payload": {"brief": "make it warmer", "max_passes": 2}}],
                "tracks": ["kick", "snare", "vox"]}
        window = FakeWindow()
        with Brain() as brain:
            end, _, _ = apply(brain, plan, TRACKS, window)
        self.assertEqual([k for k, _ in window.ran], ["track.add_blank", "track.set_gain"])
        self.assertEqual((end["failed"], end["stale"]), (1, 0))
        self.assertIn("only command steps", end["results"][2]["error"])

    def test_a_mix_changed_since_the_plan_was_advised_is_told(self):
        window = FakeWindow()
        with Brain() as brain:
            brain.notify("edit_state", {"seq": 1, "tracks": TRACKS})
            # the digest the brain gives a plan it makes, of the mix it was advised on
            advised = dict(PLAN, advised=plans.mix_digest({"tracks": TRACKS}))
            same, _, _ = apply(brain, advised, TRACKS, window)
            louder = [dict(TRACKS[0], gain_db=3.0)] + TRACKS[1:]
            moved, _, _ = apply(brain, advised, louder, window)
        self.assertFalse(same["changed_since_advised"])
        self.assertTrue(moved["changed_since_advised"])



def row(key, properties, required):
    return {"key": key, "name": key, "schema": {"type": "object", "properties": properties, "required": required,
                                                 "additionalProperties": False}}


CATALOGUE = [row("track.set_gain", {"track": {"type": "string"}, "gain_db": {"type": "number", "minimum": -60,
                                                                             "maximum": 6}}, ["track", "gain_db"]),
             row("track.set_pan", {"track": {"type": "string"}, "pan": {"type": "number"}}, ["track", "pan"]),
             row("track.set_mute", {"track": {"type": "string"}, "muted": {"type": "boolean"}}, ["track", "muted"]),
             row("track.delete", {"track": {"type": "string"}}, ["track"])]
SNAPSHOT = {"commands": CATALOGUE, "tracks": TRACKS}
PROPOSED = {"summary": "Three steps: pull the kick down, move the snare left, mute the vox.",
            "steps": [{"command": "track.set_gain", "args": {"track": "kick", "gain_db": -4.0}, "why": "kick too loud"},
                      {"command": "track__set_pan", "args": {"track": "snare", "pan": -0.3}},
                      {"command": "track.set_mute", "args": {"track": "vox", "muted": True}, "why": "vox clashes"}]}


class ProposedPlans(unittest.TestCase):
    def test_a_plan_ends_the_turn_unrun_and_applies_with_a_step_gone_stale_meanwhile(self):
        answers = [{"text": "This is a big change; here is what I would do.",
                    "tools": [{"name": "propose_plan", "input": PROPOSED}], "stop_reason": "tool_use"}]
        window = FakeWindow()
        with Service(answers) as service, Brain(service=service) as brain:
            end, seen, asked = brain.chat("rebalance the drums and the vocal", SNAPSHOT)
            offered = [t["name"] for t in service.bodies()[0]["tools"]]
            requests = len(service.messages())
            # the user deletes the snare before approving
            without_snare = dict(SNAPSHOT, tracks=[t for t in TRACKS if t["name"] != "snare"])
            applied, _, _ = apply(brain, end["plan"], without_snare["tracks"], window)
        self.assertIn("propose_plan", offered)
        self.assertEqual(requests, 1, "the turn ends with the plan")
        self.assertEqual(asked, [], "nothing runs before the user approves")
        self.assertEqual(end["event"], "chat_done", end)
        self.assertEqual([(s["kind"], s["payload"]["command"]) for s in end["plan"]["steps"]],
                         [("command", "track.set_gain"), ("command", "track.set_pan"), ("command", "track.set_mute")])
        self.assertEqual(end["plan"]["steps"][1]["payload"]["args"], {"track": "snare", "pan": -0.3})
        self.assertEqual(end["plan"]["tracks"], ["kick", "snare", "vox"])
        self.assertEqual(end["moves"], [])
        self.assertIn("here is what I would do", end["reply"])
        self.assertIn("mute the vox", end["reply"])
        shown = [e for e in seen if e.get("type") == "chat_plan"]
        self.assertEqual(len(shown), 1)
        self.assertEqual(shown[0]["steps"], ["track.set_gain kick \u2014 kick too loud", "track.set_pan snare",
                                             "track.set_mute vox \u2014 vox clashes"])
        self.assertEqual(window.ran, [("track.set_gain", {"track": "kick", "gain_db": -4.0}),
                                      ("track.set_mute", {"track": "vox", "muted": True})])
        self.assertEqual((applied["failed"], applied["stale"]), (1, 1))
        self.assertEqual([r["stale"] for r in applied["results"]], [False, True, False])
        self.assertTrue(applied["changed_since_advised"], "a track went since the plan was advised")

    def test_the_next_request_carries_each_applied_step_in_place_of_the_waiting_line(self):
        answers = [{"text": "Here is the plan.", "tools": [{"name": "propose_plan", "input": PROPOSED}]},
                   {"text": "Glad it helps."}]
        window = FakeWindow(refuse={"track.set_mute": "vox is frozen"})
        with Service(answers) as service, Brain(service=service) as brain:
            end, _, _ = brain.chat("rebalance the drums and the vocal", SNAPSHOT)
            self.assertNotIn("stop_reason", end, "nothing is applied before the user approves")
            waiting = service.bodies()[0]
            apply(brain, end["plan"], TRACKS, window)
            brain.chat("thanks", SNAPSHOT)
            later = service.bodies()[1]
        self.assertEqual(len(later["messages"]), len(waiting["messages"]) + 2)
        said = later["messages"][-2]["content"]
        said = said if isinstance(said, str) else "".join(b.get("text", "") for b in said)
        self.assertNotIn("waiting for the user's approval", said)
        self.assertIn("2 of 3 steps ran", said)
        self.assertIn("1. track.set_gain kick: done", said)
        self.assertIn("2. track.set_pan snare: done", said)
        self.assertIn("3. track.set_mute vox: refused, vox is frozen", said)

    def test_a_plan_the_turn_cannot_carry_out_goes_back_to_the_model(self):
        bad = {"steps": [{"command": "track.set_gain", "args": {"track": "kick", "gain_db": 12}},
                         {"command": "agent.auto_mix", "args": {}}]}
        # a second plan in the same answer is not looked at (and runs nothing)
        answers = [{"tools": [{"name": "propose_plan", "input": bad}, {"name": "propose_plan", "input": PROPOSED},
                              {"name": "track__set_pan", "input": {"track": "kick", "pan": 0.2}}],
                    "stop_reason": "tool_use"},
                   {"text": "I panned the kick instead."}]
        with Service(answers) as service, Brain(service=service) as brain:
            end, _, asked = brain.chat("do a big mix", SNAPSHOT)
            second = service.bodies()[1]
        self.assertEqual(end["plan"], {"steps": []})
        self.assertEqual([a["command"] for a in asked], ["track.set_pan"])
        refused = [b for b in second["messages"][-1]["content"] if b.get("is_error")]
        self.assertEqual(len(refused), 2)
        self.assertIn("step 1 (track.set_gain): gain_db must be at most 6", refused[0]["content"])
        self.assertIn("step 2: no command agent.auto_mix", refused[0]["content"])
        self.assertIn("one answer proposes one plan", refused[1]["content"])


if __name__ == "__main__":
    unittest.main()
