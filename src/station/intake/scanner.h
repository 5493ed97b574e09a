#pragma once
// Scanning through the platform's scanner access library: listing the
// scanner devices and acquiring one page from a device with its default
// settings. One Scanner object is one session of the library; it lives only
// for the command that needs it.
#include <QImage>
#include <QString>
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

    // One page from the device, with the device's own settings.
    ScanResult acquire(const QString &deviceName);

private:
    bool started_ = false;
};

} // namespace vexa
