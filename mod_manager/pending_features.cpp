// Features whose work is still to come: each says so and returns to the main menu.
#include "mod_manager/feature_frame.h"
#include "mod_manager/features.h"

namespace mod_manager {
namespace {

[[noreturn]] void not_available(const std::string& title) {
    show_message_screen(title, {"This feature is not available yet."});
}

}  // namespace

void extract_arc(const std::string&, const std::string&) {
    not_available("EXTRACT ARC FILE");
}
void rebuild_arc() {
    not_available("REBUILD ARC FILE");
}

}  // namespace mod_manager
