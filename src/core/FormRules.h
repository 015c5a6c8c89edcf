#pragma once

// Text, number and date rules shared by every form.
#include "core/Dates.h"
#include "core/Decimals.h"
#include "core/TextRules.h"
