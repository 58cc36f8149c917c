"""The tool list of an agent turn: the song's commands by name with typed schemas, the rest
found by words and run by key, times given in bars and beats turned into seconds on the
song's tempo map, and the same bytes whatever the project's state."""

import json
import math
import os
import sys
import unittest

from brainproc import Brain, Service

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import condense, placing, toolset  # noqa: E402

CLIP_ARGS = {"type": "object", "properties": {
    "track": {}, "start_s": {"type": "number", "minimum": 0}, "length_s": {"type": "number"}},
    "required": ["track"], "additionalProperties": False}
NOTES_ARGS = {"type": "object", "properties": {
    "track": {}, "clip": {}, "notes": {"type": "array", "items": {"type": "object", "properties": {
        "pitch": {}, "start_beat": {}, "length_beats": {}, "velocity": {}}, "required": ["pitch"]}}},
    "required": ["track", "clip", "notes"], "additionalProperties": False}
SOUND_ARGS = {"type": "object", "properties": {"sound": {"type": "string", "enum": ["classic", "click", "wood"]}},
              "required": ["sound"], "additionalProperties": False}


def catalogue(enabled=True):
    rows = [{"key": "midi.add_clip", "name": "Add MIDI Clip", "args": "{ track, start_s?, length_s? }", "schema": CLIP_ARGS,
             "enabled": enabled},
            {"key": "midi.add_notes", "name": "Add MIDI Notes", "args": "{ track, clip, notes:[...] }", "schema": NOTES_ARGS},
            {"key": "metronome.set_sound", "name": "Metronome Sound", "args": "{ sound: classic|click|wood } - the click's sound",
             "schema": SOUND_ARGS, "enabled": enabled},
            {"key": "agent.run", "name": "Run Agent", "args": "{ }"},
            {"key": "view.secret", "name": "User Only", "user_only": True}]
    for i in range(200):
        rows.append({"key": "family%d.verb%d" % (i % 9, i), "name": "Command %d" % i, "args": "{ amount?: number }",
                     "schema": {"type": "object", "properties": {"amount": {"type": "number"}}}})
    return rows


def tempo_map(bpm=120.0, change_at_bar=None, new_bpm=None, numerator=4):
    tempos = [{"beat": 0.0, "at_s": 0.0, "bpm": bpm, "curve": 1.0}]
    if change_at_bar:
        beat = (change_at_bar - 1) * numerator
        tempos.append({"beat": beat, "at_s": beat * 60.0 / bpm, "bpm": new_bpm, "curve": 1.0})
    return {"tempo": {"bpm": bpm, "numerator": numerator, "denominator": 4, "tempos": tempos,
                      "time_sigs": [{"beat": 0.0, "at_s": 0.0, "numerator": numerator, "denominator": 4}]}}


class ToolList(unittest.TestCase):
    def test_song_commands_are_offered_typed_the_rest_through_two_tools_and_the_state_changes_no_byte(self):
        tools, keys = toolset.command_tools({"commands": catalogue(True)})
        again, _ = toolset.command_tools({"commands": catalogue(False), "tracks": [{"name": "Bass"}]})
        self.assertEqual(json.dumps(tools, sort_keys=True), json.dumps(again, sort_keys=True))
        names = [t["name"] for t in tools]
        self.assertEqual(names, ["midi__add_clip", "midi__add_notes", "find_commands", "run_command"])
        self.assertIn("cache_control", tools[-1])
        notes = tools[1]["input_schema"]["properties"]["notes"]["items"]["properties"]
        self.assertEqual((notes["pitch"]["type"], notes["pitch"]["minimum"], notes["pitch"]["maximum"]), ("integer", 0, 127))
        self.assertEqual(notes["velocity"]["maximum"], 127)
        self.assertEqual(notes["start_beat"]["type"], "number")
        clip = tools[0]["input_schema"]["properties"]
        self.assertIn("string", clip["start_s"]["type"])
        self.assertIn("start_bar", clip)
        self.assertIn("length_bars", clip)
        self.assertNotIn("agent.run", keys.catalogue)
        self.assertNotIn("view.secret", keys.catalogue)
        self.assertIn("metronome.set_sound", keys.catalogue)

    def test_words_find_the_command_with_its_schema(self):
        _, keys = toolset.command_tools({"commands": catalogue()})
        cases = [("metronome click sound", "metronome.set_sound"), ("metronome.set_sound", "metronome.set_sound"),
                 ("notes", "midi.add_notes"), ("family3.", "family3.verb3")]
        for words, first in cases:
            with self.subTest(words=words):
                text, ok = toolset.found_commands(keys, words)
                self.assertTrue(ok, text)
                found = json.loads(text)["commands"]
                self.assertEqual(found[0]["key"], first)
                self.assertLessEqual(len(found), toolset.MOST_FOUND)
        text, _ = toolset.found_commands(keys, "metronome sound")
        self.assertEqual(json.loads(text)["commands"][0]["schema"], SOUND_ARGS)
        text, ok = toolset.found_commands(keys, "zzzz qqqq")
        self.assertFalse(ok)


class BarsAndBeats(unittest.TestCase):
    def test_positions_and_lengths_in_bars_and_beats_become_seconds_on_the_tempo_map(self):
        straight, changing, waltz = tempo_map(120), tempo_map(120, 5, 60), tempo_map(90, numerator=3)
        cases = [
            (straight, {"track": "B", "start_s": "5.1.1"}, {"start_s": 8.0}),
            (straight, {"track": "B", "start_s": "1.3"}, {"start_s": 1.0}),
            (straight, {"track": "B", "start_s": "2.1.3"}, {"start_s": 2.25}),
            (straight, {"track": "B", "start_bar": 3, "start_beat": 2}, {"start_s": 4.5}),
            (straight, {"track": "B", "start_bar": 3, "length_bars": 2}, {"start_s": 4.0, "length_s": 4.0}),
            (changing, {"track": "B", "start_s": "6.1.1"}, {"start_s": 12.0}),
            (changing, {"track": "B", "start_bar": 4, "length_bars": 2}, {"start_s": 6.0, "length_s": 6.0}),
            (waltz, {"track": "B", "start_s": "3.1.1"}, {"start_s": 4.0}),
            (straight, {"track": "B", "start_s": 2.5, "length_beats": 3}, {"start_s": 2.5, "length_s": 1.5}),
        ]
        for snapshot, given, wanted in cases:
            with self.subTest(given=given):
                args, why = placing.placed(given, CLIP_ARGS, snapshot)
                self.assertIsNone(why)
                for name, seconds in wanted.items():
                    self.assertAlmostEqual(args[name], seconds, places=6)
                self.assertFalse({"start_bar", "start_beat", "length_bars", "length_beats"} & set(args))
        for bad in ({"track": "B", "start_s": "soon"}, {"track": "B", "start_bar": 0}, {"track": "B", "length_s": "2.1"}):
            with self.subTest(bad=bad):
                self.assertIsNone(placing.placed(bad, CLIP_ARGS, straight)[0])

    def test_a_tempo_ramp_is_followed_as_the_engine_bends_it(self):
        # 120 BPM bending straight (curve 0) into 60 BPM at bar 5: the tempo falls evenly over
        # the ramp's time, 90 BPM on average, so the ramp lasts 60 x 16 / 90 s and bar 3 lies
        # where 120x - 30x^2 = 45 of its time.
        ramp_s = 60.0 * 16 / 90.0
        ramp = tempo_map(120, 5, 60)
        ramp["tempo"]["tempos"][0]["curve"] = 0.0
        ramp["tempo"]["tempos"][1]["at_s"] = ramp_s
        third_bar = (4.0 - math.sqrt(10.0)) / 2.0 * ramp_s
        cases = [({"track": "B", "start_s": "3.1.1"}, {"start_s": third_bar}),
                 ({"track": "B", "start_s": "6.1.1"}, {"start_s": ramp_s + 4.0}),
                 ({"track": "B", "start_bar": 1, "length_bars": 4}, {"start_s": 0.0, "length_s": ramp_s})]
        for given, wanted in cases:
            with self.subTest(given=given):
                args, why = placing.placed(given, CLIP_ARGS, ramp)
                self.assertIsNone(why)
                for name, seconds in wanted.items():
                    self.assertAlmostEqual(args[name], seconds, places=6)
        # Every bend: seconds and beats turn into each other, the ramp ends on its next point,
        # and time only moves on.
        for curve in (-0.9, -0.5, -0.2, 0.3, 0.5, 0.8):
            with self.subTest(curve=curve):
                bent = tempo_map(120, 5, 60)
                bent["tempo"]["tempos"][0]["curve"] = curve
                _, _, length = placing._section(bent, "beat", 0.0)
                bent["tempo"]["tempos"][1]["at_s"] = length
                self.assertLess(8.0, length)
                self.assertLess(length, 16.0)
                times = [placing.seconds_at(b / 4.0, bent) for b in range(0, 81)]
                self.assertTrue(all(a < b for a, b in zip(times, times[1:])))
                self.assertAlmostEqual(placing.seconds_at(16.0, bent), length, places=9)
                for t in (0.5, 3.0, length - 0.01, length + 2.0):
                    self.assertAlmostEqual(placing.seconds_at(placing.beat_at(t, bent), bent), t, places=9)

    def test_a_clip_placed_at_a_bar_reaches_the_window_in_seconds(self):
        snapshot = dict(tempo_map(84), commands=catalogue())
        calls = [{"name": "midi__add_clip", "input": {"track": "Bass", "start_s": "5.1.1", "length_bars": 4}},
                 {"name": "run_command", "input": {"command": "metronome.set_sound", "args": {"sound": "wood"}}},
                 {"name": "run_command", "input": {"command": "no.such", "args": {}}}]
        with Service([{"text": "Placing.", "tools": calls}, {"text": "Done."}]) as svc, Brain(service=svc) as brain:
            end, _, asked = brain.chat("a bass clip at bar 5", snapshot)
            self.assertEqual(end["event"], "chat_done", end)
            self.assertEqual([a["command"] for a in asked], ["midi.add_clip", "metronome.set_sound"])
            self.assertAlmostEqual(asked[0]["args"]["start_s"], 16 * 60.0 / 84, places=4)
            self.assertAlmostEqual(asked[0]["args"]["length_s"], 16 * 60.0 / 84, places=4)
            self.assertEqual(asked[1]["args"], {"sound": "wood"})
            results = [b for b in svc.bodies()[1]["messages"][-1]["content"] if b.get("type") == "tool_result"]
            self.assertTrue(results[2].get("is_error"))
            self.assertIn("find_commands", results[2]["content"])
            for sent in svc.messages():
                self.assertEqual(sent["refused"], "")


class UndoneTurns(unittest.TestCase):
    def test_the_users_undo_and_redo_of_a_turn_reach_the_next_request_in_plain_words_once(self):
        snapshot = dict(tempo_map(120), commands=catalogue())
        calls = [{"name": "midi__add_clip", "input": {"track": "Bass", "start_s": 0}}]
        with Service([{"text": "Adding.", "tools": calls}, {"text": "Done."}, {"text": "I see."}, {"text": "Yes."},
                      {"text": "Back."}]) as svc, Brain(service=svc) as brain:
            _, _, asked = brain.chat("a bass clip", snapshot)
            turn = asked[0]["turn"]
            undone = dict(snapshot, engineer_undos=[{"seq": 1, "turn": turn, "redo": False, "step": "Agent: midi.add_clip"}])
            brain.chat("what did I do?", undone)
            brain.chat("and now?", undone)
            redone = dict(undone, engineer_undos=undone["engineer_undos"] + [
                {"seq": 2, "turn": turn, "redo": True, "step": "Agent: midi.add_clip"}])
            brain.chat("and now?", redone)
            told = [json.dumps(b["messages"][-1]) for b in svc.bodies()]
        self.assertIn("the user undid your turn for \\\"a bass clip\\\" with Edit", told[2])
        self.assertIn("midi.add_clip", told[2])
        self.assertIn("no longer in the project", told[2])
        self.assertNotIn("the user undid", told[3], "told once")
        self.assertIn("the user redid your turn", told[4])
        self.assertNotIn("the user undid", told[4])


class Answers(unittest.TestCase):
    def test_a_commands_answer_reaches_the_model_with_its_numbers_rounded_to_what_they_mean(self):
        snapshot = dict(tempo_map(120), commands=catalogue())
        calls = [{"name": "midi__add_clip", "input": {"track": "Bass"}}]
        noisy = {"ok": True, "gain_db": -12.60000038146973, "attack_ms": 10.04999, "start_s": 1.23456789,
                 "first_beat": 0.12345678, "ratio": 3.999999761581421, "gain_dbs": [0.1000000015, -3.30000001]}
        with Service([{"text": "Adding.", "tools": calls}, {"text": "Done."}]) as svc, Brain(service=svc) as brain:
            brain.chat("a bass clip", snapshot, answer=lambda request: noisy)
            result = [b for b in svc.bodies()[1]["messages"][-1]["content"] if b.get("type") == "tool_result"][0]
        seen = json.loads(result["content"])
        self.assertEqual((seen["gain_db"], seen["attack_ms"], seen["start_s"], seen["first_beat"], seen["ratio"]),
                         (-12.6, 10.0, 1.235, 0.123, 4.0))
        self.assertNotIn("0000000", result["content"])


class SeenWhole(unittest.TestCase):
    def test_read_track_reads_the_master_a_return_and_a_bus_with_their_devices_settings(self):
        limiter = {"type": "limiter", "occ": 0, "params": {"type": "limiter", "ceiling_db": -1.0000000149011612}}
        snapshot = {"tracks": [{"name": "Keys", "kind": "stem"}, {"name": "Drum Bus", "kind": "bus"}],
                    "returns": [{"name": "Reverb", "kind": "return", "devices": [{"type": "reverb", "occ": 0,
                                                                                    "params": {"size": 0.7}}]}],
                    "master": {"kind": "master", "devices": [limiter]}}
        for wanted, holds in (("master", "ceiling_db"), ("Reverb", "size"), ("Drum Bus", "bus")):
            with self.subTest(wanted=wanted):
                text, ok = condense.read_track(snapshot, {"track": wanted})
                self.assertTrue(ok, text)
                self.assertIn(holds, text)
        text, _ = condense.read_track(snapshot, {"track": "master"})
        self.assertEqual(json.loads(text)["devices"][0]["params"]["ceiling_db"], -1.0)
        text, ok = condense.read_track(snapshot, {"track": "Strings"})
        self.assertFalse(ok)
        self.assertIn("master", text)


if __name__ == "__main__":
    unittest.main()
