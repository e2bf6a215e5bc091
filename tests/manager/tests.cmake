# The service manager through its operations, with the manager and the exported functions linked
# in (not through the DLL) so that allocations can be made to fail. The manager loads its log
# library and reads its INI file from the fixed directory, hence the lock.
varko_add_test_program(manager LOCK varko_fixed_dir)
target_link_libraries(test_manager PRIVATE varko_api board_standin)
