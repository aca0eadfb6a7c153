# The 32-bit x86 build on a 64-bit Linux system (Debian's multilib
# packages): -DHF_M32=ON compiles and links everything with -m32, where the
# static asserts check the 32-bit record layouts and the whole test suite
# runs. Included before project(), so that the compiler checks already see
# the flag. The system's GoogleTest and Google Benchmark are 64-bit only:
# GoogleTest is built from its sources inside the build (cmake/googletest.cmake)
# and the benchmarks are left out.
option(HF_M32 "Build and test for 32-bit x86 (-m32)" OFF)
if(HF_M32)
  foreach(kind C CXX)
    set(CMAKE_${kind}_FLAGS_INIT "${CMAKE_${kind}_FLAGS_INIT} -m32")
  endforeach()
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "${CMAKE_${kind}_LINKER_FLAGS_INIT} -m32")
  endforeach()
  set(HF_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
  set(HF_GTEST_FROM_SOURCE ON)
endif()
