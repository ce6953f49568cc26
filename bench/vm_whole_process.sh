#!/usr/bin/env bash
# Times the programs of bench/programs/ as whole processes: krun (the script runner) on each
# program's .kasm, assembled with kasm, against lua5.4 on the same program's .lua, in the CPU time
# (user + system) of each process. The two run in turn, A B A B, for ROUNDS rounds (default 5); a
# program's figure is the median of the rounds' ratios krun / lua5.4 (paired medians), beside the
# medians of each side. Every run's result (what the program prints) is kept: the two must print
# the same number, else the row says so and the script ends with status 1.
#
# A benchmark, not a test: nothing runs it on its own. Pin it to quiet cores for steady figures:
#     taskset -c 2,3 bench/vm_whole_process.sh
#
# Needs bash, lua5.4 and a build of kasm and krun (the Release tree by default):
#     cmake --build build/release --target kasm krun
# BUILD=<tree> picks another tree, ROUNDS=<n> the number of rounds. CPU times come from bash's
# own `times` in a subshell around each run, so no other program is needed.
#
# The files hold their sizes as @N@ (and @STEPS@, @REPEAT@); the rows below fill them in. The
# counting loop counts to 10^6, not further: one run of a script stops any loop at 10^6 passes
# (the highest loop limit a script may set), so a larger count would measure the limit, not the loop.
# Measured (7 rounds; krun / lua5.4): fib(30) 1.19, object array 1.59, text growth 0.60, member
# 0.94, counting 1.00, array x10 1.00, method 1.32, empty script 1.17, geometric mean 1.06. Later
# callgrind runs put krun's instructions below lua5.4's on every program (fib 649 against 680 M);
# what is left is page faults: a first touch of a page costs about 15 us on a virtual machine, as
# much as 40,000 instructions, and krun touches more pages (the object array's objects, about 700
# bytes each against Lua's 190, cost about 3 ms of its 26-29 ms). Tried and left out: populating
# the heap's first MB (about 1 ms off) and a fixed-address krun (0.5 ms and 23 faults off each
# start): a policy for one benchmark's sake, and a position-independent program is the safer
# default. -O3 and link-time optimisation moved rows by +-3 % both ways.
# The rows of scripts as servers write them (goal: each at most 1.0): the NPC bounce of an array
# of objects (x += dx, y += dy, and dx = 0 - dx when x leaves the field, with gt and lt tests on
# members) in both spellings of A[I].B, and fib behind an event-name guard. Paired, 5 rounds,
# taskset -c 2,3, on a machine shared with other builds (fib(30) unguarded moved 1.05-1.15 and
# the unchanged bounce 1.38-1.52 between runs):
#     row                          before   after
#     fib(30), event-name guard      1.58    1.03-1.17  (as fib(30) unguarded)
#     NPC bounce, elem               1.38    1.52       (its path unchanged)
#     NPC bounce, elem; obj          8.54    1.31-1.64
# The guard no longer costs a look through the code at each call: whether the code names the event
# is decided once per code, and its parameter reads hold for every name but the event's (about 16
# instructions a call remain, the name's length compared at each parameter read; callgrind, fib(22):
# 15.5 M unguarded, 16.4 M guarded). The spelling with the object push takes the element-member
# steps and the whole-update mark as the other does.
# Element memo (the machine remembers the variables the names of A and I found, under the scope
# generation and the tables' stamp, and reads the element from the live list at each access): a
# loop pass finds A and I once instead of at every A[I].B; each read of a member also runs inline
# in the step. Callgrind, whole process, 1000 x 500 (lua5.4: 683 M):
#     row                          before    after
#     NPC bounce, elem              1004 M    905 M   (-10 %)
#     NPC bounce, elem; obj         1013 M    915 M
#     fib(30) / guarded          680 / 724 M   unchanged (lua5.4: 680 M)
# Timed (paired, 5 rounds, taskset -c 2,3, the machine loaded by other builds to 37-39 on 8
# cores): bounce elem 1.77 before, 1.51 after; elem; obj 1.66 before, 1.50 after; fib(30) 1.12 and
# 1.06, guarded 1.06 and 1.05 (its path unchanged: noise); the callgrind counts are the firmer
# figures. Left open, so both bounce rows stay above lua5.4
# (about 1800 instructions an NPC step against Lua's 1370): each of the six element steps a pass
# still pays its own entry, decodes its commands' shape, checks the index and the array in place,
# and finds each member anew in the next object through the class proof (about 40 instructions,
# eight a pass), where Lua keeps mobs[i] in a register and its field slots fixed. Tried and left
# out: remembering the members found in the element (the text compares cost what the hits
# saved), and a stamp on the element lists in place of reading the element again (it saves about
# 8 instructions an access, but would trust every holder of a list pointer to take it before any
# script runs; the read from the live list cannot go stale). fib's call path was not changed.
# Then the element-member steps: the loader marks each A[I].B's shape on its first command
# (read, named, and a read followed by "pushn K; compare; jf" that counts no loop), so a step no
# longer matches its commands; a member's test decides its jump in the step, with no cell pushed
# and popped and no dispatch of the compare and the jf; a step whose next command is another
# element-member step runs it at once (one entry for an NPC's six accesses instead of six); and
# the steps of one entry read the element once for the same names of A and I while no stamp moved
# and I's number stands (in between run only reads and in-place number writes, which can move
# nothing but I's number). Callgrind, whole process, 1000 x 500 (lua5.4: 683 M):
#     row                          before    after
#     NPC bounce, elem               897 M    602 M   (0.88 of lua5.4)
#     NPC bounce, elem; obj          908 M    602 M   (0.88)
#     fib(30) / guarded          680 / 724 M   unchanged (lua5.4 fib: 680 M)
# Timed (paired, 5 rounds, taskset -c 6,7, old and new binary in the same minutes, the machine
# loaded by other builds): bounce elem 1.40 -> 1.05, elem; obj 1.44 -> 1.05, fib(30) 1.15 and 1.19,
# guarded 1.11 and 1.05 (unchanged path: noise), empty script 1.07 and 1.04, geometric mean 1.06
# -> 0.98. Both bounce rows now take fewer instructions than lua5.4; what keeps their timed ratio
# just above 1 is the process itself, as the rows above say (the empty script's 1-2 ms of start
# and the page faults of about 700 bytes an object against Lua's 190). The guarded fib stays at
# 1.06 of lua5.4 in instructions: with the code naming its event, every read of a parameter still
# compares its name with the event's (11 instructions, three reads a call: 44 M of fib(30)'s 2.7 M
# calls). A per-command quick reject by the name's hash would take about 6 of the 11 (not done:
# it changes the machine's header, which every reader of the script machine builds against, late
# in the round); removing the test outright needs the event's name known per command at load,
# and the defined model lets a run's event be any name, not only one of the code's .events.
# Then scripts as a server's compiler writes them: fib whose every read of its bound parameter is
# "name n; num" (the test included), and an NPC update (x += dx, y += dy, dx = -dx behind an or
# of two tests spelled with jtk, the same for y) in both spellings of A[I].B. The loader now marks
# each read of a name that a bind of the same call bound before it on every path (its position
# in the bind), and such a read takes the frame's record of that bind, as the entry's parameter
# reads did; the num spelling of the recursion's test takes the parameter-test step; the event's
# name is compared at a bound read only when the code reads a bound name of that text; the
# element-member steps take a jtk test and whole assignments of a constant, of a negated member
# and of a member and a constant. Callgrind, whole process (lua5.4 in brackets):
#     row                              before     after
#     fib(30)                           828 M     841 M   (680 M)
#     fib(30), bound parameter by name 1434 M     841 M   (680 M)
#     fib(30), event-name guard         876 M     841 M   (680 M)
#     NPC update, elem                  883 M     633 M   (670 M)
#     NPC update, elem; obj             882 M     632 M   (670 M)
#     NPC bounce, elem                  639 M     650 M   (683 M)
#     object-array update               338 M     340 M   (388 M)
#     empty script                      0.93 M    0.93 M  (lua5.4 -e '': 1.00 M)
# The fibs stay at 1.24 of lua5.4: 312 instructions a call against Lua's 253, spread over the call
# step and its guards (about 56 a call), the frame taken from its pool and bound (about 50), the
# frame and cell stacks and the scope generation moved twice (about 36), and the steps and their
# dispatch (about 140); no one part holds the difference.
# Then fib with a local bound in its body ("m = n - 1" as mark; ...; mark; name "m"; bind). A frame
# taken back from its function's pool must not let a read before this call's bind find the last
# call's local, so its reset keeps only the entry's variables; the others were deleted and made
# again at every call. They now wait out of the table, emptied, for their name's next bind, and
# the entry's variables are found by its names when the body's bind took the frame's record.
# Callgrind, whole process, fib(25) (lua5.4: 69 M):
#     reused frame keeping its last call's locals (the fault)   780 M
#     locals deleted and made again                             1258 M
#     locals kept out of the table, entry found by its names    1002 M
# The row stays far above lua5.4 (fib(30): 11.1 G against 755 M): a bind in the body takes the
# command's own way (about 800 instructions), the entry's parameter reads after it lose the
# record to the body's bind and resolve in full, and the local leaves and rejoins the table at
# every call (about 900 instructions of the reset).
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
programs="$here/programs"
build=${BUILD:-"$here/../build/release"}
rounds=${ROUNDS:-5}
kasm="$build/tools/kasm/kasm"
krun="$build/tools/krun/krun"

for tool in "$kasm" "$krun"; do
    if [[ ! -x $tool ]]; then
        echo "vm_whole_process: $tool is missing; build it: cmake --build $build --target kasm krun" >&2
        exit 2
    fi
done
if ! command -v lua5.4 > /dev/null; then
    echo "vm_whole_process: lua5.4 is not installed" >&2
    exit 2
fi
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
    echo "vm_whole_process: ROUNDS must be a whole number above 0" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# krun's user folder: nothing of a run lands in the user's own.
export XDG_DATA_HOME="$work/user"
mkdir -p "$XDG_DATA_HOME"

# label file N SECOND [LUAFILE]: one row each; LUAFILE when the Lua side is another row's program
# (two spellings of one script).
rows=(
    "fib(30)|fib|30|1"
    "fib(30), event-name guard|fibguard|30|1"
    "fib(30), bound parameter read by name|fibbound|30|1|fib"
    "fib(30), a local bound in the body|fiblocal|30|1"
    "object-array update 1000x500|objects|1000|500"
    "NPC bounce 1000x500|bounce|1000|500"
    "NPC bounce 1000x500, elem; obj|bounceobj|1000|500|bounce"
    "NPC update 1000x500|npc|1000|500"
    "NPC update 1000x500, elem; obj|npcobj|1000|500|npc"
    "text growth 10^5 (table.concat)|textgrowth|100000|1"
    "member a.b 10^6|member|1000000|1"
    "counting 10^6|counting|1000000|1"
    "array fill and sum x10|array|10000|10"
    "method obj.move(1) 10^6|method|1000000|1"
    "empty script|empty|0|1"
)

fill() {  # file N SECOND
    sed -e "s/@N@/$2/g" -e "s/@STEPS@/$3/g" -e "s/@REPEAT@/$3/g" "$1"
}

# Runs the command; prints "<cpu seconds> <first line of its output>". bash's `times` in the
# subshell gives the CPU time of the subshell's children, here only the command.
cpuRun() {
    (
        "$@" > "$work/out" 2> "$work/err"
        status=$?
        # In this shell, not a pipe's: a forked shell counts no children of its own.
        times > "$work/times"
        t=$(tail -n 1 "$work/times")
        if [[ $status -ne 0 ]]; then
            echo "vm_whole_process: $* ended with status $status:" >&2
            cat "$work/err" >&2
            exit 1
        fi
        # "0m1.234s 0m0.056s": user and system.
        echo "$t" | awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); n += p[1] * 60 + p[2] } printf "%.3f", n }'
        printf ' %s\n' "$(head -n 1 "$work/out")"
    )
}

median() {  # numbers, one a line
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit } if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%-34s %10s %10s %8s   %s\n' "program" "krun ms" "lua ms" "ratio" "results (krun / lua5.4)"
failed=0
logSum=0
counted=0
for row in "${rows[@]}"; do
    IFS='|' read -r label name size second lua <<< "$row"
    lua=${lua:-$name}
    fill "$programs/$name.kasm" "$size" "$second" > "$work/$name.kasm"
    if ! "$kasm" "$work/$name.kasm" -o "$work/$name.code" 2> "$work/err"; then
        echo "vm_whole_process: $name.kasm does not assemble:" >&2
        cat "$work/err" >&2
        exit 1
    fi
    # The chunk returns its result; the process prints it, as krun's run echoes it.
    if grep -q '^return' "$programs/$lua.lua"; then
        { echo 'print((function(...)'; fill "$programs/$lua.lua" "$size" "$second"; echo 'end)(...))'; } > "$work/$name.lua"
    else
        fill "$programs/$lua.lua" "$size" "$second" > "$work/$name.lua"
    fi
    : > "$work/ours"
    : > "$work/theirs"
    : > "$work/ratios"
    ourResult=
    theirResult=
    for ((r = 0; r < rounds; r++)); do
        read -r a ourResult < <(cpuRun "$krun" "$work/$name.code") || exit 1
        read -r b theirResult < <(cpuRun lua5.4 "$work/$name.lua") || exit 1
        [[ -n $a && -n $b ]] || exit 1
        echo "$a" >> "$work/ours"
        echo "$b" >> "$work/theirs"
        awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.6f\n", a / b; else print "inf" }' >> "$work/ratios"
    done
    ours=$(median < "$work/ours")
    theirs=$(median < "$work/theirs")
    ratio=$(median < "$work/ratios")
    same=$(awk -v a="$ourResult" -v b="$theirResult" 'BEGIN { print (a == b || (a != "" && b != "" && a + 0 == b + 0)) ? "equal" : "DIFFER" }')
    if [[ $same != equal ]]; then failed=1; fi
    printf '%-34s %10.1f %10.1f %8.2f   %s / %s %s\n' "$label" "$(awk -v s="$ours" 'BEGIN { print s * 1000 }')" \
        "$(awk -v s="$theirs" 'BEGIN { print s * 1000 }')" "$ratio" "${ourResult:-(none)}" "${theirResult:-(none)}" "$same"
    if [[ $ratio != inf ]] && awk -v r="$ratio" 'BEGIN { exit !(r > 0) }'; then
        logSum=$(awk -v s="$logSum" -v r="$ratio" 'BEGIN { printf "%.9f", s + log(r) }')
        counted=$((counted + 1))
    fi
done
if ((counted > 0)); then
    printf '%-34s %10s %10s %8.2f\n' "geometric mean of the ratios" "" "" "$(awk -v s="$logSum" -v n="$counted" 'BEGIN { print exp(s / n) }')"
fi
if ((failed)); then
    echo "vm_whole_process: results differ" >&2
    exit 1
fi
