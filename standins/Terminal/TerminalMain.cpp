// VarkoTerminal: stands in for a terminal's application. Loads VarkoTrelmo.dll as an application
// does, opens a service, shows the board's version and the configured elements by name, reads
// the sensor states, sets an indicator and the buzzer, reads the motion time and closes.
#include <cstdio>
#include <cstring>

#include "standins/Terminal/SiuLibrary.h"
#include "standins/Terminal/TerminalSession.h"

namespace {

const char* const HELP =
    "Usage: VarkoTerminal [SERVICE]\n"
    "\n"
    "Stands in for a terminal's application: loads VarkoTrelmo.dll from its own folder (which\n"
    "also holds Log.dll and VarkoTrelmo.ini, unless C:\\Varko\\VarkoAPI\\ holds them), opens the\n"
    "service SERVICE (default SIU1), shows the board's version and the configured elements,\n"
    "reads the sensor states, blinks the first configured indicator, switches the buzzer on,\n"
    "reads the motion time and closes the service. Prints every call with its result.\n"
    "\n"
    "Exit status: 0 when every call succeeded, 1 when one failed, 2 when the library did not\n"
    "load.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(HELP, stdout);
        return 0;
    }
    const char* service = argc > 1 ? argv[1] : "SIU1";
    SiuLibrary siu;
    if (!siu.load("VarkoTrelmo.dll")) {
        std::fprintf(stderr, "VarkoTerminal: %s\n", siu.error().c_str());
        return 2;
    }
    std::printf("VarkoTerminal: VarkoTrelmo.dll loaded, service %s\n", service);
    TerminalSession session(siu);
    if (session.open(service)) {
        session.showDeviceInfo();
        session.showSensorStatus();
        session.setOutputs();
        session.showMotionTime();
        session.close(service);
    }
    std::fflush(stdout);
    return session.failed() ? 1 : 0;
}
