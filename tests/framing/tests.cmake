# The two framings over a scripted channel: exact bytes, every log line, failing reads and writes.
# Loading the recording Log.dll clears the fixed Log.dll place, hence the lock.
varko_add_test_program(framing LOCK varko_fixed_dir)
