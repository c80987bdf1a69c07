cmake_minimum_required(VERSION 3.25)
# Fails when the PE DLL LIBRARY imports a DLL that is not part of Windows, such as the compiler
# runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll). Reads the import table with
# OBJDUMP.
set(system_dlls advapi32 bcrypt dwmapi gdi32 kernel32 mfplat msvcrt ole32 oleaut32 shell32 user32
    ws2_32)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" rows "${dump}")
set(imported "")
set(foreign "")
foreach(row ${rows})
  string(REGEX REPLACE "DLL Name: ([^ \t\r]+).*" "\\1" dll "${row}")
  string(TOLOWER "${dll}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  list(APPEND imported ${dll})
  # The API sets (api-ms-win-*) are Windows' own too.
  if(NOT name IN_LIST system_dlls AND NOT name MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${LIBRARY} imports DLLs that are not part of Windows: ${foreign}")
endif()
message(STATUS "imports only system DLLs: ${imported}")
