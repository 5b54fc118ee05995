# Installing the library: the shared library (versioned soname) and the static archive, the
# public headers in include/zynar/ (their folders classes/, forms/ ... stay inside it), the CMake
# package Zynar (find_package(Zynar) gives Zynar::zyn, Zynar::zyn_static and the function
# zyn_embed_forms) and the pkg-config file zynar.pc. Form resources are compiled into the library
# (and into programs, by zyn_embed_forms), so nothing else is needed at run time.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZYN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zynar)
set(ZYN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zynar)

install(TARGETS zyn zyn_static EXPORT ZynarTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Every header of the platform layer and the units, except the OpenGL platform's own internals
# and the mesh unit's coincident-point search.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ ${PROJECT_SOURCE_DIR}/library/
  DESTINATION ${ZYN_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h"
  PATTERN "GLState.h" EXCLUDE
  PATTERN "EglResources.h" EXCLUDE
  PATTERN "*_coincident.h" EXCLUDE
  PATTERN "shared" EXCLUDE)

install(EXPORT ZynarTargets NAMESPACE Zynar:: DESTINATION ${ZYN_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZynarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZynarConfig.cmake INSTALL_DESTINATION ${ZYN_INSTALL_CMAKEDIR})
# Units and their classes change between minor versions; a program asks for the one it was
# written against.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZynarConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZynarConfig.cmake ${PROJECT_BINARY_DIR}/ZynarConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/ZynDependencies.cmake ${PROJECT_SOURCE_DIR}/cmake/ZynForms.cmake
  ${PROJECT_SOURCE_DIR}/cmake/EmbedForm.cmake
  DESTINATION ${ZYN_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from its own place, so an installed tree can move.
file(RELATIVE_PATH ZYN_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ZYN_PC_PREFIX "\${pcfiledir}/${ZYN_PC_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zynar.pc.in ${PROJECT_BINARY_DIR}/zynar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zynar.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
