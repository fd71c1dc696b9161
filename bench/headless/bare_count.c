/* The floor a replay is held against: read() an 11025 Hz 16-bit stereo WAV file and count the
 * frames where either channel rises above a threshold, skipping a dead time after each, and
 * nothing else (no blocks, no history, no log).
 *
 *   bare_count FILE.wav [THRESHOLD] [DEAD_FRAMES]
 *
 * THRESHOLD defaults to 8000 and DEAD_FRAMES to 5, the program's startup settings (0.5 ms). */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static uint32_t Le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Reads exactly `size` bytes; 0 at the end of the file or on an error. */
static int ReadExactly(int fd, void* out, size_t size) {
    unsigned char* p = out;
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return 0;
        p += n;
        size -= (size_t)n;
    }
    return 1;
}

/* Leaves `fd` at the first byte of the data chunk; its size, or -1 when there is none. */
static long long FindData(int fd) {
    unsigned char head[12];
    if (!ReadExactly(fd, head, sizeof head) || memcmp(head, "RIFF", 4) ||
        memcmp(head + 8, "WAVE", 4))
        return -1;
    for (;;) {
        unsigned char chunk[8];
        if (!ReadExactly(fd, chunk, sizeof chunk)) return -1;
        const uint32_t size = Le32(chunk + 4);
        if (!memcmp(chunk, "data", 4)) return size;
        if (lseek(fd, (off_t)(size + (size & 1)), SEEK_CUR) < 0) return -1;
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.wav [THRESHOLD] [DEAD_FRAMES]\n", argv[0]);
        return 2;
    }
    const int threshold = argc > 2 ? atoi(argv[2]) : 8000;
    const long dead = argc > 3 ? atol(argv[3]) : 5;
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    long long left = FindData(fd);
    if (left < 0) {
        fprintf(stderr, "%s: not a WAV file with a data chunk\n", argv[1]);
        return 1;
    }
    enum { kBufferBytes = 1 << 16 };
    static int16_t buffer[kBufferBytes / 2];
    long long clicks = 0, frames = 0;
    long countdown = 0;
    size_t carry = 0; /* bytes of a frame cut by the end of the previous read */
    while (left > 0) {
        const size_t want =
            left < (long long)(kBufferBytes - carry) ? (size_t)left : kBufferBytes - carry;
        const ssize_t got = read(fd, (unsigned char*)buffer + carry, want);
        if (got <= 0) break;
        left -= got;
        const size_t bytes = carry + (size_t)got;
        const size_t n = bytes / 4;
        for (size_t i = 0; i < n; ++i) {
            if (countdown > 0) {
                --countdown;
                continue;
            }
            if (buffer[2 * i] > threshold || buffer[2 * i + 1] > threshold) {
                ++clicks;
                countdown = dead;
            }
        }
        frames += (long long)n;
        carry = bytes - n * 4;
        memmove(buffer, (unsigned char*)buffer + n * 4, carry);
    }
    close(fd);
    printf("%lld clicks in %lld frames\n", clicks, frames);
    return 0;
}
