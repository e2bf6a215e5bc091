// The framing tests' transport over an INI file in a scratch folder.
#include "support/FramingTransport.h"

// Returns the service's own failure unchanged when the service cannot be built; otherwise it makes
// the transport from the service's context and reports any construction result other than SUCCESS.
testing::AssertionResult FramingTransport::build(const FramingSettings& settings)
{
    testing::AssertionResult built = service_.build(settings);
    if (!built) {
        return built;
    }
    ServiceContext context = service_.context();
    transport_.reset(new TransportProtocol(&context));
    if (transport_->constructionResult() != SUCCESS) {
        return testing::AssertionFailure()
               << "transport built with " << transport_->constructionResult();
    }
    return testing::AssertionSuccess();
}

FramingResult FramingTransport::exchange(const std::string& command, bool checkNul)
{
    FramingResult out;
    char* reply = nullptr;
    int32_t length = 0;
    // Calls whichever framing member function the transport chose, the same path a caller of the
    // framing takes.
    out.result = (transport_.get()->*(transport_->framing()))(
        0, command.data(), static_cast<int32_t>(command.size()), &reply, &length);
    out.replyLength = length;
    if (reply) {
        out.replied = true;
        // A negative length leaves the reply text empty, while replyLength still records it as
        // given.
        out.reply.assign(reply, static_cast<size_t>(length > 0 ? length : 0));
        out.nulAfterReply = checkNul && reply[length] == '\0';
        delete[] reply;
    }
    return out;
}
