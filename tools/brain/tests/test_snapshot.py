"""The project as the model reads it: the condensed snapshot keeps every track under its
cap, read_track gives one track or one clip in full, and a view.snapshot picture reaches
the model as an image."""

import base64
import json
import os
import struct
import sys
import tempfile
import unittest
import zlib

from brainproc import Brain, Service
from test_requests import CATALOGUE

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import condense, pictures  # noqa: E402


def project(tracks, notes, params=10, clips=1):
    """A snapshot of `tracks` MIDI tracks, each with `clips` 4-bar clips of `notes` notes and
    a synth with `params` parameters."""
    rows = []
    for t in range(tracks):
        rows.append({
            "index": t, "name": "Track %02d" % (t + 1), "kind": "stem", "track_kind": "midi", "output": "Master",
            "muted": False, "solo": False, "pan": 0.0, "automation_mode": "read",
            "plugins": [{"index": 0, "name": "Four Osc", "kind": "synth", "enabled": True,
                         "params": [{"name": "param %d" % p, "value": 0.5, "min": 0, "max": 1} for p in range(params)]}],
            "clips": [{"index": c, "name": "Pattern %d" % c, "kind": "midi", "start_s": 8.0 * c, "length_s": 8.0,
                       "offset_s": 0.0, "note_count": notes,
                       "notes": [{"index": n, "pitch": 36 + (n * 7 + t) % 48, "start_beat": n * 0.25,
                                  "length_beats": 0.25, "velocity": 100} for n in range(notes)]}
                      for c in range(clips)]})
    return dict(CATALOGUE, tracks=rows, tempo_bpm=120, markers=[], selection={"tracks": []})


class Condenser(unittest.TestCase):
    def test_a_table_of_project_sizes_keeps_every_track_under_the_cap(self):
        cap = 60000
        for tracks, notes, clips in ((1, 0, 1), (10, 16, 1), (12, 64, 1), (12, 64, 8), (60, 400, 2), (200, 128, 4)):
            with self.subTest(tracks=tracks, notes=notes, clips=clips):
                snapshot = project(tracks, notes, clips=clips)
                text = condense.condensed_snapshot(snapshot, cap)
                self.assertLessEqual(len(text), cap)
                seen = json.loads(text)
                self.assertNotIn("commands", seen)
                self.assertEqual([t["name"] for t in seen["tracks"]], ["Track %02d" % (i + 1) for i in range(tracks)])
                for track in seen["tracks"]:
                    self.assertEqual(len(track["clips"]), clips)
                    self.assertIn("output", track)
                # The notes go as rows, so a project fits whole further than its raw size says.
                whole = len(condense.compact(condense.readable({k: v for k, v in snapshot.items()
                                                                if k != "commands"}))) <= cap
                if whole:
                    self.assertEqual(condense.note_dicts(seen["tracks"][0]["clips"][0]),
                                     snapshot["tracks"][0]["clips"][0]["notes"])
                else:
                    self.assertIn("read_track", seen["note"])

    def test_condensed_notes_keep_their_count_range_and_a_digest_that_follows_them(self):
        a, b = project(1, 64)["tracks"][0]["clips"][0]["notes"], project(1, 64)["tracks"][0]["clips"][0]["notes"]
        b[5]["pitch"] += 1
        da, db = condense.note_digest(a), condense.note_digest(b)
        self.assertEqual(da["notes"], 64)
        self.assertEqual(da["pitch_range"], [min(n["pitch"] for n in a), max(n["pitch"] for n in a)])
        self.assertNotEqual(da["digest"], db["digest"])

    def test_read_track_gives_a_track_or_a_clip_in_full_and_names_the_tracks_when_it_misses(self):
        snapshot = project(3, 64)
        text, ok = condense.read_track(snapshot, {"track": "Track 02", "clip": 0})
        self.assertTrue(ok)
        self.assertEqual(condense.note_dicts(json.loads(text)), snapshot["tracks"][1]["clips"][0]["notes"])
        text, ok = condense.read_track(snapshot, {"track": "track 03"})
        self.assertTrue(ok)
        self.assertEqual(len(json.loads(text)["plugins"][0]["params"]), 10)
        text, ok = condense.read_track(snapshot, {"track": "Bass"})
        self.assertFalse(ok)
        self.assertIn("Track 01, Track 02, Track 03", text)
        self.assertFalse(condense.read_track(snapshot, {"track": "Track 01", "clip": 4})[1])


class ThroughTheBrain(unittest.TestCase):
    def test_a_12_track_project_names_every_track_and_the_models_read_of_a_clip_returns_its_notes(self):
        snapshot = project(12, 64, clips=8)
        with Service([{"text": "Reading.", "tools": [{"name": "read_track", "input": {"track": "Track 07", "clip": 3}}]},
                      {"text": "Track 07 has 64 notes there."}]) as service, \
                Brain(service=service, settings={"snapshot_chars": 20000}) as brain:
            end, _, asked = brain.chat("what is on track 7?", snapshot)
            self.assertEqual(end["event"], "chat_done", end)
            self.assertEqual(asked, [], "reading a track runs no command")
            first, second = service.messages()
            self.assertEqual((first["refused"], second["refused"]), ("", ""))
            sent = json.dumps(first["body"]["messages"][-1]["content"][0]["text"])
            for t in range(12):
                self.assertIn("Track %02d" % (t + 1), sent)
            self.assertIn("read_track", [t["name"] for t in first["body"]["tools"]])
            result = second["body"]["messages"][-1]["content"][0]
            self.assertNotIn("is_error", result)
            self.assertEqual(condense.note_dicts(json.loads(result["content"])), snapshot["tracks"][6]["clips"][3]["notes"])


def png(width, height):
    rows = b"".join(b"\x00" + bytes((x * 7 + y * 3) % 256 for x in range(width * 3)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))


class Pictures(unittest.TestCase):
    def test_a_view_snapshot_result_reaches_the_model_as_an_image_block(self):
        with Service([{"text": "Looking.", "tools": [{"name": "view__snapshot", "input": {}}]},
                      {"text": "The mixer is level."}]) as service, Brain(service=service) as brain:
            shot = os.path.join(brain.home.name, "shot.png")
            with open(shot, "wb") as f:
                f.write(png(8, 4))
            catalogue = dict(CATALOGUE, commands=CATALOGUE["commands"] + [
                {"key": "view.snapshot", "name": "Snapshot of the Window", "args": "{ area?: string }"}])
            end, _, asked = brain.chat("look at the mixer", catalogue,
                                       answer=lambda r: {"ok": True, "file": shot, "w": 8, "h": 4, "area": "window"})
            self.assertEqual(end["event"], "chat_done", end)
            self.assertEqual([a["command"] for a in asked], ["view.snapshot"])
            second = service.messages()[1]
            self.assertEqual(second["refused"], "")
            content = second["body"]["messages"][-1]["content"][0]["content"]
            self.assertEqual(content[0]["type"], "text")
            self.assertEqual(content[1]["type"], "image")
            self.assertEqual(content[1]["source"]["media_type"], "image/png")
            self.assertEqual(base64.b64decode(content[1]["source"]["data"]), png(8, 4))

    def test_an_attached_picture_too_large_to_send_is_named_to_the_user_and_the_model(self):
        with Service([{"text": "I see one picture."}]) as service, Brain(service=service) as brain:
            small, big = os.path.join(brain.home.name, "small.webp"), os.path.join(brain.home.name, "big.jpg")
            with open(small, "wb") as f:
                f.write(png(4, 4))                       # a PNG whatever its name says
            with open(big, "wb") as f:
                f.write(b"\xff\xd8\xff\xe0" + b"\0" * (4 * 1024 * 1024))
            end, events, _ = brain.chat("what do you see?", CATALOGUE, images=[small, big])
            self.assertEqual(end["event"], "chat_done", end)
            said = [e["text"] for e in events if e.get("type") == "chat_notice"]
            self.assertEqual(len(said), 1, said)
            self.assertIn("big.jpg is too large to send", said[0])
            sent = service.messages()[0]
            self.assertEqual(sent["refused"], "")
            content = sent["body"]["messages"][-1]["content"]
            images = [b for b in content if b["type"] == "image"]
            self.assertEqual([i["source"]["media_type"] for i in images], ["image/png"])
            self.assertTrue(any("big.jpg is too large" in b.get("text", "") for b in content if b["type"] == "text"))

    def test_the_media_type_comes_from_the_bytes_and_a_picture_past_the_limit_is_scaled_or_named(self):
        with tempfile.TemporaryDirectory() as where:
            named_jpeg = os.path.join(where, "shot.jpg")
            with open(named_jpeg, "wb") as f:
                f.write(png(4, 4))
            block, note = pictures.picture_block(named_jpeg)
            self.assertEqual(block["source"]["media_type"], "image/png")
            self.assertIsNone(note)
            big = os.path.join(where, "big.png")
            with open(big, "wb") as f:
                f.write(png(1400, 1100))                # 4.6 MB raw, past 5 MB once encoded
            self.assertGreater(pictures.encoded_size(os.path.getsize(big)), pictures.MOST_ENCODED_BYTES)
            block, note = pictures.picture_block(big)
            self.assertIsNotNone(block)
            self.assertIn("scaled down", note)
            self.assertLessEqual(len(block["source"]["data"]), pictures.MOST_ENCODED_BYTES)
            self.assertEqual(pictures.decode_png(base64.b64decode(block["source"]["data"]))[:2], (700, 550))
            jpeg = os.path.join(where, "big.jpg")
            with open(jpeg, "wb") as f:
                f.write(b"\xff\xd8\xff\xe0" + b"\0" * (4 * 1024 * 1024))
            block, note = pictures.picture_block(jpeg)
            self.assertIsNone(block)
            self.assertIn("too large to send", note)


if __name__ == "__main__":
    unittest.main()
