# The installed SDK, under the install prefix:
#   lib/libTorvaneModelKitCore_impl.so, lib/libTorvaneModelKitWQFx_impl.so  the deliverables
#   include/TorvaneModelKit/TovCore/, include/TorvaneModelKit/TovWQFx/       the public headers
#   lib/TorvaneModelKit/*.a                                                  the C++ API's archives
#   lib/cmake/TorvaneModelKit/                                               the CMake package
# A project finds it with find_package(TorvaneModelKit CONFIG) and links TorvaneModelKit::wqfx
# (the result-file API with the core types) or TorvaneModelKit::core (the core types alone).
# The deliverables export only the managed entry points, so a C++ caller links the static
# libraries their classes live in; TorvaneModelKit::Core_impl and TorvaneModelKit::WQFx_impl are the
# deliverables themselves, for a project that ships them to a managed host. Their export names are
# set beside the targets (tov_package_target); the outside libraries the package finds are the
# build's own lists, TOV_DEPENDENCY_PACKAGES and TOV_DEPENDENCY_MODULES (CMakeLists.txt).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TOV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/TorvaneModelKit)
set(TOV_INSTALL_ARCHIVEDIR ${CMAKE_INSTALL_LIBDIR}/TorvaneModelKit)
set(TOV_INSTALL_PACKAGEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TorvaneModelKit)

# Every static library the API's two reach, in no particular order: the package links them
# through their own dependencies.
set(TOV_API_ARCHIVES rvk_core rvk_io rvk_geometry rvk_render tov_core unstruct_grid wqfx_zip unstruct_wqfx tov_wqfx)

target_include_directories(tov_core PUBLIC $<INSTALL_INTERFACE:${TOV_INSTALL_INCLUDEDIR}/TovCore>)
target_include_directories(tov_wqfx PUBLIC $<INSTALL_INTERFACE:${TOV_INSTALL_INCLUDEDIR}/TovWQFx>)
# The private headers stay out, and so do the conversions to the framework's types, whose headers
# are not installed.
foreach(folder TovCore TovWQFx)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/ DESTINATION ${TOV_INSTALL_INCLUDEDIR}/${folder}
          FILES_MATCHING PATTERN "*.h" PATTERN "*_p.h" EXCLUDE PATTERN "tovConvert.h" EXCLUDE
                         PATTERN "tovPropertyConvert.h" EXCLUDE)
endforeach()

install(TARGETS ${TOV_API_ARCHIVES} TorvaneModelKitCore_impl TorvaneModelKitWQFx_impl EXPORT TorvaneModelKitTargets
        ARCHIVE DESTINATION ${TOV_INSTALL_ARCHIVEDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT TorvaneModelKitTargets NAMESPACE TorvaneModelKit:: DESTINATION ${TOV_INSTALL_PACKAGEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TorvaneModelKitConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/TorvaneModelKitConfig.cmake INSTALL_DESTINATION ${TOV_INSTALL_PACKAGEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TorvaneModelKitConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TorvaneModelKitConfig.cmake ${PROJECT_BINARY_DIR}/TorvaneModelKitConfigVersion.cmake
        DESTINATION ${TOV_INSTALL_PACKAGEDIR})
