# Provider values: read from one provider file (the default one ProviderFile.cmake names,
# unless KRNH_PROVIDER_FILE names another) by ProviderFile.cmake, and turned into the generated
# header the module includes, the generated version resource and the listing krnh prints.
set(KRNH_PROVIDER_FILE "" CACHE FILEPATH "The provider file: every provider value of the build (empty: the default)")

# The version comes from project(VERSION) alone.
set(KRNH_VERSION "${PROJECT_VERSION}")
foreach(_p MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${_p}}" STREQUAL "")
    set(KRNH_VERSION_${_p} 0)
  else()
    set(KRNH_VERSION_${_p} ${PROJECT_VERSION_${_p}})
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ProviderFile.cmake)

set(KRNH_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/config/provider_values.h.in ${KRNH_GENERATED_DIR}/config/provider_values.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/config/provider_listing.h.in ${KRNH_GENERATED_DIR}/config/provider_listing.h @ONLY)
set(KRNH_RESOURCE_SCRIPT ${KRNH_GENERATED_DIR}/npkrnh.rc)
configure_file(${CMAKE_SOURCE_DIR}/resources/npkrnh.rc.in ${KRNH_RESOURCE_SCRIPT} @ONLY)
