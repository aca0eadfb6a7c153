# Windows builds (mingw-w64 cross-builds, cmake/toolchain-mingw-*.cmake):
# htmlfilter.dll and the stand-in host's qrvfa.dll, each with the export table
# its module-definition file fixes; the stand-in host htmlfilter.exe (its trace
# and check-resume commands); and hf_cases.exe, the runner of the trace cases
# of tests/cases. scripts/check-windows.sh builds them, checks the export
# tables and runs the programs under wine. Everything lands in the build
# folder, where the programs find the DLLs.
set_target_properties(htmlfilter qrvfa PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
target_compile_definitions(htmlfilter PRIVATE HTMLFILTER_BUILD)
target_sources(qrvfa PRIVATE ${PROJECT_SOURCE_DIR}/host/qrvfa.def)

if(HF_TOOLS)
  # The stand-in host's trace side. The text and HTML renderers read the
  # host character sets through iconv, which Windows lacks: their commands
  # say so there.
  add_library(hosttrace STATIC
    host/host_stream.cpp
    host/printer.cpp
    host/recorder.cpp
    host/trace.cpp
    host/cli.cpp
    host/library_path.cpp
    host/text_unavailable.cpp
    host/html_unavailable.cpp
    host/bench_unavailable.cpp)
  target_include_directories(hosttrace PUBLIC ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(hosttrace PUBLIC qrvfa)

  add_executable(htmlfilter_tool tools/htmlfilter_main.cpp tools/loader.cpp)
  target_link_libraries(htmlfilter_tool PRIVATE hosttrace)
  set_target_properties(htmlfilter_tool PROPERTIES OUTPUT_NAME htmlfilter)
  add_dependencies(htmlfilter_tool htmlfilter)
endif()

if(HF_TESTS)
  if(NOT HF_TOOLS)
    message(FATAL_ERROR "HF_TESTS needs HF_TOOLS (the tests drive the filter through the stand-in host)")
  endif()
  set(HF_GTEST_FROM_SOURCE ON)
  include(cmake/googletest.cmake)
  # The cases are read where the program runs: under wine the Linux file
  # system is drive Z:.
  set(HF_WINDOWS_SOURCE_DIR "Z:${PROJECT_SOURCE_DIR}" CACHE STRING
      "The source folder as the Windows programs see it")
  # The runner links the DLL through its import library, so that what it
  # tests is the DLL a host loads.
  add_executable(hf_cases tests/cases_test.cpp)
  target_include_directories(hf_cases PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(hf_cases PRIVATE htmlfilter hosttrace GTest::gtest GTest::gtest_main)
  target_compile_definitions(hf_cases PRIVATE HF_CASES_DIR="${HF_WINDOWS_SOURCE_DIR}/tests/cases")
endif()
