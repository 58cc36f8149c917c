"""The analyses of single clips and files: Match Key, Tune Notes, Extract Groove, the reference,
duck hits, Transpose to Key and the stem's own file, on signals made here."""

import os
import sys
import tempfile
import unittest

import numpy as np

import signals as S
from brainproc import Brain

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import listening  # noqa: E402


class Files(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="clips-")
        self.addCleanup(self.folder.cleanup)

    def file(self, name, x, bits=16):
        return S.write(os.path.join(self.folder.name, name), x, bits=bits)


class MatchKey(Files):
    def test_the_clip_is_shifted_the_shortest_way_onto_the_target_key(self):
        cases = [  # clip tonic, minor, target tonic, target mode, semitones, reason
            (9, True, "C", "min", 3, "A min → C min, +3"),
            (9, True, "C", "maj", 0, "A min → C maj, 0"),
            (7, False, "C", "maj", 5, "G maj → C maj, +5"),
            (2, False, "A#", "maj", -4, "D maj → A# maj, -4"),
            (4, True, "D", "min", -2, "E min → D min, -2"),
        ]
        with Brain() as brain:
            for tonic, minor, target, mode, semitones, reason in cases:
                with self.subTest(reason=reason):
                    path = self.file("clip %d %s.wav" % (tonic, minor), S.render_progression(tonic, minor, bars=4))
                    answer = brain.request("match_clip_key", {"path": path, "target_tonic": target, "target_mode": mode})
                    self.assertTrue(answer["ok"], answer)
                    self.assertEqual((answer["semitones"], answer["reason"]), (semitones, reason))

    def test_without_a_target_the_songs_detected_key_serves_and_noise_finds_none(self):
        with Brain() as brain:
            clip = self.file("clip.wav", S.render_progression(9, True, bars=4))
            answer = brain.request("match_clip_key", {"path": clip})
            self.assertFalse(answer["ok"])
            self.assertIn("the song has no key", answer["reason"])
            brain.register("Song", self.file("song.wav", S.click_chord_loop(98, bars=8, tonic=0, minor=True)))
            brain.request("analyze")
            self.assertEqual(brain.request("match_clip_key", {"path": clip})["semitones"], 3)
            noise = brain.request("match_clip_key", {"path": self.file("noise.wav", S.pinkish(4)), "target_tonic": "C"})
            self.assertFalse(noise["ok"])
            self.assertTrue(noise["reason"].startswith("no confident key in this sample"))
            gone = brain.request("match_clip_key", {"path": os.path.join(self.folder.name, "gone.wav")})
            self.assertEqual((gone["ok"], gone["semitones"]), (False, 0))


class TuneNotes(Files):
    def test_notes_off_their_pitch_are_named_with_their_cents_and_times_from_the_clip_start(self):
        cents = [0, 30, -40, 20]
        x, starts = S.notes_with_cents(cents)
        path = self.file("notes.wav", np.concatenate([np.zeros(S.RATE), x]))
        with Brain() as brain:
            answer = brain.request("tune_clip_notes", {"path": path, "source_offset_s": 1.0, "min_cents": 10})
        self.assertTrue(answer["ok"], answer)
        self.assertEqual(answer["notes_found"], 4)
        self.assertEqual(len(answer["notes"]), 3)          # the note in tune is left out
        for note, want, start in zip(answer["notes"], cents[1:], starts[1:]):
            with self.subTest(cents=want):
                self.assertAlmostEqual(note["cents_off"], want, delta=5)
                self.assertAlmostEqual(note["start_s"], start, delta=0.05)
                self.assertAlmostEqual(note["end_s"] - note["start_s"], 0.6, delta=0.08)

    def test_a_clip_in_tune_has_nothing_to_tune_and_the_clip_window_is_kept(self):
        x, _ = S.notes_with_cents([0, 3, -2])
        with Brain() as brain:
            path = self.file("tuned.wav", x)
            answer = brain.request("tune_clip_notes", {"path": path, "min_cents": 10})
            self.assertEqual((answer["ok"], answer["notes_found"], answer["notes"]), (False, 3, []))
            one = brain.request("tune_clip_notes", {"path": path, "source_offset_s": 0.9, "length_s": 0.8, "min_cents": 1})
            self.assertEqual(one["notes_found"], 1)


class Groove(Files):
    def test_the_window_rule_on_beats(self):
        straight = [k / 4 for k in range(32)]
        self.assertEqual(listening.latenesses_of(straight, 4), (0, []))
        swung = [k / 4 + (0.05 if k % 2 else 0) for k in range(32)]
        per_beat, latenesses = listening.latenesses_of(swung, 4)
        self.assertEqual(per_beat, 4)
        self.assertEqual(len(latenesses), 16)
        for step, lateness in enumerate(latenesses):
            self.assertAlmostEqual(lateness, 0.4 if step % 2 else 0.0, places=6)

    def test_straight_and_swung_sixteenths_from_audio(self):
        with Brain() as brain:
            for swing in (0.0, 0.3, 0.5):
                with self.subTest(swing=swing):
                    path = self.file("drums %g.wav" % swing, S.sixteenths(100, bars=4, swing=swing))
                    answer = brain.request("extract_clip_groove", {"path": path, "bpm": 100, "source_offset_s": 0,
                                                                   "beat_offset_s": 0})
                    if swing == 0.0:
                        self.assertFalse(answer["ok"])
                        self.assertIn("already on the grid", answer["reason"])
                        continue
                    self.assertTrue(answer["ok"], answer)
                    self.assertEqual(answer["notes_per_beat"], 4)
                    for step, lateness in enumerate(answer["latenesses"]):
                        self.assertAlmostEqual(lateness, swing if step % 2 else 0.0, delta=0.05)

    def test_the_clip_tempo_is_found_when_the_window_gives_none(self):
        with Brain() as brain:
            path = self.file("drums.wav", S.sixteenths(100, bars=8, swing=0.4))
            answer = brain.request("extract_clip_groove", {"path": path, "source_offset_s": 0, "beat_offset_s": 0})
            given = brain.request("extract_clip_groove", {"path": path, "bpm": 100, "source_offset_s": 0, "beat_offset_s": 0})
        self.assertTrue(answer["ok"], answer)
        self.assertAlmostEqual(answer["latenesses"][1], 0.4, delta=0.05)
        # The answer says which beat it was timed against.
        self.assertEqual(answer["tempo_from"], "clip")
        self.assertAlmostEqual(answer["bpm"], 100.0, delta=0.5)
        self.assertEqual((given["tempo_from"], given["bpm"]), ("given", 100.0))


class Reference(Files):
    def song(self):
        x = S.pinkish(8) * 0.6 + S.click_chord_loop(120, bars=4)[:S.RATE * 8] * 0.5
        return np.stack([x, x], axis=1)

    def test_a_mix_against_itself_and_against_itself_with_a_brighter_top(self):
        mix = self.song()
        with Brain() as brain:
            brain.register("Mix", self.file("mix.wav", mix, bits=32))
            same = brain.request("reference", {"path": self.file("same.wav", mix, bits=32)})
            self.assertTrue(same["ok"], same)
            self.assertEqual([b["band"] for b in same["bands"]],
                             ["sub", "bass", "low_mid", "mid", "high_mid", "presence", "brilliance", "air"])
            self.assertTrue(all(abs(b["delta_db"]) < 0.05 for b in same["bands"]), same["bands"])
            self.assertAlmostEqual(same["lufs_delta_db"], 0.0, delta=0.05)
            self.assertEqual(same["advice"], "matched")
            bright = brain.request("reference", {"path": self.file("bright.wav", S.shelf_up(mix), bits=32)})
        deltas = {b["band"]: b["delta_db"] for b in bright["bands"]}
        for band in ("brilliance", "air"):
            self.assertAlmostEqual(deltas[band], 6.0, delta=0.5)
        for band in ("sub", "bass", "low_mid", "mid", "high_mid"):
            self.assertAlmostEqual(deltas[band], 0.0, delta=0.5)
        self.assertGreater(bright["lufs_i"], same["lufs_i"])
        self.assertAlmostEqual(bright["lufs_delta_db"], bright["lufs_i"] - bright["mix_lufs_i"], delta=0.11)
        self.assertIn("more brilliance", bright["advice"])

    def test_a_reference_that_cannot_be_read_is_refused(self):
        with Brain() as brain:
            broken = os.path.join(self.folder.name, "broken.wav")
            with open(broken, "wb") as f:
                f.write(b"RIFF0000WAVEnot audio")
            answer = brain.request_full("reference", {"path": broken})
            self.assertTrue("error" in answer or answer["result"]["ok"] is False, answer)
            gone = brain.request("reference", {"path": os.path.join(self.folder.name, "gone.wav")})
            self.assertFalse(gone["ok"])


class DuckHits(Files):
    def test_the_key_stems_hits_in_seconds_and_quarter_notes(self):
        kick = S.sixteenths(100, bars=1)                   # a hit every sixteenth at 100 BPM
        snapshot = {"tempo": {"bpm": 100, "tempos": [{"beat": 0, "at_s": 0, "bpm": 100, "curve": 0}]},
                    "tracks": [{"index": 0, "name": "Bass", "kind": "stem",
                                "devices": [{"type": "duck", "trigger": 1, "key_stem_id": "Kick"}]},
                               {"index": 1, "name": "Kick", "kind": "stem"}]}
        with Brain() as brain:
            brain.register("Kick", self.file("kick.wav", kick), start_s=2.0)
            brain.notify("edit_state", snapshot)
            none = brain.request("coedit", {"urls": [], "batch": "b1"})
            self.assertEqual(none["duck_hits"], {})
            answer = brain.request("coedit", {"urls": [], "batch": "b2", "duck_hits_for": ["Bass", "Kick"]})
        self.assertEqual(set(answer["duck_hits"]), {"Bass"})
        hits = answer["duck_hits"]["Bass"]
        self.assertEqual(hits["key"], "Kick")
        self.assertEqual(len(hits["hits_s"]), 16)
        step = 60.0 / 100 / 4
        for k, (t, q) in enumerate(zip(hits["hits_s"], hits["hits_q"])):
            self.assertAlmostEqual(t, 2.0 + k * step, delta=0.02)
            self.assertAlmostEqual(q, t * 100 / 60.0, delta=1e-3)

    def test_quarter_notes_follow_a_tempo_change(self):
        snapshot = {"tempo": {"tempos": [{"beat": 0, "at_s": 0, "bpm": 120}, {"beat": 8, "at_s": 4.0, "bpm": 60}]}}
        self.assertEqual([round(q, 6) for q in listening.quarters_at(snapshot, [1.0, 4.0, 6.0])], [2.0, 8.0, 10.0])


class Transpose(Files):
    def test_the_song_moves_to_the_tonic_through_the_windows_commands(self):
        snapshot = {"key_changes": [{"tonic": 0, "scale": "minor", "start_beat": 0, "at_s": 0}],
                    "tracks": [{"index": 0, "name": "Vox", "kind": "stem", "track_kind": "audio",
                                "clips": [{"index": 0, "start_s": 0, "source": "vox.wav"},
                                          {"index": 1, "start_s": 4, "source": "vox.wav", "pitch_semitones": 2}]},
                               {"index": 1, "name": "Keys", "kind": "stem", "track_kind": "midi",
                                "clips": [{"index": 0, "kind": "midi", "note_count": 2,
                                           "notes": [{"index": 0, "pitch": 60, "start_beat": 0, "length_beats": 1, "velocity": 90},
                                                     {"index": 1, "pitch": 63, "start_beat": 1, "length_beats": 1, "velocity": 80}]}]}]}
        asked = []

        def window(command, args):
            asked.append((command, args))
            return {"ok": True}

        with Brain() as brain:
            brain.notify("edit_state", snapshot)
            answer = brain.request("transpose", {"tonic": "D#"}, window=window)
            self.assertEqual(answer["message"], "transposed C min → D# min, +3 (2 audio clips, 1 MIDI clip)")
            self.assertEqual(asked[0], ("clip.pitch", {"track": "Vox", "clip": 0, "semitones": 3.0, "same_gesture": False}))
            self.assertEqual(asked[1], ("clip.pitch", {"track": "Vox", "clip": 1, "semitones": 5.0, "same_gesture": True}))
            self.assertEqual(asked[2][0], "midi.add_notes")
            self.assertEqual([n["pitch"] for n in asked[2][1]["notes"]], [63, 66])
            self.assertTrue(asked[2][1]["replace"])
            self.assertEqual(asked[3], ("key.set", {"tonic": "D#", "scale": "minor"}))
            again = brain.request("transpose", {"tonic": "C"}, window=window)
            self.assertEqual(again["message"], "the song is already in C min")
            self.assertEqual(len(asked), 4)


class StemFile(Files):
    def test_import_answers_the_projects_own_copy_of_the_stem(self):
        outside = self.file("outside.wav", S.pinkish(1))
        with Brain() as brain:
            answer = brain.register("Vox", outside)
            self.assertEqual(answer["wav"], os.path.join("Imported", "outside.wav"))
            copy = os.path.join(brain.project, answer["wav"])
            with open(outside, "rb") as a, open(copy, "rb") as b:
                self.assertEqual(a.read(), b.read())
            self.assertEqual(brain.register("Vox", outside)["wav"], answer["wav"])     # the same copy again
            other = os.path.join(self.folder.name, "other")
            os.makedirs(other)
            namesake = S.write(os.path.join(other, "outside.wav"), S.pinkish(1, seed=9))
            self.assertEqual(brain.register("Vox 2", namesake)["wav"], os.path.join("Imported", "outside 2.wav"))
            inside = S.write(os.path.join(brain.project, "take.wav"), S.pinkish(1))
            self.assertEqual(brain.register("Take", inside)["wav"], "take.wav")
            self.assertEqual(brain.request("import", {"path": outside})["wav"], "")


if __name__ == "__main__":
    unittest.main()
