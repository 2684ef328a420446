# shellcheck shell=bash
# The player's compiler and optimisation, sourced by scripts/run (which builds the program with
# them and starts it) and by scripts/test (which builds every test with them, under the
# sanitizers): one compiler and one optimisation level for both, so that the tests run the code a
# player runs. clang, -O2.
# shellcheck disable=SC2034  # read by the scripts that source this file
SHIPPED_COMPILERS=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
SHIPPED_OPTIMISATION="-O2"
SHIPPED_CMAKE_ARGS=("${SHIPPED_COMPILERS[@]}" -DCMAKE_BUILD_TYPE=Release
                    "-DCMAKE_C_FLAGS_RELEASE=$SHIPPED_OPTIMISATION -DNDEBUG"
                    "-DCMAKE_CXX_FLAGS_RELEASE=$SHIPPED_OPTIMISATION -DNDEBUG")
