"""Checks a value against a JSON Schema (the keywords the command catalogue's argument
schemas use): the model's tool input is checked before it becomes a command."""

import re

TYPES = {
    "object": lambda v: isinstance(v, dict),
    "array": lambda v: isinstance(v, list),
    "string": lambda v: isinstance(v, str),
    "integer": lambda v: (isinstance(v, int) and not isinstance(v, bool)) or (isinstance(v, float) and v.is_integer()),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "boolean": lambda v: isinstance(v, bool),
    "null": lambda v: v is None,
}


def where(path):
    return path or "the input"


def problems(value, schema, path=""):
    """The list of reasons the value does not match the schema (empty when it does)."""
    if schema is True or not isinstance(schema, dict):
        return []
    if schema is False:
        return ["%s is not allowed" % where(path)]
    found = []
    wanted = schema.get("type")
    if wanted is not None:
        names = wanted if isinstance(wanted, list) else [wanted]
        if not any(TYPES.get(n, lambda v: True)(value) for n in names):
            return ["%s must be %s" % (where(path), " or ".join("an " + n if n[0] in "aeiou" else "a " + n
                                                                 for n in names))]
    if "enum" in schema and isinstance(schema["enum"], list) and value not in schema["enum"]:
        found.append("%s must be one of %s" % (where(path), ", ".join(repr(e) for e in schema["enum"])))
    if "const" in schema and value != schema["const"]:
        found.append("%s must be %r" % (where(path), schema["const"]))
    if TYPES["number"](value):
        for key, test, word in (("minimum", lambda v, m: v >= m, "at least"), ("maximum", lambda v, m: v <= m, "at most"),
                                ("exclusiveMinimum", lambda v, m: v > m, "more than"),
                                ("exclusiveMaximum", lambda v, m: v < m, "less than")):
            bound = schema.get(key)
            if TYPES["number"](bound) and not test(value, bound):
                found.append("%s must be %s %s" % (where(path), word, bound))
    if isinstance(value, str):
        if isinstance(schema.get("minLength"), int) and len(value) < schema["minLength"]:
            found.append("%s must have at least %d characters" % (where(path), schema["minLength"]))
        if isinstance(schema.get("maxLength"), int) and len(value) > schema["maxLength"]:
            found.append("%s must have at most %d characters" % (where(path), schema["maxLength"]))
        if isinstance(schema.get("pattern"), str):
            try:
                if not re.search(schema["pattern"], value):
                    found.append("%s must match %s" % (where(path), schema["pattern"]))
            except re.error:
                pass
    if isinstance(value, list):
        if isinstance(schema.get("minItems"), int) and len(value) < schema["minItems"]:
            found.append("%s must have at least %d entries" % (where(path), schema["minItems"]))
        if isinstance(schema.get("maxItems"), int) and len(value) > schema["maxItems"]:
            found.append("%s must have at most %d entries" % (where(path), schema["maxItems"]))
        items = schema.get("items")
        if isinstance(items, dict):
            for i, item in enumerate(value):
                found += problems(item, items, "%s[%d]" % (path or "", i))
    if isinstance(value, dict):
        props = schema.get("properties") if isinstance(schema.get("properties"), dict) else {}
        for name in schema.get("required", []) if isinstance(schema.get("required"), list) else []:
            if name not in value:
                found.append("%s needs \"%s\"" % (where(path), name))
        extra = schema.get("additionalProperties", True)
        for name, inner in value.items():
            inner_path = (path + "." if path else "") + name
            if name in props:
                found += problems(inner, props[name], inner_path)
            elif extra is False:
                known = ", ".join(sorted(props)) or "none"
                found.append("%s has no argument \"%s\" (its arguments: %s)" % (where(path), name, known))
            elif isinstance(extra, dict):
                found += problems(inner, extra, inner_path)
    for sub in schema.get("allOf", []) if isinstance(schema.get("allOf"), list) else []:
        found += problems(value, sub, path)
    for key in ("anyOf", "oneOf"):
        options = schema.get(key)
        if isinstance(options, list) and options:
            matching = [o for o in options if not problems(value, o, path)]
            if not matching or (key == "oneOf" and len(matching) > 1):
                found.append("%s matches %s of its allowed forms" % (where(path), "none" if not matching else "more than one"))
    return found


def schema_faults(schema, path="schema"):
    """Why a schema is not a usable tool input schema (empty when it is one)."""
    if not isinstance(schema, dict):
        return ["%s is not an object" % path]
    faults = []
    wanted = schema.get("type")
    for name in (wanted if isinstance(wanted, list) else [wanted] if wanted is not None else []):
        if name not in TYPES:
            faults.append("%s has an unknown type %r" % (path, name))
    if "properties" in schema:
        if not isinstance(schema["properties"], dict):
            faults.append("%s.properties is not an object" % path)
        else:
            for name, inner in schema["properties"].items():
                faults += schema_faults(inner, "%s.properties.%s" % (path, name)) if not isinstance(inner, bool) else []
    if "required" in schema and not (isinstance(schema["required"], list)
                                     and all(isinstance(r, str) for r in schema["required"])):
        faults.append("%s.required is not a list of names" % path)
    if "enum" in schema and not isinstance(schema["enum"], list):
        faults.append("%s.enum is not a list" % path)
    if isinstance(schema.get("items"), dict):
        faults += schema_faults(schema["items"], path + ".items")
    for key in ("anyOf", "oneOf", "allOf"):
        if key in schema:
            if not isinstance(schema[key], list):
                faults.append("%s.%s is not a list" % (path, key))
            else:
                for i, sub in enumerate(schema[key]):
                    faults += schema_faults(sub, "%s.%s[%d]" % (path, key, i))
    return faults
