"""The song's readout: tempo, key, loudness, true peak and tilt of the registered stems, on
signals made here."""

import os
import sys
import tempfile
import unittest

import numpy as np

import signals as S
from brainproc import Brain

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import dsp  # noqa: E402


def mono(x):
    return np.asarray(x, dtype=np.float32)[:, None]


class Tempo(unittest.TestCase):
    def test_click_and_chord_loops_read_their_tempo_confidently(self):
        for bpm in (70, 98, 126, 174):
            with self.subTest(bpm=bpm):
                found, confidence = dsp.tempo(mono(S.click_chord_loop(bpm, bars=8)), S.RATE)
                self.assertAlmostEqual(found, bpm, delta=0.5)
                self.assertGreaterEqual(confidence, 0.5)

    def test_silence_has_no_tempo(self):
        self.assertEqual(dsp.tempo(np.zeros((S.RATE * 4, 1), np.float32), S.RATE), (None, 0.0))

    def test_noise_is_no_confident_beat(self):
        self.assertLess(dsp.tempo(mono(S.pinkish(8)), S.RATE)[1], 0.5)


class Key(unittest.TestCase):
    def test_progressions_read_their_tonic_and_mode(self):
        for tonic in (0, 2, 4, 7, 9, 10):
            for minor in (False, True):
                with self.subTest(tonic=S.NAMES[tonic], minor=minor):
                    found = dsp.key(mono(S.render_progression(tonic, minor)), S.RATE)
                    self.assertEqual((found["tonic"], found["mode"]), (S.NAMES[tonic], "min" if minor else "maj"))
                    self.assertGreaterEqual(found["confidence"], 0.5)

    def test_noise_has_no_confident_key(self):
        self.assertLess(dsp.key(mono(S.pinkish(8)), S.RATE)["confidence"], 0.5)

    def test_tonic_names_read_as_the_window_writes_them(self):
        for name, pitch in (("C", 0), ("C#", 1), ("Db", 1), ("Bb", 10), ("B", 11), ("f#", 6), ("H", None), ("", None)):
            with self.subTest(name=name):
                self.assertEqual(dsp.tonic_pitch(name), pitch)


class Loudness(unittest.TestCase):
    def test_the_band_tilt_of_pink_noise_is_level_and_of_white_noise_rises(self):
        pink = dsp.tilt_of_levels(dsp.band_levels(mono(S.pinkish(6)), S.RATE))
        white = dsp.tilt_of_levels(dsp.band_levels(mono(np.random.default_rng(1).standard_normal(S.RATE * 6) * 0.1),
                                                   S.RATE))
        self.assertAlmostEqual(pink, 0.0, delta=0.5)
        self.assertAlmostEqual(white, 3.0, delta=0.5)


class Readout(unittest.TestCase):
    """Through the brain: stems registered at their start times are summed and measured."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="readout-")
        self.addCleanup(self.folder.cleanup)

    def file(self, name, x, bits=16):
        return S.write(os.path.join(self.folder.name, name), x, bits=bits)

    def test_no_stems_and_silent_stems_read_silent(self):
        with Brain() as brain:
            self.assertTrue(brain.request("analyze")["readout"]["silent"])
            brain.register("Quiet", self.file("quiet.wav", np.zeros(S.RATE * 3)))
            readout = brain.request("boot_sync")["readout"]
            self.assertTrue(readout["silent"])
            self.assertEqual(readout["tempo_confidence"], 0)
            self.assertIsNone(readout["tempo_bpm"])

    def test_a_stem_registered_again_as_it_was_is_no_change(self):
        loop = self.file("loop.wav", S.click_chord_loop(98, bars=2))
        with Brain() as brain:
            answers = [brain.request("import", {"path": loop, "stem_id": "Loop", "start_s": start})["changed"]
                       for start in (0.0, 0.0, 11.0, 11.0)]
            self.assertEqual(answers, [True, False, True, False])
            os.utime(loop, ns=(1, 1))
            self.assertTrue(brain.request("import", {"path": loop, "stem_id": "Loop", "start_s": 11.0})["changed"])

    def test_the_readout_of_a_98_bpm_loop_in_a_minor(self):
        with Brain() as brain:
            brain.register("Loop", self.file("loop.wav", S.click_chord_loop(98, bars=8, tonic=9, minor=True)))
            readout = brain.request("boot_sync")["readout"]
            self.assertFalse(readout["silent"])
            self.assertAlmostEqual(readout["tempo_bpm"], 98, delta=0.5)
            self.assertGreaterEqual(readout["tempo_confidence"], 0.5)
            self.assertEqual((readout["key"]["tonic"], readout["key"]["mode"]), ("A", "min"))
            self.assertIsInstance(readout["spectral_tilt_db_per_oct"], float)
            self.assertEqual(brain.request("analyze")["readout"], readout)

    def test_loudness_and_true_peak_of_the_summed_stems_match_libebur128_on_the_mix_file(self):
        drums = S.click_chord_loop(126, bars=4) * 0.8
        pad = S.pinkish(6) * 0.5
        start = 1.25
        mix = np.zeros(max(len(drums), int(start * S.RATE) + len(pad)))
        mix[:len(drums)] += drums
        mix[int(start * S.RATE):int(start * S.RATE) + len(pad)] += pad
        # Mono stems play on both sides of the stereo mix.
        mix_file = self.file("mix.wav", np.stack([mix, mix], axis=1), bits=32)
        expected_lufs, expected_peak = dsp.loudness(*dsp.read_audio(mix_file))
        with Brain() as brain:
            brain.register("Drums", self.file("drums.wav", drums, bits=32))
            brain.register("Pad", self.file("pad.wav", pad, bits=32), start_s=start)
            readout = brain.request("analyze")["readout"]
        self.assertAlmostEqual(readout["lufs_i"], expected_lufs, delta=0.1)
        self.assertAlmostEqual(readout["true_peak_dbtp"], expected_peak, delta=0.1)

    def test_the_readout_hears_each_stem_at_its_level_and_pan_and_not_the_muted_ones(self):
        drums = S.click_chord_loop(126, bars=4) * 0.6
        pad = S.pinkish(6) * 0.5
        loud = S.pinkish(6, seed=9) * 0.8
        start = 11.0
        # As the engine plays them: the drums 6 dB down and panned half left (the far side
        # turned down), the pad from 11 s at its level, the loud stem muted.
        left, right = drums * 10 ** (-6 / 20.0), drums * 10 ** (-6 / 20.0) * 0.5
        mix = np.zeros((int(start * S.RATE) + len(pad), 2))
        mix[:len(drums), 0] += left
        mix[:len(drums), 1] += right
        mix[int(start * S.RATE):, :] += pad[:, None]
        expected_lufs, expected_peak = dsp.loudness(*dsp.read_audio(self.file("heard.wav", mix, bits=32)))
        snapshot = {"tracks": [{"name": "Drums", "gain_db": -6.0, "pan": -0.5, "clips": [{"start_s": 0.0}]},
                               {"name": "Pad", "gain_db": 0.0, "clips": [{"start_s": start, "gain_db": 0.0}]},
                               {"name": "Loud", "muted": True, "clips": [{"start_s": 0.0}]}]}
        with Brain() as brain:
            brain.register("Drums", self.file("drums.wav", drums, bits=32))
            brain.register("Pad", self.file("pad.wav", pad, bits=32), start_s=start)
            brain.register("Loud", self.file("loud.wav", loud, bits=32))
            brain.notify("edit_state", snapshot)
            readout = brain.request("analyze")["readout"]
            # Unmuted, the loud stem is heard again (the readout follows the snapshot).
            snapshot["tracks"][2]["muted"] = False
            brain.notify("edit_state", snapshot)
            louder = brain.request("analyze")["readout"]
        self.assertAlmostEqual(readout["lufs_i"], expected_lufs, delta=0.1)
        self.assertAlmostEqual(readout["true_peak_dbtp"], expected_peak, delta=0.1)
        self.assertGreater(louder["lufs_i"], readout["lufs_i"] + 1.0)

    def test_a_render_of_the_mix_sent_with_the_request_is_what_the_readout_and_the_reference_hear(self):
        # The stem is a loop in A minor; the window's render of the mix plays it a fourth up
        # (D minor) and 9 dB louder, as its devices and pitch make it sound.
        loop = S.click_chord_loop(110, bars=8, tonic=9, minor=True) * 0.2
        heard = S.click_chord_loop(110, bars=8, tonic=2, minor=True) * 0.2 * 10 ** (9 / 20.0)
        mix_file = self.file("heard.wav", np.stack([heard, heard], axis=1), bits=32)
        expected_lufs, expected_peak = dsp.loudness(*dsp.read_audio(mix_file))
        reference = self.file("reference.wav", np.stack([heard, heard], axis=1) * 0.5, bits=32)
        with Brain() as brain:
            brain.register("Loop", self.file("loop.wav", loop, bits=32))
            stems = brain.request("analyze")["readout"]
            for method in ("analyze", "boot_sync"):
                with self.subTest(method=method):
                    readout = brain.request(method, {"mix_path": mix_file})["readout"]
                    self.assertAlmostEqual(readout["lufs_i"], expected_lufs, delta=0.1)
                    self.assertAlmostEqual(readout["true_peak_dbtp"], expected_peak, delta=0.1)
                    self.assertEqual((readout["key"]["tonic"], readout["key"]["mode"]), ("D", "min"))
                    self.assertAlmostEqual(readout["tempo_bpm"], 110, delta=0.5)
            match = brain.request("reference", {"path": reference, "mix_path": mix_file})
            plain = brain.request("reference", {"path": reference})
            # A path that is no file is not heard: the stems are.
            missing = brain.request("analyze", {"mix_path": os.path.join(self.folder.name, "gone.wav")})["readout"]
        self.assertEqual((stems["key"]["tonic"], stems["key"]["mode"]), ("A", "min"))
        self.assertAlmostEqual(match["mix_lufs_i"], expected_lufs, delta=0.1)
        self.assertAlmostEqual(match["lufs_delta_db"], -6.0, delta=0.15)
        self.assertLess(plain["mix_lufs_i"], expected_lufs - 8.0)
        self.assertEqual(missing, stems)

    def test_observations_name_a_stem_that_clips_on_its_own(self):
        loud = np.clip(S.click_chord_loop(98, bars=2) * 4.0, -1.0, 1.0)
        with Brain() as brain:
            brain.register("Drums", self.file("drums.wav", loud, bits=32))
            seen = brain.request("observations")["observations"]
        self.assertTrue(any(o["text"].startswith("Drums clips on its own") and o["verb"] == "tame it" for o in seen), seen)

    def test_a_long_analysis_does_not_hold_the_connections_other_requests(self):
        with Brain() as brain:
            path = self.file("long.wav", np.tile(S.click_chord_loop(126, bars=4), 8))
            brain.send({"id": 900, "method": "tune_clip_notes", "params": {"path": path, "min_cents": 10}})
            brain.send({"id": 901, "method": "hello", "params": {}})
            order = []
            while len(order) < 2:
                msg = brain.read()
                if msg.get("id") in (900, 901):
                    order.append(msg["id"])
            self.assertEqual(order, [901, 900])


class MissingPackages(unittest.TestCase):
    def test_a_brain_without_aubio_says_so_in_hello_and_in_each_analysis(self):
        with tempfile.TemporaryDirectory() as blocker:
            with open(os.path.join(blocker, "aubio.py"), "w") as f:
                f.write("raise ImportError('not installed here')\n")
            with Brain(env={"PYTHONPATH": blocker}) as brain:
                notices = brain.request("hello", {"project": brain.project})["notices"]
                self.assertEqual(len(notices), 1)
                self.assertIn("python3-aubio", notices[0])
                answer = brain.request("match_clip_key", {"path": "/nowhere.wav"})
                self.assertEqual((answer["ok"], answer["reason"]), (False, notices[0]))
                self.assertTrue(brain.request("analyze")["readout"]["silent"])


if __name__ == "__main__":
    unittest.main()
