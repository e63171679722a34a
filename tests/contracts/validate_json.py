#!/usr/bin/python3
"""Validates JSON documents the harness wrote against one of the schemas in schemas/.

    validate_json.py [--lines] SCHEMA FILE...

Each FILE holds one JSON document, or with --lines one per non-empty line (JSON Lines). The schema
is checked first, then every document; each error is printed on standard error as
"FILE[:LINE]: at PATH: MESSAGE". Exits 0 when every document is valid, 1 when one is not, 2 when
the schema or a file cannot be used. A schema's relative "$ref" to another file is read from the
schema's own folder.
"""

import json
import pathlib
import sys

import jsonschema


def documents(path, as_lines):
    text = path.read_text(encoding="utf-8")

    if not as_lines:
        yield str(path), json.loads(text)
        return

    for number, line in enumerate(text.splitlines(), start=1):
        if line.strip():
            yield f"{path}:{number}", json.loads(line)


def json_path(error):
    return "$" + "".join(f"[{part}]" if isinstance(part, int) else f".{part}" for part in error.absolute_path)


def main(arguments):
    as_lines = "--lines" in arguments
    arguments = [a for a in arguments if a != "--lines"]

    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return 2

    schema_path = pathlib.Path(arguments[0]).resolve()

    try:
        schema = json.loads(schema_path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
    except (OSError, ValueError, jsonschema.SchemaError) as problem:
        print(f"{schema_path}: not a usable schema: {problem}", file=sys.stderr)
        return 2

    resolver = jsonschema.RefResolver(base_uri=schema_path.as_uri(), referrer=schema)
    validator = jsonschema.Draft202012Validator(schema, resolver=resolver)
    invalid = False

    for name in arguments[1:]:
        try:
            for where, document in documents(pathlib.Path(name), as_lines):
                for error in sorted(validator.iter_errors(document), key=lambda e: list(map(str, e.absolute_path))):
                    print(f"{where}: at {json_path(error)}: {error.message}", file=sys.stderr)
                    invalid = True
        except (OSError, ValueError) as problem:
            print(f"{name}: not readable as JSON: {problem}", file=sys.stderr)
            return 2

    return 1 if invalid else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
