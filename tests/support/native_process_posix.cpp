/*
 * Makes a started process get SIGTERM when its parent dies.
 */
#include "support/native_process.h"

#include <csignal>
#include <sys/prctl.h>

void NativeProcess::endWithTheTest() {
  setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
