# cmake --install: the library (shared and static), its headers, the two commands, the
# default dictionary under share/pramek, a CMake package (find_package(Pramek)) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS pramek_shared pramek_static EXPORT PramekTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/pramek/pramek.h ${CMAKE_SOURCE_DIR}/include/pramek/pramek_c.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pramek)
foreach(command pramek pramek-dict)
  if(TARGET ${command})
    install(TARGETS ${command} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The unpacked dictionary with its configuration (VEK_DIR data/, relative to it). The
# command finds it as ../share/pramek/vekcfg.txt beside its own folder.
if(TARGET default_dict)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/dict/data DESTINATION ${CMAKE_INSTALL_DATADIR}/pramek)
  install(FILES ${CMAKE_BINARY_DIR}/dict/vekcfg.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/pramek)
endif()

set(pramek_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Pramek)
install(EXPORT PramekTargets NAMESPACE Pramek:: DESTINATION ${pramek_cmake_dir})
file(WRITE ${CMAKE_BINARY_DIR}/PramekConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/PramekTargets.cmake")
# The shipped configuration, for programs that want the default dictionary.
set_and_check(PRAMEK_DEFAULT_CONFIG "@PACKAGE_CMAKE_INSTALL_DATADIR@/pramek/vekcfg.txt")
check_required_components(Pramek)
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/PramekConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/PramekConfig.cmake
                              INSTALL_DESTINATION ${pramek_cmake_dir}
                              PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PramekConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/PramekConfig.cmake ${CMAKE_BINARY_DIR}/PramekConfigVersion.cmake
        DESTINATION ${pramek_cmake_dir})

# The prefix is found from the file's own place, so an installed tree can be moved.
string(REGEX MATCHALL "[^/]+" libdir_parts "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(pc_up "")
foreach(part ${libdir_parts})
  string(APPEND pc_up "/..")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/pramek.pc.in [=[
prefix=${pcfiledir}@pc_up@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
datadir=${prefix}/@CMAKE_INSTALL_DATADIR@/pramek

Name: pramek
Description: Korean morphological analysis, tagging and dependency parsing
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lpramek
Libs.private: -lpthread -lrt -lzip -lpugixml
Cflags: -I${includedir}
]=])
configure_file(${CMAKE_BINARY_DIR}/pramek.pc.in ${CMAKE_BINARY_DIR}/pramek.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pramek.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
