/*
 * Copies files over their targets through platform::FileReplacement, either one at a time or in
 * groups that reach the disk together. add writes a copy with write_copy, hands its new file over
 * and queues it in waiting_, adding its bytes to waiting_bytes_. put_in_place makes the queued
 * files durable in one call, renames each over its target and then empties the queue. copy_alone
 * commits a single copy at once. Failures are recorded through fail, which returns false so that
 * callers can return its result directly.
 */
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
// A group is also put in place once 2000 files wait, however small they are.
constexpr std::size_t group_files = 2000;
constexpr std::size_t piece_size = 1 << 20;

// The cause of the last failed stream operation in the system's words.
std::string last_cause() {
    const int code = errno;
    return code != 0 ? std::generic_category().message(code) : "Input/output error";
}

}  // namespace

std::vector<std::string> CopyGroup::Failure::lines() const {
    return {"ERROR: " + cause, "SOURCE: " + source, "TARGET: " + target};
}

CopyGroup::~CopyGroup() {
    for (const Waiting& file : waiting_) platform::remove_new_file(file.new_file);
}

bool CopyGroup::fail(const std::string& cause, const std::string& source, const std::string& target) {
    failures_.push_back({cause, source, target});
    return false;
}

bool CopyGroup::fail_at_target(const std::string& cause, const std::string& source,
                               const std::string& target) {
    // Where the system says no more than "Access denied" (Windows), what stands in the way: the
    // game holding its archive open, most often.
    switch (platform::replacement_obstacle(platform::to_path(target))) {
        case platform::Obstacle::in_use:
            return fail("The target is in use by another program, such as the game: close it and try again",
                        source, target);
        case platform::Obstacle::read_only:
            return fail("The target is read-only: clear its read-only attribute and try again", source,
                        target);
        case platform::Obstacle::none:
            break;
    }
    return fail(cause, source, target);
}

bool CopyGroup::write_copy(const std::string& source, const std::string& target,
                           platform::FileReplacement& out, std::uint64_t& copied) {
    // errno is cleared so that last_cause reports the error of this open, not an earlier one.
    errno = 0;
    std::ifstream in(platform::to_path(source), std::ios::binary);
    if (!in) return fail(last_cause(), source, target);
    if (!out.open()) return fail_at_target(out.error(), source, target);
    std::vector<char> piece(piece_size);
    copied = 0;
    // A short read sets eof and fail, which ends the loop only after its partial piece is written:
    // a 2.5 MiB source gives pieces of 1048576, 1048576 and 524288 bytes.
    while (in) {
        errno = 0;
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // Only bad() counts as a read error; reaching the end of the file sets eof and fail but
        // not bad.
        if (in.bad()) return fail(last_cause(), source, target);
        if (got > 0 && !out.write(piece.data(), got)) return fail(out.error(), source, target);
        copied += got;
    }
    return true;
}

bool CopyGroup::add(const std::string& source, const std::string& target) {
    // The check comes before the new copy, so a group can pass group_bytes by one file: 250 MiB
    // waiting plus a 100 MiB file holds 350 MiB until the next add.
    if (waiting_bytes_ >= group_bytes || waiting_.size() >= group_files) put_in_place();
    platform::FileReplacement out(platform::to_path(target));
    std::uint64_t copied = 0;
    if (!write_copy(source, target, out, copied)) return false;
    // Its data start on their way to the disk now, beside the next copies.
    const fs::path new_file = out.hand_over(true);
    if (new_file.empty()) return fail(out.error(), source, target);
    waiting_.push_back({source, target, new_file});
    waiting_bytes_ += copied;
    return true;
}

bool CopyGroup::put_in_place() {
    std::vector<fs::path> new_files;
    for (const Waiting& file : waiting_) new_files.push_back(file.new_file);
    // durable is read with the same index as waiting_: an empty entry lets that file be renamed,
    // and any other entry is its cause.
    const std::vector<std::string> durable = platform::make_durable(new_files);
    bool done = true;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        const Waiting& file = waiting_[i];
        std::string cause = durable[i];
        if (cause.empty() && platform::rename_over(file.new_file, platform::to_path(file.target), cause))
            continue;
        platform::remove_new_file(file.new_file);
        // Only a failed rename is checked for an obstacle at the target; a durability failure
        // keeps its own cause.
        if (durable[i].empty()) {
            fail_at_target(cause, file.source, file.target);
        } else {
            fail(cause, file.source, file.target);
        }
        done = false;
    }
    // The queue is emptied even after failures, so the destructor does not try to remove these new
    // files again.
    waiting_.clear();
    waiting_bytes_ = 0;
    return done;
}

bool CopyGroup::copy_alone(const std::string& source, const std::string& target) {
    platform::FileReplacement out(platform::to_path(target));
    std::uint64_t copied = 0;
    if (!write_copy(source, target, out, copied)) return false;
    // When commit fails, fail_at_target records why and returns false, which becomes the result.
    return out.commit() || fail_at_target(out.error(), source, target);
}

}  // namespace mod_manager
