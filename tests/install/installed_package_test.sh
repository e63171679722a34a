#!/usr/bin/env bash
# Builds the Debian package of this build folder with CPack, unpacks it into a fresh root (as
# dpkg puts it on a machine) and runs the harness from its installed path there: its version, a
# render, a check and a batch of the reference instrument (their JSON held to the installed
# schemas), and a render of the bundle that names its class only in Unicode, which needs the
# installed stand-in module. The package's control
# fields, its files, its manual page (rendered without a warning) and its bash completion (on a
# table of command lines) are checked too.
#   installed_package_test.sh BUILD_DIR REFERENCE_BUNDLE UNICODE_BUNDLE EXAMPLES_DIR VERSION
set -euo pipefail

build="$1" reference="$2" unicode="$3" examples="$4" version="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect() { local what="$1"; shift; "$@" > "$work/last.out" 2> "$work/last.err" || fail "$what (exit $?): $(cat "$work/last.err")"; }

(cd "$build" && cpack -B "$work/package" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb="$work/package/quorvella-harness_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; ls "$work/package" >&2; exit 1; }

# The control fields: its libraries found by dpkg-shlibdeps, JACK and the window's font recommended.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libstdc++6 libasound2; do
    [[ "$depends" == *"$library"* ]] || fail "Depends names no $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "jackd2, fonts-dejavu-core" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/quorvella-harness usr/lib/quorvella-harness/quorvella-vst3-shim.so \
            usr/share/man/man1/quorvella-harness.1.gz usr/share/bash-completion/completions/quorvella-harness \
            usr/share/doc/quorvella-harness/README.md usr/share/quorvella-harness/schemas/metrics.schema.json \
            usr/share/quorvella-harness/schemas/check-report.schema.json; do
    [ -f "$root/$file" ] || fail "the package holds no $file"
done
harness="$root/usr/bin/quorvella-harness"

# The version, first thing, from the installed path.
expect "--version" "$harness" --version
[ "$(head -n 1 "$work/last.out")" = "quorvella-harness $version" ] || fail "--version printed: $(cat "$work/last.out")"

# A render, a check and a batch of the reference instrument.
cd "$work"
expect "a render" "$harness" --render "--synth=$reference" "--script=$examples/scripts/chord.json" --seconds=1 --out=chord.wav --metrics=chord.json
[ -s chord.wav ] && [ -s chord.json ] || fail "the render wrote no WAV or metrics"
expect "a check" "$harness" --check "--synth=$reference" --check-only=renders,silence,realtimeSafety --report=check.json
grep -q '"passed": true' check.json || fail "the check report: $(cat check.json)"
printf '{"id": "a440", "script": "%s", "out": "a440.wav", "seconds": 0.5}\n' "$examples/scripts/a440.json" > jobs.jsonl
expect "a batch" "$harness" "--batch=jobs.jsonl" "--synth=$reference" --jobs=1
[ -s a440.wav ] || fail "the batch wrote no a440.wav"

# The installed schemas take what the installed harness wrote.
schemas="$root/usr/share/quorvella-harness/schemas"
expect "the metrics against the installed schema" /usr/bin/python3 "$examples/../tests/contracts/validate_json.py" "$schemas/metrics.schema.json" chord.json
expect "the check report against the installed schema" /usr/bin/python3 "$examples/../tests/contracts/validate_json.py" "$schemas/check-report.schema.json" check.json

# A bundle naming its class only in Unicode loads through the installed stand-in module, and
# without it does not.
expect "a render of the Unicode-named bundle" "$harness" --render "--synth=$unicode" --seconds=0.5 --out=unicode.wav --metrics=
mv "$root/usr/lib/quorvella-harness/quorvella-vst3-shim.so" "$work/shim.so"
"$harness" --render "--synth=$unicode" --seconds=0.5 --out=unicode2.wav --metrics= > /dev/null 2>&1 && fail "the Unicode-named bundle loaded without the installed stand-in module"
mv "$work/shim.so" "$root/usr/lib/quorvella-harness/quorvella-vst3-shim.so"

# The manual page renders without a warning.
warnings="$(man --warnings -E UTF-8 -l "$root/usr/share/man/man1/quorvella-harness.1.gz" 2>&1 > /dev/null)"
[ -z "$warnings" ] || fail "man --warnings: $warnings"

# The bash completion, on a table of command lines: what it offers.
completion="$root/usr/share/bash-completion/completions/quorvella-harness"
while IFS='|' read -r line expected; do
    offered="$(bash -c '
        compopt() { :; }      # display settings, for an interactive shell only
        source "$1"
        COMP_LINE="$2"; COMP_POINT=${#COMP_LINE}; COMP_WORDBREAKS="\"'"'"'><=;|&(:"
        _quorvella_harness
        echo "${COMPREPLY[*]}"' completion "$completion" "$line")"
    [ "$offered" = "$expected" ] || fail "completing [$line]: offered [$offered], expected [$expected]"
done << 'CASES'
quorvella-harness --bit|--bit-depth=
quorvella-harness --vers|--version
quorvella-harness --render --bit-depth=|16 24 32
quorvella-harness --render --precision=6|64
quorvella-harness --check --check-level=1|1 10
quorvella-harness --check --check-only=realtime|realtimeCost realtimeSafety
quorvella-harness --check --check-skip=renders,sil|renders,silence
quorvella-harness --render --out-channels=|all
quorvella-harness --render-live --out-channels=1|10 11 12 13 14 15 16
quorvella-harness --render --script=chord.j|chord.json
CASES

exit $((failures > 0))
