// The indicator command is one text for the whole process, so a test that relies on what it holds
// at first runs in a process of its own: the test program started again for that test alone.
#pragma once

// Called first in such a test. In the test program's own process it runs the current test in a
// new process, checks that it passed there, and gives true: the caller returns at once. In that
// new process it gives false and the test goes on.
bool runInFreshProcess();
