# Two builds of one tree, in whatever folders, give the same NPKRNH.DLL and krnh.exe
# (scripts/repro-check.sh compares them): no link time in the PE header, and the source
# and build folders mapped to fixed names wherever the compiler keeps a path (__FILE__,
# debug information). Included for the win32 target only: host builds keep real paths
# for the debugger.
add_link_options(-Wl,--no-insert-timestamp)
# The last map that matches wins, so the build folder (inside the tree) comes second.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/)
