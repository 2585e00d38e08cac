// Makes writes fail part-way, the way they do on a full disk, for the tests of failed writes.
#pragma once

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace platform::test_support {

// While it lives, this process may write files of at most the given size; a longer write fails
// with "File too large" instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::size_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        rlimit small = old_limit_;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_limit_{};
};

}  // namespace platform::test_support
#endif
