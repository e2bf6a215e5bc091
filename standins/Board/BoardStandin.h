// A stand-in for the sensor-and-indicator board: serves one COM port in one of the two framings
// from a thread of its own, answers the board's commands from a state that its user sets, records
// every command it receives, and misbehaves on request. Every operation may be called from any
// thread while it serves.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "standins/Board/BoardFaults.h"
#include "standins/Board/BoardFraming.h"
#include "standins/Board/BoardRecord.h"
#include "standins/Board/BoardRequestReader.h"
#include "standins/Board/BoardSerialPort.h"
#include "standins/Board/BoardState.h"

class BoardStandin {
public:
    explicit BoardStandin(BoardProtocol protocol);
    ~BoardStandin();
    BoardStandin(const BoardStandin&) = delete;
    BoardStandin& operator=(const BoardStandin&) = delete;

    // Opens the port and starts serving it; false when the port does not open (portError() says
    // why) or the board serves already.
    bool start(const std::string& port, int baudRate = 9600);
    // Stops serving and closes the port; waits for the serving thread.
    void stop();
    unsigned long portError() const { return portError_; }

    BoardState state() const;
    // False, with nothing changed, when a text holds ETX (no payload may).
    bool setState(const BoardState& state);
    BoardFaults faults() const;
    void setFaults(const BoardFaults& faults);
    BoardRecord record() const;
    void clearRecord();
    // Waits until at least count commands are recorded; false when timeoutMs passed first.
    bool waitForCommands(size_t count, int timeoutMs) const;
    // Writes one line per request to standard output: the command and how it was answered.
    void setEcho(bool echo) { echo_ = echo; }
    // After answering that many requests from its start (sound request frames, refused ones
    // included) the board reads no more from its port, as a board switched off would; 0, the
    // default, sets no limit.
    void setRequestLimit(size_t limit) { requestLimit_ = limit; }
    // False from when the serving thread ends: stopped, or its request limit reached.
    bool serving() const { return serving_; }

private:
    struct Answer {
        std::string bytes;
        int delayMs = 0;
        int byteDelayMs = 0;
        std::string description;
    };

    void serve();
    bool limitReached() const;
    void onByte(uint8_t byte);
    Answer answerRequest(const std::string& command);
    Answer answerBadRequest();
    Answer answerHost(uint8_t byte);
    Answer makeAnswer(const std::string& bytes, const std::string& description) const;
    bool takeBadCheck();
    void send(const Answer& answer);
    void pause(int milliseconds) const;

    BoardFraming framing_;
    BoardRequestReader reader_;
    BoardSerialPort port_;
    unsigned long portError_ = 0;

    mutable std::mutex lock_;  // guards everything below but the flags
    mutable std::condition_variable recorded_;
    BoardState state_;
    BoardFaults faults_;
    BoardRecord record_;
    std::string pendingPayload_;  // Varko485: the reply frame's payload that a NACK asks again for
    bool pending_ = false;

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> echo_{false};
    std::atomic<bool> serving_{false};
    std::atomic<size_t> requestLimit_{0};
    std::atomic<size_t> answered_{0};  // requests answered since the start
};
