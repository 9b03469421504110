#include "qarn_startup.h"
#include "zyrath.h"

int main() {
    return QarnRunProgram<ClassMain>();
}
