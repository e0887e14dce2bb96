# Sourced by the smoke tests that watch where the game's windows sit: walks
# through every window by its menus, round after round, and reads each
# window's place from the X server after every switch.
#
#   . tests/smoke/windowplaces.sh
#   places_start_game "$bin"          # to the one-player table; the game in $app
#   places_walk 3                     # three rounds through every window
#
# Needs DISPLAY, $work (scripts/xserver.sh) and a `fail` function. Checks, for
# every window: its first show puts its client area (below the menu bar) at
# its place in twips (15 to the pixel); every later show puts it, frame and
# all, where it was when it was hidden; no title bar is ever above the top of
# the screen. In the second round the player drags the one-player table and
# the first slot window by their title bars (where a window manager draws
# them), and they must come back where they were left; and a table shown
# again while it is up (Information, then 1 Player) stays where it is. After
# every command, the window it shows is in front of the game's other windows,
# as the X server stacks them, and has the keyboard.
#
# PLACES_UNTOLD=1 is for a window manager that never tells a program where
# its window is (weston's, for XWayland): it puts a new window's frame, not
# its client area, where the program asked. There the first shows are not
# checked; every later show is, also after a drag and for the window the
# system places, and every title bar.
#
# PLACES_FRONT_UNSURE="name ..." names windows whose place in front is only
# logged, not failed, where a window manager is known to leave them behind
# now and then (weston's, About over the enabled table, once in three rounds).
#
# PLACES_POINTER_DISPLAY is the X display whose pointer drags the windows,
# where it is not DISPLAY (a compositor's seat in a window of its own).
# PLACES_POINTER_OUTSIDE="x y" is a point of that display outside the
# compositor's window: a compositor that follows its window's pointer by
# relative motion learns where the pointer is only when it enters the window,
# so every drag begins by leaving the window and entering it again.

# name caption width client-height left top menu-bar (pixels; "-" where the
# system places it)
_places_table="
tw KOV's.21! 714 548 123 114 yes
tw2 KOV's.21! 712 566 123 114 yes
slots KOV's.Lucky.Slots! 648 429 173 163 yes
slots2 KOV's.Lucky.Slots! 648 449 - - yes
info Game.Info 582 397 204 185 yes
cv Card.Values 582 417 197 175 yes
about Form1 145 211 434 282 no
"

declare -A _places_id=()      # window name -> X window id of its client
declare -A _places_last=()    # window name -> "frame-x frame-y client-x client-y" as last seen
declare -A _places_shown=()   # window name -> 1 while it is shown
_places_menu=                 # the menu bar's height, read from the table
places_log=$work/places.log   # every reading, for the report
: >"$places_log"

# Prints "x y width height viewable" of a window (its absolute place).
_places_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^  Width/ { w = $NF } /^  Height/ { h = $NF }
        /Map State/ { v = ($NF == "IsViewable") }
        END { print x, y, w, h, v }'
}

# Prints "x y" of the window's frame, where its title bar and border begin.
# A window manager that says how far its frame reaches (_NET_FRAME_EXTENTS)
# is taken at its word, as its frame window may also hold invisible borders
# and shadows; else the frame is the window's ancestor just below the root,
# or the window itself where nothing frames it.
_places_frame() {
    local id=$1 extents x y
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = \([0-9, ]*\)$/\1/p' | tr -d ' ' || true)
    if [ -n "$extents" ]; then
        read -r x y _ _ _ < <(_places_geometry "$id")
        IFS=, read -r left _ top _ <<<"$extents"
        echo "$((x - left)) $((y - top))"
        return 0
    fi
    read -r x y _ _ _ < <(_places_geometry "$(_places_toplevel "$id")")
    echo "$x $y"
}

# Finds the visible window of that name, within the wait; its id goes to
# $_places_found (no subshell: the first call learns the menu bar's height).
_places_find() {
    local name=$1 caption width height left top bar id
    read -r _ caption width height left top bar < <(grep "^$name " <<<"$_places_table")
    local deadline=$((SECONDS + 15))
    while [ $SECONDS -lt $deadline ]; do
        for id in $(xdotool search --onlyvisible --name "$caption" 2>/dev/null); do
            read -r _ _ w h v < <(_places_geometry "$id")
            [ "$v" = 1 ] && [ "$w" = "$width" ] || continue
            if [ "$bar" = no ]; then
                [ "$h" = "$height" ] && { _places_found=$id; return 0; }
                continue
            fi
            if [ -z "$_places_menu" ]; then
                _places_menu=$((h - height))
            fi
            [ "$h" = $((height + _places_menu)) ] && { _places_found=$id; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Waits until the window shows and sits still (the window manager has framed
# and placed it); logs its place and leaves "frame-x frame-y client-x
# client-y" in $_places_reading.
_places_read() {
    local name=$1 what=$2 id fx fy cx cy
    _places_find "$name" || fail "$what: the window $name did not come up"
    id=$_places_found
    _places_id[$name]=$id
    local last= deadline=$((SECONDS + 10))
    _places_reading=
    while [ $SECONDS -lt $deadline ]; do
        read -r fx fy < <(_places_frame "$id")
        read -r cx cy _ _ _ < <(_places_geometry "$id")
        _places_reading="$fx $fy $cx $cy"
        [ "$_places_reading" = "$last" ] && break
        last=$_places_reading
        sleep 0.3
    done
    echo "$what: $name frame $fx,$fy client $cx,$cy" >>"$places_log"
    [ "$fy" -ge 0 ] || fail "$what: the title bar of $name is above the top of the screen (frame at $fx,$fy)"
}

# Prints the game's windows that the X server has up, bottom to top, by
# name: by the window manager's stacking list where it keeps one
# (_NET_CLIENT_LIST_STACKING, metacity's), else by the order of the root's
# children (bare X, weston), each window at the place of its frame.
_places_stacking() {
    local order=() name id top listed
    declare -A at=()
    listed=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ,)
    if [ -n "$listed" ]; then
        for id in $listed; do order+=("$((id))"); done
    else
        # xwininfo lists the root's children top first.
        for id in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
            order=("$((id))" "${order[@]}")
        done
    fi
    for name in "${!_places_id[@]}"; do
        id=${_places_id[$name]}
        read -r _ _ _ _ v < <(_places_geometry "$id")
        [ "$v" = 1 ] || continue
        top=$id
        [ -n "$listed" ] || top=$(_places_toplevel "$id")
        at[$((top))]=$name
    done
    for id in "${order[@]}"; do
        [ -n "${at[$id]:-}" ] && printf '%s ' "${at[$id]}"
    done
    echo
}

# Prints the id of the window's ancestor just below the root (its frame), or
# its own where nothing frames it.
_places_toplevel() {
    local id=$1 tree root parent
    while :; do
        tree=$(xwininfo -id "$id" -tree 2>/dev/null) || break
        root=$(sed -n 's/^  Root window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
        parent=$(sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
        [ -z "$parent" ] || [ "$parent" = "$root" ] && break
        id=$parent
    done
    echo "$id"
}

# Prints "focus active": the window with the keyboard, and the one the window
# manager calls active (none without a manager that says), as decimal ids.
_places_focus() {
    local focus active
    focus=$(xdotool getwindowfocus 2>/dev/null || echo 0)
    active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
    echo "$((focus)) $((${active:-0}))"
}

# Waits until the window is in front of the game's other windows, as the X
# server stacks them, and has the keyboard (and is the active window, where a
# window manager names one); says what it saw when that never comes.
places_front() {
    local name=$1 what=$2 id=${_places_id[$1]} stacking focus active deadline=$((SECONDS + 15))
    while :; do
        stacking=$(_places_stacking)
        read -r focus active < <(_places_focus)
        if [ "$(awk '{ print $NF }' <<<"$stacking")" = "$name" ] && [ "$focus" = "$id" ]; then
            [ "$active" = 0 ] || [ "$active" = "$id" ] && break
        fi
        if [ $SECONDS -ge $deadline ]; then
            local seen="$what: $name ($id) is not in front with the keyboard: stacked (bottom to top) $stacking, keyboard on $focus, active $active"
            case " ${PLACES_FRONT_UNSURE:-} " in
            *" $name "*) echo "$seen (known, not failed)" >>"$places_log"; return 0 ;;
            esac
            fail "$seen"
        fi
        sleep 0.1
    done
    echo "$what: $name in front with the keyboard, stacked $stacking" >>"$places_log"
}

# Checks a window that a command has just shown (or left shown), and
# remembers where it is.
places_check() {
    local name=$1 what=$2 previous
    _places_read "$name" "$what"
    previous=${_places_last[$name]:-}
    if [ -n "${PLACES_UNTOLD:-}" ] && [ -z "$previous" ]; then
        :
    elif [ -z "$previous" ]; then
        local height left top bar cx cy
        read -r _ _ _ height left top bar < <(grep "^$name " <<<"$_places_table")
        read -r _ _ cx cy <<<"$_places_reading"
        [ "$bar" = yes ] && cy=$((cy + _places_menu))
        if [ "$left" != - ] && { [ "$cx" != "$left" ] || [ "$cy" != "$top" ]; }; then
            fail "$what: the first show put the client area of $name at $cx,$cy, not at $left,$top"
        fi
    elif [ "$previous" != "$_places_reading" ]; then
        if [ -n "${_places_shown[$name]:-}" ]; then
            fail "$what: $name moved while it was shown, from (frame, client) $previous to $_places_reading"
        fi
        fail "$what: $name came back at (frame, client) $_places_reading, not where it was hidden: $previous"
    fi
    _places_last[$name]=$_places_reading
    _places_shown[$name]=1
    places_front "$name" "$what"
}

# The window is hidden now (waits until the X server says so).
places_hidden() {
    local name=$1 what=$2 id=${_places_id[$1]}
    for _ in $(seq 50); do
        read -r _ _ _ _ v < <(_places_geometry "$id")
        [ "$v" = 0 ] && { unset "_places_shown[$name]"; return 0; }
        sleep 0.1
    done
    fail "$what: $name stayed up"
}

# Types keys into a window (as scripts/xserver.sh's keys: KEY:N waits until N
# menus are open).
_places_keys() {
    keys "$@" || fail "the keys $* did not reach the game's menus"
}

# Clicks a point of the window's menu bar, counted from its left: a menu,
# which is waited for, or with "command" a command standing on the bar.
_places_menu_click() {
    local id=$1 x=$2 what=${3:-menu}
    focus_window "$id" || fail "the window $id never had the keyboard"
    xdotool mousemove --window "$id" "$x" $((_places_menu / 2)) click 1
    [ "$what" = command ] || menus_open 1 || fail "the click on the menu bar of $id opened no menu"
}

# Puts the pointer at x, y and waits until the game's display has it there.
_places_point_at() {
    local x=$1 y=$2 pointer=${PLACES_POINTER_DISPLAY:-$DISPLAY} here
    for _ in 1 2 3; do
        if [ -n "${PLACES_POINTER_OUTSIDE:-}" ]; then
            # shellcheck disable=SC2086 # "x y"
            DISPLAY=$pointer xdotool mousemove $PLACES_POINTER_OUTSIDE
        fi
        DISPLAY=$pointer xdotool mousemove "$x" "$y"
        for _ in $(seq 20); do
            here=$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9-]*\) y:\([0-9-]*\) .*/\1 \2/p')
            [ "$here" = "$x $y" ] && return 0
            sleep 0.1
        done
    done
    return 1
}

# Drags the window by its title bar (the frame's strip above the client)
# toward dx, dy, and remembers where its frame comes to rest. A window manager
# takes hold of the frame only once it has handled the press, which a busy one
# does late: the button stays down, the pointer going to and fro by a step,
# until the frame follows; only then does the drag go on. The hold may begin a
# step along, so the frame need not end exactly dx, dy away; it must have
# moved, and it must come back to where it rests. A press that never takes
# hold is let go and made again. No press is made before the game's own
# display has the pointer on the title bar: a press elsewhere would land on
# whatever is there.
_places_drag() {
    local name=$1 dx=$2 dy=$3 id=${_places_id[$1]} fx fy cx cy
    read -r fx fy cx cy <<<"${_places_last[$name]}"
    [ "$cy" -gt "$fy" ] || return 0 # no title bar to take hold of
    local x=$((cx + 60)) y=$((cy - 8)) pointer=${PLACES_POINTER_DISPLAY:-$DISPLAY} fx2=$fx fy2=$fy try held step
    for try in 1 2 3; do
        _places_point_at "$x" "$y" || fail "the pointer never came to $x,$y on the game's display for the drag of $name (it is at $(xdotool getmouselocation 2>/dev/null))"
        DISPLAY=$pointer xdotool mousedown 1
        held=
        for step in $(seq 60); do
            if [ $((step % 2)) = 1 ]; then
                DISPLAY=$pointer xdotool mousemove $((x + dx / 5)) $((y + dy / 5))
            else
                DISPLAY=$pointer xdotool mousemove "$x" "$y"
            fi
            sleep 0.1
            read -r fx2 fy2 < <(_places_frame "$id")
            [ "$fx2 $fy2" != "$fx $fy" ] && { held=1; break; }
        done
        if [ -n "$held" ]; then
            for step in 2 3 4 5; do
                DISPLAY=$pointer xdotool mousemove $((x + dx * step / 5)) $((y + dy * step / 5))
                sleep 0.05
            done
        fi
        DISPLAY=$pointer xdotool mouseup 1
        [ -n "$held" ] && break
    done
    [ -n "$held" ] || fail "the drag of $name by $dx,$dy never took hold of its frame at $fx,$fy (pointer on the game's display: $(xdotool getmouselocation 2>/dev/null))"
    _places_read "$name" "dragged toward $dx,$dy"
    read -r fx2 fy2 _ _ <<<"$_places_reading"
    [ "$fx2 $fy2" != "$fx $fy" ] || fail "the drag of $name by $dx,$dy left its frame at $fx,$fy"
    _places_last[$name]=$_places_reading
}

# Starts the game and hands the splash over to the one-player table.
places_start_game() {
    "$@" >"$work/game.out" 2>"$work/game.err" &
    app=$!
    local started=$SECONDS splash=
    for _ in $(seq 150); do
        splash=$(xdotool search --onlyvisible --name "KOV's 21!" 2>/dev/null | head -1 || true)
        [ -n "$splash" ] && break
        kill -0 "$app" 2>/dev/null || fail "the game ended at start: $(cat "$work/game.err")"
        sleep 0.1
    done
    [ -n "$splash" ] || fail "the splash did not come up"
    xdotool mousemove --window "$splash" 150 100 click 1
    places_check tw "the splash clicked"
    # The splash shows the table once more at its second tick (8 s), and a
    # window manager may hand it the keyboard for that moment: the walk
    # starts after it, so that no key of the walk goes astray.
    while [ $((SECONDS - started)) -lt 10 ]; do sleep 0.2; done
    places_check tw "the splash's second tick"
}

# One round through every window by its menus; a second round drags two windows.
_places_round() {
    local round=$1 id
    id=${_places_id[tw]}
    # File, Mini-Game, Lucky Slots! and back by File, Return to 21!.
    _places_keys "$id" alt+f:1 Return:2 Return:0
    places_hidden tw "round $round: Lucky Slots!"
    places_check slots "round $round: Lucky Slots!"
    if [ "$round" = 2 ]; then _places_drag slots 40 30; fi
    _places_keys "${_places_id[slots]}" alt+f:1 Return:0
    places_hidden slots "round $round: Return to 21!"
    places_check tw "round $round: Return to 21!"
    if [ "$round" = 2 ]; then _places_drag tw 50 -30; fi
    # Options, 2 Players!; its Lucky Slots and back; 1 Player!.
    _places_keys "${_places_id[tw]}" alt+o:1 Return:0
    places_check tw2 "round $round: 2 Players!"
    places_hidden tw "round $round: 2 Players!"
    _places_keys "${_places_id[tw2]}" alt+f:1 Return:2 Return:0
    places_check slots2 "round $round: Lucky Slots (two players)"
    places_hidden tw2 "round $round: Lucky Slots (two players)"
    _places_keys "${_places_id[slots2]}" alt+f:1 Return:0
    places_hidden slots2 "round $round: Return to 21! (second slots)"
    places_check tw2 "round $round: Return to 21! (second slots)"
    _places_keys "${_places_id[tw2]}" alt+o:1 Return:0
    places_hidden tw2 "round $round: 1 Player!"
    places_check tw "round $round: 1 Player!"
    # Help, Information and back by 1 Player: the table, up all along (and
    # dragged once more in the second round), is shown again where it stands.
    if [ "$round" = 2 ]; then _places_drag tw -40 25; fi
    _places_keys "${_places_id[tw]}" alt+o:1 Right:1 Return:0
    places_check info "round $round: Information over the table"
    _places_menu_click "${_places_id[info]}" 40 # Back to the Game...
    type_keys Down Return:0                     # 1 Player
    places_hidden info "round $round: 1 Player over the table"
    places_check tw "round $round: 1 Player over the table"
    # Help, Information; Card Values; Game Information; back to two players.
    _places_keys "${_places_id[tw]}" alt+o:1 Right:1 Return:0
    places_check info "round $round: Information"
    _places_menu_click "${_places_id[info]}" 150 command # Card Values
    places_hidden info "round $round: Card Values"
    places_check cv "round $round: Card Values"
    _places_menu_click "${_places_id[cv]}" 160 command # Game Information
    places_hidden cv "round $round: Game Information"
    places_check info "round $round: Game Information"
    _places_menu_click "${_places_id[info]}" 40 # Back to the Game...
    type_keys Down Down Return:0                # 2 Player
    places_hidden info "round $round: 2 Player"
    places_hidden tw "round $round: 2 Player"
    places_check tw2 "round $round: 2 Player"
    # Help, Information from two players; Card Values; Game Information; and
    # back to one player.
    _places_keys "${_places_id[tw2]}" alt+o:1 Right:1 Return:0
    places_check info "round $round: Information (two players)"
    _places_menu_click "${_places_id[info]}" 150 command # Card Values
    places_hidden info "round $round: Card Values (two players)"
    places_check cv "round $round: Card Values (two players)"
    _places_menu_click "${_places_id[cv]}" 160 command # Game Information
    places_hidden cv "round $round: Game Information (two players)"
    places_check info "round $round: Game Information (two players)"
    _places_menu_click "${_places_id[info]}" 40
    type_keys Down Return:0 # 1 Player
    places_hidden info "round $round: 1 Player"
    places_hidden tw2 "round $round: 1 Player"
    places_check tw "round $round: 1 Player (from Game Info)"
    # Help, About, and its OK.
    _places_keys "${_places_id[tw]}" alt+o:1 Right:1 Down Return:0
    places_check about "round $round: About"
    xdotool mousemove --window "${_places_id[about]}" 104 192 click 1 # OK
    places_hidden about "round $round: OK"
}

places_walk() {
    local rounds=$1
    for round in $(seq "$rounds"); do
        _places_round "$round"
    done
}
