// The board goes away in the middle of an exchange (the port pair ends, and both ends hang up)
// and comes back: every call returns a failure within its time-outs, none hangs, and once the
// service is opened again its commands succeed.
#include <cstdio>
#include <thread>

#include "SoakRun.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest a call may take with the board gone: with 200 ms time-outs a Varko485 exchange
// gives up after 6 reads of at most 300 ms each, a VarkoDireto one after its half-second
// spacing and 3 such reads; twice the longer of them, for a loaded machine.
const long long CALL_LIMIT_MS = 2 * (6 * 300 + 1000);
// The board answers byte by byte this slowly, so that the pair goes while a reply is on its way.
const int BYTE_DELAY_MS = 40;
const int GONE_AFTER_MS = 150;

struct TimedCall {
    ResultCode result;
    long long ms;
};

// Runs the call and prints what it gave and how long it took.
template <typename Call>
TimedCall timed(const char* what, Call call)
{
    Clock::time_point start = Clock::now();
    TimedCall done = {call(), 0};
    done.ms = msSince(start);
    printf("%s: %d after %lld ms\n", what, static_cast<int>(done.result), done.ms);
    return done;
}

// The calls the test makes, each sending board commands.
ResultCode sensorStatus(SiuLibrary& siu, int32_t handle)
{
    int32_t states[7][64];
    return siu.getSensorStatus(handle, states[0], states[1], states[2], states[3], states[4],
                               states[5], states[6]);
}

ResultCode buzzer(SiuLibrary& siu, int32_t handle)
{
    return siu.setBuzzer(handle, 1);
}

ResultCode indicator(SiuLibrary& siu, int32_t handle)
{
    return siu.setIndicator(handle, 14, 2);
}

TEST_P(SoakTest, BoardGoneInTheMiddleOfAnExchangeFailsInTimeAndTheServiceOpensAgain)
{
    SoakSize size = soakSize();
    prepare({"SIU1"});
    load();
    int32_t handle = -1;
    ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handle));
    for (int outage = 1; outage <= size.outages; ++outage) {
        SCOPED_TRACE("outage " + std::to_string(outage));
        BoardFaults slow;
        slow.byteDelayMs = BYTE_DELAY_MS;
        board_.board->setFaults(slow);
        TimedCall interrupted = {SUCCESS, 0};
        std::thread caller([&] {
            interrupted = timed("interrupted", [&] { return sensorStatus(siu_, handle); });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(GONE_AFTER_MS));
        board_.pair.stop();
        caller.join();
        EXPECT_NE(SUCCESS, interrupted.result);
        EXPECT_LT(interrupted.ms, CALL_LIMIT_MS);

        for (auto call : {sensorStatus, buzzer, indicator}) {
            TimedCall gone = timed("board gone", [&] { return call(siu_, handle); });
            EXPECT_NE(SUCCESS, gone.result);
            EXPECT_LT(gone.ms, CALL_LIMIT_MS);
        }

        board_.board->stop();
        ASSERT_TRUE(board_.pair.start()) << board_.pair.error();
        board_.board->setFaults(BoardFaults());
        ASSERT_TRUE(board_.board->start(board_.pair.second()));
        siu_.close("SIU1", &handle);
        ASSERT_EQ(SUCCESS, siu_.open("SIU1", &handle));
        for (auto call : {sensorStatus, buzzer, indicator}) {
            EXPECT_EQ(SUCCESS, call(siu_, handle));
        }
    }
    EXPECT_EQ(SUCCESS, siu_.close("SIU1", &handle));
}

}  // namespace
