# The board logic over real COM ports against the board stand-in in both framings: every command
# handler's main path, its refusals and its failed exchanges, and the Client's checks. Each test
# takes a port pair of its own and logs nothing, so no lock is needed.
varko_add_test_program(device)
target_link_libraries(test_device PRIVATE board_standin)
