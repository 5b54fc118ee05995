# The system libraries the library builds with, as imported targets. Included by the build and by
# the installed package configuration (ZynarConfig.cmake), so both find them the same way:
#   PkgConfig::ZYN_GL   OpenGL and GLU: the public headers use their types (a usage requirement)
#   PkgConfig::ZYN_SYS  EGL, X11, FreeType, fontconfig, libjpeg: used inside the library only
#   Zynar::fltk         FLTK 1.3, used inside the library only
# FLTK is found by its header and library rather than through FLTK's own CMake package, which
# on Debian refers to the fluid program, a package of its own, and fails where it is missing.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED QUIET)
if(NOT TARGET PkgConfig::ZYN_GL)
  pkg_check_modules(ZYN_GL REQUIRED QUIET IMPORTED_TARGET GLOBAL gl glu)
endif()
if(NOT TARGET PkgConfig::ZYN_SYS)
  pkg_check_modules(ZYN_SYS REQUIRED QUIET IMPORTED_TARGET GLOBAL egl x11 freetype2 fontconfig libjpeg)
endif()
if(NOT TARGET Zynar::fltk)
  find_path(ZYN_FLTK_INCLUDE_DIR FL/Fl.H)
  find_library(ZYN_FLTK_LIBRARY fltk)
  if(NOT ZYN_FLTK_INCLUDE_DIR OR NOT ZYN_FLTK_LIBRARY)
    message(FATAL_ERROR "FLTK 1.3 was not found (Debian: libfltk1.3-dev; scripts/setup installs it)")
  endif()
  add_library(Zynar::fltk UNKNOWN IMPORTED GLOBAL)
  set_target_properties(Zynar::fltk PROPERTIES
    IMPORTED_LOCATION ${ZYN_FLTK_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZYN_FLTK_INCLUDE_DIR})
endif()
