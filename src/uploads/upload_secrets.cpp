/*
 * Reads a service's secret from a file, puts it into the forms a request carries, and masks it in
 * text that goes out. ReadSecretFile reports failures through its return value and a reason that
 * names only the path. A Redactor has to be given a secret before Redact can hide it, and Add
 * derives just the raw and the percent-encoded form. The base64 string from BasicCredentials
 * matches neither, so it is masked only when it is added itself.
 */
#include "uploads/upload_secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace vx {

namespace {

constexpr size_t kMaxSecretBytes = 4096;

}  // namespace

bool ReadSecretFile(const std::string& path, std::string* secret, std::string* why) {
    const std::string name = "secret file \"" + path + "\"";
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type check below
    // then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *why = name + ": " + std::strerror(errno);
        return false;
    }
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read.
    struct stat st {};
    std::string text;
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        *why = name + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = name + " is not a regular file";
    } else if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        // As ssh does with a key: a secret others can read is no longer one.
        *why = name + " can be read by other users (chmod 600 it)";
    } else {
        // One byte over the limit, so an oversized first line shows as 4097 bytes instead of
        // passing as a full 4096.
        char buffer[kMaxSecretBytes + 1];
        ssize_t n = 0;
        while (text.size() <= kMaxSecretBytes &&
               (n = ::read(fd, buffer, sizeof buffer - text.size())) > 0)
            text.append(buffer, static_cast<size_t>(n));
        if (n < 0) {
            *why = name + ": " + std::strerror(errno);
        } else {
            // Without a newline find gives npos and the whole text stays. The size limit then
            // applies to the first line alone: "abc\r\n" gives "abc", whatever follows it.
            text = text.substr(0, text.find('\n'));
            if (!text.empty() && text.back() == '\r') text.pop_back();
            ok = !text.empty() && text.size() <= kMaxSecretBytes;
            if (!ok) *why = name + " holds no secret on its first line";
        }
    }
    ::close(fd);
    if (ok) *secret = std::move(text);
    std::fill(text.begin(), text.end(), '\0');
    return ok;
}

std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string BasicCredentials(const std::string& user, const std::string& password) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string in = user + ":" + password;
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Three bytes fill 24 bits, read back as four 6-bit indexes: "a:b" becomes "YTpi". Missing
        // bytes count as zero and their places become '=', so "a:" becomes "YTo=".
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << 16;
        if (i + 1 < in.size())
            v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
        if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

void Redactor::Add(const std::string& secret) {
    // An empty form would match at every position and Redact would never end.
    if (secret.empty()) return;
    for (const std::string& form : {secret, PercentEncode(secret)})
        if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
    // The longest first, so a secret inside another is not left half shown.
    std::sort(forms_.begin(), forms_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string Redactor::Redact(std::string text) const {
    for (const std::string& form : forms_) {
        size_t at = 0;
        while ((at = text.find(form, at)) != std::string::npos) {
            text.replace(at, form.size(), "***");
            // Steps over the mask just written; a secret of "*" would otherwise be found in it
            // again without end.
            at += 3;
        }
    }
    return text;
}

}  // namespace vx
