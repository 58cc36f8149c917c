"""The tool list of an agent turn: the song's commands by name with typed schemas, the rest
found by words and run by key, times given in bars and beats turned into seconds on the
song's tempo map, and the same bytes whatever the project's state."""

import json
import os
import sys
import unittest

from brainproc import Brain, Service

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import placing, toolset  # noqa: E402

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


if __name__ == "__main__":
    unittest.main()
