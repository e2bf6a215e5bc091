# VarkoBench, the benchmark of scripts/bench.sh: not a test, so not registered with ctest. It runs
# the built VarkoTrelmo.dll against the board stand-in on a COM port pair and prints a table.
add_executable(VarkoBench ${CMAKE_CURRENT_LIST_DIR}/BenchMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BenchRig.cpp)
target_link_libraries(VarkoBench PRIVATE varko_test_support board_standin siu_library varko_options)
add_dependencies(VarkoBench VarkoTrelmo log_standin)
