// File and console helpers over the C runtime's stdio.
#include "common/FileConsole.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Drops the rest of the input line: up to a line end, the end of input, or a 0xFF byte.
void dropRestOfLine()
{
    int c;
    do {
        c = getchar();
    } while (c != '\n' && c != EOF && c != 0xFF);
}

// One value read with format from standard input, zero when nothing matches; the rest of the
// line is dropped.
template <typename T>
T readValue(const char* format)
{
    T value{};
    if (scanf(format, &value) != 1) {
        value = T{};
    }
    dropRestOfLine();
    return value;
}

long fileSize(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    long size = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0) {
        return -1;
    }
    return size;
}

}  // namespace

void readFile(const char* path, void** out, int* count)
{
    if (count) {
        *count = 0;
    }
    if (!out || !count) {
        return;
    }
    FILE* file = fopen(path, "rb");
    if (!file) {
        return;
    }
    long size = fileSize(file);
    if (size > 0) {
        char* bytes = new (std::nothrow) char[static_cast<size_t>(size)];
        if (bytes) {
            *out = bytes;
            size_t got = fread(bytes, 1, static_cast<size_t>(size), file);
            *count = static_cast<int>(got);
            if (got < static_cast<size_t>(size)) {
                delete[] bytes;
                *out = nullptr;
            }
        }
    }
    fclose(file);
}

int writeFile(const char* path, const char* data, int length)
{
    if (length < 0) {
        return -1;
    }
    FILE* file = fopen(path, "wb");
    if (!file) {
        return -1;
    }
    size_t written = fwrite(data, 1, static_cast<size_t>(length), file);
    bool closed = fclose(file) == 0;
    return (closed && written == static_cast<size_t>(length)) ? 0 : -1;
}

void printHex(const uint8_t* data, int length)
{
    for (int i = 0; i < length; ++i) {
        printf("%2x ", data[i]);
    }
    printf("\n");
}

char* readLine(char* buffer, int size)
{
    if (!buffer || size < 1) {
        return buffer;
    }
    buffer[0] = '\0';
    // fgets keeps room for its NUL, so it reads at most size - 2 characters in size - 1 bytes.
    if (size < 3 || !fgets(buffer, size - 1, stdin)) {
        buffer[0] = '\0';
        return buffer;
    }
    size_t length = strlen(buffer);
    if (length > 0) {
        buffer[length - 1] = '\0';
    }
    return buffer;
}

int readInt()
{
    return readValue<int>("%d");
}

char readChar()
{
    return readValue<char>("%c");
}

float readFloat()
{
    return readValue<float>("%f");
}
