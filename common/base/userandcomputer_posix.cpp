#include "common/base/userandcomputer.h"

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace tai {

std::string OperatingSystemUser() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "unknown";
}

std::string ComputerName() {
  char name[HOST_NAME_MAX + 1] = "";
  if (::gethostname(name, sizeof name) != 0 || name[0] == '\0') return "unknown";
  name[HOST_NAME_MAX] = '\0';
  return name;
}

}  // namespace tai
