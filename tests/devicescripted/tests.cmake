# The board logic over the scripted channel: opening and closing in every step, the background
# thread with modem lines scripted over time, and the handlers' log lines. Loading the recording
# Log.dll clears the fixed Log.dll place, hence the lock.
varko_add_test_program(devicescripted LOCK varko_fixed_dir)
