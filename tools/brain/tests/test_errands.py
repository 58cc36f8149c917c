"""The Engineer's own errands: Auto Mix without a model against a window that renders
generated tracks, the undo of a turn, and mix runs and advice with the stand-in service."""

import json
import os
import sys
import time
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))

from brainlib import automix, dsp, mixrun  # noqa: E402
from brainproc import Brain, Service  # noqa: E402
import signals  # noqa: E402

SECONDS = 6.0
TARGET, CEILING = -14.0, -1.0


def db(x):
    return 10.0 ** (x / 20.0)


class FakeWindow:
    """A window that renders its tracks: each a generated signal through its fader, summed,
    through the master fader and a limiter (driven by its gain and make-up, then held under
    its ceiling). It answers mix.measure (alone by parts, or the whole mix before its limiter,
    which writes the make-up toward the limiter's target, outside the undo history), the
    fader, mute, print and master limiter commands, and edit.undo of a turn (its edits taken
    back together)."""

    def __init__(self, levels_db, refuse_undo=False, limiter=True, made=None):
        self.signals = {}
        for k, (name, level) in enumerate(levels_db.items()):
            x = made(k) if made else signals.tone(110.0 * (k + 2), SECONDS) + 0.2 * signals.pinkish(SECONDS, seed=k + 1)
            x = x / np.sqrt(np.mean(x ** 2)) * db(level)
            self.signals[name] = np.stack([x, x], axis=1)
        self.gains = {n: 0.0 for n in self.signals}
        self.master_gain, self.limiter = 0.0, {"gain_db": 0.0, "ceiling_dbtp": CEILING, "target_lufs_i": TARGET}
        self.makeup = 0.0
        self.muted = set()
        self.midi = set()
        self.devices = {}       # track -> the device parameters set on it
        self.turns = {}         # turn -> the state before its first edit
        self.asked = []
        self.refuse_undo = refuse_undo
        self.has_limiter = limiter

    def snapshot(self):
        tracks = [{"index": i, "name": n, "kind": "stem", "track_kind": "midi" if n in self.midi else "audio",
                   "output": "master", "gain_db": self.gains[n], "muted": n in self.muted}
                  for i, n in enumerate(self.signals)]
        devices = [{"type": "limiter", "params": dict(self.limiter)}] if self.has_limiter else []
        return {"tracks": tracks, "master": {"name": "master", "kind": "master", "gain_db": self.master_gain,
                                             "devices": devices}}

    def state(self):
        return dict(self.gains), self.master_gain, dict(self.limiter), set(self.muted)

    def alone(self, name):
        return self.signals[name] * db(self.gains[name])

    def pre_limiter(self):
        return sum(self.alone(n) for n in self.signals if n not in self.muted) * db(self.master_gain)

    def rendered(self):
        if not self.has_limiter:
            return self.pre_limiter()
        x = self.pre_limiter() * db(self.limiter["gain_db"] + self.makeup)
        top = db(self.limiter["ceiling_dbtp"] - 0.3)
        return np.tanh(x / top) * top          # a soft limiter that keeps true peaks under its ceiling

    def answer(self, msg):
        command, args, turn = msg.get("command"), msg.get("args", {}), msg.get("turn", 0)
        self.asked.append((command, args))
        if command == "mix.measure":
            if "parts" in args:
                parts = [{"name": p["name"], "lufs_i": round(dsp.loudness(self.alone(p["tracks"][0]), signals.RATE)[0], 1)}
                         for p in args["parts"]]
                return {"ok": True, "parts": parts}
            lufs = round(dsp.loudness(self.pre_limiter(), signals.RATE)[0], 1)
            peak = round(20.0 * np.log10(np.max(np.abs(self.pre_limiter()))), 2)
            if not self.has_limiter:
                # As the window's measure: with no limiter the render heard is the finished mix.
                after = {"true_peak_dbtp": round(dsp.loudness(self.pre_limiter(), signals.RATE)[1], 2)}
                return {"ok": True, "pre_limiter_lufs_i": lufs, "peak_dbfs": peak, "after_master": after}
            if "target_lufs_i" not in self.limiter:
                return {"ok": True, "pre_limiter_lufs_i": lufs, "peak_dbfs": peak}
            self.makeup = round(max(-24.0, min(24.0, self.limiter["target_lufs_i"] - lufs)), 1)
            return {"ok": True, "pre_limiter_lufs_i": lufs, "target_lufs_i": self.limiter["target_lufs_i"],
                    "makeup_db": self.makeup}
        if command == "edit.undo":
            if self.refuse_undo:
                return {"ok": False, "error": "that turn's timeline edit is not the last one any more"}
            before = self.turns.pop(args.get("turn"), None)
            if before is None:
                return {"ok": True, "timeline": "none"}
            self.gains, self.master_gain, self.limiter, self.muted = before
            return {"ok": True}
        if turn:
            self.turns.setdefault(turn, self.state())
        if command == "track.set_gain":
            if not -60 <= args["gain_db"] <= 6:
                return {"ok": False, "error": "a level outside the range is refused"}
            if args["track"] == "master":
                self.master_gain = args["gain_db"]
            else:
                self.gains[args["track"]] = args["gain_db"]
            return {"ok": True}
        if command == "track.set_mute":
            (self.muted.add if args["muted"] else self.muted.discard)(args["track"])
            return {"ok": True}
        if command == "track.bounce" and args["track"] in self.midi:
            made = args["track"] + " print"
            self.signals[made] = self.alone(args["track"])
            self.gains[made] = 0.0
            return {"ok": True, "track": made}
        if command == "device.set" and args.get("track") in self.signals:
            self.devices.setdefault(args["track"], {}).update(args["params"])
            return {"ok": True}
        if command == "device.set" and args.get("track") == "master":
            for k, v in args["params"].items():
                self.limiter[k.split(".", 1)[1]] = v
            return {"ok": True}
        return {"ok": False, "error": "not in this window: " + str(command)}

    def reply(self, command, args):
        return self.answer({"command": command, "args": args})

    def changes(self):
        """The commands it ran that changed the mix."""
        return [c for c, _ in self.asked if c not in ("mix.measure", "edit.undo")]


# Four tracks 18 dB apart from the loudest to the quietest.
LEVELS = {"lead vox": -8.0, "kick": -14.0, "bass": -20.0, "keys": -26.0}


class AutoMixTest(unittest.TestCase):
    def auto_mix(self, brain, window, **params):
        brain.notify("edit_state", window.snapshot())
        return brain.turn("auto_mix", params, window.answer, timeout=120)

    def test_auto_mix_brings_tracks_to_their_role_levels_and_the_master_to_its_target(self):
        window = FakeWindow(LEVELS)
        with Brain() as brain:
            end, seen, asked = self.auto_mix(brain, window)
        self.assertEqual(end["event"], "run_done")
        self.assertTrue(end["ok"], end)
        self.assertEqual(end["refused"], [])
        self.assertTrue(any(e.get("event") == "automix_stage" for e in seen))
        measured = {n: dsp.loudness(window.alone(n), signals.RATE)[0] for n in LEVELS}
        lead = measured["lead vox"]
        for name, loud in measured.items():
            offset = automix.role_of(name)[1]
            self.assertLess(abs(loud - (lead + offset)), 3.0, (name, measured))
        loudness, peak = dsp.loudness(window.rendered(), signals.RATE)
        self.assertLess(abs(loudness - TARGET), 1.0, loudness)
        self.assertLess(peak, CEILING)
        self.assertAlmostEqual(end["lufs_before"], dsp.loudness(
            sum(window.signals[n] for n in LEVELS), signals.RATE)[0], delta=0.2)
        self.assertAlmostEqual(end["readout"]["lufs_i"], TARGET, delta=0.2)
        self.assertEqual({m["stem"] for m in end["moves"]}, set(LEVELS) | {"master"})
        self.assertEqual(end["offer_print"] if "offer_print" in end else [], [])
        self.assertTrue(all(m["rationale"] for m in end["moves"]))
        parts_calls = [a for c, a in window.asked if c == "mix.measure" and "parts" in a]
        self.assertTrue(all(len(a["parts"]) <= automix.MEASURE_PARTS for a in parts_calls))

    def test_one_undo_takes_back_the_whole_auto_mix(self):
        window = FakeWindow(LEVELS)
        with Brain() as brain:
            before = window.state()
            end, _, _ = self.auto_mix(brain, window)
            self.assertTrue(end["gesture"])
            self.assertNotEqual(window.state(), before)
            changes = len(window.changes())
            answer = brain.request("undo", {"gesture": end["gesture"]}, window=window.reply)
            self.assertEqual(window.state(), before)
            # the make-up follows the mix as it is again
            self.assertEqual(window.asked[-1], ("mix.measure", {}))
            self.assertAlmostEqual(window.makeup, TARGET - dsp.loudness(window.pre_limiter(), signals.RATE)[0],
                                   delta=0.2)
            self.assertNotIn("refused", answer)
            self.assertEqual(answer["undone"]["gesture"], end["gesture"])
            self.assertEqual(answer["undone"]["levels"], sum(1 for m in end["moves"] if m["type"] == "gain"))
            self.assertEqual(answer["daw_ops_undone"], changes)
            self.assertEqual(answer["daw_ops_pending"], 0)
            self.assertIsInstance(answer["daw_ops_pending"], int)
            undo_asks = [a for c, a in window.asked if c == "edit.undo"]
            self.assertEqual(undo_asks, [{"expect_agent": True, "turn": end["run_id"]}])
            again = brain.request("undo", {"gesture": end["gesture"]}, window=window.reply)
            self.assertIn("refused", again)
            self.assertEqual(brain.request("undo", {}, window=window.reply)["refused"], "nothing to undo")

    def test_an_undo_under_a_users_edit_puts_back_only_what_the_run_still_holds(self):
        # The window refuses its own undo of the turn once something was edited on top of it:
        # the brain then puts back each setting the run changed where it still holds what the
        # run left, and keeps the user's edit.
        cases = [("the user moved the kick since", {"kick": -3.0}),
                 ("the user took the whole run back with Ctrl+Z", None)]
        for label, user in cases:
            with self.subTest(label):
                window = FakeWindow(LEVELS)
                with Brain() as brain:
                    before = window.state()
                    end, _, _ = self.auto_mix(brain, window)
                    ran = len(window.changes())
                    if user is None:
                        window.gains, window.master_gain, window.limiter, window.muted = before
                    else:
                        window.gains.update(user)
                    window.refuse_undo = True
                    brain.notify("edit_state", window.snapshot())
                    answer = brain.request("undo", {"gesture": end["gesture"]}, window=window.reply)
                self.assertIsInstance(answer["daw_ops_undone"], int)
                self.assertIsInstance(answer["daw_ops_pending"], int)
                if user is None:
                    self.assertIn("not the last one", answer["refused"])
                    self.assertEqual((answer["daw_ops_undone"], answer["daw_ops_pending"]), (0, ran))
                    self.assertEqual(window.state(), before)
                    continue
                self.assertNotIn("refused", answer)
                self.assertEqual(window.gains, dict(before[0], kick=-3.0))
                self.assertEqual(answer["undone"]["levels"], len(LEVELS) - 1)
                self.assertEqual(answer["undone"]["gesture"], end["gesture"])
                self.assertEqual(answer["daw_ops_pending"], 1)
                self.assertEqual(answer["daw_ops_undone"], ran - 1)

    def test_the_moves_of_a_turn_cut_off_by_a_lost_window_are_recovered_once(self):
        window = FakeWindow(LEVELS)
        with Brain() as brain:
            brain.notify("edit_state", window.snapshot())
            brain.request("auto_mix", {})
            landed = []
            while not landed:
                msg = brain.read()
                if "daw_request" in msg:
                    result = window.answer(msg)
                    brain.send({"daw_reply": msg["daw_request"], "result": result})
                    if msg["command"] == "track.set_gain":
                        landed.append(msg["args"])
            brain.sock.close()          # the window is lost midway
            brain.connect()
            answers, deadline = [], time.monotonic() + 60
            while not answers and time.monotonic() < deadline:      # the brain notices the loss
                answers = brain.request("recover_inflight", {})["moves"]  # as its reading ends
            again = brain.request("recover_inflight", {})
        self.assertEqual([(m["stem"], m["type"], m["params"]["gain_db"]) for m in answers],
                         [(a["track"], "gain", a["gain_db"]) for a in landed])
        self.assertEqual(again, {"moves": []})

    def test_auto_mix_cases_that_cannot_balance(self):
        cases = [
            ("no tracks", {"tracks": []}, "no playing tracks"),
            ("only muted", {"tracks": [{"name": "a", "kind": "stem", "muted": True}]}, "no playing tracks"),
        ]
        with Brain() as brain:
            for label, snapshot, text in cases:
                with self.subTest(label):
                    brain.notify("edit_state", snapshot)
                    end, _, asked = brain.turn("auto_mix", {}, timeout=60)
                    self.assertFalse(end["ok"])
                    self.assertIn(text, end["chat"])
                    self.assertEqual(asked, [])

    def test_a_refused_fader_is_named_and_the_rest_lands(self):
        window = FakeWindow(LEVELS)
        plain = window.answer

        def refusing(msg):
            if msg.get("command") == "track.set_gain" and msg["args"].get("track") == "bass":
                return {"ok": False, "error": "the track is frozen"}
            return plain(msg)
        with Brain() as brain:
            brain.notify("edit_state", window.snapshot())
            end, _, _ = brain.turn("auto_mix", {}, refusing, timeout=120)
        self.assertTrue(end["ok"])
        self.assertEqual(end["refused"], ["bass: the track is frozen"])
        self.assertNotIn("bass", {m["stem"] for m in end["moves"]})

    def test_print_midi_prints_each_midi_track_and_mutes_it_else_offers_to(self):
        for print_midi in (True, False):
            with self.subTest(print_midi=print_midi):
                window = FakeWindow(LEVELS)
                window.midi = {"keys"}
                with Brain() as brain:
                    end, _, _ = self.auto_mix(brain, window, **({"print_midi": True} if print_midi else {}))
                self.assertEqual(end["ok"], print_midi, end)
                if print_midi:
                    self.assertEqual(end["printed"], [{"midi_track": "keys", "audio_track": "keys print"}])
                    self.assertEqual(window.muted, {"keys"})
                    self.assertIn("keys print", {m["stem"] for m in end["moves"]})
                    self.assertNotIn("offer_print", end)
                    measured = [p["name"] for c, a in window.asked if c == "mix.measure" for p in a.get("parts", [])]
                    self.assertEqual(sorted(measured), sorted(["lead vox", "kick", "bass", "keys print"]))
                else:
                    self.assertEqual(end["offer_print"], ["keys"])
                    self.assertIn("keys is MIDI", end["chat"])
                    self.assertEqual(window.changes(), [])

    def test_with_a_key_the_models_refinements_land_as_moves(self):
        window = FakeWindow(LEVELS)
        snapshot = window.snapshot()
        snapshot["commands"] = [{"key": k, "name": k} for k in ("device.set", "track.set_gain", "agent.auto_mix",
                                                               "agent.run")]
        comp = {"track": "lead vox", "params": {"comp.threshold_db": -18, "comp.ratio": 3}}
        answers = [{"text": "", "tools": [{"name": "device__set", "input": comp},
                                          {"name": "device__set", "input": {"track": "nowhere", "params": {"eq.gain_db": 2}}}],
                    "stop_reason": "tool_use"},
                   {"text": "A gentle compressor steadies the vocal. Nothing else needed."}]
        with Service(answers) as service, Brain(service=service) as brain:
            brain.notify("edit_state", snapshot)
            end, _, _ = brain.turn("auto_mix", {"brief": "warm"}, window.answer, timeout=120)
            bodies = service.bodies()
        self.assertTrue(end["ok"], end)
        self.assertEqual(window.devices, {"lead vox": comp["params"]})
        refined = [m for m in end["moves"] if m["type"] == "comp"]
        self.assertEqual(refined, [{"stem": "lead vox", "type": "comp", "params": {"threshold_db": -18, "ratio": 3},
                                    "rationale": "A gentle compressor steadies the vocal."}])
        self.assertEqual(len(end["refused"]), 1)
        self.assertIn("nowhere", end["refused"][0])
        offered = [t["name"] for t in bodies[0]["tools"]]
        self.assertIn("device__set", offered)
        self.assertNotIn("agent__auto_mix", offered)
        self.assertNotIn("agent__run", offered)
        self.assertIn("warm", bodies[0]["messages"][-1]["content"][-1]["text"])
        loudness, peak = dsp.loudness(window.rendered(), signals.RATE)
        self.assertLess(abs(loudness - TARGET), 1.0, loudness)

    def test_the_brief_names_the_target_else_the_limiter_does_else_the_ceiling_alone(self):
        window = FakeWindow(LEVELS)
        with_target, without = window.snapshot(), window.snapshot()
        with_target["master"]["devices"][0]["params"]["target_lufs_i"] = -12.0
        del without["master"]["devices"][0]["params"]["target_lufs_i"]
        cases = [("master to -16 LUFS", without, -16.0), ("master for streaming", without, -14.0),
                 ("podcast-clean, master to -16 LUFS", with_target, -16.0), ("club loud", without, -8.0),
                 ("", with_target, -12.0), ("vocal-forward", without, None)]
        for brief, snapshot, target in cases:
            with self.subTest(brief=brief):
                self.assertEqual(automix.target_of(brief, snapshot), target)

    def test_with_no_target_the_balance_gets_no_louder_and_leaves_the_limiter(self):
        window = FakeWindow(LEVELS)
        del window.limiter["target_lufs_i"]
        loud = dsp.loudness(window.pre_limiter(), signals.RATE)[0]
        with Brain() as brain:
            end, _, _ = self.auto_mix(brain, window)
        self.assertTrue(end["ok"], end)
        self.assertEqual([c for c in window.changes() if c != "track.set_gain"], [])
        self.assertLessEqual(dsp.loudness(window.pre_limiter(), signals.RATE)[0], loud + 0.5)
        measured = {n: dsp.loudness(window.alone(n), signals.RATE)[0] for n in LEVELS}
        for name, level in measured.items():
            self.assertLess(abs(level - measured["lead vox"] - automix.role_of(name)[1]), 3.0, measured)
        self.assertEqual({m["stem"] for m in end["moves"]}, set(LEVELS))

    def test_six_tracks_20_db_apart_reach_the_target_or_the_run_names_the_miss_in_figures(self):
        six = {"lead vox": -6.0, "kick": -10.0, "bass": -14.0, "keys": -18.0, "pad": -22.0, "fx noise": -26.0}
        # The third asks for more than a master without a limiter can give under its ceiling.
        for limiter, target in ((False, TARGET), (True, TARGET), (False, -5.0)):
            with self.subTest(limiter=limiter, target=target):
                window = FakeWindow(six, limiter=limiter)
                with Brain() as brain:
                    end, _, _ = self.auto_mix(brain, window, brief="master to %g LUFS" % target)
                self.assertTrue(end["ok"], end)
                loudness, peak = dsp.loudness(window.rendered(), signals.RATE)
                reached = abs(loudness - target) <= 1.0 and peak <= CEILING
                self.assertEqual(reached, target == TARGET, (loudness, peak, end))
                if reached:
                    self.assertEqual(end["stop_reason"], "targets met")
                    self.assertNotIn("missed", end)
                else:
                    self.assertTrue(end["stop_reason"].startswith("missed: "), end["stop_reason"])
                    self.assertIn("missed", end["left_out"])
                    missed = end["missed"]
                    self.assertAlmostEqual(missed["lufs_i"], loudness, delta=0.2)
                    self.assertAlmostEqual(missed["by_lu"], loudness - target, delta=0.2)
                    self.assertIn("no limiter", missed["why"])
                    self.assertIn("%.1f LUFS, %.1f LU under" % (missed["lufs_i"], -missed["by_lu"]), end["stop_reason"])
                if not limiter:
                    # No limiter: the master never goes over the ceiling to reach loudness.
                    self.assertLessEqual(20.0 * np.log10(np.max(np.abs(window.rendered()))), CEILING + 0.05)

    def test_without_a_limiter_the_master_is_held_under_the_ceiling_by_its_true_peak(self):
        # Bursts of a tone at a quarter of the rate, sampled 45 degrees off its crests (every
        # sample lies 3 dB under the peaks between them), over a quiet bed.
        t = np.arange(int(SECONDS * signals.RATE))
        envelope = ((t % (signals.RATE // 2)) < signals.RATE // 50).astype(float)

        def made(k):
            return np.sin(np.pi / 2.0 * t + np.pi / 4.0) * envelope + 0.05 * signals.pinkish(SECONDS, seed=k + 1)

        window = FakeWindow({"lead vox": -12.0, "pad": -20.0}, limiter=False, made=made)
        with Brain() as brain:
            end, _, _ = self.auto_mix(brain, window, brief="master to -8 LUFS")
        self.assertTrue(end["ok"], end)
        rendered = window.rendered()
        sample_peak = 20.0 * np.log10(np.max(np.abs(rendered)))
        loudness, true_peak = dsp.loudness(rendered, signals.RATE)
        self.assertGreater(true_peak - sample_peak, 2.0, "the signal must have overs between its samples")
        self.assertLessEqual(true_peak, CEILING + 0.1, (loudness, end))
        # The loudness it could not reach under the ceiling is named in figures.
        self.assertTrue(end["stop_reason"].startswith("missed: "), end["stop_reason"])
        self.assertAlmostEqual(end["missed"]["lufs_i"], loudness, delta=0.2)
        self.assertNotIn("dBFS", end["stop_reason"])

    def test_the_finished_peak_is_the_true_peak_where_the_measure_heard_it(self):
        cases = [({"peak_dbfs": -1.0, "after_master": {"true_peak_dbtp": 1.9}}, (1.9, "dBTP")),
                 ({"peak_dbfs": -1.0, "after_master": {"error": "it could not be rendered"}}, (-1.0, "dBFS")),
                 ({"peak_dbfs": -1.0}, (-1.0, "dBFS")),
                 ({"pre_limiter_lufs_i": -20.0}, (None, None))]
        for measure, expected in cases:
            with self.subTest(measure=measure):
                self.assertEqual(automix.finished_peak(measure), expected)
        # A finished mix over the ceiling between its samples is a miss, named in dBTP.
        missed = automix.misses({"peak_dbfs": -1.2, "after_master": {"true_peak_dbtp": 1.8}}, -14.0, -14.0, -1.0,
                                False, False)
        self.assertIsNotNone(missed)
        self.assertEqual(missed["true_peak_dbtp"], 1.8)
        self.assertIn("peaks at 1.8 dBTP, 2.8 dB over the -1.0 dBTP ceiling", missed["text"])

    def test_fader_plan_keeps_role_distances_within_the_fader_range(self):
        levels = {"vox": -10.0, "pad": -40.0}
        plan = automix.fader_plan(levels, {"vox": 0.0, "pad": 0.0}, -14.0)
        self.assertLessEqual(plan["pad"][0], automix.FADER_TOP_DB)
        self.assertAlmostEqual((levels["vox"] + plan["vox"][0]) - (levels["pad"] + plan["pad"][0]),
                               -automix.role_of("pad")[1], places=1)


class ModelErrandsTest(unittest.TestCase):
    def test_run_and_advice_without_a_key_say_a_key_is_needed(self):
        with Brain() as brain:
            for method, field in (("run", "chat"), ("advise", "advice")):
                with self.subTest(method):
                    end, _, asked = brain.turn(method, {"brief": "more punch"})
                    self.assertEqual(end["event"], "run_done")
                    self.assertIn("API key", end[field])
                    self.assertEqual(asked, [])

    def test_a_run_measures_changes_and_measures_again(self):
        window = FakeWindow({"vox": -12.0, "drums": -18.0})
        answers = [{"text": "", "tools": [{"name": "track__set_gain", "input": {"track": "drums", "gain_db": 3.0}}],
                    "stop_reason": "tool_use"},
                   {"text": "Drums up 3 dB."},
                   {"text": "The drums sit right now."}]
        snapshot = window.snapshot()
        snapshot["commands"] = [{"key": "track.set_gain", "name": "Set Track Gain", "args": "{ track, gain_db }"}]
        original = dsp.loudness(window.pre_limiter(), signals.RATE)[0]
        with Service(answers) as service, Brain(service=service) as brain:
            brain.notify("edit_state", snapshot)
            end, seen, _ = brain.turn("run", {"brief": "drums louder", "effort": "low",
                                              "model": "claude-sonnet-5-5"}, window.answer)
            self.assertEqual(end["event"], "run_done", end)
            self.assertNotIn("chat", end)
            self.assertEqual(window.gains["drums"], 3.0)
            self.assertEqual([(m["stem"], m["params"]["delta_db"]) for m in end["moves"]], [("drums", 3.0)])
            self.assertEqual(end["gesture"], str(end["run_id"]))
            # A second pass changes nothing more, which ends the run.
            self.assertEqual(end["passes"], 2)
            self.assertEqual(len(service.bodies()), 3)
            self.assertAlmostEqual(end["lufs_before"], original, delta=0.2)
            self.assertAlmostEqual(end["readout"]["lufs_i"], TARGET, delta=0.2)
            progress = [e for e in seen if e.get("event") == "run_progress"]
            self.assertEqual([(p["pass_number"], p["max_passes"], len(p["moves"])) for p in progress],
                             [(1, mixrun.MAX_PASSES, 1), (2, mixrun.MAX_PASSES, 0)])
            self.assertEqual(progress[0]["moves"], end["moves"])
            lines = [e["text"] for e in seen if e.get("type") == "chat_notice"]
            self.assertEqual(lines[0], "pass 1 of %d: 1 move \u00b7 the mix at %.1f LUFS"
                             % (mixrun.MAX_PASSES, end["readout"]["lufs_i"]))
            self.assertTrue(lines[1].startswith("pass 2 of %d: nothing more to change" % mixrun.MAX_PASSES), lines)
            answer = brain.request("undo", {"gesture": end["gesture"]}, window=window.reply)
            self.assertEqual(answer["undone"]["levels"], 1)
            self.assertEqual(window.gains["drums"], 0.0)

    def test_a_pass_whose_moves_change_nothing_audible_ends_the_run(self):
        window = FakeWindow({"vox": -12.0, "drums": -18.0})
        same = {"name": "track__set_gain", "input": {"track": "drums", "gain_db": 3.0}}
        answers = [{"text": "", "tools": [same], "stop_reason": "tool_use"}, {"text": "Drums up 3 dB."},
                   {"text": "", "tools": [same], "stop_reason": "tool_use"}, {"text": "Drums held at +3 dB."},
                   {"text": "A third pass would not be asked for."}]
        snapshot = window.snapshot()
        snapshot["commands"] = [{"key": "track.set_gain", "name": "Set Track Gain", "args": "{ track, gain_db }"}]
        with Service(answers) as service, Brain(service=service) as brain:
            brain.notify("edit_state", snapshot)
            end, seen, _ = brain.turn("run", {"brief": "drums louder", "effort": "low",
                                              "model": "claude-sonnet-5-5"}, window.answer)
            self.assertEqual(end["event"], "run_done", end)
            self.assertEqual(end["passes"], 2)
            self.assertEqual(len(service.bodies()), 4)
        lines = [e["text"] for e in seen if e.get("type") == "chat_notice"]
        self.assertTrue(lines[-1].startswith("pass 2 of %d: nothing audible changed" % mixrun.MAX_PASSES), lines)

    def test_advice_collects_proposals_and_changes_nothing(self):
        window = FakeWindow({"vox": -12.0})
        proposal = {"stem": "vox", "type": "comp", "params": {"threshold_db": -18, "ratio": 3},
                    "rationale": "steadier vocal"}
        answers = [{"text": "", "tools": [{"name": "propose_move", "input": proposal},
                                          {"name": "propose_move", "input": {"stem": "vox"}}],
                    "stop_reason": "tool_use"},
                   {"text": "Compress the vocal a little."}]
        with Service(answers) as service, Brain(service=service) as brain:
            brain.notify("edit_state", window.snapshot())
            end, _, asked = brain.turn("advise", {"brief": "vocal?", "effort": "low"}, window.answer)
            bodies = service.bodies()
        self.assertEqual(end["event"], "run_done", end)
        self.assertEqual(end["moves"], [proposal])
        self.assertEqual(end["advice"], "Compress the vocal a little.")
        self.assertEqual(asked, [])
        self.assertEqual([t["name"] for t in bodies[0]["tools"]], ["propose_move"])
        results = bodies[1]["messages"][-1]["content"]
        self.assertEqual([r.get("is_error", False) for r in results], [False, True])

    def test_do_it_after_advice_reaches_the_model_with_the_proposals_it_approves(self):
        window = FakeWindow({"vox": -12.0})
        proposal = {"stem": "vox", "type": "comp", "params": {"threshold_db": -18, "ratio": 3},
                    "rationale": "steadier vocal"}
        answers = [{"text": "", "tools": [{"name": "propose_move", "input": proposal}], "stop_reason": "tool_use"},
                   {"text": "Compress the vocal a little."}, {"text": "Done."}]
        snapshot = window.snapshot()
        with Service(answers) as service, Brain(service=service) as brain:
            brain.notify("edit_state", snapshot)
            brain.turn("advise", {"brief": "vocal?", "effort": "low", "session_id": "s1"}, window.answer)
            brain.chat("do it", snapshot, session_id="s1")
            sent = service.bodies()[-1]["messages"]
        told = json.dumps(sent)
        self.assertIn("vocal?", told)
        self.assertIn("Compress the vocal a little.", told)
        self.assertIn('vox comp {\\"ratio\\": 3, \\"threshold_db\\": -18}: steadier vocal', told)
        self.assertIn("do it", json.dumps(sent[-1]))


if __name__ == "__main__":
    unittest.main()
