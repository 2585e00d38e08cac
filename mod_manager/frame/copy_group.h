// Copying files over their targets. Each copy is written to a new file beside its target, which
// takes the target's place only once it is whole: a failure, or a run stopped part-way, leaves
// the target as it was (a stopped run leaves the hidden new files beside the targets). A group's
// copies wait for the disk together and take their targets' places once all of them are on the
// disk; copy_alone puts one copy in place at once. Each copy that fails is noted with its cause,
// and the others go on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {
class FileReplacement;
}

namespace mod_manager {

class CopyGroup {
  public:
    struct Failure {
        std::string cause, source, target;
        // The lines that name it: "ERROR: " and its cause, "SOURCE: " and "TARGET: " with the paths.
        std::vector<std::string> lines() const;
    };

    CopyGroup() = default;
    ~CopyGroup();  // new files not put in place are removed
    CopyGroup(const CopyGroup&) = delete;
    CopyGroup& operator=(const CopyGroup&) = delete;

    // Copies the source into a new file beside the target, which waits to be put in place; a full
    // group is put in place first. False when this copy failed.
    bool add(const std::string& source, const std::string& target);
    // Puts every waiting copy in place; false when one could not be.
    bool put_in_place();
    // Copies the source over the target at once, with a wait for the disk of its own; false when
    // it failed.
    bool copy_alone(const std::string& source, const std::string& target);
    // Every copy that failed so far, in order.
    const std::vector<Failure>& failures() const { return failures_; }

  private:
    struct Waiting {
        std::string source, target;
        std::filesystem::path new_file;
    };
    bool write_copy(const std::string& source, const std::string& target, platform::FileReplacement& out,
                    std::uint64_t& copied);
    bool fail(const std::string& cause, const std::string& source, const std::string& target);
    bool fail_at_target(const std::string& cause, const std::string& source, const std::string& target);

    std::vector<Waiting> waiting_;
    std::uint64_t waiting_bytes_ = 0;
    std::vector<Failure> failures_;
};

}  // namespace mod_manager
