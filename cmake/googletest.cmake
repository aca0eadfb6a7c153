# GoogleTest for the tests, as GTest::gtest and GTest::gtest_main: the
# system's package, or, where it cannot serve (the -m32 build, Windows
# cross-builds), built from the sources Debian ships in /usr/src/googletest.
if(TARGET GTest::gtest)
  return()
endif()
if(HF_GTEST_FROM_SOURCE)
  set(HF_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, for builds that compile it")
  if(NOT EXISTS ${HF_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ${HF_GTEST_SOURCE_DIR} (Debian: apt-get install googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${HF_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
