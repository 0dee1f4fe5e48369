/*
 * Construction installs this scope's window; destruction reinstalls the one it replaced.
 */
#include "study/case_window.h"

TCaseWindowScope::TCaseWindowScope() : Previous(InstallWindow(&Window)) {}

TCaseWindowScope::~TCaseWindowScope() { InstallWindow(Previous); }
