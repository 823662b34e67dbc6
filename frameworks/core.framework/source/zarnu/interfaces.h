#pragma once
// The interfaces the core framework declares, generated from tools/interfaces.json: method tables the
// host fills (SystemInterface::methods, addressed by SystemInterface::SLOT) and INTERFACE records.
#include "coreinterfaces.h"
#include "zarnu/objectbinding.h"
