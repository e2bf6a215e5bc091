// Splitting an INI fuzz input and writing its file.
#include "IniInput.h"

#include "FuzzCheck.h"
#include "support/TestFiles.h"

namespace {

// The text from at up to the next line feed, which is passed over, as the library sees it.
std::string takeLine(const std::string& text, size_t* at)
{
    size_t end = text.find('\n', *at);
    if (end == std::string::npos) {
        end = text.size();
    }
    std::string line = text.substr(*at, end - *at);
    *at = end < text.size() ? end + 1 : end;
    return line.substr(0, line.find('\0'));
}

}  // namespace

IniInput parseIniInput(const uint8_t* data, size_t size, bool withValue)
{
    IniInput input;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (uint8_t& choice : input.choice) {
        if (at < text.size()) {
            choice = static_cast<uint8_t>(text[at++]);
        }
    }
    input.nullSection = (input.choice[0] & 0x80) != 0;
    input.section = takeLine(text, &at);
    input.key = takeLine(text, &at);
    if (withValue) {
        input.value = takeLine(text, &at);
    }
    input.file = text.substr(at);
    return input;
}

const std::string& writeFuzzFile(const std::string& text)
{
    static const std::string path = makeScratchDirectory("fuzz-ini") + "fuzz.ini";
    FUZZ_CHECK(writeTextFile(path, text));
    return path;
}
