#pragma once
// Scanning through the platform's scanner access library: listing the
// scanner devices, acquiring one page from a device with its default
// settings, and acquiring every page of a device's document feeder. One Scanner object is one session of the library; it lives only
// for the command that needs it.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vexa {

struct ScanSource {
    QString name;        // what the library opens the device by
    QString description; // vendor, model and kind, for the operator
};

enum class ScanStatus {
    Ok,
    NoDevice,  // the library is missing or the device cannot be opened
    Cancelled, // the device or the operator ended the acquisition
    Failed,    // the device reported an error, or sent data the station cannot take
    // Feeder runs only:
    NoFeeder,    // the device offers no document feeder
    FeederEmpty, // the feeder had no page at all
    NotKept,     // a page could not be kept (its file was not written)
};

struct ScanResult {
    ScanStatus status = ScanStatus::Failed;
    QImage image; // Grayscale8 or RGB888 when Ok
};

// How a feeder run ended: Ok once the feeder ran out of pages after at
// least one; the pages kept before any other end stay kept.
struct FeederResult {
    ScanStatus status = ScanStatus::Failed;
    int pages = 0;
};

// The entry of a device's source list that stands for its document feeder:
// the first entry naming a feeder ("ADF", "Automatic Document Feeder", "ADF
// Front" ...) that is not the duplex or back-side one, else the first naming
// a feeder at all; -1 when none does.
int feederSourceEntry(const QStringList &sources);

// Someone watching an acquisition from another thread: told of every sign
// of life of the device, able to stop it while it is open.
class ScanWatch {
public:
    virtual ~ScanWatch() = default;
    // The device answered: it opened, started, or sent data.
    virtual void alive() = 0;
    // The device is open: until deviceClosing, stopDevice stops the
    // acquisition from any thread.
    virtual void deviceOpened(std::function<void()> stopDevice) = 0;
    // The device is about to close; returns once no stop is running.
    virtual void deviceClosing() = 0;
    // True once the watcher asked for the acquisition to end.
    virtual bool stopRequested() const = 0;
    // True once the watcher asked a feeder run to end after the page in
    // progress.
    virtual bool stopAfterPage() const { return stopRequested(); }
};

class Scanner {
public:
    Scanner();
    ~Scanner();
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;

    // False when the library could not be started.
    bool available() const { return started_; }

    // The devices the library finds now.
    std::vector<ScanSource> sources();

    // One page from the device, with the device's own settings; watch, when
    // given, follows it and can stop it (the result is then Cancelled).
    ScanResult acquire(const QString &deviceName, ScanWatch *watch = nullptr);

    // Every page of the device's document feeder, in order, with the
    // device's other settings as they are: the feeder is chosen as the
    // source, then pages are acquired until the feeder is empty. Each page
    // goes to keep as soon as it is complete; a page keep refuses ends the
    // run (NotKept). watch as for acquire; a stop after the page in progress
    // ends the run Cancelled once that page is kept.
    FeederResult acquireFeeder(const QString &deviceName, const std::function<bool(const QImage &page)> &keep,
                               ScanWatch *watch = nullptr);

private:
    bool started_ = false;
};

} // namespace vexa
