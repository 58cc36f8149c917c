"""The song's readout tool: the tempo and key the project is set to, what the brain heard of
the mix, and the MIDI notes outside the song's key that the snapshot lists clip by clip."""

import json
import os
import sys
import unittest

from brainproc import Brain, Service

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import songread, toolset, turns  # noqa: E402

CATALOGUE = [{"key": "midi.add_notes", "name": "Add MIDI Notes", "args": "{ track, clip, notes:[...] }",
              "schema": {"type": "object", "properties": {"track": {}, "clip": {}, "notes": {"type": "array"}},
                         "required": ["track", "clip", "notes"]}}]


def song(with_key=True):
    bass = {"index": 0, "kind": "midi", "notes": [{"index": 0, "pitch": 45}, {"index": 1, "pitch": 51}]}
    if with_key:
        bass["out_of_key"] = [{"index": 1, "pitch": 51, "name": "D#3", "start_beat": 1.0, "key": "A minor"}]
    snapshot = {"tempo": {"bpm": 84.00000000001, "numerator": 4, "denominator": 4}, "commands": CATALOGUE,
                "tracks": [{"name": "Bass", "clips": [bass, {"index": 1, "kind": "audio"}]},
                           {"name": "Keys", "clips": [{"index": 0, "kind": "midi", "notes": []}]}]}
    if with_key:
        snapshot["key_changes"] = [{"tonic": "A", "scale": "minor", "start_beat": 0.0, "at_s": 0.0}]
    return snapshot


HEARD = {"silent": False, "tempo_bpm": 83.98765, "tempo_confidence": 0.912345, "tempo_sure": True,
         "key": {"tonic": "A", "mode": "min", "confidence": 0.7345, "sure": True}, "lufs_i": -14.0789,
         "true_peak_dbtp": -0.98765, "spectral_tilt_db_per_oct": -4.2654}


class Readout(unittest.TestCase):
    def test_the_readout_gives_the_set_tempo_and_key_what_was_heard_and_the_notes_outside_the_key(self):
        text, ok = songread.song_readout(song(), HEARD, {})
        self.assertTrue(ok, text)
        answer = json.loads(text)
        self.assertEqual((answer["tempo_bpm"], answer["time_sig"], answer["key"]), (84.0, "4/4", "A minor"))
        heard = answer["heard"]
        self.assertEqual((heard["tempo_bpm"], heard["key"], heard["key_confidence"]), (83.99, "A minor", 0.73))
        self.assertEqual((heard["lufs_i"], heard["true_peak_dbtp"], heard["spectral_tilt_db_per_oct"]), (-14.1, -0.99, -4.3))
        self.assertEqual(answer["out_of_key"], [{"track": "Bass", "clip": 0, "count": 1}])

        # One track's clips, note by note; one clip of it.
        for args in ({"track": "Bass"}, {"track": "bass", "clip": 0}):
            with self.subTest(args=args):
                text, ok = songread.song_readout(song(), HEARD, args)
                self.assertTrue(ok, text)
                rows = json.loads(text)["out_of_key"]
                self.assertEqual(len(rows), 1)
                self.assertEqual(rows[0]["notes"], [{"index": 1, "pitch": 51, "name": "D#3", "start_beat": 1.0, "key": "A minor"}])
        text, _ = songread.song_readout(song(), HEARD, {"track": "Keys"})
        self.assertEqual(json.loads(text)["out_of_key"], [{"track": "Keys", "clip": 0, "count": 0, "notes": []}])

    def test_a_song_without_a_key_or_a_readout_says_so_and_a_wrong_track_is_refused(self):
        text, ok = songread.song_readout(song(with_key=False), None, {})
        self.assertTrue(ok, text)
        answer = json.loads(text)
        self.assertIsNone(answer["key"])
        self.assertIn("key.set", answer["key_note"])
        self.assertNotIn("out_of_key", answer)
        self.assertIn("nothing heard yet", answer["heard"])
        self.assertEqual(json.loads(songread.song_readout(song(), {"silent": True}, {})[0])["heard"], {"silent": True})
        for args, says in (({"track": "Strings"}, "Bass, Keys"), ({"track": "Bass", "clip": 1}, "no MIDI clip 1")):
            with self.subTest(args=args):
                text, ok = songread.song_readout(song(), HEARD, args)
                self.assertFalse(ok)
                self.assertIn(says, text)


class InATurn(unittest.TestCase):
    def test_the_model_reads_the_readout_in_its_turn_without_a_command_reaching_the_window(self):
        tools, keys = turns.command_tools(song())
        again, _ = turns.command_tools(dict(song(), tracks=[]))
        self.assertEqual(json.dumps(tools, sort_keys=True), json.dumps(again, sort_keys=True))
        self.assertIn("song_readout", [t["name"] for t in tools])
        self.assertIs(keys["song_readout"][0], songread.READOUT)
        self.assertNotIn("song_readout", toolset.found_commands(keys, "readout")[0])

        calls = [{"name": "song_readout", "input": {"track": "Bass"}}, {"name": "song_readout", "input": {"clip": "x"}}]
        with Service([{"text": "Reading.", "tools": calls}, {"text": "Done."}]) as svc, Brain(service=svc) as brain:
            end, _, asked = brain.chat("is the bass in key?", song())
            self.assertEqual(end["event"], "chat_done", end)
            self.assertEqual(asked, [])
            results = [b for b in svc.bodies()[1]["messages"][-1]["content"] if b.get("type") == "tool_result"]
        answer = json.loads(results[0]["content"])
        self.assertEqual(answer["key"], "A minor")
        self.assertEqual(answer["out_of_key"][0]["notes"][0]["pitch"], 51)
        self.assertTrue(results[1].get("is_error"))
        self.assertIn("Nothing was read", results[1]["content"])


if __name__ == "__main__":
    unittest.main()
