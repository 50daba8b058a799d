// The trading account lives in vorel/account.hpp; this name is kept for the binding's includes.
#pragma once

#include "vorel/account.hpp"
