# Common support tests. The probe DLL, built under two file names, reports the library directory
# it finds, as VarkoTrelmo.dll would.
add_library(module_path_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/probe/ModulePathProbe.cpp)
target_link_libraries(module_path_probe PRIVATE varko_core varko_options)
set_target_properties(module_path_probe PROPERTIES
    OUTPUT_NAME VarkoTrelmo PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/common-probe)
add_library(module_path_probe_other SHARED ${CMAKE_CURRENT_LIST_DIR}/probe/ModulePathProbe.cpp)
target_link_libraries(module_path_probe_other PRIVATE varko_core varko_options)
set_target_properties(module_path_probe_other PROPERTIES
    OUTPUT_NAME OtherName PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/common-probe)

varko_add_test_program(common DEPENDS module_path_probe module_path_probe_other)
