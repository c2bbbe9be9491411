/*
 * Turns a short Read or Write into an exception; a count of zero returns without calling either.
 */
#include "model/Stream.h"

#include "model/Errors.h"

void Stream::ReadBuffer(void* dest, size_t count) {
    if (count != 0 && Read(dest, count) != count)
        throw EReadError("Stream read error");
}

void Stream::WriteBuffer(const void* src, size_t count) {
    if (count != 0 && Write(src, count) != count)
        throw EWriteError("Stream write error");
}
