// For tests that talk to knxd: run them through tests/support/knxd_netns.sh, which starts knxd in
// a network namespace of their own and tells them where it is. Run any other way, they skip.
#pragma once

#include <functional>
#include <string>

#include "core/knxnet/group_link.h"

namespace orv::test {

// Whether knxd_netns.sh started this program (knxd is then up).
bool knxd_running();
std::string knxd_skip_reason();
// The server's address for a tunnel.
knxnet::LinkOptions knxd_options();
// `knxd_netns.sh ctl stop|start|restart`: its exit status.
int knxd_ctl(const std::string& command);
// knxd's own tool on knxd's socket ("groupswrite 1/2/3 1"): its exit status.
int knxtool(const std::string& arguments);
// What `knxtool grouplisten` prints for `group_address` while `action` runs.
std::string knxtool_listen(const std::string& group_address, const std::function<void()>& action);
// Whether multicast may be sent (only inside the namespace).
bool routing_allowed();

}  // namespace orv::test
