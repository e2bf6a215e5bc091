# Tests of the board stand-in itself: its command set, frames and state file, its answers over a
# pseudo-terminal pair, and its console program, so that the framing tests can lean on it.
varko_add_test_program(boardstandin DEPENDS VarkoBoard)
target_link_libraries(test_boardstandin PRIVATE board_standin)
