# The filter's exports come from one list, src/frame/htmlfilter.def. On
# Windows the linker takes the module-definition file as it is; elsewhere a
# version script made from it keeps every other symbol local. The tests and
# scripts/check-windows.sh compare what each library exports with the same
# list (HF_EXPORTS, and hf_exports.inc for the C++ tests).
set(HF_EXPORTS_DEF ${PROJECT_SOURCE_DIR}/src/frame/htmlfilter.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HF_EXPORTS_DEF})

# The names after EXPORTS, one a line; ";" starts a comment.
file(STRINGS ${HF_EXPORTS_DEF} hf_def_lines)
set(HF_EXPORTS)
set(hf_in_exports OFF)
foreach(line IN LISTS hf_def_lines)
  string(REGEX REPLACE ";.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  elseif(line STREQUAL "EXPORTS")
    set(hf_in_exports ON)
  elseif(hf_in_exports)
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "${HF_EXPORTS_DEF}: '${line}' is not a plain exported name")
    endif()
    list(APPEND HF_EXPORTS ${line})
  endif()
endforeach()
if(NOT HF_EXPORTS)
  message(FATAL_ERROR "${HF_EXPORTS_DEF} lists no export")
endif()

set(hf_inc "")
foreach(name IN LISTS HF_EXPORTS)
  string(APPEND hf_inc "\"${name}\",\n")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/hf_exports.inc CONTENT "${hf_inc}" @ONLY)

if(WIN32)
  # The module-definition file fixes the export table; a stdcall name that
  # does not match its undecorated entry fails the link instead of being
  # patched up.
  target_sources(htmlfilter PRIVATE ${HF_EXPORTS_DEF})
  target_link_options(htmlfilter PRIVATE -Wl,--disable-stdcall-fixup)
else()
  string(JOIN ";\n    " hf_globals ${HF_EXPORTS})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/htmlfilter.map
       CONTENT "{\n  global:\n    ${hf_globals};\n  local:\n    *;\n};\n" @ONLY)
  target_link_options(htmlfilter PRIVATE -Wl,--version-script=${PROJECT_BINARY_DIR}/generated/htmlfilter.map)
  set_property(TARGET htmlfilter APPEND PROPERTY LINK_DEPENDS ${PROJECT_BINARY_DIR}/generated/htmlfilter.map)
endif()
