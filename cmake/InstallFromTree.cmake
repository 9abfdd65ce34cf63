# Installs a build tree that the caller may not write. `cmake --install` writes the list of the
# files it installed (install_manifest.txt) into the build tree, and fails there when it cannot;
# this runs the same install rules with that list written elsewhere, and writes nothing into the
# build tree.
#   cmake -DBUILD=<build tree> -DPREFIX=<install prefix> [-DMANIFEST=<file>] -P cmake/InstallFromTree.cmake
# MANIFEST defaults to install_manifest.txt in the current folder.

if(NOT BUILD OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DBUILD=<build tree> -DPREFIX=<install prefix> [-DMANIFEST=<file>] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)
if(NOT MANIFEST)
  set(MANIFEST install_manifest.txt)
endif()
get_filename_component(MANIFEST "${MANIFEST}" ABSOLUTE)
set(rules "${BUILD}/cmake_install.cmake")
if(NOT EXISTS "${rules}")
  message(FATAL_ERROR "${BUILD} is no configured build tree: it has no cmake_install.cmake")
endif()

# The install rules end with the one write of the manifest, into the build tree.
file(READ "${rules}" text)
set(write "file(WRITE \"${BUILD}/\${CMAKE_INSTALL_MANIFEST}\"")
string(FIND "${text}" "${write}" at)
if(at LESS 0)
  message(FATAL_ERROR "The install rules of ${BUILD} do not write their manifest as expected; install with "
                      "cmake --install from a tree you may write")
endif()
string(REPLACE "${write}" "file(WRITE \"${MANIFEST}\"" text "${text}")
set(redirected "${MANIFEST}.install.cmake")
file(WRITE "${redirected}" "${text}")

set(CMAKE_INSTALL_PREFIX "${PREFIX}")
include("${redirected}")
file(REMOVE "${redirected}")
message(STATUS "Installed into ${PREFIX}; the files installed are listed in ${MANIFEST}")
