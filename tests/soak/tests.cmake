# Soak and fault runs of the built VarkoTrelmo.dll against the board stand-in over COM port pairs:
# four processes with a service each on one port, open/close cycles with the process's handles
# and memory watched, and a board that goes away in the middle of an exchange. The sizes come from
# VARKO_SOAK_* variables of the environment (scripts/soak.sh runs the long form); the test command
# runs the short form. The fixed directory must stay empty meanwhile, hence the lock.
varko_add_test_program(soak LOCK varko_fixed_dir DEPENDS VarkoTrelmo TIMEOUT 1800)
target_link_libraries(test_soak PRIVATE board_standin siu_library)
