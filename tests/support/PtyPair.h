// A null-modem pair of serial ports for the tests: two COM ports of the test prefix (COM10 to COM49
// lead to pseudo-terminal paths in $VARKO_PTY_DIR) joined by a socat relay, so that bytes written
// to one port are read at the other. Each object reserves a pair that no other test program is
// using (one named mutex per pair), starts the relay, waits until both ends exist, and stops the
// relay and removes the ends when it goes. Leftover bytes never pass from one object to the next.
#pragma once

#include <string>

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Reserves a pair and starts its relay; false when that fails (error() says why).
    bool start();
    // Stops the relay and removes both ends: ports still open on them hang up (their line
    // operations fail from then on). The pair stays reserved until the object goes.
    void stop();

    const char* first() const { return first_.c_str(); }    // such as COM10
    const char* second() const { return second_.c_str(); }  // such as COM11
    const std::string& error() const { return error_; }

private:
    bool reserve();
    std::string unixPath(const std::string& name) const;
    std::string windowsPath(const std::string& name) const;
    // Runs a shell script (unix program, not waited for) and waits up to timeoutMs for the file
    // doneFile of the pty folder, which the script creates when it has done its work.
    bool runScript(const std::string& script, const std::string& doneFile, int timeoutMs);

    std::string ptyDir_;  // unix path of the folder of the pairs' ends
    int number_ = -1;     // number of the first port
    std::string first_;
    std::string second_;
    std::string error_;
    void* mutex_ = nullptr;
    bool launched_ = false;  // a relay may be running
};
