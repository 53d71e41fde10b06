/*
 * Keeps one pointer to the shell registered last, for lookup from anywhere.
 */
#include "qelAppShell.h"

namespace QVD {

namespace {

qelAppShell* shell = nullptr;

}  // namespace

qelAppShell* qelAppShell::getInstance()
{
    return shell;
}

qelAppShell::~qelAppShell()
{
    unregisterShell();
}

void qelAppShell::registerShell()
{
    shell = this;
}

void qelAppShell::unregisterShell()
{
    // An older shell going away must not clear a newer one's registration.
    if (shell == this)
        shell = nullptr;
}

}  // namespace QVD
