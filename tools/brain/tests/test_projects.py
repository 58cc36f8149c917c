"""Another project on disk: the brain lists its tracks (project_peek), copies one of them into
this project (project_import) and describes a track's chain (project_import_chain), and never
reads or writes outside the folders named."""

import json
import os
import tempfile
import unittest

from brainproc import Brain

VOX_CHAIN = {"entries": [{"type": "eq", "bands": [{"freq": 3000, "gain_db": 2.5}]},
                         {"type": "comp", "threshold_db": -18, "ratio": 3},
                         {"type": "duck", "key_stem_id": "kick", "depth_db": -4}]}

EDIT = """<?xml version="1.0" encoding="UTF-8"?>
<EDIT appVersion="Quorvel">
  <MASTERPLUGINS><PLUGIN type="pelvaronChain" id="5"/></MASTERPLUGINS>
  <TRACK name="kick" id="7" qorTrackKind="audio" qorColourSlot="3">
    <AUDIOCLIP source="Audio/kick.wav" name="kick" start="0.0" length="1.0"/>
    <PLUGIN type="pelvaronChain" id="10"/><PLUGIN type="volume" id="8"/><PLUGIN type="level" id="9"/>
    <PLUGIN type="auxsend" busNumber="2" id="19"/>
  </TRACK>
  <TRACK name="vox" id="11" qorTrackKind="audio" colour="ff336699">
    <AUDIOCLIP source="Audio/vocal take 3.wav" name="vox" start="0.0" length="1.0"/>
    <PLUGIN type="pelvaronChain" id="12" pelChain="%s"/>
    <PLUGIN type="vst" name="Shimmer" id="14"/><PLUGIN type="volume" id="15"/>
  </TRACK>
  <TRACK name="keys" id="16" qorTrackKind="midi"><MIDICLIP name="keys"/></TRACK>
  <TRACK name="outside" id="17" qorTrackKind="audio">
    <AUDIOCLIP source="../secret.wav" name="outside" start="0.0" length="1.0"/>
  </TRACK>
  <TRACK name="linked" id="20" qorTrackKind="audio">
    <AUDIOCLIP source="Audio/linked.wav" name="linked" start="0.0" length="1.0"/>
  </TRACK>
  <TRACK name="return:plate" id="18" qorTrackKind="audio"><PLUGIN type="auxreturn" busNumber="2" id="21"/></TRACK>
</EDIT>
""" % json.dumps(VOX_CHAIN).replace('"', "&quot;")


def make_project(root, name="Other Song"):
    """A saved project folder: its edit, two audio files inside it, one beside it and a link to that."""
    folder = os.path.join(root, name)
    os.makedirs(os.path.join(folder, "Audio"))
    with open(os.path.join(folder, "session.tracktionedit"), "w", encoding="utf-8") as f:
        f.write(EDIT)
    for name, size in (("kick", 1000), ("vocal take 3", 2000)):
        with open(os.path.join(folder, "Audio", name + ".wav"), "wb") as f:
            f.write(b"RIFF" + bytes([len(name)]) * size)
    with open(os.path.join(root, "secret.wav"), "wb") as f:
        f.write(b"RIFF secret")
    os.symlink(os.path.join(root, "secret.wav"), os.path.join(folder, "Audio", "linked.wav"))
    return folder


class ProjectPeekAndImport(unittest.TestCase):
    def setUp(self):
        self.disk = tempfile.TemporaryDirectory(prefix="projects-test-")
        self.other = make_project(self.disk.name)

    def tearDown(self):
        self.disk.cleanup()

    def seed_other_routing(self, brain):
        """The other project's routing as the brain keeps it: kick plays into a red bus."""
        brain.request("hello", {"project": self.other})
        brain.notify("edit_state", {"tracks": [
            {"index": 0, "name": "kick", "kind": "stem", "output": "bus:drums", "output_kind": "bus",
             "sends": {"verb": -12.0}},
            {"index": 1, "name": "vox", "kind": "stem", "output": "master"},
            {"index": 2, "name": "bus:drums", "kind": "bus", "colour": "#C04040", "output": "master"}],
            "returns": [{"name": "return:verb", "kind": "return", "gain_db": 0, "device_count": 0, "devices": []}]})
        brain.request("boot_sync", {})
        brain.request("hello", {"project": brain.project})

    def here(self, brain, *names):
        """This project as the window shows it: the tracks named."""
        brain.notify("edit_state", {"tracks": [{"index": i, "name": n, "kind": "stem"} for i, n in enumerate(names)]})

    def test_peek_lists_the_audio_tracks_with_files_buses_colours_and_devices(self):
        with Brain() as brain:
            self.seed_other_routing(brain)
            peek = brain.request("project_peek", {"dir": self.other})
        self.assertTrue(peek["ok"], peek)
        self.assertEqual(peek["name"], "Other Song")
        self.assertEqual(peek["dir"], os.path.realpath(self.other))
        tracks = {t["stem_id"]: t for t in peek["tracks"]}
        # the MIDI track has no file to drag; those whose file lies outside the folder are not offered
        self.assertEqual([t["stem_id"] for t in peek["tracks"]], ["kick", "vox"])
        self.assertEqual(tracks["kick"]["wav"], os.path.join("Audio", "kick.wav"))
        self.assertEqual(tracks["vox"]["wav"], os.path.join("Audio", "vocal take 3.wav"))
        self.assertEqual((tracks["kick"]["ordinal"], tracks["kick"]["colour"], tracks["kick"]["bus"]), (3, "", "drums"))
        self.assertEqual(tracks["kick"]["devices"], [])
        self.assertEqual(peek["bus_colours"], {"drums": "ffc04040"})
        self.assertEqual((tracks["vox"]["ordinal"], tracks["vox"]["colour"], tracks["vox"]["bus"]), (-1, "ff336699", ""))
        self.assertEqual(tracks["vox"]["devices"], ["eq", "comp", "duck", "Shimmer"])

    def test_import_copies_the_file_named_after_its_stem_with_its_chain(self):
        with Brain() as brain:
            self.seed_other_routing(brain)
            self.here(brain, "kick", "bass")
            kick = brain.request("project_import", {"dir": self.other, "track": "kick"})
            vox = brain.request("project_import", {"dir": self.other, "track": "vox"})
            # the window asks for the chains before it sets them: the imported one is there, once
            fetched = brain.request("get_chains", {})
            again = brain.request("get_chains", {})
            here = brain.project
            copies = {a["stem_id"]: os.path.join(here, a["wav"]) for a in (kick, vox)}
            contents = {}
            for stem, path in copies.items():
                self.assertTrue(os.path.realpath(path).startswith(os.path.realpath(here) + os.sep))
                with open(path, "rb") as f:
                    contents[stem] = f.read()
        for answer in (kick, vox):
            self.assertTrue(answer["ok"], answer)
            self.assertFalse(os.path.isabs(answer["wav"]))
            self.assertEqual(answer["source_project"], "Other Song")
        # this project has a kick already: the new one is the next free name, and so is its file
        self.assertEqual((kick["stem_id"], kick["wav"]), ("kick 2", os.path.join("Imported", "kick 2.wav")))
        self.assertEqual((vox["stem_id"], vox["wav"]), ("vox", os.path.join("Imported", "vox.wav")))
        with open(os.path.join(self.other, "Audio", "kick.wav"), "rb") as f:
            self.assertEqual(contents["kick 2"], f.read())
        # its sends, the one the brain planned and the one in the edit, stay with the other project
        self.assertEqual((kick["sends_dropped"], kick["devices_dropped"]), (["plate", "verb"], []))
        self.assertNotIn("chains", kick)
        # the chain travels, the hosted plug-in cannot; the duck is keyed by "kick", a track here too
        self.assertEqual(vox["chains"], {"vox": VOX_CHAIN})
        self.assertEqual(vox["devices_dropped"], ["Shimmer"])
        self.assertEqual(fetched, {"vox": VOX_CHAIN})
        self.assertEqual(again, {})

    def test_paths_outside_the_folders_named_are_refused(self):
        cases = [
            ("project_peek", {"dir": os.path.join(self.other, "..")}, "holds no project"),
            ("project_peek", {"dir": "relative/folder"}, "holds no project"),
            ("project_peek", {"dir": os.path.join(self.other, "Audio")}, "holds no project"),
            ("project_import", {"dir": self.other, "track": "outside"}, "has no track outside"),
            ("project_import", {"dir": self.other, "track": "linked"}, "has no track linked"),
            ("project_import", {"dir": self.other, "track": "keys"}, "has no track keys"),
            ("project_import", {"dir": self.other, "track": "../../secret"}, "has no track"),
            ("project_import_chain", {"dir": self.other, "track": "outside", "onto": "bass"}, "has no track"),
            ("project_import_chain", {"dir": self.other, "track": "vox", "onto": "../bass"}, "no track ../bass"),
        ]
        with Brain() as brain:
            self.here(brain, "bass")
            for method, params, error in cases:
                with self.subTest(method=method, params=params):
                    answer = brain.request(method, params)
                    self.assertFalse(answer["ok"], answer)
                    self.assertIn(error, answer["error"])
            made = sorted(os.listdir(brain.project))
        self.assertEqual(made, [])

    def test_an_imported_folder_that_leads_out_of_the_project_is_not_written_through(self):
        with Brain() as brain:
            elsewhere = os.path.join(self.disk.name, "elsewhere")
            os.makedirs(elsewhere)
            os.symlink(elsewhere, os.path.join(brain.project, "Imported"))
            answer = brain.request("project_import", {"dir": self.other, "track": "kick"})
        self.assertFalse(answer["ok"], answer)
        self.assertIn("could not copy kick.wav", answer["error"])
        self.assertEqual(os.listdir(elsewhere), [])

    def test_an_unreadable_edit_is_named(self):
        with open(os.path.join(self.other, "session.tracktionedit"), "w", encoding="utf-8") as f:
            f.write("<EDIT><TRACK")
        with Brain() as brain:
            answer = brain.request("project_peek", {"dir": self.other})
        self.assertEqual(answer, {"ok": False, "error": "could not read that project"})

    def test_import_chain_carries_the_chain_and_names_what_stays_behind(self):
        with Brain() as brain:
            self.here(brain, "bass")
            full = brain.request("project_import_chain", {"dir": self.other, "track": "vox", "onto": "bass"})
            fetched = brain.request("get_chains", {})
            empty = brain.request("project_import_chain", {"dir": self.other, "track": "kick", "onto": "bass"})
        self.assertTrue(full["ok"], full)
        self.assertEqual((full["source_track"], full["source_project"], full["stem_id"]), ("vox", "Other Song", "bass"))
        # no track "kick" here: the duck it keys from stays behind, named, with the hosted plug-in
        self.assertEqual(full["chains"], {"bass": {"entries": VOX_CHAIN["entries"][:2]}})
        self.assertEqual(full["devices_dropped"], ["Shimmer", "duck (keyed by kick)"])
        self.assertEqual(fetched, full["chains"])
        self.assertFalse(empty["ok"])
        self.assertIn("has no devices of its own", empty["error"])

if __name__ == "__main__":
    unittest.main()
