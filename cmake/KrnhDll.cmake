# krnh_small_dll(<target>): a Win32 DLL linked without the mingw start-up objects, with
# the module's own entry point (platform/dll_main_win32.cpp), for a browser that loads
# it as a GUI-subsystem image for Windows 4.0. Test programs keep the normal runtime.
function(krnh_small_dll target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/dll_main_win32.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/dll_main_win32.cpp TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS "${KRNH_MODULE_COMPILE_OPTIONS}")
  target_link_options(${target} PRIVATE
    -nostartfiles -Wl,--entry,_KrnhDllEntry@12
    # A data import reached without dllimport would need a pseudo-relocation, which only
    # the start-up objects apply: the link fails instead.
    -Wl,--disable-auto-import
    -Wl,--subsystem,windows:4.0 -Wl,--major-os-version,4 -Wl,--minor-os-version,0
    -Wl,--kill-at -Wl,--gc-sections -s)
endfunction()
