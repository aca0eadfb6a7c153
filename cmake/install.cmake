# Install rules: the shared library (versioned soname) and the static one,
# the public headers, the htmlfilter command and its manual page, a CMake
# package (find_package(htmlfilter) gives htmlfilter::htmlfilter) and
# htmlfilter.pc. Every installed path is relative to the prefix, so that
# `cmake --install BUILD --prefix DIR` gives a working tree anywhere.
include(CMakePackageConfigHelpers)

set(HF_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/htmlfilter)
set(HF_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The filter finds libqrvfa.so beside itself; the command finds both in the
# library folder next to its own.
file(RELATIVE_PATH HF_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(htmlfilter PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS htmlfilter htmlfilter_static qrvfa
  EXPORT htmlfilterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
)
install(FILES include/htmlfilter.h host/qrvfa.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

if(HF_TOOLS)
  set_target_properties(htmlfilter_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${HF_BIN_TO_LIB}")
  install(TARGETS htmlfilter_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  configure_file(man/htmlfilter.1.in ${PROJECT_BINARY_DIR}/htmlfilter.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/htmlfilter.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()

install(EXPORT htmlfilterTargets
  NAMESPACE htmlfilter::
  DESTINATION ${HF_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/htmlfilterConfig.cmake.in
  ${PROJECT_BINARY_DIR}/htmlfilterConfig.cmake
  INSTALL_DESTINATION ${HF_CMAKE_DIR})
# The soname changes with the major number only, and so does the package's
# promise.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/htmlfilterConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/htmlfilterConfig.cmake ${PROJECT_BINARY_DIR}/htmlfilterConfigVersion.cmake
  DESTINATION ${HF_CMAKE_DIR} COMPONENT development)

# htmlfilter.pc names its folders relative to where it is installed (unless
# they were given as absolute paths).
file(RELATIVE_PATH HF_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" HF_PC_TO_PREFIX "${HF_PC_TO_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(HF_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(HF_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/htmlfilter.pc.in ${PROJECT_BINARY_DIR}/htmlfilter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/htmlfilter.pc DESTINATION ${HF_PKGCONFIG_DIR} COMPONENT development)
