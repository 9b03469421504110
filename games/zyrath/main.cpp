#include "data_check.h"
#include "host.h"
#include "qarn_startup.h"
#include "zyrath.h"

namespace {

// The program as started: a game that could not run ends with a status that says so, unless the
// device menu takes over (on the device the player is always brought back to it).
class ZyrathProgram : public ClassMain {
  public:
    using ClassMain::ClassMain;
    ~ZyrathProgram() override {
        if (zdata::ExitStatus() && !host_menu_path()) host_power_off(zdata::ExitStatus());
    }
};

} // namespace

int main() {
    return QarnRunProgram<ZyrathProgram>();
}
