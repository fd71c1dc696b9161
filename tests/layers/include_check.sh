#!/bin/bash
# Every folder of src/ sees the headers of its own and of the folders below it, nothing else: for
# each folder, one of its real compile commands preprocesses an include of every other folder's
# first header; the folders below must be found, every other one must fail as "No such file".
# No include may climb out of its folder by a relative path either.
#   include_check.sh BUILD_DIR SOURCE_DIR all|core
set -u
BUILD=$1
SRC=$(cd "$2" && pwd)/src
SCOPE=$3
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vx-layers-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

CORE="engine log present settings display outputs session"
# The layer table (README's developer section): what each folder may include besides itself.
declare -A SEES=(
    [engine]=""
    [log]="engine"
    [present]="engine log"
    [settings]="engine log present"
    [display]="engine log present settings"
    [outputs]="engine log"
    [session]="$CORE"
    [history]="$CORE"
    [fleet]="$CORE loader"
    [capture]="engine log loader"
    # The loader of the libraries a run may not need stands on nothing.
    [loader]=""
    # Spectra stand on nothing of the meter's.
    [spectrum]=""
    # Uploads stand on the fleet (its library loader, the backlog it shows).
    [uploads]="$CORE fleet loader"
    [cli]="$CORE fleet loader spectrum"
    [headless]="$CORE fleet loader capture cli spectrum uploads"
    [analysis]="$CORE fleet loader capture cli spectrum uploads"
    [settings/dialog]="$CORE"
    # The window; the launcher beside it (launcher_main.cpp) sees headless instead of history.
    [app]="$CORE history fleet loader capture cli analysis spectrum uploads"
)
FOLDERS="$CORE loader history fleet spectrum uploads capture cli headless analysis settings/dialog app"
[ "$SCOPE" = core ] && FOLDERS="$CORE loader history fleet spectrum uploads"

# The compile command of one source file of folder $1, as an array in CMD.
command_of() {
    local line
    line=$(grep -E "\"command\": .* -c $SRC/$1/[a-z_]+\.cpp\"" "$BUILD/compile_commands.json" |
           grep -v 'program_places\|launcher_main' | head -n 1)
    [ -n "$line" ] || return 1
    line=${line#*\"command\": \"}
    line=${line%\",}
    line=${line//\\\"/\"}
    eval "CMD=($line)"
    local kept=() skip=0 arg
    for arg in "${CMD[@]}"; do
        if [ $skip -eq 1 ]; then skip=0; continue; fi
        case $arg in
            -o|-c|-MT|-MF) skip=1 ;;
            -MD) ;;
            *) kept+=("$arg") ;;
        esac
    done
    CMD=("${kept[@]}")
}

# check FOLDER: prints one line per wrong outcome, nothing when the folder is as the table says.
check() {
    local folder=$1 other header probe expected out
    command_of "$folder" || { echo "$folder: no compile command in $BUILD"; return; }
    for other in $CORE loader history fleet spectrum capture cli headless analysis app; do
        [ "$other" = "$folder" ] && continue
        header=$(cd "$SRC" && ls "$other"/*.h | head -n 1)
        probe="$WORK/${folder//\//_}-$other.cpp"
        echo "#include \"$header\"" > "$probe"
        expected=hidden
        case " ${SEES[$folder]} " in *" $other "*) expected=seen ;; esac
        if out=$("${CMD[@]}" -E -o /dev/null "$probe" 2>&1); then
            [ $expected = seen ] || echo "$folder: includes $header, which is above it"
        elif [ $expected = seen ]; then
            echo "$folder: cannot include $header: $(echo "$out" | grep -m1 error)"
        elif ! echo "$out" | grep -q "$header: No such file"; then
            echo "$folder: $header fails for another reason: $(echo "$out" | grep -m1 error)"
        fi
    done
}

failed=0
for folder in $FOLDERS; do check "$folder" > "$WORK/${folder//\//_}.out" & done
wait
for folder in $FOLDERS; do
    if [ -s "$WORK/${folder//\//_}.out" ]; then cat "$WORK/${folder//\//_}.out"; failed=1; fi
done
if grep -rnE '#include "\.\./' "$SRC"; then
    echo "an include above climbs out of its folder by a relative path"
    failed=1
fi
[ $failed -eq 0 ] && echo "include_check: every folder of $FOLDERS sees what the table says"
exit $failed
