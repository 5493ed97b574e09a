#pragma once
// The scanner library reads its configuration folder (SANE_CONFIG_DIR) once
// per process and keeps the path, so the tests of one program share one
// folder and rewrite its files: dll.conf names the backends, test.conf sets
// up the "test" backend's devices. The "pnm" backend's devices stand for a
// scanner without a document feeder.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace vexa::test {

class SaneConfig {
public:
    static SaneConfig &instance()
    {
        static SaneConfig config;
        return config;
    }
    // Only the test backend, its devices set up with the options.
    // Every option starts from the backend's default, so a device set up
    // once behaves the same after any other: kept loaded (below), the
    // backend keeps the last value each configuration line gave it.
    void useTestDevices(const QByteArray &options, int devices = 2)
    {
        write("dll.conf", "test\n");
        write("test.conf", "number_of_devices " + QByteArray::number(devices)
                               + "\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\n"
                                 "three-pass-order RGB\ntest-picture \"Solid black\"\ninvert-endianess false\n"
                                 "read-limit false\nread-delay false\nread-delay-duration 1000\n"
                                 "read-status-code \"Default\"\nfuzzy-parameters false\nppl-loss 0\n"
                                 "non-blocking false\nselect-fd false\nresolution 50.0\n"
                               + options);
    }
    // Only the pnm backend: devices pnm:0 and pnm:1, without a source option.
    void useDevicesWithoutFeeder() { write("dll.conf", "pnm\n"); }
    // No backend at all: no device is found.
    void useNoDevices() { write("dll.conf", ""); }

private:
    SaneConfig()
    {
        qputenv("SANE_CONFIG_DIR", dir_.path().toLocal8Bit());
#if defined(__SANITIZE_ADDRESS__)
        // The test backend is unloaded when the library closes; what it
        // leaks would then be reported without a name. Kept loaded, its
        // leaks carry its name and the sanitizer run's list of system
        // libraries' leaks covers them.
        for (const char *backend : {"test", "pnm"})
            for (const char *folder :
                 {"/usr/lib/x86_64-linux-gnu/sane/", "/usr/lib/aarch64-linux-gnu/sane/", "/usr/lib/sane/"})
                if (dlopen((QByteArray(folder) + "libsane-" + backend + ".so.1").constData(), RTLD_NOW | RTLD_NODELETE))
                    break;
#endif
    }
    void write(const char *name, const QByteArray &bytes)
    {
        QFile file(QDir(dir_.path()).filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QTemporaryDir dir_;
};

} // namespace vexa::test
