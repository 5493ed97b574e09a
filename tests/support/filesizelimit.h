#pragma once
// A full disk for the code under test: limits the size of the files this
// process writes (a write past the limit fails with EFBIG instead of raising
// SIGXFSZ). The old limit and signal handling come back at the end of scope.
#include <csignal>
#include <sys/resource.h>

namespace vexa::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return;
        restore_ = true;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (!restore_)
            return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit is in force: ASSERT_TRUE(limit.active()), so that a
    // refused limit never turns the test into a test of a roomy disk.
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool restore_ = false;
    void (*previous_)(int) = SIG_DFL;
    bool active_ = false;
};

} // namespace vexa::test
