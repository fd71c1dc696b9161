#include "capture/recording_reader.h"

namespace vx {

struct RecordingReader::Impl {
    std::string path;
    RecordingFormat source;
    std::string error;
    std::string note;
    int64_t bytesRead = 0;
    int64_t blocksRead = 0;
    int64_t totalBytes = 0;
};

RecordingReader::RecordingReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RecordingReader::~RecordingReader() = default;

std::unique_ptr<RecordingReader> RecordingReader::Open(const std::string& path,
                                                       std::string* error) {
    if (error) *error = "recording \"" + path + "\" cannot be read yet";
    return nullptr;
}

bool RecordingReader::NextBlock(CaptureBlock& block) {
    block.byteCount = 0;
    return false;
}
bool RecordingReader::AtEnd() const {
    return true;
}
const std::string& RecordingReader::Error() const {
    return impl_->error;
}
int64_t RecordingReader::BlocksRead() const {
    return impl_->blocksRead;
}
int64_t RecordingReader::BytesRead() const {
    return impl_->bytesRead;
}
int64_t RecordingReader::TotalBytes() const {
    return impl_->totalBytes;
}
const std::string& RecordingReader::Path() const {
    return impl_->path;
}
const RecordingFormat& RecordingReader::Source() const {
    return impl_->source;
}
bool RecordingReader::Converted() const {
    return !impl_->note.empty();
}
const std::string& RecordingReader::ConversionNote() const {
    return impl_->note;
}

}  // namespace vx
