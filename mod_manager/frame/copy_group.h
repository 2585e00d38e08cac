// Copying many files with one wait for the disk per group. Each copy is written to a new file
// beside its target; the group's copies take their targets' places once all of them are on the
// disk. A target is only ever replaced by its whole copy: a failure, or a run stopped part-way,
// leaves it as it was (a stopped run leaves the hidden new files beside the targets).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mod_manager {

class CopyGroup {
  public:
    CopyGroup() = default;
    ~CopyGroup();  // new files not put in place are removed
    CopyGroup(const CopyGroup&) = delete;
    CopyGroup& operator=(const CopyGroup&) = delete;

    // Copies the source into a new file beside the target, which waits to be put in place;
    // a full group is put in place first. False, with failure() set, when it cannot.
    bool add(const std::string& source, const std::string& target);
    // Puts every waiting copy in place; false, with failure() set, when one could not be.
    bool put_in_place();
    // The lines that name the first failure: its cause, its source and its target.
    const std::vector<std::string>& failure() const { return failure_; }

  private:
    struct Waiting {
        std::string source, target;
        std::filesystem::path new_file;
    };
    void fail(const std::string& cause, const std::string& source, const std::string& target);

    std::vector<Waiting> waiting_;
    std::uint64_t waiting_bytes_ = 0;
    std::vector<std::string> failure_;
};

}  // namespace mod_manager
