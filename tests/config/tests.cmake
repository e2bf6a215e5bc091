# Config tests: they write VarkoTrelmo.ini into the fixed directory of the shared wine prefix.
varko_add_test_program(config LOCK varko_fixed_dir)
