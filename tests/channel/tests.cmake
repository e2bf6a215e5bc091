# The board channel over the scripted channel and over COM port pairs against the board stand-in,
# in both framings, with the process-wide indicator command. Loading the recording Log.dll clears
# the fixed Log.dll place, hence the lock; each test over ports takes pairs of its own.
varko_add_test_program(channel LOCK varko_fixed_dir)
target_link_libraries(test_channel PRIVATE board_standin)
