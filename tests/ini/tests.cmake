# INI file reader tests: every file they read lies in a scratch folder of their own.
varko_add_test_program(ini)
