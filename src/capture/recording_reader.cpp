#include "capture/recording_reader.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "capture/box_filter.h"
#include "log/regular_file.h"

namespace vx {
namespace {

// Frames read from the file per refill.
constexpr sf_count_t kChunkFrames = 4096;
constexpr sf_count_t kMaxFrames = std::numeric_limits<int64_t>::max() / (kBlockAlign * 256);

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string FormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) {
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
    return std::string("its header cannot be read (") + sf_error_number(error) + ")";
}

}  // namespace

struct RecordingReader::Impl {
    std::string path;
    RecordingFormat source;
    std::string error;
    std::string note;
    SNDFILE* file = nullptr;
    SRC_STATE* resampler = nullptr;
    double ratio = 1.0;
    int fileChannels = 0;
    int outChannels = 0;  // 1 or 2 before duplication onto both channels
    bool pcm16 = false;
    bool lengthEstimated = false;
    bool fileDone = false;
    int64_t framesMade = 0;
    int64_t fileFramesRead = 0;  // frames taken from the file, at its own rate
    int64_t targetFrames = 0;
    int64_t bytesRead = 0;
    int64_t blocksRead = 0;
    std::vector<short> shorts;
    std::vector<float> floats, floatsIn, floatsOut;
    size_t floatsInCount = 0;  // frames waiting in `floatsIn` for the resampler
    BoxFilter antiAlias;
    std::vector<uint8_t> pending;
    size_t pendingStart = 0;

    ~Impl() {
        if (resampler) src_delete(resampler);
        if (file) sf_close(file);
    }

    void Emit(const short* samples, int64_t frames);
    void RefillDirect();
    void RefillResampled();
    void Refill() { resampler ? RefillResampled() : RefillDirect(); }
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
    const size_t start = pending.size();
    pending.resize(start + static_cast<size_t>(frames) * kBlockAlign);
    uint8_t* out = pending.data() + start;
    for (int64_t i = 0; i < frames; ++i, out += kBlockAlign) {
        const short left = samples[i * outChannels];
        const short right = samples[i * outChannels + outChannels - 1];
        WriteSample(out, left);
        WriteSample(out + 2, right);
    }
    framesMade += frames;
}

// Reads up to `frames` frames of the first `outChannels` channels into `floatsIn` after the
// frames already there; false at the end of the file.
bool RecordingReader::Impl::ReadFloats(size_t frames) {
    const size_t ch = static_cast<size_t>(outChannels);
    const auto fileCh = static_cast<size_t>(fileChannels);
    floats.resize(frames * fileCh);
    floatsIn.resize((floatsInCount + frames) * ch);
    const sf_count_t got = sf_readf_float(file, floats.data(), static_cast<sf_count_t>(frames));
    for (size_t i = 0; i < static_cast<size_t>(std::max<sf_count_t>(got, 0)); ++i) {
        for (size_t c = 0; c < ch; ++c)
            floatsIn[(floatsInCount + i) * ch + c] = floats[i * fileCh + c];
    }
    if (got > 0) {
        if (resampler)
            antiAlias.Apply(floatsIn.data() + floatsInCount * ch, static_cast<size_t>(got));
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
        got = sf_readf_short(file, shorts.data(), kChunkFrames);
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
        src_float_to_short_array(floatsIn.data(), shorts.data(),
                                 static_cast<int>(floatsInCount * ch));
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
    const auto chunk = static_cast<size_t>(kChunkFrames);
    if (!fileDone && floatsInCount < chunk && !ReadFloats(chunk - floatsInCount)) fileDone = true;
    const bool endOfInput = fileDone;
    const auto outCapacity =
        static_cast<size_t>(std::ceil(static_cast<double>(chunk) * ratio)) + 16;
    floatsOut.resize(outCapacity * ch);
    SRC_DATA data{};
    data.data_in = floatsIn.data();
    data.input_frames = static_cast<long>(floatsInCount);
    data.data_out = floatsOut.data();
    data.output_frames = static_cast<long>(outCapacity);
    data.end_of_input = endOfInput ? 1 : 0;
    data.src_ratio = ratio;
    if (src_process(resampler, &data) != 0) {
        FailRead("the sample-rate conversion failed");
        return;
    }
    const auto used = static_cast<size_t>(data.input_frames_used);
    std::memmove(floatsIn.data(), floatsIn.data() + used * ch, (floatsInCount - used) * ch * 4);
    floatsInCount -= used;
    const auto made = static_cast<size_t>(data.output_frames_gen);
    shorts.resize(std::max(shorts.size(), made * ch));
    src_float_to_short_array(floatsOut.data(), shorts.data(), static_cast<int>(made * ch));
    Emit(shorts.data(), static_cast<int64_t>(made));
    if (endOfInput && made == 0) {
        // A file cut short is not made up to its stated length with silence.
        if (fileFramesRead < source.frames) {
            EndedEarly();
            return;
        }
        // The converter's length differs by a frame or so from the exact ratio: pad to it.
        std::vector<short> silence(static_cast<size_t>(targetFrames - framesMade) * ch, 0);
        Emit(silence.data(), targetFrames - framesMade);
        targetFrames = framesMade;
    }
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
    const int fd = OpenRecordingFile(path, &reason);
    if (fd < 0) return fail(reason);

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    SF_INFO info{};
    // libsndfile closes the descriptor, also when it cannot read the file.
    impl->file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (impl->file == nullptr) return fail(SndfileReason(sf_error(nullptr)));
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
    impl->fileChannels = info.channels;
    impl->outChannels = std::min(info.channels, 2);
    impl->pcm16 = IsPcm16(info.format);
    impl->lengthEstimated = LengthIsEstimated(info.format);

    std::vector<std::string> steps;
    if (info.channels == 1) steps.push_back("mono to both channels");
    if (info.channels > 2) steps.push_back("the first two of " + ChannelText(info.channels));
    if (!IsPcm16(info.format)) steps.push_back(src.encoding + " to 16-bit");
    if (info.samplerate != kSampleRate) {
        steps.push_back(std::to_string(info.samplerate) + " Hz resampled to 11025 Hz");
        impl->ratio = static_cast<double>(kSampleRate) / info.samplerate;
        // libsamplerate converts by at most 256 times either way (43 Hz up to 2.8 MHz).
        if (!src_is_valid_ratio(impl->ratio))
            return fail(std::to_string(info.samplerate) +
                        " Hz is too far from 11025 Hz to be resampled");
        int srcError = 0;
        // A whole-number step down (44100, 22050 Hz ...): box filter and linear interpolation,
        // fast enough to replay far beyond real time. Any other rate: the windowed-sinc
        // converter.
        const bool wholeStep = info.samplerate > kSampleRate && info.samplerate % kSampleRate == 0;
        impl->resampler =
            src_new(wholeStep ? SRC_LINEAR : SRC_SINC_FASTEST, impl->outChannels, &srcError);
        impl->antiAlias.Reset(wholeStep ? info.samplerate / kSampleRate : 1, impl->outChannels);
        if (impl->resampler == nullptr) return fail(src_strerror(srcError));
        impl->targetFrames = std::llround(static_cast<double>(info.frames) * impl->ratio);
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

bool RecordingReader::NextBlock(CaptureBlock& block) {
    Impl& d = *impl_;
    if (d.pendingStart > 0) {
        d.pending.erase(d.pending.begin(),
                        d.pending.begin() + static_cast<std::ptrdiff_t>(d.pendingStart));
        d.pendingStart = 0;
    }
    while (d.pending.size() < kBlockBytes && d.framesMade < d.targetFrames) d.Refill();
    const size_t n = std::min(d.pending.size(), static_cast<size_t>(kBlockBytes));
    // Nothing pending can mean no buffer at all: memcpy wants a real pointer even for 0 bytes.
    if (n > 0) std::memcpy(block.bytes.data(), d.pending.data(), n);
    block.byteCount = static_cast<int32_t>(n);
    d.pendingStart = n;
    d.bytesRead += static_cast<int64_t>(n);
    if (n == 0) return false;
    ++d.blocksRead;
    // The recording's last block, cut short: made up with silence to a whole block, so that
    // the history keeps one block length (a short block there loses or repeats clicks).
    if (n < kBlockBytes) {
        std::memset(block.bytes.data() + n, 0, kBlockBytes - n);
        block.byteCount = kBlockBytes;
    }
    return true;
}

bool RecordingReader::AtEnd() const {
    return impl_->framesMade >= impl_->targetFrames && impl_->pending.size() == impl_->pendingStart;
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
