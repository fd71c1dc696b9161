/*
 * Converts text between UTF-8 and CP932 with iconv. Both directions share the loop in Convert and
 * differ in the encoding names and in the function that says how many source bytes a bad character
 * takes.
 */
#include "log/cp932.h"

#include <iconv.h>
#include <cerrno>

namespace vx {

namespace {

// Bytes of the bad character at `p`: its first byte and the continuation bytes after it.
size_t Utf8Skip(const char* p, size_t left) {
    size_t n = 1;
    while (n < left && n < 4 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

size_t Cp932Skip(const char* p, size_t left) {
    const auto lead = static_cast<unsigned char>(*p);
    const bool two = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    // A lead byte at the very end counts as one, so the skip never passes the input.
    return two && left >= 2 ? 2 : 1;
}

std::string Convert(const char* to, const char* from, std::string_view in,
                    size_t (*skip)(const char*, size_t)) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // Without a converter the input is returned unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Comes before the result is looked at, because iconv may have converted a good part
        // before it failed.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1)) continue;
        // The buffer was full; src and srcLeft have already moved on, so the next round continues
        // there.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one character and go on.
        const size_t n = skip(src, srcLeft);
        src += n;
        srcLeft -= n;
        out.push_back('?');
        // Puts the converter back into its initial state before the next character.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string ToCp932(std::string_view utf8) {
    return Convert("CP932", "UTF-8", utf8, Utf8Skip);
}

std::string FromCp932(std::string_view cp932) {
    return Convert("UTF-8", "CP932", cp932, Cp932Skip);
}

}  // namespace vx
