#!/usr/bin/env bash
# Starts the program as ./run does (tools/wine-run without --test, in a prefix of its own) from a
# shell whose locale is not Japanese, lets it log its start-up with every line going to the log
# file, closes it, and reads the log file back as code page 932 with Python's decoder, an
# independent reader: the built-in effects' Japanese names must come back whole. Arguments:
# tools/wine-run, the program, the prefix.
set -euo pipefail
wine_run=$1 program=$2 prefix=$3
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset SORVEL_LOCALE DISPLAY
mkdir -p "$prefix"
trap '"$wine_run" --stop --prefix "$prefix"' EXIT
"$wine_run" --start --prefix "$prefix"
roaming=$(compgen -G "$prefix/drive/drive_c/users/*/AppData/Roaming" | grep -v /Public/ | head -n 1 || true)
[ -d "$roaming" ] || { echo "no AppData folder in $prefix"; exit 1; }
# Fresh settings that send the information lines to the file as well (the default is errors only).
data=$roaming/sorvel2
rm -rf "$data"
mkdir -p "$data"
printf '[Logger]\r\nFileLogLevel=2\r\n' > "$data/sorvel2.ini"

# The program's exit code as Windows gives it to a process that waits for it, written once the
# program ended: under heavy load Wine's server kills a process whose Unix side has not ended a
# second after its last thread did, and a clean end then leaves status 137 to the Unix parent.
ended=$prefix/ended
rm -f "$ended"
"$wine_run" --prefix "$prefix" cmd.exe /v:on /c start "" /wait /unix "$program" "&" echo ended '!errorlevel!' >"$ended" &
program_pid=$!
# The main window closes once start-up is over: the start-up listeners' step comes after the last
# effect is registered, and a close asked for earlier waits for the message loop. Asked until the
# program ends, as the first request may come before its window exists.
log_lines() {
    cat "$data"/Log/*.log 2>/dev/null || true
}
until log_lines | grep -q 'register effect \['; do
    kill -0 "$program_pid" 2>/dev/null || { echo "the program ended before it logged an effect"; exit 1; }
    sleep 0.2
done
while kill -0 "$program_pid" 2>/dev/null; do
    "$wine_run" --prefix "$prefix" taskkill.exe /im "$(basename "$program")" >/dev/null 2>&1 || true
    sleep 1
done
wait "$program_pid" || true
status=$(tr -d '\r' <"$ended")
[ "$status" = "ended 0" ] || { echo "the program ended with \"${status:-no status}\""; exit 1; }

python3 - "$data"/Log/*.log <<'PY'
import sys
text = "".join(open(path, "rb").read().decode("cp932") for path in sys.argv[1:])
names = ["ラスター", "図形", "テキスト"]
missing = [name for name in names if f"register effect [{name}]" not in text]
lost = [line for line in text.splitlines() if "register effect [" in line and "?" in line]
if missing or lost:
    print("log file: missing " + ", ".join(missing) + "; lines with lost characters: " + " | ".join(lost[:3]))
    sys.exit(1)
print(f"log file: {len(names)} Japanese effect names read back as code page 932")
PY
