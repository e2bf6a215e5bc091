# The two framings over a scripted channel: exact bytes, every log line, failing reads and writes.
# The recording Log.dll is loaded as the library loads its own, from the fixed directory's
# neighbourhood, hence the lock.
varko_add_test_program(framing LOCK varko_fixed_dir)
