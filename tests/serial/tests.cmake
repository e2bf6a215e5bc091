# The serial port layer and the serial channel, on COM ports of the test prefix backed by pty pairs
# (each test program takes pairs of its own, so no lock is needed).
varko_add_test_program(serial)
