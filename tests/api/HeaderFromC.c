/* The public header compiled as C: its constants work as C constants (in a switch too) and its
 * function types declare pointers to the library's functions. */
#include "VarkoTrelmo.h"

#include <stddef.h>

int headerValueFromC(int which);

static int isTimeOut(ResultCode result)
{
    switch (result) {
    case ERR_SER_TIMEOUT:
        return 1;
    default:
        return 0;
    }
}

int headerValueFromC(int which)
{
    SIU_OpenFunction* open = NULL;
    SIU_freeBufferFunction* release = NULL;
    switch (which) {
    case 0:
        return SUCCESS;
    case 1:
        return isTimeOut(-40012) ? ERR_SER_TIMEOUT : 0;
    case 2:
        return ERR_DEV_MODEL_NOT_FOUND;
    case 3:
        return RESULT_SER_CHECK_MISMATCH;
    case 4:
        return CMD_RESET_REMOTO;
    case 5:
        return CMD_OPEN;
    default:
        return open == NULL && release == NULL ? -1 : 0;
    }
}
