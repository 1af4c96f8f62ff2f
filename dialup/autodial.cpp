#include "dialup/autodial.h"

// Filled in with the autodial work.
void EnableDialUpAutodial() {}
void DisableDialUpAutodial() {}
