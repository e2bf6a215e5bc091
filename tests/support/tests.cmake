# The recording Log.dll, built into the test programs' folder, where LogRecorder loads it from.
# Every test program links the test support, so building any of them builds it too.
add_library(recording_log SHARED ${CMAKE_CURRENT_LIST_DIR}/recorder/RecordingLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recorder/RecordedCalls.cpp)
target_include_directories(recording_log PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_definitions(recording_log PRIVATE "RECORDER_EXPORT=__declspec(dllexport)")
target_link_libraries(recording_log PRIVATE varko_options)
set_target_properties(recording_log PROPERTIES
    OUTPUT_NAME Log PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(varko_test_support recording_log)
