# krnh_target_sources(<var> <files...>): the files built on this target. A source whose
# name ends in _host.cpp is built on the host only, one ending in _win32.cpp on win32 only
# (as in platform/); every other source on both.
function(krnh_target_sources var)
  set(kept)
  foreach(file ${ARGN})
    if(WIN32 AND file MATCHES "_host\\.cpp$")
      continue()
    elseif(NOT WIN32 AND file MATCHES "_win32\\.cpp$")
      continue()
    endif()
    list(APPEND kept ${file})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
