#pragma once

#include "menus/menudisplay.h"

// The dialogs the main menu opens, built in the program's own classes.
MenuDisplay::DialogMakers MenuMakers();
