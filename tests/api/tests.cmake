# The exported functions end to end through the built VarkoTrelmo.dll, loaded with LoadLibrary
# from a folder of each test's own, against the board stand-in over COM port pairs; the public
# header compiled as C. The fixed directory must stay empty meanwhile, hence the lock.
varko_add_test_program(api LOCK varko_fixed_dir DEPENDS VarkoTrelmo)
target_sources(test_api PRIVATE ${CMAKE_CURRENT_LIST_DIR}/HeaderFromC.c)
target_link_libraries(test_api PRIVATE board_standin siu_library)
