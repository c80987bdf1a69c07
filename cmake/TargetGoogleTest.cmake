# GoogleTest built for the target from Debian's sources; it names its targets GTest::gtest and so on,
# as find_package(GTest) does.
set(INSTALL_GTEST OFF)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
