# The transport of a service. It writes VarkoTrelmo.ini into C:\Varko\VarkoAPI and loads the
# recording Log.dll (which clears the fixed Log.dll place), hence the lock; its one test on a real
# port takes a pty pair of its own.
varko_add_test_program(transport LOCK varko_fixed_dir)
