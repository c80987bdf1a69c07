# A library that the managed side loads: a shared library whose dynamic symbol table holds the
# functions its public header declares and nothing else. Template code from the C++ runtime would
# otherwise leak weak symbols past -fvisibility=hidden, so a version script seals the rest.
#
#   add_exported_library(<target> OUTPUT_NAME <name> HEADER <public header> PATTERNS <glob>...
#                        SOURCES <file>...)
function(add_exported_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;HEADER" "PATTERNS;SOURCES" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  if(WIN32)
    # Vistrel.dll, not libVistrel.dll; __declspec(dllexport) alone decides a DLL's exports, read
    # from its export table.
    set_target_properties(${target} PROPERTIES PREFIX "")
    set(pe_reader -DOBJDUMP=${CMAKE_OBJDUMP})
    # The host process has no compiler runtime DLLs: only system DLLs may be imported.
    add_test(NAME ${target}.imports
             COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> ${pe_reader}
                     -P ${CMAKE_SOURCE_DIR}/cmake/CheckImports.cmake)
  else()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    list(JOIN ARG_PATTERNS "; " globals)
    file(WRITE ${script} "{ global: ${globals}; local: *; };\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    # clang links the sanitizer runtimes into executables only, so a sanitized library has them undefined.
    if(NOT (BRIDGE_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
      target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()

  # The exported symbols must be exactly the functions the public header declares.
  add_test(NAME ${target}.exports
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DHEADER=${ARG_HEADER}
                   ${pe_reader}
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckExports.cmake)
  set_tests_properties(${target}.exports PROPERTIES LABELS ${target})
endfunction()
