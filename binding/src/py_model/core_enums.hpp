// The core's trading enumerations with their Python classes: every enumeration converts through
// enum_class_of<E> (py_runtime/enum_class.hpp); include this wherever a record holding them gets a
// class table.
#pragma once

#include "py_model/enum_classes.hpp"
#include "py_runtime/enum_class.hpp"
#include "vorel/types/trading_enums.hpp"
