/*
 * Shortens a device name to a file-name fragment, measuring and cutting it in CP932 and converting
 * the kept bytes back to UTF-8.
 */
#include "log/device_tag.h"

#include "log/cp932.h"

namespace vx {

namespace {

bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

std::string DeviceTag(std::string_view deviceName) {
    const std::string bytes = ToCp932(deviceName);
    std::string tag;
    size_t i = 0;
    while (i < bytes.size() && tag.size() < kDeviceTagBytes) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(b) && i + 1 < bytes.size()) {
            // A double-byte character that would not fit whole ends the tag before it.
            if (tag.size() + 2 > kDeviceTagBytes) break;
            // Copied as a pair, since a second byte can have an ASCII value and must not meet the
            // single-byte checks below.
            tag.append(bytes, i, 2);
            i += 2;
            continue;
        }
        ++i;
        if (b == 0x20) continue;
        // A lead byte gets here only as the last byte, without its partner.
        if (b < 0x20 || b == 0x7F || b == '/' || IsLeadByte(b))
            tag.push_back('_');
        else
            tag.push_back(static_cast<char>(b));
    }
    // An empty tag also matches and stays empty.
    if (tag.find_first_not_of('.') == std::string::npos) tag.assign(tag.size(), '_');
    return FromCp932(tag);
}

}  // namespace vx
