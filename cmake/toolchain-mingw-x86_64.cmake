# Cross-build for x86_64 Windows with Debian's mingw-w64 compilers (the
# posix thread model, which GoogleTest needs). Everything links the
# compiler's runtime statically, so that the DLLs and programs need nothing
# beside the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HF_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HF_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${HF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static")
endforeach()
