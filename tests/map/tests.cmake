# Element map and name table tests: they write VarkoTrelmo.ini into the fixed directory of the
# shared wine prefix and load the recording Log.dll, hence the lock.
varko_add_test_program(map LOCK varko_fixed_dir)
