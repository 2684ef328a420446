# shellcheck shell=bash
# The player's build, sourced by scripts/run (which builds it and starts the client) and by
# scripts/test (which builds and runs every test with it): one compiler, build type and set of
# flags for both, so that the tests run the program a player runs. g++, CMake's Release
# (-O3 -DNDEBUG).
# shellcheck disable=SC2034  # read by the scripts that source this file
SHIPPED_CMAKE_ARGS=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release)
