#include "mod_manager/frame/copy_group.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// A group is put in place once it holds this much, so that the new files beside their targets
// never need much more room than the largest file.
constexpr std::uint64_t group_bytes = 256ull << 20;
constexpr std::size_t group_files = 2000;
constexpr std::size_t piece_size = 1 << 20;

// The cause of the last failed stream operation in the system's words.
std::string last_cause() {
    const int code = errno;
    return code != 0 ? std::generic_category().message(code) : "Input/output error";
}

}  // namespace

CopyGroup::~CopyGroup() {
    for (const Waiting& file : waiting_) platform::remove_new_file(file.new_file);
}

void CopyGroup::fail(const std::string& cause, const std::string& source, const std::string& target) {
    if (failure_.empty()) failure_ = {"ERROR: " + cause, "SOURCE: " + source, "TARGET: " + target};
}

bool CopyGroup::add(const std::string& source, const std::string& target) {
    if ((waiting_bytes_ >= group_bytes || waiting_.size() >= group_files) && !put_in_place()) return false;
    errno = 0;
    std::ifstream in(platform::to_path(source), std::ios::binary);
    if (!in) {
        fail(last_cause(), source, target);
        return false;
    }
    platform::FileReplacement out(platform::to_path(target));
    if (!out.open()) {
        fail(out.error(), source, target);
        return false;
    }
    std::vector<char> piece(piece_size);
    std::uint64_t copied = 0;
    while (in) {
        errno = 0;
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) {
            fail(last_cause(), source, target);
            return false;
        }
        if (got > 0 && !out.write(piece.data(), got)) {
            fail(out.error(), source, target);
            return false;
        }
        copied += got;
    }
    // Its data start on their way to the disk now, beside the next copies.
    const fs::path new_file = out.hand_over(true);
    if (new_file.empty()) {
        fail(out.error(), source, target);
        return false;
    }
    waiting_.push_back({source, target, new_file});
    waiting_bytes_ += copied;
    return true;
}

bool CopyGroup::put_in_place() {
    std::vector<fs::path> new_files;
    for (const Waiting& file : waiting_) new_files.push_back(file.new_file);
    const std::vector<std::string> durable = platform::make_durable(new_files);
    bool done = true;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        const Waiting& file = waiting_[i];
        std::string cause = durable[i];
        if (cause.empty() && platform::rename_over(file.new_file, platform::to_path(file.target), cause))
            continue;
        platform::remove_new_file(file.new_file);
        fail(cause, file.source, file.target);
        done = false;
    }
    waiting_.clear();
    waiting_bytes_ = 0;
    return done;
}

}  // namespace mod_manager
