# Sourced first thing by a script that starts many Wine programs: the script
# runs itself again without address randomization, which every program it
# starts inherits.
#
# Debian's Wine has no preloader. Its loader is an executable of a fixed
# address (0x7d000000), and with randomization the Linux heap behind it
# starts anywhere in the gigabyte above it. About one start in a few thousand,
# that heap covers the page at 0x7ffe0000 that every Windows process maps
# first (its shared user data), and the program ends at once with status 1
# ("failed to map the shared user data"). Without randomization the heap
# follows the loader, far below that page.
#
# Where the system refuses the setting, the script goes on as it is.
wine_layout_personality=$(cat /proc/self/personality 2>/dev/null || echo 0)
if ! ((0x$wine_layout_personality & 0x0040000)) && setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$BASH" "$0" "$@"
fi
unset wine_layout_personality
