# Logger and log library tests. They load log libraries from C:\Varko\VarkoAPI and write the INI
# file there, hence the lock. The stand-in Log.dll is tested in place, in the build folder's root;
# the partial library, which lacks add, is built under the name Log.dll into a folder of its own.
add_library(partial_log SHARED ${CMAKE_CURRENT_LIST_DIR}/partial/PartialLog.cpp)
target_link_libraries(partial_log PRIVATE varko_options)
set_target_properties(partial_log PROPERTIES
    OUTPUT_NAME Log PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/log-partial)

# A test of entries too long for a string builds strings of up to 1 GB, which takes over a minute
# in the i686 build, under the emulator; on a busy machine several times that.
varko_add_test_program(log LOCK varko_fixed_dir DEPENDS log_standin partial_log TIMEOUT 300)
# The stand-in's turn class, with which a test holds a log file's turn as a writer would, and its
# kept file, whose asks for file identities a test counts.
target_sources(test_log PRIVATE ${CMAKE_SOURCE_DIR}/standins/LogDll/WriterTurn.cpp
                               ${CMAKE_SOURCE_DIR}/standins/LogDll/FileIdentity.cpp
                               ${CMAKE_SOURCE_DIR}/standins/LogDll/LogFile.cpp)
# A 32-bit test program reaches entries longer than its runtime's strings hold (2^30 - 1 bytes)
# only with more than 2 GB of address space.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(test_log PRIVATE -Wl,--large-address-aware)
endif()
