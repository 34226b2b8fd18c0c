#!/usr/bin/env bash
# End-to-end checks of cuepick.exe in Wine's console. A tmux pane is the
# terminal: keys are typed into it with send-keys and the screen is read back
# with capture-pane, as a user would see it.
#
# Usage: wine_console_test.sh CUEPICK_EXE WINE_PREFIX CASE [UNIT_TESTS_EXE
#        [HOLD_FILE_EXE TYPE_KEYS_EXE [MEASURE_CELLS_EXE]]]
#
# Ctrl+C is typed as a key record by type_keys.exe: under Wine, Ctrl+C in
# the terminal ends the process whatever the console mode says, so from tmux
# the key never reaches the program. Not checked here: Ctrl+Break or closing
# the console window while cuepick runs: a tmux pane can send neither to
# Wine's console. The console control handler that restores the console mode
# then is run by the unit tests, in a console here.
set -euo pipefail

exe=$1
export WINEPREFIX=$2
case_name=$3
unit_tests=${4:-}
hold_file=${5:-}
type_keys=${6:-}
measure_cells=${7:-}
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
# Wine takes the arguments in the locale's encoding: non-ASCII names need UTF-8.
export LC_ALL=C.UTF-8

# How long any one step may take; a step normally takes well under a second.
readonly step_seconds=30

# The slot offsets, from the tests' own header beside this folder.
declare -A slot
while IFS='=' read -r letter offset; do
  slot[$letter]=$offset
done < <(sed -n 's/^inline constexpr std::uint32_t kSlot\([A-E]\) = \([0-9]*\);.*/\1=\2/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../slot_offsets.hpp")
((${#slot[@]} == 5)) || {
  echo "wine_console_test.sh: no five slot offsets in tests/slot_offsets.hpp" >&2
  exit 1
}

work=$(mktemp -d)
# The tmux server's socket lives and goes with the case's own folder. Each
# start has a server of its own: a server told to quit is still going away
# for a moment, and a new session asked of it then fails with "server exited
# unexpectedly".
starts=0
socket=$work/tmux-$starts.socket
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$exe" "$work/cuepick.exe"
for helper in "$hold_file" "$type_keys" "$measure_cells"; do
  if [[ -n $helper ]]; then cp "$helper" "$work/"; fi
done
cd "$work"
printf 'set -g remain-on-exit on\n' >tmux.conf

# Wine's background processes, started here with their output detached: they
# outlive the case and must not hold CTest's output open, and every program
# of the case finds them running instead of starting them again.
wineserver -p30 </dev/null >/dev/null 2>&1 || true  # fails when one runs already
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

screen() { tmux -S "$socket" capture-pane -p; }

fail() {
  echo "FAIL ($case_name): $*" >&2
  echo "--- screen:" >&2
  screen >&2 || true
  exit 1
}

# Runs a command line in a fresh terminal, 100x30 unless screen_size says
# otherwise; its exit status goes to ./status.
start() {
  rm -f status
  tmux -S "$socket" kill-server 2>/dev/null || true
  starts=$((starts + 1))
  socket=$work/tmux-$starts.socket
  local size=${screen_size:-100x30}
  tmux -S "$socket" -f tmux.conf new-session -d -x "${size%x*}" -y "${size#*x}" -c "$work" \
    "$1; echo \$? >status"
}

keys() { tmux -S "$socket" send-keys "$@"; }

# Waits until the condition (a command) holds.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + step_seconds))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.1
  done
}

screen_has() { screen | grep -qF -- "$1"; }
wait_for_text() { wait_until "\"$1\"" screen_has "$1"; }
first_line_is() { [[ "$(screen | head -n 1)" == "$1" ]]; }

exit_status() {
  wait_until "the program to end" test -s status
  cat status
}

expect_status() {
  local got
  got=$(exit_status)
  [[ $got == "$1" ]] || fail "exit status $got, expected $1"
}

# A ROM image of 512 KiB of the byte 0x55, which no check writes.
make_rom() {
  head -c "${2:-524288}" /dev/zero | tr '\0' 'U' >"$1"
  cp "$1" "$1.orig"
}

# The bytes that differ from the original, as OFFSET=HEX lines.
changed_bytes() {
  cmp -l "$1.orig" "$1" 2>/dev/null | while read -r position _ new; do
    printf '%d=%02x\n' $((position - 1)) $((8#$new))
  done || true
}

# OFFSET=HEX lines, as changed_bytes prints them, for pairs of a slot's
# letter and a byte: at B 2c C 1f.
at() {
  while (($# >= 2)); do
    printf '%s=%s\n' "${slot[$1]}" "$2"
    shift 2
  done | sort -t= -k1,1n
}

expect_changed() {
  local got
  got=$(changed_bytes "$1")
  [[ $got == "$2" ]] || fail "changed bytes of $1: '${got//$'\n'/ }', expected '${2//$'\n'/ }'"
}

readonly menu="Choose what to alter by typing its letter.

A) Gas station screen, fading in
B) Gas station screen, flashing
C) Title screen
D) File select/setup screen
E) Character naming interface
Z) QUIT PROGRAM
"
readonly quit_text="Programmed by ravelin_mott. Press any key to quit."

screen_starts_with() {
  local expected=$1 lines
  lines=$(printf '%s' "$expected" | grep -c '') || true
  [[ "$(screen | head -n "$lines")" == "${expected%$'\n'}" ]]
}


expect_screen_top() {
  screen_starts_with "$1" || fail "screen does not start with:
$1"
}

# N spaces as a script of type_keys.exe writes them: a row's blank cells.
cells() { printf '\\s%.0s' $(seq "$1"); }

# Runs type_keys.exe with the script (written to a file, so that no shell
# quoting touches it) and the command after it, in a fresh terminal.
type_keys() {
  printf '%s' "$1" >keys.txt
  shift
  local command="wine type_keys.exe @keys.txt"
  for argument in "$@"; do
    command+=" '$argument'"
  done
  start "$command"
}

# The transcript of a run that answered N keys with "Unrecognized input."
# and then quit.
expect_transcript() {
  local expected="$menu"$'\n'
  for _ in $(seq "$1"); do
    expected+="Unrecognized input."$'\n'"$menu"$'\n'
  done
  expected+="$quit_text"
  [[ "$(cat transcript.txt && echo .)" == "$expected." ]] ||
    fail "transcript differs: $(diff <(printf '%s' "$expected") transcript.txt | head -20)"
}

# The console input's mode the Ctrl+C checks start from, and the exit status
# of a program ended by Ctrl+C (STATUS_CONTROL_C_EXIT, 0xC000013A, as Wine
# passes its low byte on).
readonly console_mode=1f7
readonly ctrl_c_status=58

case $case_name in
  menu_and_patch)
    make_rom rom.smc
    start "echo started; wine cuepick.exe rom.smc"
    wait_for_text "Z) QUIT PROGRAM"
    # The first menu is printed below what was on the screen, not on a cleared one.
    expect_screen_top "started
$menu"
    keys c
    wait_for_text "Enter the hex number of the music you want."
    expect_screen_top "
Enter the hex number of the music you want."
    # The entry is echoed and can be edited.
    keys 1x BSpace f
    wait_until "the echoed entry" screen_starts_with $'\nEnter the hex number of the music you want.\n1f'
    keys Enter
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    expect_screen_top "$menu"
    expect_changed rom.smc "$(at C 1f)"
    # Typed ahead in one burst: the letter is the key, the rest the entry.
    keys b2c Enter
    b_is_written() { [[ "$(changed_bytes rom.smc)" == "$(at B 2c C 1f)" ]]; }
    wait_until "0x2C at B" b_is_written
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    expect_changed rom.smc "$(at B 2c C 1f)"
    ;;

  keys_without_character)
    # Standard output goes to a file, so every answer stays countable, and the
    # clearing must leave no trace in it. Keys still come from the console.
    make_rom rom.smc
    start 'wine cmd /c "cuepick.exe rom.smc > transcript.txt"'
    count_of() { grep -cF -- "$1" transcript.txt 2>/dev/null || true; }
    at_least() {
      local count
      count=$(count_of "$1")
      ((${count:-0} >= $2))
    }
    wait_until "the menu" at_least "Z) QUIT PROGRAM" 1
    # F10 and Ctrl+F5 are the keys whose second code would read as D and b.
    pressed=(Up F10 C-F5 M-c M-b Home Delete PageDown F1 Escape x 5 Space Enter)
    for i in "${!pressed[@]}"; do
      keys "${pressed[$i]}"
      wait_until "the answer to ${pressed[$i]}" at_least "Unrecognized input." $((i + 1))
    done
    keys z
    wait_until "the quit text" at_least "$quit_text" 1
    keys q
    expect_status 0
    expected="$menu"$'\n'
    for _ in "${pressed[@]}"; do
      expected+="Unrecognized input."$'\n'"$menu"$'\n'
    done
    expected+="$quit_text"
    # Read with a sentinel: the transcript's last line has no line break.
    [[ "$(cat transcript.txt && echo .)" == "$expected." ]] ||
      fail "transcript differs: $(diff <(printf '%s' "$expected") transcript.txt | head -20)"
    if grep -q $'\x1b' transcript.txt; then fail "control sequences in the transcript"; fi
    expect_changed rom.smc ""
    ;;

  unicode_file_name)
    name="röm ファイル ♫.smc"
    make_rom "$name"
    start "wine cuepick.exe '$name'"
    wait_for_text "Z) QUIT PROGRAM"
    keys e
    wait_for_text "Enter the hex number of the music you want."
    keys 7 Enter
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    expect_changed "$name" "$(at E 70)"
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    ;;

  standard_input_from_file)
    # Two entries on one line; the third patch finds the end of the input.
    make_rom rom.smc
    printf '1A 2B\n' >entries.txt
    start 'echo started; wine cmd /c "cuepick.exe rom.smc < entries.txt"'
    wait_for_text "Z) QUIT PROGRAM"
    keys c
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    expect_changed rom.smc "$(at C 1a)"
    keys a
    a_is_written() { [[ "$(changed_bytes rom.smc)" == "$(at A 2b C 1a)" ]]; }
    wait_until "the second entry at A" a_is_written
    keys d
    wait_for_text "No music number was entered; nothing was written."
    expect_screen_top "No music number was entered; nothing was written.
$menu"
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    expect_changed rom.smc "$(at A 2b C 1a)"

    # From a pipe, whose end is told differently.
    make_rom rom.smc
    start 'echo started; wine cmd /c "echo 3c| cuepick.exe rom.smc"'
    wait_for_text "Z) QUIT PROGRAM"
    keys e
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    expect_changed rom.smc "$(at E 3c)"
    keys e
    wait_for_text "No music number was entered; nothing was written."
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    expect_changed rom.smc "$(at E 3c)"
    ;;

  marked_entries_files)
    # Entries files as Windows editors write them: UTF-16LE with a mark (what
    # Windows PowerShell 5 makes of `echo 1f > entries.txt`) and UTF-8 with a
    # mark (Notepad), and UTF-32LE with a mark, all with CR LF line ends.
    printf '\xff\xfe1\0f\0\r\0\n\0002\0b\0\r\0\n\0' >utf16le.txt
    printf '\xef\xbb\xbf1f\r\n2b\r\n' >utf8.txt
    # UTF-32LE with its mark, as Windows PowerShell's -Encoding UTF32 writes.
    printf '\xff\xfe\0\0001\0\0\0f\0\0\0\r\0\0\0\n\0\0\0002\0\0\0b\0\0\0\r\0\0\0\n\0\0\0' >utf32le.txt
    for entries in utf16le.txt utf8.txt utf32le.txt; do
      make_rom rom.smc
      start "wine cmd /c \"cuepick.exe rom.smc < $entries\""
      wait_for_text "Z) QUIT PROGRAM"
      keys c
      wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
      keys a
      a_is_written() { [[ "$(changed_bytes rom.smc)" == "$(at A 2b C 1f)" ]]; }
      wait_until "the second entry of $entries at A" a_is_written
      keys d
      wait_for_text "No music number was entered; nothing was written."
      keys z
      wait_for_text "$quit_text"
      keys q
      expect_status 0
      expect_changed rom.smc "$(at A 2b C 1f)"
    done
    ;;

  typed_beyond_ascii)
    # Typed characters reach the entry as their UTF-8 bytes whatever the
    # console's code page: é gives 0xD9 (C3 A9), € 0xA2 (E2 82), 日 0xF7
    # (E6 97), as on a UTF-8 terminal elsewhere.
    for page in 437 65001; do
      make_rom rom.smc
      start "wine cmd /c \"chcp $page > nul & cuepick.exe rom.smc\""
      wait_for_text "Z) QUIT PROGRAM"
      expected=""
      for entry in "c é $(at C d9)" "a € $(at A a2)" "b 日 $(at B f7)"; do
        read -r letter typed change <<<"$entry"
        keys "$letter"
        wait_for_text "Enter the hex number of the music you want."
        keys "$typed" Enter
        expected=$(printf '%s\n' $expected "$change" | sort -t= -k1,1n | sed '/^$/d')
        is_written() { [[ "$(changed_bytes rom.smc)" == "$expected" ]]; }
        wait_until "$typed under code page $page" is_written
      done
      keys z
      wait_for_text "$quit_text"
      keys q
      expect_status 0
    done
    ;;

  ctrl_z_at_prompt)
    # Ctrl+Z, then Enter, at the start of the line ends the input. The pane's
    # terminal must pass the key on instead of stopping Wine with it.
    make_rom rom.smc
    start "stty susp undef; wine cuepick.exe rom.smc"
    wait_for_text "Z) QUIT PROGRAM"
    keys c
    wait_for_text "Enter the hex number of the music you want."
    keys C-z Enter
    wait_for_text "No music number was entered; nothing was written."
    expect_screen_top "No music number was entered; nothing was written.
$menu"
    expect_changed rom.smc ""
    # The console goes on after it. Ctrl+Z within a line is data: 2, then
    # 0x1A, give 0x3A.
    keys c
    wait_for_text "Enter the hex number of the music you want."
    keys 2 C-z Enter
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    expect_changed rom.smc "$(at C 3a)"
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    expect_changed rom.smc "$(at C 3a)"
    ;;

  rename_open_rom)
    # Another program renames the ROM image while cuepick holds it open: the
    # next patch goes to the renamed file.
    make_rom rom.smc
    start "wine cuepick.exe rom.smc"
    wait_for_text "Z) QUIT PROGRAM"
    wine cmd /c move rom.smc renamed.smc </dev/null >move.txt 2>&1 ||
      fail "move failed: $(cat move.txt)"
    [[ -f renamed.smc && ! -e rom.smc ]] || fail "the file was not renamed: $(cat move.txt)"
    mv rom.smc.orig renamed.smc.orig
    keys c
    wait_for_text "Enter the hex number of the music you want."
    keys 1f Enter
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    expect_changed renamed.smc "$(at C 1f)"
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    ;;

  shared_for_reading_while_waiting)
    # A reader that shares the file for reading only opens it while cuepick
    # waits; a patch while it holds the file fails and changes nothing; once
    # it has closed the file, patches work again.
    make_rom rom.smc
    start "wine cuepick.exe rom.smc"
    wait_for_text "Z) QUIT PROGRAM"
    wine hold_file.exe rom.smc released </dev/null >held.txt 2>&1 &
    holder=$!
    holding() { grep -q . held.txt; }
    wait_until "the reader to open the file" holding
    [[ "$(tr -d '\r' <held.txt)" == held ]] || fail "the reader could not open the file: $(cat held.txt)"
    keys c
    wait_for_text "Enter the hex number of the music you want."
    keys 1f Enter
    wait_for_text "The music byte could not be written."
    expect_screen_top "The music byte could not be written.
$menu"
    expect_changed rom.smc ""
    touch released
    wait "$holder" || fail "the reader failed"
    keys c
    wait_for_text "Enter the hex number of the music you want."
    keys 2b Enter
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    expect_changed rom.smc "$(at C 2b)"
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    ;;

  end_mark_of_copied_file)
    # copy a.txt+b.txt appends the end mark 0x1A; the input ends there, so the
    # third patch finds no number instead of taking the mark for one.
    make_rom rom.smc
    printf '1f\r\n' >a.txt
    printf '2b\r\n' >b.txt
    start 'wine cmd /c "copy a.txt+b.txt entries.txt > nul & cuepick.exe rom.smc < entries.txt"'
    wait_for_text "Z) QUIT PROGRAM"
    [[ "$(od -An -tx1 entries.txt | tr -d ' \n')" == 31660d0a32620d0a1a ]] ||
      fail "copy wrote $(od -An -tx1 entries.txt)"
    keys c
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    keys a
    a_is_written() { [[ "$(changed_bytes rom.smc)" == "$(at A 2b C 1f)" ]]; }
    wait_until "the second entry at A" a_is_written
    keys d
    wait_for_text "No music number was entered; nothing was written."
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    expect_changed rom.smc "$(at A 2b C 1f)"
    ;;

  open_failure_in_own_window)
    # Started alone in its console, as Explorer starts a dropped file, cuepick
    # waits for a key after the message; started from cmd it ends at once
    # (start_up_failures).
    # Wine's console traces the read it holds for the program, the event that
    # the program waits for a key.
    start "WINEDEBUG=trace+console wine cuepick.exe missing.smc 2>console-trace.txt"
    wait_for_text "The filename you specified wasn't found."
    read_is_held() {
      sed -n '/write_console L"The filename/,$p' console-trace.txt | grep -q 'pending read'
    }
    wait_until "the program to wait for a key" read_is_held
    [[ ! -s status ]] || fail "the program ended without waiting for a key"
    keys x
    expect_status 1
    ;;

  typed_in_one_burst)
    # Key records written at machine speed: the letter, the entry and Enter
    # in one burst patch slot C, then z and a key end the program.
    make_rom rom.smc
    start "wine type_keys.exe 'wait:QUIT\sPROGRAM text:c1f\\nzx' cuepick.exe rom.smc"
    expect_status 0
    expect_changed rom.smc "$(at C 1f)"
    ;;

  ctrl_c_typed_ahead_at_the_menu)
    # Key records written at machine speed, Ctrl+C a moment after x: both
    # are keys, whatever the gap, in every run.
    for run in $(seq 20); do
      make_rom rom.smc
      type_keys "rawmode text:x sleep:$((run % 4)) press:C:\u0003:0x8 text:zq" \
        cmd /c "cuepick.exe rom.smc > transcript.txt"
      expect_status 0
      expect_transcript 2
      expect_changed rom.smc ""
    done
    ;;

  ctrl_c_typed_ahead_at_the_prompt)
    # Ctrl+C typed ahead into the prompt (twenty runs, gaps of 0 to 3 ms
    # after the letter) ends the program as Ctrl+C typed at the prompt does
    # (the last run, after a 2): the console's mode given back, nothing
    # written.
    for run in $(seq 21); do
      make_rom rom.smc
      gap="sleep:$((run % 4))"
      ((run <= 20)) || gap="wait:want. text:2"
      type_keys "mode:$console_mode wait:QUIT\sPROGRAM text:c $gap
        press:C:\u0003:0x8 text:1f\n ended:$console_mode" cuepick.exe rom.smc
      expect_status "$ctrl_c_status"
      expect_changed rom.smc ""
    done
    ;;

  prompt_editing_keys)
    # Backspace erases a whole character beyond U+FFFF, never half of it;
    # Esc clears the line; the cursor keys move within it, and the screen
    # shows the line as it is (75 and nothing after it), also when it fills
    # the row to its last column; the keys after Enter are the menu's.
    make_rom rom.smc
    zeros=$(printf '0%.0s' {1..98})
    type_keys "wait:QUIT\sPROGRAM text:c wait:want. text:1\U0001F600\bf wait:1f$(printf '\\s%.0s' {1..20})
      text:\n text:a wait:want. text:1234\e56
      press:Home text:7 press:Right press:Delete wait:75$(printf '\\s%.0s' {1..20})
      text:\n text:d wait:want. text:1f$zeros\b\bab wait:0ab$(printf '\\s%.0s' {1..20}) text:\n
      text:zq" cuepick.exe rom.smc
    expect_status 0
    expect_changed rom.smc "$(at D 1f A 75 C 1f)"
    ;;

  lone_surrogate_half)
    # A first surrogate half that no second half follows, and a second half
    # alone: each is U+FFFD on the screen before Enter, and the entry shown
    # is the entry used. 1f for C; the U+FFFD after it, a second number on
    # the line, answers the prompt for A (EF BF: 0xAF); B takes 2 and the
    # U+FFFD after it (0x0F).
    make_rom rom.smc
    type_keys "wait:QUIT\sPROGRAM text:c wait:want. text:1f\s press:0xE7:\uD83D
      wait:1f\s\uFFFD text:\n text:a
      text:b wait:want. text:2 press:0xE7:\uDE00 wait:2\uFFFD text:\n text:zq" cuepick.exe rom.smc
    expect_status 0
    expect_changed rom.smc "$(at A af B 0f C 1f)"
    ;;

  prompt_edited_whatever_the_parent_left)
    # The parent leaves the console without line input and echo: the entry
    # is still edited and echoed, and the parent's mode comes back at the end.
    make_rom rom.smc
    type_keys "mode:1f1 wait:QUIT\sPROGRAM text:c wait:want. text:1\b2c wait:2c text:\n text:zq
      ended:1f1" cuepick.exe rom.smc
    expect_status 0
    expect_changed rom.smc "$(at C 2c)"
    ;;

  held_key_repeated)
    # A key held while the program is busy: one record, a repeat count of 3.
    make_rom rom.smc
    type_keys "rawmode press:X:x::3 text:zq" cmd /c "cuepick.exe rom.smc > transcript.txt"
    expect_status 0
    expect_transcript 3
    expect_changed rom.smc ""
    ;;

  composed_with_alt_and_numpad)
    # Alt+numpad 0 9 9 composes c: slot C's prompt opens; composed in the
    # entry, 2 and Alt+numpad 0 9 8 (b) give 0x2B.
    make_rom rom.smc
    type_keys "wait:QUIT\sPROGRAM altnum:099:c wait:want. text:2 altnum:098:b text:\n text:zq" \
      cuepick.exe rom.smc
    expect_status 0
    expect_changed rom.smc "$(at C 2b)"
    ;;

  byte_order_mark_typed)
    # U+FEFF typed before 1f is part of the entry at the first prompt and at
    # a later one alike: console input is never a marked file. Its first
    # bytes, EF BB, give 0xAB.
    make_rom rom.smc
    type_keys "wait:QUIT\sPROGRAM text:c\uFEFF1f\n text:b\uFEFF1f\n text:zq" cuepick.exe rom.smc
    expect_status 0
    expect_changed rom.smc "$(at B ab C ab)"
    ;;

  output_mode_given_back)
    # The parent leaves the console's output without processed output (0,
    # or wrap at the end of line alone, 2). The menu and the prompt still
    # show on rows of their own, Backspace erases on the screen as in the
    # entry, and every way out gives the parent's modes back: quitting, the
    # usage text, a file that cannot be opened, Ctrl+C at the prompt.
    letter_row="letter.$(cells 58)$(cells 100)A)\sGas"
    prompt_row="want.$(cells 57)1$(cells 20)"
    for out in 0 2; do
      for way in "0|319022=10|cuepick.exe rom.smc|wait:$letter_row text:c wait:want. text:12\b
                    wait:$prompt_row text:\n text:zq" \
                 "1||cuepick.exe|wait:exit. text:x" \
                 "1||cuepick.exe missing.smc|" \
                 "$ctrl_c_status||cuepick.exe rom.smc|wait:QUIT\sPROGRAM text:c wait:want.
                    press:C:\u0003:0x8"; do
        IFS='|' read -r status changed words typed <<<"${way//$'\n'/ }"
        make_rom rom.smc
        # shellcheck disable=SC2086 # the command's words
        type_keys "mode:$console_mode outmode:$out $typed ended:$console_mode:$out" $words
        expect_status "$status"
        expect_changed rom.smc "$changed"
      done
    done
    ;;

  ctrl_c_at_redirected_prompt)
    # Standard input is a pipe that brings nothing yet. Ctrl+C typed at the
    # console while the prompt waits on it, or typed ahead with the letter,
    # ends the program as Ctrl+C does, and what the pipe brings afterwards
    # is never written. Other keys typed meanwhile stay for the menus.
    for run in "$ctrl_c_status|wait:want. press:C:\u0003:0x8|2c|" \
               "$ctrl_c_status|press:C:\u0003:0x8|2c|" \
               "0|wait:want. text:azq|2c 3d|318923=3d 319022=2c"; do
      IFS='|' read -r status typed brought changed <<<"$run"
      make_rom rom.smc
      rm -f typed feed
      # Held open for writing here, the pipe never ends, and a write to it
      # never fails.
      mkfifo feed
      exec 3<>feed
      printf '%s' "mode:$console_mode wait:QUIT\sPROGRAM text:c $typed file:typed
        ended:$console_mode" >keys.txt
      start "wine type_keys.exe @keys.txt cuepick.exe rom.smc <feed"
      wait_until "the keys to be typed" test -e typed
      printf '%s\n' "$brought" >&3
      expect_status "$status"
      expect_changed rom.smc "${changed// /$'\n'}"
      exec 3>&-
    done
    ;;

  cell_widths_from_the_console)
    # The line editor's widths are the console's own: Wine's console gives
    # a combining mark a cell of its own and U+4E2D one cell, where a
    # terminal's table says none and two.
    start "wine measure_cells.exe a $'e\u0301' $'\u4e2d' '^A' '<U+200B>' >widths.txt"
    expect_status 0
    [[ "$(tr -d '\r' <widths.txt | paste -sd ' ')" == "1 2 1 2 8" ]] ||
      fail "widths: $(paste -sd ' ' widths.txt)"
    ;;

  entry_drawn_as_the_console_lays_it_out)
    # Three e with U+0301, or 51 U+4E2D, then Home and 1: the screen shows
    # the entry once, on the row below the prompt's, which stays as it was.
    marks='e\u0301e\u0301e\u0301'
    wide=$(printf '\\u4E2D%.0s' {1..51})
    prompt_row="Enter\sthe\shex\snumber\sof\sthe\smusic\syou\swant.$(cells 57)"
    for typed in "$marks" "$wide"; do
      make_rom rom.smc
      type_keys "wait:QUIT\sPROGRAM text:c wait:want. text:$typed wait:$prompt_row$typed$(cells 20)
        press:Home text:1 wait:${prompt_row}1$typed$(cells 20) text:\e1f\n text:zq" \
        cuepick.exe rom.smc
      expect_status 0
      expect_changed rom.smc "319022=1f"
    done
    ;;

  tall_entry_keeps_the_cursors_row)
    # At 20x10, `1` and 249 more characters: 13 rows, more than the console
    # keeps. After Home and 2, the cursor's row shows 21 and what follows,
    # and 0x21 is written.
    make_rom rom.smc
    line=1$(printf 'abcdefghijklmnopqrstuvw%.0s' {1..11} | head -c 249)
    screen_size=20x10 type_keys "wait:QUIT\sPROGRAM text:c wait:want. text:$line
      wait:${line: -20} press:Home text:2 wait:2${line:0:19} text:\n text:zq" cuepick.exe rom.smc
    expect_status 0
    expect_changed rom.smc "319022=21"
    ;;

  console_unit_tests)
    # The unit tests that need a console, which they skip without one.
    start "wine '$unit_tests' --gtest_filter='ConsoleRawMode.*:OutputModeTest.*:WatchedReadTest.*:ConsoleCellMeasure.MeasuresInTheConsole*:ConsoleDrawing.*:WindowsConsolePortTest.*' > unit.txt 2>&1"
    expect_status 0
    grep -qF '[  PASSED  ] 9 tests.' unit.txt || fail "unit tests: $(cat unit.txt)"
    if grep -qF SKIPPED unit.txt; then fail "unit tests skipped: $(cat unit.txt)"; fi
    ;;

  failed_write)
    # A file size limit makes the write that would grow the file past it
    # fail; with SIGXFSZ ignored the failure is reported, not fatal.
    make_rom rom.smc 1000
    start "trap '' XFSZ; prlimit --fsize=200000 wine cuepick.exe rom.smc"
    wait_for_text "Z) QUIT PROGRAM"
    keys a
    wait_for_text "Enter the hex number of the music you want."
    keys 42 Enter
    wait_for_text "The music byte could not be written."
    expect_screen_top "The music byte could not be written.
$menu"
    [[ $(stat -c %s rom.smc) == 1000 ]] || fail "the failed write changed the size"
    expect_changed rom.smc ""
    # Below the limit the program goes on writing.
    keys b
    wait_for_text "Enter the hex number of the music you want."
    keys 43 Enter
    wait_until "the menu on a cleared screen" first_line_is "Choose what to alter by typing its letter."
    grown=$((slot[B] + 1))
    [[ $(stat -c %s rom.smc) == "$grown" ]] || fail "size $(stat -c %s rom.smc), expected $grown"
    [[ "$(tail -c +1001 rom.smc | head -c $((slot[B] - 1000)) | tr -d '\0' | wc -c)" == 0 ]] ||
      fail "the gap is not zeros"
    [[ "$(tail -c 1 rom.smc | od -An -tx1 | tr -d ' ')" == 43 ]] || fail "B is not 0x43"
    keys z
    wait_for_text "$quit_text"
    keys q
    expect_status 0
    ;;

  quit_at_first_menu)
    make_rom rom.smc
    start "echo started; wine cuepick.exe rom.smc"
    wait_for_text "Z) QUIT PROGRAM"
    keys z
    wait_for_text "$quit_text"
    expect_screen_top "started
$menu
$quit_text"
    keys q
    expect_status 0
    expect_changed rom.smc ""
    ;;

  start_up_failures)
    start "wine cuepick.exe"
    wait_for_text "Press any key to exit."
    expect_screen_top "Usage: cuepick rom.smc
Press any key to exit."
    keys x
    expect_status 1
    mkdir folder.smc
    for missing in missing.smc folder.smc; do
      # No key is pressed: the program ends by itself. Wine's console leaves
      # nothing on the screen once the program has ended, so the message is
      # read from a file.
      start "wine cmd /c \"cuepick.exe $missing > message.txt\""
      expect_status 1
      [[ "$(cat message.txt && echo .)" == "The filename you specified wasn't found.." ]] ||
        fail "message for $missing: '$(cat message.txt)'"
    done
    ;;

  device_names_refused)
    # Console and device names are no ROM image: each is refused with the
    # open-failure text, also where Wine opens the console for the name
    # (CON.smc is CON whatever its extension). A program that takes write
    # access to a console handle there hangs Wine's server and every program
    # of the prefix, so each run has a time limit, and a run that reaches it
    # ends the prefix's server rather than leaving the other checks waiting.
    for name in 'CON.smc' 'CONIN$' '\\.\CONIN$' 'C:\CON' 'con' 'CONOUT$' 'NUL' 'COM1'; do
      rm -f message.txt
      printf 'cuepick.exe %s > message.txt\r\n' "$name" >open.bat
      start "timeout $((step_seconds - 10)) wine cmd /c open.bat"
      status=$(exit_status)
      if [[ $status == 124 ]]; then
        wineserver -k || true
        fail "cuepick.exe $name did not end"
      fi
      [[ $status == 1 ]] || fail "exit status $status for $name, expected 1"
      [[ "$(cat message.txt && echo .)" == "The filename you specified wasn't found.." ]] ||
        fail "message for $name: '$(cat message.txt)'"
    done
    ;;

  without_console)
    # No terminal at all: no key can come, so the program must end rather
    # than show the menu again and again.
    make_rom rom.smc
    no_key="cuepick: no key can be read from the terminal."
    status=0
    setsid wine cuepick.exe rom.smc </dev/null >out.txt 2>err.txt || status=$?
    ((status == 1)) || fail "exit status $status, expected 1"
    [[ "$(cat out.txt && echo .)" == "$menu"$'\n'"Unrecognized input."$'\n.' ]] ||
      fail "output: $(cat out.txt)"
    [[ "$(cat err.txt)" == "$no_key" ]] || fail "error output: $(cat err.txt)"
    expect_changed rom.smc ""
    status=0
    setsid wine cuepick.exe </dev/null >out.txt 2>err.txt || status=$?
    ((status == 1)) || fail "exit status $status at the usage text, expected 1"
    [[ "$(cat out.txt && echo .)" == $'Usage: cuepick rom.smc\nPress any key to exit..' ]] ||
      fail "usage output: $(cat out.txt)"
    [[ "$(cat err.txt)" == "$no_key" ]] || fail "error output at the usage text: $(cat err.txt)"
    ;;

  *)
    echo "unknown case: $case_name" >&2
    exit 2
    ;;
esac
echo "ok ($case_name)"
