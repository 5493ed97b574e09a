#include "intake/scanner.h"

#include "pageimage/pagelimits.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vexa {

namespace {

// One open device; the scan in progress is cancelled and the device closed
// on every way out. While it is open, the watch may stop it from another
// thread (the library allows sane_cancel from anywhere).
class SaneDevice {
public:
    SaneDevice(const QString &name, ScanWatch *watch) : watch_(watch)
    {
        const QByteArray latin = name.toLocal8Bit();
        if (sane_open(latin.constData(), &handle_) != SANE_STATUS_GOOD)
            handle_ = nullptr;
        if (handle_ && watch_) {
            watch_->alive();
            SANE_Handle handle = handle_;
            watch_->deviceOpened([handle] { sane_cancel(handle); });
        }
    }
    ~SaneDevice()
    {
        if (handle_) {
            if (watch_)
                watch_->deviceClosing();
            sane_cancel(handle_);
            sane_close(handle_);
        }
    }
    SaneDevice(const SaneDevice &) = delete;
    SaneDevice &operator=(const SaneDevice &) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    SANE_Handle get() const { return handle_; }

private:
    SANE_Handle handle_ = nullptr;
    ScanWatch *watch_ = nullptr;
};

bool stopRequested(const ScanWatch *watch)
{
    return watch && watch->stopRequested();
}

ScanStatus statusOf(SANE_Status status)
{
    return status == SANE_STATUS_CANCELLED ? ScanStatus::Cancelled : ScanStatus::Failed;
}

// The channels a frame carries and how many.
int channelsOf(SANE_Frame format)
{
    return format == SANE_FRAME_RGB ? 3 : 1;
}

// One frame as it arrived: its parameters and the whole lines received.
struct Frame {
    SANE_Parameters params{};
    QByteArray data;
    int lines = 0;
};

// The frame's parameters are checked before anything is allocated: a frame
// must describe itself consistently and stay within the pixel bound.
bool plausible(const SANE_Parameters &p)
{
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && p.format != SANE_FRAME_RED
        && p.format != SANE_FRAME_GREEN && p.format != SANE_FRAME_BLUE)
        return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        return false;
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || p.lines == 0 || p.lines < -1)
        return false;
    const qint64 bitsNeeded = qint64(p.pixels_per_line) * channelsOf(p.format) * p.depth;
    if (qint64(p.bytes_per_line) * 8 < bitsNeeded)
        return false;
    if (p.lines > 0 && qint64(p.pixels_per_line) * p.lines > kMaxPagePixels)
        return false;
    return true;
}

std::pair<ScanStatus, Frame> readFrame(SANE_Handle handle, ScanWatch *watch)
{
    Frame frame;
    SANE_Status status = sane_get_parameters(handle, &frame.params);
    if (status != SANE_STATUS_GOOD)
        return {statusOf(status), {}};
    const SANE_Parameters &p = frame.params;
    if (!plausible(p))
        return {ScanStatus::Failed, {}};
    // A hand scanner does not know its length in advance (lines -1); its
    // data is bounded by the same pixel count.
    const qint64 maxLines = p.lines > 0 ? p.lines : kMaxPagePixels / p.pixels_per_line;
    const qint64 maxBytes = maxLines * p.bytes_per_line;
    if (p.lines > 0)
        frame.data.reserve(maxBytes);
    SANE_Byte buffer[64 * 1024];
    for (;;) {
        SANE_Int length = 0;
        status = sane_read(handle, buffer, sizeof buffer, &length);
        if (watch)
            watch->alive();
        // A stop that came while the device was still sending.
        if (stopRequested(watch))
            return {ScanStatus::Cancelled, {}};
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            return {statusOf(status), {}};
        if (length < 0 || length > SANE_Int(sizeof buffer))
            return {ScanStatus::Failed, {}};
        if (frame.data.size() + length > maxBytes)
            return {ScanStatus::Failed, {}};
        frame.data.append(reinterpret_cast<const char *>(buffer), length);
    }
    frame.lines = static_cast<int>(frame.data.size() / p.bytes_per_line);
    if (frame.lines == 0)
        return {ScanStatus::Failed, {}};
    return {ScanStatus::Ok, std::move(frame)};
}

// Sample c of pixel x of a line, as 0..255.
int sample(const uchar *line, const SANE_Parameters &p, int x, int c)
{
    const int channels = channelsOf(p.format);
    const qint64 index = qint64(x) * channels + c;
    switch (p.depth) {
    case 1: {
        const bool set = (line[index / 8] >> (7 - index % 8)) & 1;
        // In a grey frame a set bit is black; in colour it is full intensity.
        if (p.format == SANE_FRAME_GRAY)
            return set ? 0 : 255;
        return set ? 255 : 0;
    }
    case 8:
        return line[index];
    default: {
        quint16 value;
        std::memcpy(&value, line + index * 2, 2); // the machine's byte order
        return (value * 2 + 257) / 514;           // value / 257, rounded
    }
    }
}

// Puts the frame into the image: a grey frame makes a grey image, an
// interleaved colour frame a colour one, a single colour band one channel.
void merge(const Frame &frame, QImage *image)
{
    const SANE_Parameters &p = frame.params;
    const int width = p.pixels_per_line;
    const int height = frame.lines;
    const uchar *data = reinterpret_cast<const uchar *>(frame.data.constData());
    if (p.format == SANE_FRAME_GRAY) {
        *image = QImage(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            uchar *out = image->scanLine(y);
            for (int x = 0; x < width; ++x)
                out[x] = uchar(sample(data + qint64(y) * p.bytes_per_line, p, x, 0));
        }
        return;
    }
    if (image->isNull() || image->format() != QImage::Format_RGB888) {
        *image = QImage(width, height, QImage::Format_RGB888);
        image->fill(Qt::black);
    }
    const int firstChannel = p.format == SANE_FRAME_GREEN ? 1 : p.format == SANE_FRAME_BLUE ? 2 : 0;
    const int channels = channelsOf(p.format);
    const int rows = std::min(height, image->height());
    const int columns = std::min(width, image->width());
    for (int y = 0; y < rows; ++y) {
        uchar *out = image->scanLine(y);
        const uchar *line = data + qint64(y) * p.bytes_per_line;
        for (int x = 0; x < columns; ++x)
            for (int c = 0; c < channels; ++c)
                out[x * 3 + firstChannel + c] = uchar(sample(line, p, x, c));
    }
}

// One page as the device sent it; feederEmpty when its feeder had no page
// left to start.
struct PageRead {
    ScanStatus status = ScanStatus::Failed;
    QImage image;
    bool feederEmpty = false;
};

PageRead readPage(SANE_Handle handle, ScanWatch *watch)
{
    PageRead page;
    // Three-pass devices send red, green and blue as separate frames, each
    // started anew; no device sends more than that for one page.
    for (int pass = 0; pass < 3; ++pass) {
        if (stopRequested(watch)) {
            page.status = ScanStatus::Cancelled;
            return page;
        }
        const SANE_Status started = sane_start(handle);
        if (watch)
            watch->alive();
        if (started == SANE_STATUS_NO_DOCS && pass == 0) {
            page.feederEmpty = true;
            page.status = ScanStatus::Failed;
            return page;
        }
        if (started != SANE_STATUS_GOOD) {
            page.status = statusOf(started);
            return page;
        }
        auto [status, frame] = readFrame(handle, watch);
        if (status != ScanStatus::Ok) {
            page.status = status;
            return page;
        }
        merge(frame, &page.image);
        if (frame.params.last_frame) {
            page.status = ScanStatus::Ok;
            return page;
        }
    }
    page.image = QImage();
    page.status = ScanStatus::Failed;
    return page;
}

// Sets the device's source to its feeder: Ok, NoFeeder when the device has
// no settable source list with a feeder in it, Failed when the device
// refuses the setting.
ScanStatus chooseFeeder(SANE_Handle handle)
{
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return ScanStatus::NoFeeder;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *option = sane_get_option_descriptor(handle, i);
        if (!option || !option->name || std::strcmp(option->name, SANE_NAME_SCAN_SOURCE) != 0)
            continue;
        if (option->type != SANE_TYPE_STRING || option->constraint_type != SANE_CONSTRAINT_STRING_LIST
            || !option->constraint.string_list || !SANE_OPTION_IS_ACTIVE(option->cap)
            || !SANE_OPTION_IS_SETTABLE(option->cap) || option->size <= 0)
            return ScanStatus::NoFeeder;
        QStringList sources;
        std::vector<QByteArray> texts;
        for (const SANE_String_Const *s = option->constraint.string_list; *s; ++s) {
            sources << QString::fromLocal8Bit(*s);
            texts.emplace_back(*s);
        }
        const int entry = feederSourceEntry(sources);
        if (entry < 0)
            return ScanStatus::NoFeeder;
        // A copy: setting the source may make the device describe its
        // options anew, and the list with them.
        const QByteArray wanted = texts[entry];
        if (wanted.size() >= option->size)
            return ScanStatus::Failed;
        QByteArray value(option->size, '\0');
        std::memcpy(value.data(), wanted.constData(), wanted.size());
        SANE_Int info = 0;
        if (sane_control_option(handle, i, SANE_ACTION_SET_VALUE, value.data(), &info) != SANE_STATUS_GOOD)
            return ScanStatus::Failed;
        // A device may round a setting to another value: the flatbed would
        // never run out of pages. Read back at the size the option has now.
        option = sane_get_option_descriptor(handle, i);
        if (!option || option->type != SANE_TYPE_STRING || option->size <= 0)
            return ScanStatus::Failed;
        QByteArray set(option->size + 1, '\0');
        if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, set.data(), nullptr) != SANE_STATUS_GOOD
            || QByteArray(set.constData()) != wanted)
            return ScanStatus::Failed;
        return ScanStatus::Ok;
    }
    return ScanStatus::NoFeeder;
}

// The device opened for one acquisition; none when the library did not
// start or the device does not open (NoDevice either way).
std::unique_ptr<SaneDevice> openDevice(bool libraryStarted, const QString &deviceName, ScanWatch *watch)
{
    if (!libraryStarted)
        return nullptr;
    auto device = std::make_unique<SaneDevice>(deviceName, watch);
    if (!*device)
        return nullptr;
    return device;
}

} // namespace

int feederSourceEntry(const QStringList &sources)
{
    const QRegularExpression feeder(QStringLiteral("\\bADF\\b|feeder"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression otherSide(QStringLiteral("duplex|back|rear"), QRegularExpression::CaseInsensitiveOption);
    int first = -1;
    for (int i = 0; i < int(sources.size()); ++i) {
        if (!feeder.match(sources[i]).hasMatch())
            continue;
        if (!otherSide.match(sources[i]).hasMatch())
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

Scanner::Scanner()
{
    SANE_Int version = 0;
    started_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

Scanner::~Scanner()
{
    if (started_)
        sane_exit();
}

std::vector<ScanSource> Scanner::sources()
{
    std::vector<ScanSource> result;
    if (!started_)
        return result;
    const SANE_Device **devices = nullptr;
    if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices)
        return result;
    for (const SANE_Device **d = devices; *d; ++d) {
        const SANE_Device &device = **d;
        if (!device.name)
            continue;
        ScanSource source;
        source.name = QString::fromLocal8Bit(device.name);
        QStringList parts;
        for (const char *text : {device.vendor, device.model, device.type}) {
            if (text && *text)
                parts << QString::fromLocal8Bit(text);
        }
        source.description = parts.join(QLatin1Char(' '));
        result.push_back(source);
    }
    return result;
}

ScanResult Scanner::acquire(const QString &deviceName, ScanWatch *watch)
{
    ScanResult result;
    const std::unique_ptr<SaneDevice> device = openDevice(started_, deviceName, watch);
    if (!device) {
        result.status = ScanStatus::NoDevice;
        return result;
    }
    PageRead page = readPage(device->get(), watch);
    result.status = page.status;
    if (page.status == ScanStatus::Ok)
        result.image = std::move(page.image);
    return result;
}

FeederResult Scanner::acquireFeeder(const QString &deviceName, const std::function<bool(const QImage &)> &keep,
                                    ScanWatch *watch)
{
    FeederResult result;
    const std::unique_ptr<SaneDevice> device = openDevice(started_, deviceName, watch);
    if (!device) {
        result.status = ScanStatus::NoDevice;
        return result;
    }
    result.status = chooseFeeder(device->get());
    if (result.status != ScanStatus::Ok)
        return result;
    // The device starts each page anew until it reports the feeder empty.
    for (;;) {
        if (watch && watch->stopAfterPage()) {
            result.status = ScanStatus::Cancelled;
            return result;
        }
        PageRead page = readPage(device->get(), watch);
        if (page.feederEmpty) {
            result.status = result.pages > 0 ? ScanStatus::Ok : ScanStatus::FeederEmpty;
            return result;
        }
        if (page.status != ScanStatus::Ok) {
            result.status = page.status;
            return result;
        }
        if (!keep(page.image)) {
            result.status = ScanStatus::NotKept;
            return result;
        }
        ++result.pages;
        if (watch)
            watch->alive();
    }
}

} // namespace vexa
