// Name tables of the result codes and the command numbers.
#include "common/ResultCodes.h"

#include <cstddef>

namespace {

struct CodeName {
    ResultCode code;
    const char* name;
};

#define VARKO_CODE_NAME(name, value) {name, #name},
const CodeName codeNames[] = {VARKO_RESULT_CODES(VARKO_CODE_NAME)};
#undef VARKO_CODE_NAME

// Thirteen slots of 50 characters each, indexed by the command number: the list is in number
// order.
#define VARKO_COMMAND_NAME(name, value) #name,
const char commandNames[][50] = {VARKO_COMMANDS(VARKO_COMMAND_NAME)};
#undef VARKO_COMMAND_NAME
static_assert(sizeof(commandNames) / sizeof(commandNames[0]) == CMD_RESET_REMOTO + 1,
              "one name per command number");

}  // namespace

const char* errorName(ResultCode code)
{
    for (const CodeName& entry : codeNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "NULL";
}

const char* commandName(unsigned command)
{
    if (command >= sizeof(commandNames) / sizeof(commandNames[0])) {
        return "NOT_DEFINED";
    }
    return commandNames[command];
}
