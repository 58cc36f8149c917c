"""The check of the model's tool input against a command's argument schema."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from brainlib import schemacheck  # noqa: E402

GAIN = {"type": "object", "additionalProperties": False, "required": ["track"], "properties": {
    "track": {"type": "string"},
    "gain_db": {"type": "number", "minimum": -60, "maximum": 6},
    "mode": {"type": "string", "enum": ["pre", "post"]},
    "bars": {"type": "integer", "exclusiveMinimum": 0},
    "notes": {"type": "array", "maxItems": 2, "items": {"type": "object", "required": ["pitch"],
                                                         "properties": {"pitch": {"type": "integer"}}}},
    "target": {"anyOf": [{"type": "string"}, {"type": "integer"}]}}}


class Check(unittest.TestCase):
    def test_a_table_of_inputs_and_what_is_said_of_each(self):
        cases = [
            ({"track": "Bass"}, None),
            ({"track": "Bass", "gain_db": -3.5, "mode": "post", "bars": 2, "notes": [{"pitch": 60}], "target": 3}, None),
            ({"track": "Bass", "bars": 2.0}, None),
            ({}, "needs \"track\""),
            ({"track": 5}, "track must be a string"),
            ({"track": "Bass", "gain_db": 12}, "at most 6"),
            ({"track": "Bass", "gain_db": True}, "must be a number"),
            ({"track": "Bass", "mode": "side"}, "one of 'pre', 'post'"),
            ({"track": "Bass", "bars": 0}, "more than 0"),
            ({"track": "Bass", "bars": 1.5}, "must be an integer"),
            ({"track": "Bass", "notes": [{"pitch": 60}, {"pitch": 62}, {"pitch": 64}]}, "at most 2 entries"),
            ({"track": "Bass", "notes": [{"velocity": 3}]}, "notes[0] needs \"pitch\""),
            ({"track": "Bass", "target": [1]}, "none of its allowed forms"),
            ({"track": "Bass", "volume": 3}, "no argument \"volume\""),
        ]
        for given, said in cases:
            with self.subTest(given=given):
                found = schemacheck.problems(given, GAIN)
                if said is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(said in f for f in found), found)

    def test_a_schema_that_leaves_names_open_takes_them(self):
        self.assertEqual(schemacheck.problems({"anything": [1, 2]}, {"type": "object"}), [])
        self.assertEqual(schemacheck.problems({"a": 1}, {"type": "object", "properties": {}}), [])

    def test_unusable_schemas_are_found(self):
        self.assertEqual(schemacheck.schema_faults(GAIN), [])
        for bad in ({"type": "float"}, {"properties": []}, {"required": "track"}, {"enum": "pre"},
                    {"type": "object", "properties": {"a": {"type": "dict"}}}, {"anyOf": {}}):
            with self.subTest(bad=bad):
                self.assertTrue(schemacheck.schema_faults(bad))


if __name__ == "__main__":
    unittest.main()
