#include "capture/recording_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "capture/rate_converter.h"
#include "capture/sound_libraries.h"
#include "log/regular_file.h"

namespace vx {
namespace {

// Frames read from the file per refill.
constexpr sf_count_t kChunkFrames = 4096;
// Bytes a file already in the stream's format is read by at a time: sixteen blocks, a whole
// number of frames, so that one read serves many blocks.
constexpr size_t kRawChunkBytes = 16 * kBlockBytes;
static_assert(kRawChunkBytes % kBlockAlign == 0);
constexpr sf_count_t kMaxFrames = std::numeric_limits<int64_t>::max() / (kBlockAlign * 256);

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string FormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (SndfileApi().sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 ||
        info.name == nullptr) {
        return "unknown";
    }
    return info.name;
}

bool IsPcm16(int format) {
    return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

// Lossy codecs whose stated length libsndfile can only estimate (an MP3 without a length
// header, or with an ID3 tag, states more frames than it holds): a short decode is their end.
bool LengthIsEstimated(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
            return true;
        default:
            return false;
    }
}

// Whether the file's bytes are the stream's bytes as they stand: 11025 Hz 16-bit stereo,
// little-endian, uncompressed. Its data chunk is then read straight into the stream.
bool StoredAsStream(SNDFILE* file, const SF_INFO& info) {
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const bool uncompressed = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX ||
                              container == SF_FORMAT_W64 || container == SF_FORMAT_RF64 ||
                              container == SF_FORMAT_AIFF || container == SF_FORMAT_AU ||
                              container == SF_FORMAT_CAF;
    if (!uncompressed || !IsPcm16(info.format) || info.channels != kChannelCount ||
        info.samplerate != kSampleRate || std::endian::native != std::endian::little) {
        return false;
    }
    return SndfileApi().sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_FALSE;
}

// The bytes of the stream not yet taken, in one buffer that is moved up only when a refill
// needs room at its end (never per block) and never cleared before it is written.
class ByteQueue {
  public:
    size_t Size() const { return end_ - begin_; }
    const uint8_t* Front() const { return data_.get() + begin_; }
    // Room for `n` more bytes at the end; Added(n) then makes them part of the queue.
    uint8_t* Room(size_t n) {
        if (capacity_ - end_ < n && begin_ > 0) {
            std::memmove(data_.get(), data_.get() + begin_, Size());
            end_ -= begin_;
            begin_ = 0;
        }
        if (capacity_ - end_ < n) {
            const size_t capacity = std::max(2 * capacity_, end_ + n);
            auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            if (end_ > 0) std::memcpy(data.get(), data_.get(), end_);
            data_ = std::move(data);
            capacity_ = capacity;
        }
        return data_.get() + end_;
    }
    void Added(size_t n) { end_ += n; }
    void Take(size_t n) {
        begin_ += n;
        if (begin_ == end_) begin_ = end_ = 0;
    }

  private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0, begin_ = 0, end_ = 0;
};

std::string ChannelText(int channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

// Opens the recording for reading; -1 with `reason` when it cannot be one. Only a regular file
// is taken: a FIFO or a device would hold the reader (and a stop signal with it) for ever.
int OpenRecordingFile(const std::string& path, std::string* reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ENOENT ? "no such file" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *reason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        *reason = "it is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        *reason = NotRegularReason(st.st_mode);
    } else if (st.st_size == 0) {
        *reason = "the file is empty (0 bytes)";
    } else if (::fcntl(fd, F_SETFL, 0) != 0) {
        *reason = std::strerror(errno);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

std::string SndfileReason(int error) {
    switch (error) {
        case SF_ERR_UNRECOGNISED_FORMAT:
            return "not an audio file in a format libsndfile reads";
        case SF_ERR_MALFORMED_FILE:
            return "the file is damaged or cut short";
        case SF_ERR_UNSUPPORTED_ENCODING:
            return "its sound encoding is not supported";
        default:
            break;
    }
    return std::string("its header cannot be read (") + SndfileApi().sf_error_number(error) + ")";
}

}  // namespace

struct RecordingReader::Impl {
    std::string path;
    RecordingFormat source;
    std::string error;
    std::string note;
    SNDFILE* file = nullptr;
    std::unique_ptr<RateConverter> converter;
    int fileChannels = 0;
    int outChannels = 0;  // 1 or 2 before duplication onto both channels
    bool pcm16 = false;
    bool storedAsStream = false;  // read with sf_read_raw, no sample touched
    bool lengthEstimated = false;
    bool fileDone = false;
    int64_t framesMade = 0;
    int64_t fileFramesRead = 0;  // frames taken from the file, at its own rate
    int64_t targetFrames = 0;
    int64_t bytesRead = 0;
    int64_t blocksRead = 0;
    std::vector<short> shorts;
    std::vector<float> floats, floatsIn, floatsOut;
    size_t floatsInCount = 0;  // frames read into `floatsIn`
    ByteQueue pending;
    size_t handedOut = 0;  // bytes of the block last handed out, still at the queue's front

    ~Impl() {
        if (file) SndfileApi().sf_close(file);
    }

    void Emit(const short* samples, int64_t frames);
    void RefillDirect();
    void RefillRaw();
    void RefillResampled();
    void Refill() {
        if (converter)
            RefillResampled();
        else if (storedAsStream)
            RefillRaw();
        else
            RefillDirect();
    }
    void FailRead(const char* what);
    // The file gave no more frames than `framesMade`, short of its stated length.
    void EndedEarly();
    bool ReadFloats(size_t frames);
};

void RecordingReader::Impl::FailRead(const char* what) {
    error = "recording " + Quoted(path) + " could not be read to its end: " + what;
    fileDone = true;
    targetFrames = framesMade;
}

void RecordingReader::Impl::EndedEarly() {
    if (!lengthEstimated) {
        FailRead("the file ends before its stated length");
        return;
    }
    fileDone = true;
    targetFrames = framesMade;
}

// Appends frames (`outChannels` samples each) to the byte stream as 16-bit stereo.
void RecordingReader::Impl::Emit(const short* samples, int64_t frames) {
    frames = std::min(frames, targetFrames - framesMade);
    if (frames <= 0) return;
    const size_t bytes = static_cast<size_t>(frames) * kBlockAlign;
    uint8_t* out = pending.Room(bytes);
    for (int64_t i = 0; i < frames; ++i, out += kBlockAlign) {
        const short left = samples[i * outChannels];
        const short right = samples[i * outChannels + outChannels - 1];
        WriteSample(out, left);
        WriteSample(out + 2, right);
    }
    pending.Added(bytes);
    framesMade += frames;
}

// The file's data bytes go into the stream as they are: one read for many blocks.
void RecordingReader::Impl::RefillRaw() {
    const auto left = static_cast<size_t>(targetFrames - framesMade) * kBlockAlign;
    const size_t want = std::min(kRawChunkBytes, left);
    const sf_count_t got =
        SndfileApi().sf_read_raw(file, pending.Room(want), static_cast<sf_count_t>(want));
    const size_t frames = got > 0 ? static_cast<size_t>(got) / kBlockAlign : 0;
    pending.Added(frames * kBlockAlign);
    framesMade += static_cast<int64_t>(frames);
    if (frames * kBlockAlign < want) {
        fileDone = true;
        if (framesMade < targetFrames) EndedEarly();
    }
}

// Reads up to `frames` frames of the first `outChannels` channels into `floatsIn` after the
// frames already there; false at the end of the file.
bool RecordingReader::Impl::ReadFloats(size_t frames) {
    const size_t ch = static_cast<size_t>(outChannels);
    const auto fileCh = static_cast<size_t>(fileChannels);
    floats.resize(frames * fileCh);
    floatsIn.resize((floatsInCount + frames) * ch);
    const sf_count_t got =
        SndfileApi().sf_readf_float(file, floats.data(), static_cast<sf_count_t>(frames));
    for (size_t i = 0; i < static_cast<size_t>(std::max<sf_count_t>(got, 0)); ++i) {
        for (size_t c = 0; c < ch; ++c)
            floatsIn[(floatsInCount + i) * ch + c] = floats[i * fileCh + c];
    }
    if (got > 0) {
        floatsInCount += static_cast<size_t>(got);
        fileFramesRead += got;
    }
    return got == static_cast<sf_count_t>(frames);
}

void RecordingReader::Impl::RefillDirect() {
    const auto ch = static_cast<size_t>(outChannels);
    const auto chunk = static_cast<size_t>(kChunkFrames);
    sf_count_t got = 0;
    if (pcm16) {
        // 16-bit samples go through untouched.
        shorts.resize(chunk * static_cast<size_t>(fileChannels));
        got = SndfileApi().sf_readf_short(file, shorts.data(), kChunkFrames);
        for (sf_count_t i = 0; fileChannels > 2 && i < got; ++i) {
            for (size_t c = 0; c < ch; ++c) {
                shorts[static_cast<size_t>(i) * ch + c] =
                    shorts[static_cast<size_t>(i * fileChannels) + c];
            }
        }
    } else {
        // Through float, so 8-bit, 24-bit and float files all meet full scale the same way;
        // float samples beyond it clip.
        floatsInCount = 0;
        ReadFloats(chunk);
        got = static_cast<sf_count_t>(floatsInCount);
        shorts.resize(floatsInCount * ch);
        FloatToShort(floatsIn.data(), shorts.data(), floatsInCount * ch);
    }
    if (got <= 0) {
        fileDone = true;
        if (framesMade < targetFrames) EndedEarly();
        return;
    }
    Emit(shorts.data(), got);
}

void RecordingReader::Impl::RefillResampled() {
    const size_t ch = static_cast<size_t>(outChannels);
    floatsInCount = 0;
    if (!ReadFloats(static_cast<size_t>(kChunkFrames))) fileDone = true;
    floatsOut.clear();
    converter->Convert(floatsIn.data(), floatsInCount, floatsOut);
    if (fileDone) converter->Finish(floatsOut);
    const size_t made = floatsOut.size() / ch;
    shorts.resize(std::max(shorts.size(), made * ch));
    FloatToShort(floatsOut.data(), shorts.data(), made * ch);
    Emit(shorts.data(), static_cast<int64_t>(made));
    if (!fileDone) return;
    // A file cut short is not made up to its stated length with silence.
    if (fileFramesRead < source.frames) {
        EndedEarly();
        return;
    }
    // The converter's length differs by a frame or so from the exact ratio: pad to it with the
    // last level (silence there would be a step once a DC offset is taken off).
    const int64_t missing = std::max<int64_t>(targetFrames - framesMade, 0);
    std::vector<short> last(static_cast<size_t>(missing) * ch, 0);
    for (size_t i = 0; made > 0 && i < last.size(); ++i) last[i] = shorts[(made - 1) * ch + i % ch];
    Emit(last.data(), missing);
    targetFrames = framesMade;
}

RecordingReader::RecordingReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RecordingReader::~RecordingReader() = default;

std::unique_ptr<RecordingReader> RecordingReader::Open(const std::string& path,
                                                       std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = "recording " + Quoted(path) + " cannot be used: " + reason;
        return nullptr;
    };
    if (path.empty()) return fail("no file name given");
    std::string reason;
    if (!LoadSndfile(&reason)) return fail(reason);
    const int fd = OpenRecordingFile(path, &reason);
    if (fd < 0) return fail(reason);

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    SF_INFO info{};
    // libsndfile closes the descriptor, also when it cannot read the file.
    impl->file = SndfileApi().sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (impl->file == nullptr) return fail(SndfileReason(SndfileApi().sf_error(nullptr)));
    if (info.channels < 1 || info.samplerate < 1) return fail("it holds no sound channels");
    if (info.frames <= 0) return fail("it holds no sound (0 frames)");
    // libsndfile gives SF_COUNT_MAX when it cannot tell the length (an Ogg file cut short); the
    // converted length, 4 bytes a frame at up to 256 times the rate, must fit in 64 bits.
    if (info.frames >= kMaxFrames)
        return fail("its length cannot be read (the file is damaged or cut short)");

    RecordingFormat& src = impl->source;
    src.sampleRate = info.samplerate;
    src.channels = info.channels;
    src.frames = info.frames;
    src.container = FormatName(info.format & SF_FORMAT_TYPEMASK);
    src.encoding = FormatName(info.format & SF_FORMAT_SUBMASK);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_DPCM_8)
        src.step = 256;
    impl->fileChannels = info.channels;
    impl->outChannels = std::min(info.channels, 2);
    impl->pcm16 = IsPcm16(info.format);
    impl->storedAsStream = StoredAsStream(impl->file, info);
    impl->lengthEstimated = LengthIsEstimated(info.format);

    std::vector<std::string> steps;
    if (info.channels == 1) steps.push_back("mono to both channels");
    if (info.channels > 2) steps.push_back("the first two of " + ChannelText(info.channels));
    if (!IsPcm16(info.format)) steps.push_back(src.encoding + " to 16-bit");
    if (info.samplerate != kSampleRate) {
        steps.push_back(std::to_string(info.samplerate) + " Hz resampled to 11025 Hz");
        std::string why;
        impl->converter = RateConverter::Create(info.samplerate, impl->outChannels, &why);
        if (!impl->converter) return fail(why);
        impl->targetFrames =
            std::llround(static_cast<double>(info.frames) * impl->converter->Ratio());
    } else {
        impl->targetFrames = info.frames;
    }
    if (impl->targetFrames <= 0) return fail("it is too short to give one sample at 11025 Hz");
    if (!steps.empty()) {
        std::string note = path.substr(path.find_last_of('/') + 1) + ": " +
                           std::to_string(info.samplerate) + " Hz " + ChannelText(info.channels) +
                           " " + src.encoding + ", converted to 11025 Hz 16-bit stereo (";
        for (size_t i = 0; i < steps.size(); ++i) note += (i ? ", " : "") + steps[i];
        impl->note = note + ")";
    }
    return std::unique_ptr<RecordingReader>(new RecordingReader(std::move(impl)));
}

std::span<const uint8_t> RecordingReader::NextBlockBytes() {
    Impl& d = *impl_;
    d.pending.Take(d.handedOut);
    d.handedOut = 0;
    while (d.pending.Size() < kBlockBytes && d.framesMade < d.targetFrames) d.Refill();
    const size_t n = std::min(d.pending.Size(), static_cast<size_t>(kBlockBytes));
    if (n == 0) return {};
    d.bytesRead += static_cast<int64_t>(n);
    ++d.blocksRead;
    if (n < kBlockBytes) {
        // The recording's last block, cut short: made up to a whole block, so that the history
        // keeps one block length (a short block there loses or repeats clicks), with its last
        // frame: silence would be a step once a DC offset is taken off, and count as clicks.
        // A damaged file can leave part of a frame: the make-up then repeats its last 4 bytes.
        const size_t missing = kBlockBytes - n;
        uint8_t* room = d.pending.Room(missing);
        if (n >= kBlockAlign) {
            const uint8_t* last = room - kBlockAlign;
            for (size_t at = 0; at < missing; ++at) room[at] = last[at % kBlockAlign];
        } else {
            std::memset(room, 0, missing);
        }
        d.pending.Added(missing);
    }
    d.handedOut = kBlockBytes;
    return {d.pending.Front(), static_cast<size_t>(kBlockBytes)};
}

bool RecordingReader::NextBlock(CaptureBlock& block) {
    const std::span<const uint8_t> bytes = NextBlockBytes();
    // No bytes can mean no buffer at all: memcpy wants a real pointer even for 0 bytes.
    if (!bytes.empty()) std::memcpy(block.bytes.data(), bytes.data(), bytes.size());
    block.byteCount = static_cast<int32_t>(bytes.size());
    return !bytes.empty();
}

bool RecordingReader::AtEnd() const {
    return impl_->framesMade >= impl_->targetFrames && impl_->pending.Size() == impl_->handedOut;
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
    return impl_->targetFrames * kBlockAlign;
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
