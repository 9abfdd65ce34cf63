# Installs the build tree through cmake/InstallFromTree.cmake into a prefix of its own and checks
# that the SDK is there, that the manifest lists each file installed, and that nothing was
# written into the build tree.
#   cmake -DBUILD=<build tree> -DSOURCE=<source tree> -P CheckInstallFromTree.cmake  (run in an empty folder)

set(work "${CMAKE_CURRENT_BINARY_DIR}/install-from-tree")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(GLOB before LIST_DIRECTORIES true "${BUILD}/*")

execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${BUILD} -DPREFIX=${work}/sdk -DMANIFEST=${work}/manifest.txt
                        -P ${SOURCE}/cmake/InstallFromTree.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed (${status}):\n${output}")
endif()

set(failures "")
foreach(file lib/libTorvaneModelKitCore_impl.so lib/libTorvaneModelKitWQFx_impl.so
             lib/cmake/TorvaneModelKit/TorvaneModelKitConfig.cmake include/TorvaneModelKit/TovWQFx/File.h)
  if(NOT EXISTS "${work}/sdk/${file}")
    string(APPEND failures "${file} is not installed\n")
  endif()
endforeach()
file(GLOB_RECURSE installed "${work}/sdk/*")
file(STRINGS "${work}/manifest.txt" listed)
list(SORT installed)
list(SORT listed)
if(NOT installed STREQUAL listed)
  string(APPEND failures "the manifest does not list exactly the files installed\n")
endif()
file(GLOB after LIST_DIRECTORIES true "${BUILD}/*")
if(NOT before STREQUAL after)
  string(APPEND failures "the build tree's top folder changed: ${after}\n")
endif()
file(REMOVE_RECURSE "${work}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "installed from the tree, nothing written into it")
