// Waiting in the tests for what another thread or process does, with an upper bound.
#pragma once

#include <atomic>
#include <functional>
#include <string>

// Each looks every 10 to 20 ms until the time is up; true when what it waits for came.
bool waitForFlag(const std::atomic<bool>& flag, int milliseconds);
bool waitForFile(const std::string& path, int milliseconds);
bool waitForCondition(const std::function<bool()>& came, int milliseconds);
