# The provider's package (make dist): install rules for what a provider ships, staged by
# CPack and zipped by scripts/dist.sh as dist/npkrnh-<version>-<provider>.zip. Before that,
# cmake/DistStage.cmake signs the two programs when SIGN_CERT and SIGN_KEY are in the
# environment and writes SHA256SUMS over everything in the package.
set(KRNH_DIST_NAME "npkrnh-${KRNH_VERSION}-${KRNH_PROVIDER_NAME}")
string(REPLACE ";" " " KRNH_SIGNUP_ORIGINS_TEXT "${KRNH_SIGNUP_ORIGINS}")
set(KRNH_SIGNUP_ORIGIN_ITEMS "")
foreach(_o IN LISTS KRNH_SIGNUP_ORIGINS)
  string(APPEND KRNH_SIGNUP_ORIGIN_ITEMS "- `${_o}`\n")
endforeach()
if(KRNH_SIGNUP_ORIGIN_ITEMS STREQUAL "")
  set(KRNH_SIGNUP_ORIGIN_ITEMS "- none: this build applies sign-up files from any origin\n")
endif()
list(GET KRNH_SIGNUP_ORIGINS 0 KRNH_FIRST_SIGNUP_ORIGIN)
if(NOT KRNH_FIRST_SIGNUP_ORIGIN)
  set(KRNH_FIRST_SIGNUP_ORIGIN "https://signup.example")
endif()
configure_file(${CMAKE_SOURCE_DIR}/docs/INSTALL.md.in ${CMAKE_BINARY_DIR}/dist/INSTALL.md @ONLY)

# Packaging builds nothing: make dist builds first, and the reproducibility check packages
# a build of the two programs alone.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The DLL's import library is for nobody: a browser finds the exports by name.
install(TARGETS NPKRNH krnh RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/dist/INSTALL.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/docs/signup-file.md ${CMAKE_SOURCE_DIR}/docs/krnh-output.schema.json DESTINATION docs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME npkrnh)
set(CPACK_PACKAGE_VERSION ${KRNH_VERSION})
set(CPACK_PACKAGE_VENDOR "${KRNH_COMPANY_NAME}")
set(CPACK_PACKAGE_FILE_NAME ${KRNH_DIST_NAME})
# Shipped without symbols: krnh.exe carries a static C++ runtime.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DistStage.cmake)
# What the staging script needs to know.
set(CPACK_KRNH_SIGNED_FILES "NPKRNH.DLL;krnh.exe")
set(CPACK_KRNH_DESCRIPTION "${KRNH_PRODUCT_NAME}")
set(CPACK_KRNH_CHANGELOG ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
set(CPACK_KRNH_VERSION ${KRNH_VERSION})
include(CPack)
