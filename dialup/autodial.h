// The machine's autodial settings for the provider's entry.
#pragma once

void EnableDialUpAutodial();
void DisableDialUpAutodial();
