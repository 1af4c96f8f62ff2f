# Wine's environment for every program the project runs under Wine. The scripts source
# this file; cmake/KrnhTest.cmake reads its NAME="value" lines for the test programs, so
# those stay plain: one name, a double-quoted value, nothing to expand.
#
# rasapi32 and rnaph native first: the test phone book beside a program stands in for the
# system's phone-book library. No .NET or Gecko installer when a prefix is made, no menu
# entries, and a crash ends the program instead of starting the debugger.
WINEARCH="win32"
WINEDEBUG="-all"
WINEDLLOVERRIDES="rasapi32,rnaph=n,b;mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# The locale sets Wine's ANSI code page: C.UTF-8 gives 1252, the simulated machine's.
LC_ALL="C.UTF-8"
# The tests' prefix, from the top of the tree. A script with a prefix of its own sets
# WINEPREFIX after sourcing this file.
KRNH_WINEPREFIX="build/wineprefix"

export WINEARCH WINEDEBUG WINEDLLOVERRIDES LC_ALL
# A path of this machine as a program under Wine names it: on drive Z:, with backslashes.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
WINEPREFIX="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/$KRNH_WINEPREFIX"
export WINEPREFIX
