// Which run of the manager works on a work folder now. An extraction and a rebuild each claim
// the folder "extract/NAME" for as long as they run, with an empty hidden file beside it that
// carries the process number, ".NAME.in-use.<process>.0.new"; while another manager that runs
// holds a claim on it, the folder is left alone, since its member folders may be set aside and
// its bin files half made. A claim of a process that no longer runs a manager is removed (its
// number may since have been given to any other program).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mod_manager {

class WorkFolderClaim {
  public:
    // Claims extract_folder + name, unless another running manager holds it or the claim cannot
    // be written; refusal() then says why in a line for the user.
    explicit WorkFolderClaim(const std::string& name);
    ~WorkFolderClaim();
    WorkFolderClaim(const WorkFolderClaim&) = delete;
    WorkFolderClaim& operator=(const WorkFolderClaim&) = delete;

    bool held() const { return refusal_.empty(); }
    const std::string& refusal() const { return refusal_; }

  private:
    std::string marker_;
    std::string refusal_;
};

}  // namespace mod_manager
