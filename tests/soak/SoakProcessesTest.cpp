// Four processes, each with a service of its own on one port, run their commands at the same
// time: every command succeeds, and the board receives only sound request frames, exactly as many
// as were sent, since the port's semaphore lets one exchange at a time onto the line.
#include <cstdio>
#include <cstdlib>

#include "SoakRun.h"
#include "support/ChildProcess.h"

namespace {

const int PROCESSES = 4;
// The board commands of one round: the status commands S1 and S2 of the sensor status, and the
// indicator command; an open sends one indicator command more.
const int COMMANDS_PER_ROUND = 3;

int failed(int step, ResultCode result)
{
    fprintf(stderr, "soak worker: step %d gave %d\n", step, static_cast<int>(result));
    return step;
}

// One process's service: argv is the library folder, the service name and the rounds to run.
// 0 when every call succeeded, else the number of the step that failed.
VARKO_CHILD_ROUTINE(soakWorker)
{
    if (argc != 3) {
        return 2;
    }
    SiuLibrary siu;
    if (!siu.load(std::string(argv[0]) + "VarkoTrelmo.dll")) {
        fprintf(stderr, "soak worker: %s\n", siu.error().c_str());
        return 3;
    }
    int32_t handle = -1;
    ResultCode result = siu.open(argv[1], &handle);
    if (result != SUCCESS) {
        return failed(4, result);
    }
    for (int round = 0, rounds = atoi(argv[2]); round < rounds; ++round) {
        int32_t states[7][64];
        result = siu.getSensorStatus(handle, states[0], states[1], states[2], states[3],
                                     states[4], states[5], states[6]);
        if (result != SUCCESS) {
            return failed(5, result);
        }
        if ((result = siu.setIndicator(handle, 1, round % 3)) != SUCCESS) {
            return failed(6, result);
        }
    }
    result = siu.close(argv[1], &handle);
    return result == SUCCESS ? 0 : failed(7, result);
}

TEST_P(SoakTest, FourServicesOnOnePortGetEveryAnswerWithoutInterleavedFrames)
{
    SoakSize size = soakSize();
    std::vector<std::string> services;
    for (int i = 1; i <= PROCESSES; ++i) {
        services.push_back("SIU" + std::to_string(i));
    }
    prepare(services);
    ChildProcess workers[PROCESSES];
    for (int i = 0; i < PROCESSES; ++i) {
        ASSERT_TRUE(workers[i].start("soakWorker",
                                     {folder_, services[i], std::to_string(size.rounds)}));
    }
    // VarkoDireto spaces each process's exchanges by half a second, and the four share the line.
    int limitMs = 60000 + size.rounds * COMMANDS_PER_ROUND * PROCESSES * 1000;
    for (int i = 0; i < PROCESSES; ++i) {
        EXPECT_EQ(0, workers[i].wait(limitMs)) << services[i];
    }
    BoardRecord record = board_.board->record();
    EXPECT_EQ(0, record.badRequests);
    EXPECT_EQ(0, record.hostNacks);
    EXPECT_EQ(static_cast<size_t>(PROCESSES * (1 + size.rounds * COMMANDS_PER_ROUND)),
              record.commands.size());
}

}  // namespace
