# The two framings over real COM ports against the board stand-in: every board command in both
# framings and each way the board can misbehave. Each test takes a port pair of its own and logs
# nothing, so no lock is needed.
varko_add_test_program(framingpty)
target_link_libraries(test_framingpty PRIVATE board_standin)
