// The VarkoDireto framing of the transport: one command/reply exchange with check byte and
// time-outs over the transport's channel.
#include "comm/TransportProtocol.h"

// The framing is not written yet: every exchange is refused, and nothing is sent.
ResultCode TransportProtocol::protocolVarkoDireto(int32_t /*reserved*/, const char* /*command*/,
                                                  int32_t /*commandLength*/, char** /*reply*/,
                                                  int32_t* /*replyLength*/)
{
    return ERR_SER_INVALID_PROTOCOL;
}
