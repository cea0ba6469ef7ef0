// On POSIX every test has a prefix of its own, removed with the sandbox: no value needs removing.
#include "support/inventory_world.h"

namespace vandrel::test {

void RemoveValue(HKEY /*root*/, const std::string& /*path*/, const std::string& /*name*/) {}

} // namespace vandrel::test
