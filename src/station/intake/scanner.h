#pragma once
// Scanning through the platform's scanner access library: listing the
// scanner devices and acquiring one page from a device with its default
// settings. One Scanner object is one session of the library; it lives only
// for the command that needs it.
#include <QImage>
#include <QString>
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
};

struct ScanResult {
    ScanStatus status = ScanStatus::Failed;
    QImage image; // Grayscale8 or RGB888 when Ok
};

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

private:
    bool started_ = false;
};

} // namespace vexa
