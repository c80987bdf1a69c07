# What a cross build for Windows needs beyond the toolchain file.

# <windows.h> without its rarely used parts, among them the old <winsock.h>, which clashes with
# <winsock2.h> in whichever order the two come.
add_compile_definitions(WIN32_LEAN_AND_MEAN)

# Header-only code serves every target, but the host's /usr/include cannot go on a cross build's
# include path: the host's C library would shadow the target's. The headers named here (paths under
# /usr/include) are linked into a folder of the build tree that <target>, an interface target, puts
# on the include path instead.
function(add_host_headers target)
  set(folder ${CMAKE_BINARY_DIR}/host-headers/${target})
  foreach(entry ${ARGN})
    if(NOT EXISTS /usr/include/${entry})
      message(FATAL_ERROR "${target}: /usr/include/${entry} is not installed")
    endif()
    get_filename_component(parent ${folder}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK /usr/include/${entry} ${folder}/${entry} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${folder})
endfunction()

add_host_headers(nlohmann_json::nlohmann_json nlohmann)

# A fresh Wine prefix for each test run, made before any test that runs under Wine.
add_test(NAME wine.prefix COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-prefix.sh ${CMAKE_BINARY_DIR}/wine fresh)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
# Every test that add_gtest registers runs under Wine, in that prefix.
set(BRIDGE_TEST_PROPERTIES FIXTURES_REQUIRED wine_prefix)
